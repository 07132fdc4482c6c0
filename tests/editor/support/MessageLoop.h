#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace velmoran::test
{
/** Delivers every message waiting for the message thread (the test's main thread). */
void pumpMessages();

/** Dispatches messages (timers and X events included) until the condition holds or the time
    is up; true when the condition held. timeoutMs is the limit on a quiet machine: it is
    stretched by waitLimitMs() (TestTime.h) for this build and machine, and costs nothing when
    the condition comes in time. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs);

/** Lets the message thread run for that long (not stretched). */
void runMessagesFor (int milliseconds);
} // namespace velmoran::test
