#pragma once

#include <juce_core/juce_core.h>

namespace tarvik
{
/** One web request at a time, made on a worker thread and cancellable from any other.

    The worker calls perform(); whoever stops the worker calls cancel() from the thread's
    exitSignalSent(), which ends a connection attempt or a read in flight within about a
    second, so the worker leaves by itself and never has to be killed. A request begun after
    the worker was asked to stop is not made at all.

    Answers come from outside: the body is read piece by piece and given up, with the
    connection closed, once it grows past kMaximumBodyBytes or is still arriving when the
    answer's time is up (the connection time-out again, counted from the start of the answer;
    no limit when the request has no time-out).
*/
class CancellableWebRequest
{
public:
    // Far above any answer the maker's services give (a few hundred bytes).
    static constexpr int kMaximumBodyBytes = 64 * 1024;

    struct Response
    {
        bool connected = false;
        bool bodyComplete = false; // the whole body arrived, within the limits above
        int statusCode = 0;        // as received, also without a connection; 0 when nothing came
        juce::MemoryBlock body;

        bool succeeded() const noexcept
        {
            return connected && bodyComplete && statusCode >= 200 && statusCode <= 299;
        }

        /** The complete body read as outside JSON; void for an incomplete body, text that is
            not UTF-8, nests too deep or does not parse. */
        juce::var parseBody() const;
    };

    /** Worker thread: a GET, or a POST when the address carries POST data; reads the answer.
        An empty response when no connection was made or the request was cancelled. */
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
