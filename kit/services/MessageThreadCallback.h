#pragma once

#include <functional>
#include <memory>

namespace tarvik
{
/** A callback on the message thread, from a timer or on request, that its owner can stop on
    any thread without waiting for the message thread.

    The framework's Timer and AsyncUpdater call their object from the message thread, and
    stopping them waits neither for a callback under way nor for one the message thread has
    just taken up; waiting for the message thread instead can stall a host, whose UI thread
    (the message thread while an editor is open) may be waiting for the thread that frees the
    plug-in. Here the callback runs under a lock that stop() takes, so stop() waits for a
    callback under way only and a later one does nothing; what the framework calls is released
    on the message thread.
*/
class MessageThreadCallback
{
public:
    explicit MessageThreadCallback (std::function<void()> callback);

    /** Stops, and releases what the framework calls on the message thread. */
    ~MessageThreadCallback();

    /** Any thread: the callback comes every intervalMs until stopTimer(); nothing once stopped. */
    void startTimer (int intervalMs);
    void stopTimer();

    /** Any thread: the callback comes once, soon (several requests may share it); nothing
        once stopped. Not real-time safe, like the framework's triggerAsyncUpdate(). */
    void triggerAsync();

    /** Any thread: no callback starts its work after this returns. Waits for a callback under
        way, unless it is called from inside one. */
    void stop();

private:
    struct Relay;
    std::unique_ptr<Relay> relay;

    MessageThreadCallback (const MessageThreadCallback&) = delete;
    MessageThreadCallback& operator= (const MessageThreadCallback&) = delete;
};
} // namespace tarvik
