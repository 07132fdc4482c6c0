#include "tests/editor/support/MessageLoop.h"

#include "tests/support/TestTime.h"

namespace juce
{
// The framework's own dispatch step (Linux); the tests' main thread is the message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace velmoran::test
{
namespace
{
bool dispatchUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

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
} // namespace

void pumpMessages()
{
    // Bounded, so that a message that keeps posting itself cannot hang a test.
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return dispatchUntil (condition, waitLimitMs (timeoutMs));
}

void runMessagesFor (int milliseconds)
{
    dispatchUntil ([] { return false; }, milliseconds);
}
} // namespace velmoran::test
