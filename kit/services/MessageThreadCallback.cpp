/*
 * Gives one function two ways onto the message thread, a timer and an async update, and lets
 * another thread shut both off. Both framework callbacks end in call(), which tests a flag under a
 * lock, and stop() raises that flag under the same lock before it stops the timer and the update.
 * The destructor stops first, then passes the Relay on to releaseOnMessageThread().
 */
#include "kit/services/MessageThreadCallback.h"

#include "kit/services/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace tarvik
{
struct MessageThreadCallback::Relay : public juce::Timer, public juce::AsyncUpdater
{
    explicit Relay (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}

    ~Relay() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    void timerCallback() override { call(); }
    void handleAsyncUpdate() override { call(); }

    void call()
    {
        // Held while the callback runs, which is what makes stop() wait for it; the lock is
        // re-entrant, so the callback may call stop() itself.
        const juce::ScopedLock lock (callbackLock);
        if (!stopped.load())
            callback();
    }

    const std::function<void()> callback;
    juce::CriticalSection callbackLock;
    std::atomic<bool> stopped{false}; // raised under callbackLock
};

MessageThreadCallback::MessageThreadCallback (std::function<void()> callback)
    : relay (std::make_unique<Relay> (std::move (callback)))
{
}

MessageThreadCallback::~MessageThreadCallback()
{
    stop();
    releaseOnMessageThread (std::move (relay));
}

void MessageThreadCallback::startTimer (int intervalMs)
{
    if (!relay->stopped.load())
        relay->startTimer (intervalMs);
}

void MessageThreadCallback::stopTimer()
{
    relay->stopTimer();
}

void MessageThreadCallback::triggerAsync()
{
    if (!relay->stopped.load())
        relay->triggerAsyncUpdate();
}

void MessageThreadCallback::stop()
{
    {
        const juce::ScopedLock lock (relay->callbackLock);
        relay->stopped.store (true);
    }

    relay->stopTimer();
    relay->cancelPendingUpdate();
}
} // namespace tarvik
