#pragma once

#include <functional>

namespace tarvik
{
/** Runs a function on the framework's message thread and waits until it has finished.

    Timers and asynchronous callbacks run on the message thread, and the framework's
    stopTimer() and cancelPendingUpdate() do not wait for a callback that is already
    running there. An object that is destroyed on another thread (a plug-in host deletes
    its instances on its own thread) uses this to take those callbacks down while the
    message thread is busy with nothing else.

    The function runs directly when the caller is the message thread, when no message
    manager exists or when it no longer dispatches. When the message thread has not
    picked the call up within timeoutMs, the queued call is withdrawn and the function
    runs on the calling thread instead, so a stalled message loop cannot hang a host.
*/
void callOnMessageThreadAndWait (const std::function<void()>& function, int timeoutMs = 10000);

/** How long an object being destroyed waits for a busy message thread before it takes its
    callbacks down itself: short, because a host waits for the whole instance to go. */
inline constexpr int kTeardownMessageThreadWaitMs = 2000;
} // namespace tarvik
