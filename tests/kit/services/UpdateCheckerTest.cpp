// The update checker's version rules, its manifest fetch, its once-a-day cache and its
// worker's lifetime.

#include "kit/services/UpdateChecker.h"
#include "kit/ui/SettingsStore.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using tarvik::UpdateChecker;
using velmoran::test::LoopbackHttpServer;
using Status = UpdateChecker::Status;

namespace
{
constexpr auto kManifestPath = "/api/updates/velmoran.json";
// Newer than the 1.3.4 in configFor and with an https download address; an update is offered only
// when both hold.
constexpr auto kNewerManifest = R"({"latest_version": "1.4.0", "download_url": "https://example.invalid/get",
                                    "release_notes_url": "https://example.invalid/notes"})";

UpdateChecker::Config configFor (const juce::String& url)
{
    return { "velmoran", "Velmoran", "1.3.4", url, "TARVIK/Velmoran" };
}

// Waits until the worker has published its outcome (every outcome but a cancelled one
// leaves the status "checking").
Status waitForOutcome (const UpdateChecker& checker)
{
    // The result is not checked: on a time-out the caller receives "checking" and its own
    // comparison fails. The wait ends at once if a cached update is already showing, so it suits
    // checks that start without one.
    velmoran::test::waitUntil ([&] { return checker.getStatus() != Status::checking; }, 10000);
    return checker.getStatus();
}

tarvik::SettingsStore store()
{
    return tarvik::SettingsStore ("TARVIK/Velmoran");
}

// Marks every entry as an available update, even one for 1.3.4. The checker must therefore judge
// by the version and the address and not by the stored flag.
void writeCache (juce::Time checkedAt, const juce::String& version, const juce::String& downloadUrl)
{
    auto* cache = new juce::DynamicObject();
    cache->setProperty ("last_checked_utc", checkedAt.toISO8601 (true));
    cache->setProperty ("latest_version", version);
    cache->setProperty ("download_url", downloadUrl);
    cache->setProperty ("release_notes_url", "");
    cache->setProperty ("update_available", true);
    ASSERT_TRUE (store().setSection ("updates", juce::var (cache)));
}

