// The AI-client bridge's timer tick on the processor's own project of one section of 300,000
// chords: idle, answering one request of each kind, right after a document change, and with a
// backlog of requests. The tick runs on the host's UI thread, shared with every other plug-in.

#include "bench/ProcessorBench.h"
#include "processor/VelmoranProcessor.h"
#include "tests/kit/mcp/McpBridgeAccess.h"
#include "tests/support/LongProgression.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

constexpr int kChords = 300000;

using Access = tarvik::McpPluginBridgeTestAccess;

// Request ids are never reused: a repeated id is answered from the bridge's replay cache.
int requestCounter = 0;

tarvik::McpPluginBridge& bridge()
{
    return *benchProcessor->getMcpBridge();
}

juce::File instanceFolder()
{
    return tarvik::McpPluginBridge::getDefaultInstancesDirectory().getChildFile (bridge().getInstanceId());
}

enum class RequestKind
{
    invalid,
    transactionStatus,
    getJson,
    validateSmallProject
};

juce::String requestText (RequestKind kind, const juce::String& requestId)
{
    const auto now = juce::Time::currentTimeMillis();
    auto* request = new juce::DynamicObject();
    juce::var json (request);
    request->setProperty ("format", "tarvik-mcp-request");
    request->setProperty ("version", 1);
    request->setProperty ("requestId", requestId);
    request->setProperty ("instanceId", kind == RequestKind::invalid ? "someone-else" : bridge().getInstanceId());
    request->setProperty ("createdAtMs", now);
    request->setProperty ("expiresAtMs", now + 60000);

    switch (kind)
    {
    case RequestKind::invalid:
    case RequestKind::getJson:
        request->setProperty ("operation", "get_json");
        break;
    case RequestKind::transactionStatus:
        request->setProperty ("operation", "get_transaction_status");
        break;
    case RequestKind::validateSmallProject:
        request->setProperty ("operation", "validate_json");
        request->setProperty ("project", juce::JSON::parse (R"({ "activeSectionIndex": 0, "sections": [ {
            "name": "A", "progression": "C:1 G:1 Am:1 F:1", "scale": "C Major", "bpm": 120,
            "bass_voicing": "Smooth", "body_voicing": "Pianist", "shimmer_voicing": "Smooth",
            "arrangement": { "bass_legato": false, "body_legato": false, "shimmer_legato": false,
                             "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false,
                             "body_add_fifth": false, "body_with_shimmer": false,
                             "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 1 } } ] })"));
        break;
    }

    return juce::JSON::toString (json);
}

void dropRequest (RequestKind kind, const juce::String& requestId)
{
    instanceFolder()
        .getChildFile ("requests")
        .getChildFile (requestId + ".json")
        .replaceWithText (requestText (kind, requestId));
}

void clearResponses()
{
    for (auto& file : instanceFolder().getChildFile ("responses").findChildFiles (juce::File::findFiles, false))
        file.deleteFile();
}

// A tick with nothing to answer: what every 100 ms costs while no client talks to the instance.
void bridgeTickIdle (benchmark::State& state)
{
    for (auto _ : state)
        Access::tick (bridge());
}

// One tick that answers one request (writing its file is not measured).
void bridgeTickAnsweringOneRequest (benchmark::State& state)
{
    const auto kind = static_cast<RequestKind> (state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        clearResponses();
        dropRequest (kind, "bench-" + juce::String (++requestCounter));
        state.ResumeTiming();

        Access::tick (bridge());
    }

    clearResponses();
}

// A tick after the document changed: the export, canonical text and hash are made once for the
// new document.
void bridgeTickAfterDocumentChange (benchmark::State& state)
{
    bool visible = false;

    for (auto _ : state)
    {
        state.PauseTiming();
        clearResponses();
        benchProcessor->setMoodGeneratorVisible (visible = !visible);
        dropRequest (RequestKind::transactionStatus, "edit-" + juce::String (++requestCounter));
        state.ResumeTiming();

        Access::tick (bridge());
    }

    clearResponses();
}

// One tick facing 32 waiting requests of every kind, as a busy client leaves them.
void bridgeTickWithBacklog (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        clearResponses();
        for (auto& file : instanceFolder().getChildFile ("requests").findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
        for (int i = 0; i < 32; ++i)
            dropRequest (static_cast<RequestKind> (i % 4),
                         "backlog-" + juce::String (++requestCounter).paddedLeft ('0', 8));
        state.ResumeTiming();

        Access::tick (bridge());
    }

    clearResponses();
}
} // namespace

BENCHMARK (bridgeTickIdle)->Unit (benchmark::kMillisecond);
BENCHMARK (bridgeTickAnsweringOneRequest)
    ->ArgName ("kind")
    ->Arg (static_cast<int> (RequestKind::invalid))
    ->Arg (static_cast<int> (RequestKind::transactionStatus))
    ->Arg (static_cast<int> (RequestKind::getJson))
    ->Arg (static_cast<int> (RequestKind::validateSmallProject))
    ->Unit (benchmark::kMillisecond);
BENCHMARK (bridgeTickAfterDocumentChange)->Unit (benchmark::kMillisecond);
BENCHMARK (bridgeTickWithBacklog)->Unit (benchmark::kMillisecond);

// A main of our own: the processor needs the framework and a scratch home for its bridge folder.
// Every tick is the benchmark's own: the bridge's timer is stopped.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (
        argc, argv, benchProcessor,
        [] (VelmoranProcessor& processor)
        {
            if (processor.getMcpBridge() == nullptr)
                return false;

            Access::stopTimer (*processor.getMcpBridge());
            velmoran::bench::loadSections (processor, {velmoran::test::makeProgressionOfChords (kChords)}, "120");

            // The long document's one export is measured by its own benchmark, not by the first.
            return Access::refresh (*processor.getMcpBridge()).wasOk();
        });
}
