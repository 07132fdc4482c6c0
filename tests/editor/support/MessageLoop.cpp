#include "tests/editor/support/MessageLoop.h"

namespace juce
{
// The framework's own dispatch step (Linux); the tests' main thread is the message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace velmoran::test
{
void pumpMessages()
{
    // Bounded, so that a message that keeps posting itself cannot hang a test.
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (;;)
    {
        pumpMessages();

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (2);
    }
}

void runMessagesFor (int milliseconds)
{
    waitUntil ([] { return false; }, milliseconds);
}
} // namespace velmoran::test
