// The update checker's version rules, its start-up check and its worker's lifetime.

#include "kit/services/UpdateChecker.h"
#include "tests/kit/services/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

using tarvik::UpdateChecker;
using velmoran::test::LoopbackHttpServer;

namespace
{
UpdateChecker::Config configFor (const juce::String& url)
{
    return { "velmoran", "Velmoran", "1.3.4", url, "TARVIK/Velmoran" };
}

bool waitForStatus (const UpdateChecker& checker, UpdateChecker::Status status)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (checker.getStatus() == status)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return false;
}
} // namespace

TEST (UpdateChecker, ComparesVersions)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] {
        { "V1.10", "1.9.9", 1 }, { "1.2.0", "1.2", 0 },  { " V2 ", "1.99", 1 },   { "1.3.4", "1.3.5", -1 },
        { "1..2", "0.1", 0 },    { "1.2.", "0.1", 0 },   { "1.2-beta", "0.1", 0 }, { "", "0.1", 0 },
        { "V", "0.1", 0 },       { "0.1", "1.x", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;

    std::vector<int> parts;
    ASSERT_TRUE (UpdateChecker::parseVersion (" V2 ", parts));
    EXPECT_EQ (parts, std::vector<int> { 2 });
}

TEST (UpdateChecker, EmptyAddressMakesNoRequest)
{
    UpdateChecker checker (configFor (""));
    EXPECT_FALSE (checker.checkOnStartup());
    EXPECT_EQ (checker.getStatus(), UpdateChecker::Status::idle);
}

TEST (UpdateChecker, FetchesTheManifestOnceAndPublishesTheOutcome)
{
    LoopbackHttpServer server (R"({"latest_version": "1.4.0", "download_url": "https://example.invalid/get"})");
    UpdateChecker checker (configFor (server.url ("/api/updates/velmoran.json")));

    ASSERT_TRUE (checker.checkOnStartup());
    ASSERT_TRUE (waitForStatus (checker, UpdateChecker::Status::updateAvailable));
    EXPECT_EQ (checker.getLatestVersion(), "1.4.0");
    EXPECT_EQ (checker.getDownloadUrl(), "https://example.invalid/get");

    EXPECT_FALSE (checker.checkOnStartup()) << "one start-up check per object";
    EXPECT_TRUE (checker.stopWorker (5000));
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateChecker, ManifestWithoutANewerUsableVersionIsUpToDate)
{
    LoopbackHttpServer server (R"({"latest_version": 2, "download_url": "https://example.invalid/get"})");
    UpdateChecker checker (configFor (server.url ("/m.json")));

    ASSERT_TRUE (checker.checkOnStartup());
    EXPECT_TRUE (waitForStatus (checker, UpdateChecker::Status::upToDate));
    EXPECT_EQ (checker.getLatestVersion(), "");
}

TEST (UpdateChecker, AnswerThatIsNoJsonObjectFallsBackToIdle)
{
    LoopbackHttpServer server ("<html>maintenance</html>");
    UpdateChecker checker (configFor (server.url ("/m.json")));

    ASSERT_TRUE (checker.checkOnStartup());
    EXPECT_EQ (checker.getStatus(), UpdateChecker::Status::checking);
    EXPECT_TRUE (waitForStatus (checker, UpdateChecker::Status::idle));
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateChecker, StoppingCancelsARequestThatGetsNoAnswer)
{
    LoopbackHttpServer server ("{}", true);
    UpdateChecker checker (configFor (server.url ("/m.json")));

    ASSERT_TRUE (checker.checkOnStartup());
    EXPECT_EQ (checker.getStatus(), UpdateChecker::Status::checking);

    for (int i = 0; i < 500 && server.requestCount() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    ASSERT_EQ (server.requestCount(), 1);

    // The worker leaves by itself well inside the time-out; it is never killed.
    EXPECT_TRUE (checker.stopWorker (UpdateChecker::kStopTimeoutMs));
}
