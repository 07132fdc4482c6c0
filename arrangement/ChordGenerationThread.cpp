#include "arrangement/ChordGenerationThread.h"

ChordGenerationThread::ChordGenerationThread (Config configToUse)
    : juce::Thread ("ChordGenerationThread"), config (std::move (configToUse))
{
}

ChordGenerationThread::~ChordGenerationThread()
{
    stop();
}

void ChordGenerationThread::wake()
{
    wakeEvent.signal();
}

bool ChordGenerationThread::stop()
{
    signalThreadShouldExit();
    wakeEvent.signal();

    const auto inTime = waitForThreadToExit (kStopTimeoutMs);

    // The framework's stop with a time-out kills a late thread; this one is always joined.
    waitForThreadToExit (-1);
    return inTime;
}

void ChordGenerationThread::run()
{
    while (! threadShouldExit())
    {
        if (! wakeEvent.wait (kWakeIntervalMs))
            continue;

        if (threadShouldExit())
            return;

        compileUntilCurrent();
    }
}

void ChordGenerationThread::compileUntilCurrent()
{
    for (;;)
    {
        if (threadShouldExit())
            return;

        // Read before copying: a change after the copy always makes this compile stale.
        const auto generation = config.currentGeneration();
        const auto document = config.copyDocument();
        auto previous = config.loadPublishedBank();

        const auto outdated = [this, generation]
        { return threadShouldExit() || config.currentGeneration() != generation; };
        auto bank = std::make_shared<const CompiledSectionBank> (
            BankCompiler::compileBank (document, generation, previous, outdated));
        previous.reset();

        // An abandoned bank is incomplete: it is never published.
        if (threadShouldExit())
            return;

        if (config.currentGeneration() != generation)
            continue;

        config.publishBank (std::move (bank));
        return;
    }
}