// Negative values lie in the past. The cache cases pass their age negated, so 23 becomes 23 hours
// ago and -2 becomes two hours ahead.
juce::Time hoursFromNow (double hours)
{
    return juce::Time::getCurrentTime() + juce::RelativeTime::hours (hours);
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

    // Parts are compared as numbers, so 1.10 is above 1.9.9, and a missing part counts as 0, so
    // 1.2.0 equals 1.2. Surrounding spaces and a leading V are ignored. If either side is
    // malformed the result is 0, so a broken version does not pass as newer.
    const Case cases[] {
        { "V1.10", "1.9.9", 1 }, { "1.2.0", "1.2", 0 },  { " V2 ", "1.99", 1 },   { "1.3.4", "1.3.5", -1 },
        { "1..2", "0.1", 0 },    { "1.2.", "0.1", 0 },   { "1.2-beta", "0.1", 0 }, { "", "0.1", 0 },
        { "V", "0.1", 0 },       { "0.1", "1.x", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;

    std::vector<int> parts;
    ASSERT_TRUE (UpdateChecker::parseVersion (" V2 ", parts));
    // One part only: the parser does not fill up with zeros, so evening out the lengths is left to
    // the comparison.
    EXPECT_EQ (parts, std::vector<int> { 2 });
}

TEST (UpdateChecker, EmptyAddressOrVersionMakesNoRequest)
{
    UpdateChecker noAddress (configFor (""));
    EXPECT_FALSE (noAddress.checkOnStartup());
    EXPECT_EQ (noAddress.getStatus(), Status::idle);

    // This server offers a newer version, so the count of zero below is due to the empty current
    // version alone.
    LoopbackHttpServer server (kNewerManifest);
    auto config = configFor (server.url (kManifestPath));
    config.currentVersion = "";
    UpdateChecker noVersion (config);
    EXPECT_FALSE (noVersion.checkOnStartup());
    EXPECT_EQ (server.requestCount(), 0);
}

TEST (UpdateChecker, ManifestAnswers)
{
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Response response;
        Status expected;
        const char* latestVersion;
        bool cached;
    };

    // A 200 with any JSON object is a completed check and is cached, even when it is empty.
    // Malformed text, an array or an error status goes back to idle and is not cached, so it can
    // be told apart from being up to date. A newer version without an address counts as up to date
    // but is still reported, in the server's own spelling.
    const Case cases[] {
        { "newer", { 200, kNewerManifest }, Status::updateAvailable, "1.4.0", true },
        { "same", { 200, R"({"latest_version": "1.3.4", "download_url": "https://example.invalid/get"})" },
          Status::upToDate, "1.3.4", true },
        { "older", { 200, R"({"latest_version": "v1.2.9", "download_url": "https://example.invalid/get"})" },
          Status::upToDate, "v1.2.9", true },
        { "newer without a download address", { 200, R"({"latest_version": "2.0"})" }, Status::upToDate, "2.0", true },
        { "no keys", { 200, "{}" }, Status::upToDate, "", true },
        { "version as a number", { 200, R"({"latest_version": 2, "download_url": "https://example.invalid/get"})" },
          Status::upToDate, "", true },
        { "malformed", { 200, R"({"latest_version": "1.4.0",)" }, Status::idle, "", false },
        { "an array", { 200, "[1, 2]" }, Status::idle, "", false },
        { "not found", { 404, kNewerManifest }, Status::idle, "", false },
        { "server error", { 500, kNewerManifest }, Status::idle, "", false },
        { "slow", { 200, kNewerManifest, 600 }, Status::updateAvailable, "1.4.0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new home per case keeps the cache written by one from affecting the next.
        velmoran::test::ScopedTestHome home;
        LoopbackHttpServer server (c.response);
        UpdateChecker checker (configFor (server.url (kManifestPath)));

        ASSERT_TRUE (checker.checkOnStartup());
        EXPECT_EQ (waitForOutcome (checker), c.expected);
        EXPECT_EQ (checker.getLatestVersion(), c.latestVersion);
        EXPECT_EQ (store().getSection ("updates").isObject(), c.cached);

        const auto requests = server.requests();
        // Exactly one request, so a failed fetch is not repeated.
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].requestLine, juce::String ("GET ") + kManifestPath + " HTTP/1.1");
        EXPECT_EQ (requests[0].headers.getValue ("Accept", {}), "application/json");
    }
}

TEST (UpdateChecker, SuccessfulFetchWritesTheCacheAndHoldsTheNextCheckOffForADay)
{
    velmoran::test::ScopedTestHome home;

    // 127.0.0.2 is this machine, but not by one of the names that bypass the cache.
    LoopbackHttpServer server ({ 200, kNewerManifest }, "127.0.0.2");
    const auto before = juce::Time::getCurrentTime();
    {
        // Gone at the end of the block, so the second checker can know about the update only from
        // the stored settings.
        UpdateChecker first (configFor (server.url (kManifestPath)));
        ASSERT_TRUE (first.checkOnStartup());
        ASSERT_EQ (waitForOutcome (first), Status::updateAvailable);
        EXPECT_EQ (first.getSettingsFile(), store().getSettingsFile());
    }

    const auto cache = store().getSection ("updates");
    ASSERT_TRUE (cache.isObject());
    juce::StringArray keys;
    for (const auto& property : cache.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys.joinIntoString (","), "last_checked_utc,latest_version,download_url,release_notes_url,update_available");
    EXPECT_EQ (cache["release_notes_url"].toString(), "https://example.invalid/notes");
    // The type is checked too, because the cast alone would accept a number or a text.
    EXPECT_TRUE (cache["update_available"].isBool() && static_cast<bool> (cache["update_available"]));
    const auto checkedAt = juce::Time::fromISO8601 (cache["last_checked_utc"].toString());
    // The slack of one second allows for a stored time that has lost its fraction.
    EXPECT_GE (checkedAt.toMilliseconds(), before.toMilliseconds() - 1000);

    // A second instance the same day shows the cached update at once and asks nobody.
    UpdateChecker second (configFor (server.url (kManifestPath)));
    // False says only that no request was started. The update is known all the same, from the
    // cache.
    EXPECT_FALSE (second.checkOnStartup());
    EXPECT_EQ (second.getStatus(), Status::updateAvailable);
    EXPECT_EQ (second.getDownloadUrl(), "https://example.invalid/get");
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateChecker, CacheRules)
{
    struct Case
    {
        const char* name;
        const char* serverAddress;
        double hoursSinceCheck;
        const char* cachedVersion;
        const char* cachedDownloadUrl;
        bool fetches;
        // What the cache alone yields: a cached update stays visible while a new fetch is under
        // way, otherwise the status is checking, or idle when nothing is fetched.
        Status statusBeforeFetch;
    };

    constexpr auto kGet = "https://example.invalid/get";
    const Case cases[] {
        { "23 hours old", "127.0.0.2", 23, "1.4.0", kGet, false, Status::updateAvailable },
        { "25 hours old", "127.0.0.2", 25, "1.4.0", kGet, true, Status::updateAvailable },
        { "25 hours old, nothing newer", "127.0.0.2", 25, "1.3.4", kGet, true, Status::checking },
        { "dated in the future", "127.0.0.2", -2, "1.3.4", kGet, false, Status::idle },
        { "newer without a download address", "127.0.0.2", 1, "1.4.0", "", false, Status::idle },
        { "newer, download address not https", "127.0.0.2", 1, "1.4.0", "http://example.invalid/get", false,
          Status::idle },
        { "fresh, but the manifest is on 127.0.0.1", "127.0.0.1", 1, "1.3.4", kGet, true, Status::checking },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        velmoran::test::ScopedTestHome home;
        // Must be stored before checkOnStartup, which decides from it whether to fetch.
        writeCache (hoursFromNow (-c.hoursSinceCheck), c.cachedVersion, c.cachedDownloadUrl);

        LoopbackHttpServer server ({ 200, R"({"latest_version": "1.3.4"})" }, c.serverAddress);
        UpdateChecker checker (configFor (server.url (kManifestPath)));

        EXPECT_EQ (checker.checkOnStartup(), c.fetches);
        EXPECT_EQ (checker.getStatus(), c.statusBeforeFetch);

        if (c.fetches)
            EXPECT_TRUE (server.waitForRequests (1));
        else
            EXPECT_EQ (server.requestCount(), 0);
    }
}

TEST (UpdateChecker, ADownloadAddressTheBrowserMayNotBeGivenIsNoDownloadAddress)
{
    // Three wrong schemes, an address with a space in it and one without a host.
    for (const auto* address : { "http://example.invalid/get", "file:///etc/passwd", "javascript:alert(1)",
                                  "https://example.invalid/get me", "https://" })
    {
        SCOPED_TRACE (address);
        velmoran::test::ScopedTestHome home;
        auto* object = new juce::DynamicObject();
        object->setProperty ("latest_version", "1.4.0");
        object->setProperty ("download_url", address);
        // Written out by the JSON writer, so that any character in an address is escaped
        // correctly.
        LoopbackHttpServer server (juce::JSON::toString (juce::var (object)));
        UpdateChecker checker (configFor (server.url (kManifestPath)));

        ASSERT_TRUE (checker.checkOnStartup());
        // Version 1.4.0 is newer, so only the rejected address keeps this from being an available
        // update.
        EXPECT_EQ (waitForOutcome (checker), Status::upToDate);
        EXPECT_EQ (checker.getDownloadUrl(), "");
        // The address is dropped before the cache is written, so a later start cannot pick it up
        // from there.
        EXPECT_EQ (store().getSection ("updates")["download_url"].toString(), "");
    }
}

TEST (UpdateChecker, CacheSectionOfTheWrongShapeMeansFetching)
{
    velmoran::test::ScopedTestHome home;
    // A value outside the updates section, to see whether the rewrite below leaves it alone.
    ASSERT_TRUE (store().setProperty ("other", "keep", true));
    ASSERT_TRUE (store().updateSection ("updates", [] (juce::DynamicObject& section) {
        // A number where the date text belongs, which must be taken as no earlier check.
        section.setProperty ("last_checked_utc", 12345);
    }));

    LoopbackHttpServer server ({ 200, kNewerManifest }, "127.0.0.2");
    UpdateChecker checker (configFor (server.url (kManifestPath)));
    ASSERT_TRUE (checker.checkOnStartup());
    EXPECT_EQ (waitForOutcome (checker), Status::updateAvailable);

    // The fetch replaced the section and left the rest of the file alone.
    EXPECT_TRUE (store().getSection ("updates")["last_checked_utc"].isString());
    EXPECT_TRUE (static_cast<bool> (store().getProperty ("other", "keep")));
}

TEST (UpdateChecker, StoppingCancelsARequestThatGetsNoAnswer)
{
    velmoran::test::ScopedTestHome home;
    LoopbackHttpServer server ({ 200, "{}", 0, true });
    UpdateChecker checker (configFor (server.url (kManifestPath)));

    ASSERT_TRUE (checker.checkOnStartup());
    // The worker has to be waiting for its answer before it is stopped, or the cancelling of an
    // open request would not be exercised.
    ASSERT_TRUE (server.waitForRequests (1));

    // The worker leaves by itself well inside the time-out, and closes its connection: it was
    // not killed, which would have left the connection open.
    EXPECT_TRUE (checker.stopWorker (UpdateChecker::kStopTimeoutMs));
    EXPECT_TRUE (velmoran::test::waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, 10000));
    // Since the status does not change, waitForOutcome would only run into its time-out here;
    // stopWorker is what tells that the worker has ended.
    EXPECT_EQ (checker.getStatus(), Status::checking) << "a cancelled check publishes nothing";
    EXPECT_FALSE (store().getSection ("updates").isObject());
}
