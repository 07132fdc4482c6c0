#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace velmoran::test
{
/** A one-thread HTTP server on 127.0.0.1 for the web clients' tests. It answers every
    request with a fixed body, or, when told to stall, accepts connections and never answers.
*/
class LoopbackHttpServer : private juce::Thread
{
public:
    explicit LoopbackHttpServer (juce::String responseBody, bool stall = false);
    ~LoopbackHttpServer() override;

    juce::String url (const juce::String& path) const;
    int requestCount() const { return requests.load(); }

private:
    void run() override;

    const juce::String body;
    const bool stall;
    juce::StreamingSocket listener;
    std::vector<std::unique_ptr<juce::StreamingSocket>> heldConnections;
    std::atomic<int> requests { 0 };
};
} // namespace velmoran::test
