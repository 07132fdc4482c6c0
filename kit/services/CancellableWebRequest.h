#pragma once

#include <juce_core/juce_core.h>

namespace tarvik
{
/** One web request at a time, made on a worker thread and cancellable from any other.

    The worker calls perform(); whoever stops the worker calls cancel() from the thread's
    exitSignalSent(), which ends a connection attempt or a read in flight within about a
    second, so the worker leaves by itself and never has to be killed. A request begun after
    the worker was asked to stop is not made at all.
*/
class CancellableWebRequest
{
public:
    struct Response
    {
        bool connected = false;
        int statusCode = 0;
        juce::String body;

        bool succeeded() const noexcept { return connected && statusCode >= 200 && statusCode <= 299; }
    };

    /** Worker thread: a GET, or a POST when the address carries POST data; reads the whole
        answer. An empty response when no connection was made or the request was cancelled. */
    Response perform (const juce::Thread& worker,
                      const juce::URL& address,
                      bool usePost,
                      const juce::String& extraHeaders,
                      int connectionTimeoutMs);

    /** Any thread: cancels the request in flight, if there is one. */
    void cancel();

private:
    juce::CriticalSection lock;
    juce::WebInputStream* activeStream = nullptr;
};
} // namespace tarvik
