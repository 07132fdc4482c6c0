#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::test
{
/** A one-thread HTTP server on 127.0.0.1 for the web clients' tests.

    Every request gets the current Response: a status code and a body, optionally after a
    delay, or no answer at all (the connection is held open until the client hangs up), or
    an answer that never ends. Each request is recorded with its request line, headers and
    body.
*/
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        juce::String body;
        int delayMs = 0;
        bool neverAnswer = false;
    };

    /** An answer written byte for byte, so it need not be UTF-8. When streamPiece is not
        empty, the answer announces no length and never ends: after the bytes, the piece again
        every streamIntervalMs until the client hangs up. */
    struct RawResponse
    {
        int status = 200;
        std::string bytes;
        std::string streamPiece;
        int streamIntervalMs = 0;
    };

    struct Request
    {
        juce::String requestLine;
        juce::StringPairArray headers; // names as sent; look-ups ignore case
        juce::String body;
    };

    /** bindAddress may be any address of the loopback network, such as "127.0.0.2" for a
        server on this machine that a client does not recognise as local by its name. */
    explicit LoopbackHttpServer (Response response, juce::String bindAddress = "127.0.0.1");
    explicit LoopbackHttpServer (juce::String responseBody, bool neverAnswer = false);
    ~LoopbackHttpServer() override;

    juce::String url (const juce::String& path) const;

    void setResponse (Response response);

    /** From now on every request gets this answer instead. */
    void setRawResponse (RawResponse response);

    int requestCount() const;
    std::vector<Request> requests() const;

    /** Connections that got no answer, or an endless one, and that the client has since
        closed. */
    int abandonedConnectionCount() const { return abandoned.load(); }

    /** Bytes of endless answers sent so far. */
    juce::int64 streamedByteCount() const { return streamed.load(); }

    /** Polls until requestCount() reaches count, for at most timeoutMs (stretched by
        waitLimitMs() for the build and machine); true when it did. */
    bool waitForRequests (int count, int timeoutMs = 10000) const;

private:
    void run() override;
    Request readRequest (juce::StreamingSocket& client);
    void answer (juce::StreamingSocket& client, const RawResponse& response);
    void dropClosedConnections();
    void feedStreams();

    struct Stream
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        std::string piece;
        int intervalMs = 0;
        juce::uint32 nextAt = 0;
    };

    const juce::String bindAddress;
    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    Response response;
    std::optional<RawResponse> rawResponse;
    std::vector<Request> received;
    std::vector<std::unique_ptr<juce::StreamingSocket>> heldConnections;
    std::vector<Stream> streams;
    std::atomic<int> abandoned { 0 };
    std::atomic<juce::int64> streamed { 0 };
};
} // namespace velmoran::test
