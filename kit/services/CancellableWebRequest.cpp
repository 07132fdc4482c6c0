#include "kit/services/CancellableWebRequest.h"

namespace tarvik
{
CancellableWebRequest::Response CancellableWebRequest::perform (const juce::Thread& worker,
                                                                const juce::URL& address,
                                                                bool usePost,
                                                                const juce::String& extraHeaders,
                                                                int connectionTimeoutMs)
{
    juce::WebInputStream stream (address, usePost);
    stream.withExtraHeaders (extraHeaders).withConnectionTimeout (connectionTimeoutMs);

    {
        // Checked under the lock that cancel() takes: a stop signalled before this point is
        // seen here, one signalled after it finds the stream registered.
        const juce::ScopedLock scope (lock);
        if (worker.threadShouldExit())
            return {};

        activeStream = &stream;
    }

    Response response;
    response.connected = stream.connect (nullptr) && ! worker.threadShouldExit();

    if (response.connected)
    {
        response.statusCode = stream.getStatusCode();
        response.body = stream.readEntireStreamAsString();
    }

    {
        const juce::ScopedLock scope (lock);
        activeStream = nullptr;
    }

    if (worker.threadShouldExit())
        return {};

    return response;
}

void CancellableWebRequest::cancel()
{
    const juce::ScopedLock scope (lock);

    if (activeStream != nullptr)
        activeStream->cancel();
}
} // namespace tarvik
