#include "tests/kit/services/LoopbackHttpServer.h"

namespace velmoran::test
{
LoopbackHttpServer::LoopbackHttpServer (juce::String responseBody, bool stallRequests)
    : juce::Thread ("LoopbackHttpServer"), body (std::move (responseBody)), stall (stallRequests)
{
    listener.createListener (0, "127.0.0.1");
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopThread (5000);
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, 50) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            continue;

        juce::String request;
        char buffer[1024];
        while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 1000) == 1)
        {
            const auto read = client->read (buffer, sizeof (buffer), false);
            if (read <= 0)
                break;

            request += juce::String::fromUTF8 (buffer, read);
        }

        ++requests;

        if (stall)
        {
            heldConnections.push_back (std::move (client));
            continue;
        }

        const auto response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + juce::String (body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
        client->write (response.toRawUTF8(), static_cast<int> (response.getNumBytesAsUTF8()));
    }
}
} // namespace velmoran::test
