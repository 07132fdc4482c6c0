// The processor's web services: addresses that tests point at a server of their own, and a
// host closing while that server never answers.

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

TEST (ServiceEndpoints, HostClosingWhileTheServerNeverAnswersEndsPromptly)
{
    ScopedTestHome home;
    LoopbackHttpServer server ({ 200, "{}", 0, true });
    const ScopedServiceEndpoints replaced (endpointsOn (server));

    auto processor = std::make_unique<VelmoranProcessor>();
    auto& telemetry = processor->getTelemetryClient();
    telemetry.setTelemetryEnabled (true);

    // Five seconds of playback send the heartbeat at once; both requests now hang.
    processor->prepareToPlay (48000.0, 512);
    telemetry.recordHostPlayback (240000, true);
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 2; }, 10000));

    std::atomic<bool> deleted { false };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::thread host ([&] {
        processor.reset();
        deleted.store (true);
    });

    // The destructor takes its timers down on the message thread: keep it running.
    waitUntil ([&] { return deleted.load(); }, 30000);
    host.join();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    RecordProperty ("destructionMs", static_cast<int> (elapsedMs));

    // Workers still running after five seconds would be killed; both cancelled their request
    // long before that and closed their connections, which a killed thread never does.
    EXPECT_LT (elapsedMs, 4000.0);
    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 2; }, 10000));
}
