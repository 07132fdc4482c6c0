#include "kit/services/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace tarvik
{
namespace
{
// Shared by the caller and the queued call; whoever claims it first runs the function.
struct PendingCall
{
    std::mutex mutex;
    bool claimed = false;
    juce::WaitableEvent finished { true };

    bool claim()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (claimed)
            return false;

        claimed = true;
        return true;
    }
};
} // namespace

void callOnMessageThreadAndWait (const std::function<void()>& function, int timeoutMs)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread() || manager->hasStopMessageBeenSent())
    {
        function();
        return;
    }

    auto pending = std::make_shared<PendingCall>();
    auto call = std::make_shared<std::function<void()>> (function);

    const auto posted = juce::MessageManager::callAsync ([pending, call] {
        if (! pending->claim())
            return;

        (*call)();
        pending->finished.signal();
    });

    if (! posted)
    {
        function();
        return;
    }

    if (pending->finished.wait (timeoutMs))
        return;

    if (pending->claim())
    {
        function();
        return;
    }

    // The message thread has started the call: it finishes it.
    pending->finished.wait (-1);
}

void releaseOnMessageThread (std::shared_ptr<void> object)
{
    // The posted message keeps the object until the message thread has reached it; when
    // nothing can be posted, it goes here.
    juce::MessageManager::callAsync ([object] {});
}
} // namespace tarvik
