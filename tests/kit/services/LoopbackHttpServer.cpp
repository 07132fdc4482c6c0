/*
 * One background thread takes loopback connections in turn, reads and records each request, then
 * writes the configured answer or keeps the connection open. Between connections the same thread
 * feeds endless answers and looks for held clients that have hung up. The test's thread and the
 * server thread share the configured answers and the recorded requests under the mutex, while the
 * two counters are atomic. The lists of held and streaming connections need no lock, because only
 * the server thread touches them while it runs.
 */
#include "tests/kit/services/LoopbackHttpServer.h"

#include "tests/support/TestTime.h"

#include <sys/socket.h>

#include <thread>

namespace velmoran::test
{
namespace
{
juce::String reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Never raises SIGPIPE when the client has hung up; false once it has.
bool sendAll (juce::StreamingSocket& socket, const char* data, size_t size)
{
    // A socket may take only part of the data, so the loop goes on from where the last call
    // stopped: if 3000 of 5000 bytes went out, the next call offers the remaining 2000.
    while (size > 0)
    {
        const auto sent = ::send (socket.getRawSocketHandle(), data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;

        data += sent;
        size -= static_cast<size_t> (sent);
    }

    return true;
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Response first, juce::String address)
    : juce::Thread ("LoopbackHttpServer"), bindAddress (std::move (address)), response (std::move (first))
{
    // Port 0 lets the system choose a free port, which url() reads back from the listener. Binding
    // comes before the thread starts, since run() waits on this socket.
    listener.createListener (0, bindAddress);
    startThread();
}

LoopbackHttpServer::LoopbackHttpServer (juce::String responseBody, bool neverAnswer)
    : LoopbackHttpServer (Response { 200, std::move (responseBody), 0, neverAnswer })
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread uses the members until run() returns, so it must end before they are destroyed.
    stopThread (5000);
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://" + bindAddress + ":" + juce::String (listener.getBoundPort()) + path;
}

void LoopbackHttpServer::setResponse (Response next)
{
    const std::lock_guard<std::mutex> lock (mutex);
    response = std::move (next);
    // run() prefers a raw answer whenever one is set, so without this reset the new response would
    // not be used.
    rawResponse.reset();
}

void LoopbackHttpServer::setRawResponse (RawResponse next)
{
    const std::lock_guard<std::mutex> lock (mutex);
    rawResponse = std::move (next);
}

int LoopbackHttpServer::requestCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return static_cast<int> (received.size());
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return received;
}

bool LoopbackHttpServer::waitForRequests (int count, int timeoutMs) const
{
    for (auto waited = 0; waited < waitLimitMs (timeoutMs); waited += 10)
    {
        if (requestCount() >= count)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // One last look covers a request that came during the final sleep, and is the only look when
    // the limit is zero.
    return requestCount() >= count;
}

LoopbackHttpServer::Request LoopbackHttpServer::readRequest (juce::StreamingSocket& client)
{
    juce::MemoryBlock data;
    char buffer[1024];
    auto headerEnd = -1;
    auto contentLength = 0;

    // Headers first, then as much body as Content-Length announces. A client sends its request at
    // once; the limit only ends the wait for one that stalls.
    while (client.waitUntilReady (true, waitLimitMs (1000)) == 1)
    {
        // Passing false takes whatever has arrived instead of blocking until the buffer is full.
        const auto read = client.read (buffer, sizeof (buffer), false);
        if (read <= 0)
            break;

        data.append (buffer, static_cast<size_t> (read));
        const auto text = data.toString();

        if (headerEnd < 0 && (headerEnd = text.indexOf ("\r\n\r\n")) >= 0)
            for (const auto& line : juce::StringArray::fromLines (text.substring (0, headerEnd)))
                if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("Content-Length"))
                    contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        // The 4 is the length of the blank-line separator. With headers ending at 100 and a
        // Content-Length of 20, reading stops at 124 bytes; without that header it stops at 104.
        if (headerEnd >= 0 && static_cast<int> (data.getSize()) >= headerEnd + 4 + contentLength)
            break;
    }

    Request request;
    const auto text = data.toString();
    const auto head = juce::StringArray::fromLines (text.upToFirstOccurrenceOf ("\r\n\r\n", false, false));
    // Indexing an empty StringArray gives an empty string, so a client that sent nothing yields a
    // request with an empty request line.
    request.requestLine = head[0];

    for (int i = 1; i < head.size(); ++i)
        request.headers.set (head[i].upToFirstOccurrenceOf (":", false, false).trim(),
                             head[i].fromFirstOccurrenceOf (":", false, false).trim());

    request.body = text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    return request;
}

void LoopbackHttpServer::answer (juce::StreamingSocket& client, const RawResponse& reply)
{
    const auto endless = ! reply.streamPiece.empty();
    const auto& bodyBytes = reply.bytes;
    // Without a Content-Length the client can only take the closing of the connection as the end
    // of the body, which keeps an endless answer open.
    const auto length = endless ? juce::String() : "Content-Length: " + juce::String (bodyBytes.size()) + "\r\n";
    const auto head = "HTTP/1.1 " + juce::String (reply.status) + " " + reasonPhrase (reply.status)
                      + "\r\nContent-Type: application/json\r\n" + length + "Connection: close\r\n\r\n";
    // Joined as std::string, because a juce::String would not keep bytes that are not valid UTF-8.
    const auto text = head.toStdString() + bodyBytes;
    sendAll (client, text.data(), text.size());
}

void LoopbackHttpServer::feedStreams()
{
    const auto now = juce::Time::getMillisecondCounter();

    std::erase_if (streams, [&] (Stream& stream) {
        if (now < stream.nextAt)
            return false;

        // Set before the socket is tested, so a stalled client is also tried again only after a
        // full interval. A new stream starts with nextAt at 0 and is normally due at once.
        stream.nextAt = now + static_cast<juce::uint32> (stream.intervalMs);

        // A client that reads no more leaves its socket unwritable: skip it this time round.
        if (stream.socket->waitUntilReady (false, 0) != 1)
            return false;

        if (sendAll (*stream.socket, stream.piece.data(), stream.piece.size()))
        {
            streamed += static_cast<juce::int64> (stream.piece.size());
            return false;
        }

        // A failed send is how a hang-up shows here. Returning true erases the stream and with it
        // the socket.
        ++abandoned;
        return true;
    });
}

void LoopbackHttpServer::dropClosedConnections()
{
    std::erase_if (heldConnections, [this] (const auto& connection) {
        char byte;
        // A socket that is ready to read but delivers no byte has been closed by the client. A
        // byte that does arrive is discarded and the connection stays held.
        if (connection->waitUntilReady (true, 0) != 1 || connection->read (&byte, 1, false) > 0)
            return false;

        ++abandoned;
        return true;
    });
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        dropClosedConnections();
        feedStreams();

        // The short wait while streams exist lets a piece with a 1 ms interval go out nearly on
        // time. Either wait also bounds how long an idle thread takes to notice a stop.
        if (listener.waitUntilReady (true, streams.empty() ? 20 : 1) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            continue;

        auto request = readRequest (*client);

        Response reply;
        std::optional<RawResponse> raw;
        {
            // Recorded before the answer goes out, so a client that has its answer is already
            // counted. The answer is copied, so slow sending happens without the lock and a later
            // change applies from the next request.
            const std::lock_guard<std::mutex> lock (mutex);
            received.push_back (std::move (request));
            reply = response;
            raw = rawResponse;
        }

        if (raw.has_value())
        {
            answer (*client, *raw);
            // Moving the socket into the list keeps it open; a client left in the local pointer is
            // closed at the end of this round.
            if (! raw->streamPiece.empty())
                streams.push_back ({ std::move (client), raw->streamPiece, raw->streamIntervalMs, 0 });
        }
        else if (reply.neverAnswer)
        {
            heldConnections.push_back (std::move (client));
        }
        else
        {
            // Slept in short slices so that a stop request cuts a long delay short.
            for (auto waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 10)
                juce::Thread::sleep (10);

            answer (*client, { reply.status, reply.body.toStdString(), {}, 0 });
        }
    }
}
} // namespace velmoran::test
