#include "tests/kit/services/LoopbackHttpServer.h"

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
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Response first, juce::String address)
    : juce::Thread ("LoopbackHttpServer"), bindAddress (std::move (address)), response (std::move (first))
{
    listener.createListener (0, bindAddress);
    startThread();
}

LoopbackHttpServer::LoopbackHttpServer (juce::String responseBody, bool neverAnswer)
    : LoopbackHttpServer (Response { 200, std::move (responseBody), 0, neverAnswer })
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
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
    for (auto waited = 0; waited < timeoutMs; waited += 10)
    {
        if (requestCount() >= count)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return requestCount() >= count;
}

LoopbackHttpServer::Request LoopbackHttpServer::readRequest (juce::StreamingSocket& client)
{
    juce::MemoryBlock data;
    char buffer[1024];
    auto headerEnd = -1;
    auto contentLength = 0;

    // Headers first, then as much body as Content-Length announces.
    while (client.waitUntilReady (true, 1000) == 1)
    {
        const auto read = client.read (buffer, sizeof (buffer), false);
        if (read <= 0)
            break;

        data.append (buffer, static_cast<size_t> (read));
        const auto text = data.toString();

        if (headerEnd < 0 && (headerEnd = text.indexOf ("\r\n\r\n")) >= 0)
            for (const auto& line : juce::StringArray::fromLines (text.substring (0, headerEnd)))
                if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("Content-Length"))
                    contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        if (headerEnd >= 0 && static_cast<int> (data.getSize()) >= headerEnd + 4 + contentLength)
            break;
    }

    Request request;
    const auto text = data.toString();
    const auto head = juce::StringArray::fromLines (text.upToFirstOccurrenceOf ("\r\n\r\n", false, false));
    request.requestLine = head[0];

    for (int i = 1; i < head.size(); ++i)
        request.headers.set (head[i].upToFirstOccurrenceOf (":", false, false).trim(),
                             head[i].fromFirstOccurrenceOf (":", false, false).trim());

    request.body = text.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    return request;
}

void LoopbackHttpServer::answer (juce::StreamingSocket& client, const Response& reply)
{
    for (auto waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 10)
        juce::Thread::sleep (10);

    const auto text = "HTTP/1.1 " + juce::String (reply.status) + " " + reasonPhrase (reply.status)
                      + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + juce::String (reply.body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    client.write (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
}

void LoopbackHttpServer::dropClosedConnections()
{
    std::erase_if (heldConnections, [this] (const auto& connection) {
        char byte;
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

        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            continue;

        auto request = readRequest (*client);

        Response reply;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            received.push_back (std::move (request));
            reply = response;
        }

        if (reply.neverAnswer)
            heldConnections.push_back (std::move (client));
        else
            answer (*client, reply);
    }
}
} // namespace velmoran::test
