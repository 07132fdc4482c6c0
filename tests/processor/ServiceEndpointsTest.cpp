// The processor's web services: the addresses built from the maker's host, addresses that
// tests point at a server of their own, and a host closing while that server never answers,
// keeps trickling an answer, or while the message thread is busy.

#include "tests/processor/ProcessorTestSupport.h"

#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velmoran::test;

namespace
{
ServiceEndpoints endpointsOn (const LoopbackHttpServer& server)
{
    ServiceEndpoints endpoints;
    endpoints.updateManifestUrl = server.url ("/api/updates/velmoran.json");
    endpoints.telemetryUrl = server.url ("/api/telemetry/heartbeat");
    endpoints.supportUrl = server.url ("/api/plugin-support");
    return endpoints;
}
} // namespace

TEST (ServiceEndpoints, OverrideReachesEveryServiceOfProcessorsBuiltWhileItLives)
{
    ScopedTestHome home;
    LoopbackHttpServer server (R"({"latest_version": "9.0", "download_url": "https://example.invalid/get"})");
    const auto endpoints = endpointsOn (server);
    {
        const ScopedServiceEndpoints replaced (endpoints);
        VelmoranProcessor processor;

        EXPECT_EQ (processor.getServiceEndpoints().supportUrl, endpoints.supportUrl);
        EXPECT_EQ (processor.getTelemetryClient().getConfig().endpointUrl, endpoints.telemetryUrl);
        EXPECT_EQ (processor.getUpdateChecker().getConfig().updateUrl, endpoints.updateManifestUrl);

        // The real update check ran against the test server.
        ASSERT_TRUE (waitUntil ([&] { return processor.getUpdateChecker().isUpdateAvailable(); }, 10000));
        EXPECT_EQ (server.requests().front().requestLine, "GET /api/updates/velmoran.json HTTP/1.1");
    }

    EXPECT_EQ (ServiceEndpoints::current().updateManifestUrl, ServiceEndpoints::fromBuild().updateManifestUrl);
    VelmoranProcessor later;
    EXPECT_EQ (later.getServiceEndpoints().telemetryUrl, ServiceEndpoints::fromBuild().telemetryUrl);
}

TEST (ServiceEndpoints, TheMakersAddressesAreItsHostAndTheFixedPaths)
{
    const auto all = [] (const juce::String& origin) -> std::vector<juce::String> {
        if (origin.isEmpty())
            return std::vector<juce::String> (9);

        return { origin + "/api/updates/velmoran.json", origin + "/api/telemetry/heartbeat",
                 origin + "/api/plugin-support",        origin + "/velmoran/guide/",
                 origin + "/terms/",                    origin + "/",
                 origin + "/contact/",                  origin + "/mcp/",
                 origin + "/terms/#third-party-notices" };
    };

    struct Case
    {
        const char* host;
        const char* origin; // empty: refused, no address at all
    };

    const Case cases[] {
        { "", "" },
        { "   ", "" },
        { "tarvik.example", "https://tarvik.example" },
        { "Tarvik.Example", "https://tarvik.example" },
        { " https://tarvik.example ", "https://tarvik.example" },
        { "https://tarvik.example/", "https://tarvik.example" },
        { "HTTPS://tarvik.example", "https://tarvik.example" },
        { "tarvik.example:8443/", "https://tarvik.example:8443" },
        { "https://[2001:db8::1]:8443", "https://[2001:db8::1]:8443" },
        { "http://localhost:8080/", "http://localhost:8080" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "http://[::1]:8080", "http://[::1]:8080" },
        // Refused: not https away from this machine, more than a host, or not a host at all.
        { "http://tarvik.example", "" },
        { "ftp://tarvik.example", "" },
        { "javascript:alert(1)", "" },
        { "https://tarvik.example/api", "" },
        { "https://tarvik.example//", "" },
        { "https://tarvik.example?x=1", "" },
        { "https://tarvik.example/#top", "" },
        { "https://user@tarvik.example", "" },
        { "https://tarvik example", "" },
        { "https://tarvik.example:0", "" },
        { "https://tarvik.example:99999", "" },
        { "https://tarvik.example:", "" },
        { "https://", "" },
        { "https://[::1", "" },
        { "https://tarvik.example\"; touch x", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        EXPECT_EQ (ServiceEndpoints::makerOrigin (c.host), c.origin);

        const auto e = ServiceEndpoints::onMakerHost (c.host);
        const std::vector<juce::String> built { e.updateManifestUrl, e.telemetryUrl, e.supportUrl,
                                                e.guideUrl,          e.termsUrl,     e.siteUrl,
                                                e.contactUrl,        e.mcpSetupUrl,  e.noticesUrl };
        EXPECT_EQ (built, all (c.origin));

        // The complete addresses are settings of their own.
        EXPECT_EQ (e.communityUrl + e.chatGptAssistantUrl + e.geminiAssistantUrl, "");
    }

    // This build sets no host: no request, no maker link.
    EXPECT_EQ (ServiceEndpoints::fromBuild().updateManifestUrl, "");
    EXPECT_EQ (ServiceEndpoints::fromBuild().siteUrl, "");
}

namespace
{
/** Deletes the processor on a host thread of its own; the time that took, in ms. The calling
    (message) thread keeps dispatching, unless busyMs says how long it is busy first. */
double destroyOnHostThread (std::unique_ptr<VelmoranProcessor>& processor, int busyMs = 0)
{
    std::atomic<bool> deleted { false };
    std::atomic<double> elapsedMs { 0.0 };
    std::thread host ([&] {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        elapsedMs.store (juce::Time::getMillisecondCounterHiRes() - started);
        deleted.store (true);
    });

    // Busy: dispatches nothing, as a message thread stuck in some long callback.
    for (const auto until = juce::Time::getMillisecondCounterHiRes() + busyMs;
         ! deleted.load() && juce::Time::getMillisecondCounterHiRes() < until;)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    waitUntil ([&] { return deleted.load(); }, 30000);
    host.join();
    return elapsedMs.load();
}

/** A processor whose update check and heartbeat both have their requests out on the server. */
std::unique_ptr<VelmoranProcessor> processorWithRequestsOut (const LoopbackHttpServer& server)
{
    auto processor = std::make_unique<VelmoranProcessor>();
    auto& telemetry = processor->getTelemetryClient();
    telemetry.setTelemetryEnabled (true);

    // Five seconds of playback send the heartbeat at once.
    processor->prepareToPlay (48000.0, 512);
    telemetry.recordHostPlayback (240000, true);
    EXPECT_TRUE (waitUntil ([&] { return server.requestCount() == 2; }, 10000));
    return processor;
}
} // namespace

TEST (ServiceEndpoints, HostClosingWhileTheServerNeverAnswersOrKeepsSendingEndsPromptly)
{
    for (const auto trickles : { false, true })
    {
        SCOPED_TRACE (trickles ? "one byte per second" : "never answers");
        ScopedTestHome home;
        LoopbackHttpServer server ({ 200, "{}", 0, true });
        if (trickles)
            server.setRawResponse ({ 200, "{", " ", 1000 });
        const ScopedServiceEndpoints replaced (endpointsOn (server));

        auto processor = processorWithRequestsOut (server);
        const auto elapsedMs = destroyOnHostThread (processor);
        RecordProperty ("destructionMs", static_cast<int> (elapsedMs));

        // Workers still running after five seconds would be killed; both cancelled their request
        // long before that and closed their connections, which a killed thread never does.
        EXPECT_LT (elapsedMs, 4000.0);
        EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 2; }, 10000));
    }
}

TEST (ServiceEndpoints, HostClosingWhileTheMessageThreadIsBusyEndsPromptly)
{
    ScopedTestHome home;
    LoopbackHttpServer server ({ 200, "{}", 0, true });
    const ScopedServiceEndpoints replaced (endpointsOn (server));

    auto processor = processorWithRequestsOut (server);
    const auto elapsedMs = destroyOnHostThread (processor, 8000);
    RecordProperty ("destructionMs", static_cast<int> (elapsedMs));

    EXPECT_LT (elapsedMs, 5000.0);
    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 2; }, 10000));
}
