#pragma once

#include <functional>
#include <memory>

namespace tarvik
{
/** Runs a function on the framework's message thread and waits until it has finished.

    Not for teardown: a host may free its plug-in on a thread that the message thread (the
    host's UI thread while an editor is open) is itself waiting for. An object destroyed on
    another thread stops its callbacks under a lock that they take instead.

    The function runs directly when the caller is the message thread, when no message
    manager exists or when it no longer dispatches. When the message thread has not
    picked the call up within timeoutMs, the queued call is withdrawn and the function
    runs on the calling thread instead, so a stalled message loop cannot hang a host.
*/
void callOnMessageThreadAndWait (const std::function<void()>& function, int timeoutMs = 10000);

/** Lets the object go on the message thread, once it has finished the message it may be
    handling now, or here and now when no message loop takes it.

    A framework timer or asynchronous callback that the message thread has already taken up
    still reaches its object after stopTimer() or cancelPendingUpdate(). An owner on another
    thread stops the object first (so that such a callback does nothing), then releases it here
    instead of deleting it, without waiting for the message thread.
*/
void releaseOnMessageThread (std::shared_ptr<void> object);

template <typename Object> void releaseOnMessageThread (std::unique_ptr<Object> object)
{
    releaseOnMessageThread (std::shared_ptr<void> (std::move (object)));
}
} // namespace tarvik
