#pragma once

#include "arrangement/BankCompiler.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The background thread that recompiles the document when woken and publishes the new bank.

    It knows nothing of its owner: the owner hands it callbacks to read the request
    generation, copy the document under its lock, load the published bank and publish a new
    one. A request is: bump the generation, mark the compile pending, then wake().

    Per wake-up it reads the generation, copies the document and compiles it against the
    published bank (reusing unchanged snapshots). A compile that a newer request has
    overtaken is dropped and the next one starts at once, without waiting. Both a newer
    request and an exit request are noticed before every chord of a section's compile, so a
    long progression never holds up a newer document or shut-down, and stopping always joins
    the thread: it is never killed.
*/
class ChordGenerationThread : public juce::Thread
{
public:
    struct Config
    {
        /** Number of recompile requests so far. */
        std::function<juce::uint64()> currentGeneration;
        /** The document's compile inputs, copied under the document's lock. */
        std::function<BankCompileInput()> copyDocument;
        /** The bank published last (null before the first). */
        std::function<CompiledSectionBankPtr()> loadPublishedBank;
        /** Publishes a complete, current bank (atomically) and clears the pending mark. */
        std::function<void (CompiledSectionBankPtr)> publishBank;
    };

    static constexpr int kWakeIntervalMs = 2000;
    static constexpr int kStopTimeoutMs = 2000;

    explicit ChordGenerationThread (Config config);

    /** Stops the thread if it still runs. */
    ~ChordGenerationThread() override;

    /** Wakes the thread for a compile; any thread, after the document lock is released. */
    void wake();

    /** Asks the thread to exit, wakes it and waits until it has returned from run(). True
        when that took no longer than kStopTimeoutMs; it waits on past that rather than kill
        a thread that reads its owner and may hold the owner's lock. */
    bool stop();

    void run() override;

private:
    void compileUntilCurrent();

    Config config;
    juce::WaitableEvent wakeEvent { false }; // automatic reset: a successful wait clears it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordGenerationThread)
};
