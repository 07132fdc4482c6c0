#include "kit/services/CancellableWebRequest.h"

#include "kit/json/UntrustedJson.h"

namespace tarvik
{
namespace
{
// Small pieces: a read returns only once its piece is full or the answer has ended, so the
// piece size bounds how long the limits below go unchecked on a slow answer.
constexpr int kReadPieceBytes = 256;

/** Reads the rest of the answer into body; false when it was cut short (cancelled, too large,
    too slow, or the transfer failed). */
bool readBody (juce::WebInputStream& stream, const juce::Thread& worker, int answerTimeMs, juce::MemoryBlock& body)
{
    // As with the framework's connection time-out, none given means no limit.
    const auto startMs = juce::Time::getMillisecondCounter();
    const auto timeIsUp = [&] {
        return answerTimeMs > 0 && juce::Time::getMillisecondCounter() - startMs > static_cast<juce::uint32> (answerTimeMs);
    };
    char piece[kReadPieceBytes];

    while (! stream.isExhausted())
    {
        if (worker.threadShouldExit() || timeIsUp())
            return false;

        const auto read = stream.read (piece, kReadPieceBytes);
        if (read < 0 || static_cast<int> (body.getSize()) + read > CancellableWebRequest::kMaximumBodyBytes)
            return false;

        body.append (piece, static_cast<size_t> (read));
    }

    // The framework ends a failed or timed-out transfer as if the body were complete.
    return ! stream.isError() && ! worker.threadShouldExit();
}
} // namespace

juce::var CancellableWebRequest::Response::parseBody() const
{
    if (! bodyComplete)
        return {};

    return UntrustedJson::parse (static_cast<const char*> (body.getData()), body.getSize());
}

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
    const auto opened = stream.connect (nullptr);
    response.statusCode = stream.getStatusCode();

    // The framework reports a refused or timed-out connection as opened, with an error.
    response.connected = opened && ! stream.isError() && ! worker.threadShouldExit();

    if (response.connected)
        response.bodyComplete = readBody (stream, worker, connectionTimeoutMs, response.body);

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
