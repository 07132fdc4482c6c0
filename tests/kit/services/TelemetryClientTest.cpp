// The telemetry client: consent and welcome state, the heartbeat it posts, its day and host
// rules, the playback trigger and its worker's lifetime.

#include "kit/services/TelemetryClient.h"
#include "kit/ui/SettingsStore.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>

using tarvik::TelemetryClient;
using tarvik::TelemetryConfig;
using velmoran::test::LoopbackHttpServer;
using velmoran::test::waitUntil;

namespace
{
constexpr auto kHeartbeatPath = "/api/telemetry/heartbeat";
constexpr auto kConsentVersion = "2026-07-10";
constexpr auto kWelcomeVersion = "2026-08-26";

// No start-up delay, so a run goes straight to posting; tests that need a run to stay in progress
// raise it to 60000. An empty endpoint suits tests that must not touch the network.
TelemetryConfig configWithEndpoint (const juce::String& endpoint)
{
    TelemetryConfig config;
    config.productId = "velmoran";
    config.productName = "Velmoran";
    config.version = "1.3.4";
    config.endpointUrl = endpoint;
    config.settingsFolder = "TARVIK/Velmoran";
    config.format = "lv2";
    config.dawName = "Unknown";
    config.consentVersion = kConsentVersion;
    config.welcomeVersion = kWelcomeVersion;
    config.startupDelayMs = 0;
    return config;
}

// The folder must match settingsFolder in configWithEndpoint, or the tests would look at settings
// the client does not use.
tarvik::SettingsStore store()
{
    return tarvik::SettingsStore ("TARVIK/Velmoran");
}

juce::var storedSection()
{
    return store().getSection ("telemetry");
}

// The ASSERT inside means that a failed write ends only this helper, not the test that called it.
// The object is created with a bare new because the juce::var built from it shares ownership and
// frees it.
void storeSection (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* section = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        section->setProperty (key, value);

    ASSERT_TRUE (store().setSection ("telemetry", juce::var (section)));
}

constexpr int kWaitMs = 10000;

// Returns at once when no run was started, so it also serves triggers that are expected to be
// refused. As with the helper above, a failure here does not end the calling test.
void runToEnd (TelemetryClient& client)
{
    ASSERT_TRUE (waitUntil ([&] { return ! client.isRunInProgress(); }, kWaitMs));
}

// Joined in stored order, so one text comparison covers the set of keys and their order.
juce::String keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            keys.add (property.name.toString());

    return keys.joinIntoString (",");
}

/** A client on a fresh HOME, talking to its own loopback server, with consent given. */
struct ConsentingClient
{
    // The adjust function sees the finished defaults just before the client is built, so it can
    // override any of them. Consent is given through the client itself, which also creates the
    // install id in the fresh home.
    explicit ConsentingClient (LoopbackHttpServer::Response response = { 200, "{}" },
                               std::function<void (TelemetryConfig&)> adjust = {})
        : server (std::move (response))
    {
        auto config = configWithEndpoint (server.url (kHeartbeatPath));
        // The provider shares ownership of the text and does not refer to this object. A test can
        // therefore change *host between heartbeats, and the text lives as long as a copy of the
        // provider does.
        config.dawNameProvider = [host = host] { return *host; };
        if (adjust)
            adjust (config);

        client = std::make_unique<TelemetryClient> (config);
        client->setTelemetryEnabled (true);
    }

    // Returns the server's running total, not the number of requests this trigger caused: an
    // unchanged value means nothing was sent. The run must have ended first, or a late request
    // would be missed and the next trigger could be dropped.
    int heartbeatAfter (void (TelemetryClient::*trigger)())
    {
        (client.get()->*trigger)();
        runToEnd (*client);
        return server.requestCount();
    }

    // Member order matters. The home comes first so that it is in place before the client touches
    // its settings, and the client comes last so that it is destroyed first, while the server and
    // the home still exist.
    velmoran::test::ScopedTestHome home;
    std::shared_ptr<juce::String> host = std::make_shared<juce::String> ("Ardour");
    LoopbackHttpServer server;
    std::unique_ptr<TelemetryClient> client;
};
} // namespace

TEST (TelemetryClient, ConsentAndWelcomeFollowTheStoredVersions)
{
    struct Case
    {
        const char* name;
        juce::var enabled;
        const char* consentVersion;
        const char* welcomeVersion;
        bool expectEnabled;
        bool expectWelcome;
    };

    // Consent needs the flag and the current consent version together; the welcome depends on its
    // own version alone. So an older agreement gives no consent but also no welcome, as the
    // welcome version is current, and a refusal with an old welcome version still shows it. The
    // text "true" counts as true.
    const Case cases[] {
        { "nothing stored", {}, nullptr, nullptr, false, true },
        { "agreed to the current text", true, kConsentVersion, kWelcomeVersion, true, false },
        { "agreed to an older text", true, "2025-01-01", kWelcomeVersion, false, false },
        { "declined the current text", false, kConsentVersion, "2025-01-01", false, true },
        { "flag as a text", "true", kConsentVersion, kWelcomeVersion, true, false },
    };

    // Built once, before any of the homes below. It can only match the cases if it reads the
    // settings when asked and not when constructed.
    TelemetryClient client (configWithEndpoint (""));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        velmoran::test::ScopedTestHome home;

        // A void flag marks the case in which the section is left absent, so its null version
        // texts are not used.
        if (! c.enabled.isVoid())
            storeSection ({ { "telemetry_enabled", c.enabled },
                            { "consent_version", c.consentVersion },
                            { "welcome_version", c.welcomeVersion } });

        EXPECT_EQ (client.isTelemetryEnabled(), c.expectEnabled);
        EXPECT_EQ (client.shouldShowWelcome(), c.expectWelcome);
    }

    // Without a settings store nothing is enabled, due or stored.
    velmoran::test::ScopedTestHome home;
    auto config = configWithEndpoint ("");
    config.settingsFolder = "";
    TelemetryClient unstored (config);
    // Both calls have nowhere to write, and they have to be harmless.
    unstored.setTelemetryEnabled (true);
    unstored.acknowledgeWelcome();
    EXPECT_FALSE (unstored.isTelemetryEnabled());
    EXPECT_FALSE (unstored.shouldShowWelcome());
}

TEST (TelemetryClient, ChoicesAreStoredWithTheConsentVersionInAWholeSection)
{
    velmoran::test::ScopedTestHome home;
    // Starts from a section holding a key the client does not know and an outdated consent
    // version, to see what a write makes of both.
    ASSERT_TRUE (store().updateSection ("telemetry", [] (juce::DynamicObject& section) {
        section.setProperty ("unknown_key", 1);
        section.setProperty ("consent_version", "2025-01-01");
    }));

    TelemetryClient client (configWithEndpoint (""));
    client.setTelemetryEnabled (false);

    auto section = storedSection();
    // A write produces the full set of keys in this order: the unknown key disappears, and the
    // ones not set yet are added.
    EXPECT_EQ (keysOf (section),
               "schema,install_id,first_seen_at_utc,telemetry_enabled,consent_version,internal_build,"
               "welcome_version,last_ping_date,last_ping_dates_by_host");
    EXPECT_FALSE (static_cast<bool> (section["telemetry_enabled"]));
    // A refusal records the version of the text as well, replacing the outdated one.
    EXPECT_EQ (section["consent_version"].toString(), kConsentVersion);
    EXPECT_EQ (section["install_id"].toString(), "") << "switching off creates no identity";

    client.setTelemetryEnabled (true);
    section = storedSection();
    const auto installId = section["install_id"].toString();
    // Parsing the id and writing it out again gives the same text only if it was in the standard
    // dashed form; 36 is 32 hex digits plus 4 dashes.
    EXPECT_TRUE (juce::Uuid (installId).toDashedString() == installId && installId.length() == 36) << installId;
    // The year is enough here: a text that cannot be read as a date gives 1970.
    EXPECT_EQ (juce::Time::fromISO8601 (section["first_seen_at_utc"].toString()).getYear(),
               juce::Time::getCurrentTime().getYear());
    EXPECT_TRUE (client.isTelemetryEnabled());
    // Giving consent does not settle the welcome, which stays due until it is acknowledged.
    EXPECT_TRUE (client.shouldShowWelcome());

    client.acknowledgeWelcome();
    section = storedSection();
    EXPECT_EQ (section["welcome_version"].toString(), kWelcomeVersion);
    EXPECT_EQ (section["install_id"].toString(), installId) << "the identity is kept";
    EXPECT_FALSE (client.shouldShowWelcome());
}

TEST (TelemetryClient, HeartbeatBodyAndRequest)
{
    ConsentingClient c ({ 200, "{}" });
    *c.host = "  Bitwig Studio ";
    ASSERT_EQ (c.heartbeatAfter (&TelemetryClient::sendDailyHeartbeatIfAllowed), 1);

    const auto request = c.server.requests().front();
    EXPECT_EQ (request.requestLine, juce::String ("POST ") + kHeartbeatPath + " HTTP/1.1");
    EXPECT_EQ (request.headers.getValue ("Content-Type", {}), "application/json");
    EXPECT_EQ (request.headers.getValue ("Accept", {}), "application/json");

    const auto section = storedSection();
    // The moment of sending cannot be predicted, so it is taken from the body itself and only its
    // year is checked; the expected text is then built around it.
    const auto eventAt = juce::JSON::parse (request.body)["event_at"].toString();
    EXPECT_EQ (juce::Time::fromISO8601 (eventAt).getYear(), juce::Time::getCurrentTime().getYear());

    // Comparing the whole text pins the key order, the layout and the CRLF line ends, so adding a
    // field or moving one fails here. The padded host name has to arrive trimmed. The platform and
    // "x64" values tie the expectation to the machine type the test is run on.
    const auto expected = "{\r\n"
                          "  \"schema\": 1,\r\n"
                          "  \"product\": \"velmoran\",\r\n"
                          "  \"version\": \"1.3.4\",\r\n"
                          "  \"install_id\": \""
                          + section["install_id"].toString()
                          + "\",\r\n"
                            "  \"first_seen_at\": \""
                          + section["first_seen_at_utc"].toString()
                          + "\",\r\n"
                            "  \"platform\": \"linux\",\r\n"
                            "  \"os_major_version\": \"Unknown\",\r\n"
                            "  \"arch\": \"x64\",\r\n"
                            "  \"format\": \"lv2\",\r\n"
                            "  \"daw\": \"Bitwig Studio\",\r\n"
                            "  \"consent_version\": \"2026-07-10\",\r\n"
                            "  \"internal_build\": false,\r\n"
                            "  \"event_type\": \"daily_heartbeat\",\r\n"
                            "  \"event_at\": \""
                          + eventAt + "\"\r\n}";
    EXPECT_EQ (request.body, expected);

    // Success records the day, overall and for this host.
    const auto today = TelemetryClient::getTodayDateString();
    EXPECT_EQ (section["last_ping_date"].toString(), today);
    // The key joins the format and the trimmed host name with a colon, so the same host under
    // another format would have a day of its own.
    EXPECT_EQ (section["last_ping_dates_by_host"]["lv2:Bitwig Studio"].toString(), today);
}

TEST (TelemetryClient, OneDailyHeartbeatPerHostAndOneForEveryEditorOpening)
{
    ConsentingClient c;
    const auto daily = &TelemetryClient::sendDailyHeartbeatIfAllowed;
    const auto opening = &TelemetryClient::sendHeartbeatOnOpenIfAllowed;

    // The numbers are running totals. The second daily trigger leaves it at 1, the two openings
    // raise it to 2 and 3, and the change of host lets one more daily heartbeat through.
    EXPECT_EQ (c.heartbeatAfter (daily), 1);
    EXPECT_EQ (c.heartbeatAfter (daily), 1) << "already sent today for this host";
    EXPECT_EQ (c.heartbeatAfter (opening), 2) << "an editor opening always sends";
    EXPECT_EQ (c.heartbeatAfter (opening), 3);

    *c.host = "Reaper";
    EXPECT_EQ (c.heartbeatAfter (daily), 4) << "another host has its own day";
    EXPECT_EQ (c.heartbeatAfter (daily), 4);

    *c.host = "";
    // An empty name is sent as "Unknown" and counts as another host, so today's records for the
    // earlier ones do not hold it back.
    EXPECT_EQ (c.heartbeatAfter (daily), 5);
    EXPECT_EQ (juce::JSON::parse (c.server.requests().back().body)["daw"].toString(), "Unknown");
}

TEST (TelemetryClient, FailedOrRefusedHeartbeatsRecordNothing)
{
    for (const auto& response : { LoopbackHttpServer::Response { 500, "{}" }, LoopbackHttpServer::Response { 404, "" } })
    {
        ConsentingClient c (response);
        // The total of 1 also shows that a failed post is not repeated within the same run.
        EXPECT_EQ (c.heartbeatAfter (&TelemetryClient::sendDailyHeartbeatIfAllowed), 1);
        // The day is left empty after a failure. Were it recorded, the second daily trigger below
        // would be held back.
        EXPECT_EQ (storedSection()["last_ping_date"].toString(), "");

        // The identity made for the first send is kept, and the next trigger tries again.
        const auto installId = storedSection()["install_id"].toString();
        EXPECT_EQ (c.heartbeatAfter (&TelemetryClient::sendDailyHeartbeatIfAllowed), 2);
        EXPECT_EQ (juce::JSON::parse (c.server.requests().back().body)["install_id"].toString(), installId);
    }
}

TEST (TelemetryClient, NoConsentNoHeartbeat)
{
    ConsentingClient c;
    c.client->setTelemetryEnabled (false);
    // The opening trigger is used because the once-a-day rule does not apply to it, so only the
    // missing consent can explain the zero.
    EXPECT_EQ (c.heartbeatAfter (&TelemetryClient::sendHeartbeatOnOpenIfAllowed), 0);

    // Consent given to an older text counts as none.
    storeSection ({ { "telemetry_enabled", true }, { "consent_version", "2025-01-01" } });
    EXPECT_EQ (c.heartbeatAfter (&TelemetryClient::sendHeartbeatOnOpenIfAllowed), 0);
}

TEST (TelemetryClient, HeartbeatNeverWritesBackAWithdrawnConsent)
{
    // The answer is held back for 500 ms, which leaves time to withdraw consent while the worker
    // is waiting.
    ConsentingClient c ({ 200, "{}", 500 });
    c.client->sendDailyHeartbeatIfAllowed();

    // The user switches off while the heartbeat waits for its answer.
    ASSERT_TRUE (c.server.waitForRequests (1));
    c.client->setTelemetryEnabled (false);
    runToEnd (*c.client);

    EXPECT_FALSE (c.client->isTelemetryEnabled());
    EXPECT_FALSE (static_cast<bool> (storedSection()["telemetry_enabled"]));
    // The worker still records the day after consent was withdrawn. It therefore has to change the
    // section as it stands now; writing back a copy read before the post would switch telemetry on
    // again.
    EXPECT_EQ (storedSection()["last_ping_date"].toString(), TelemetryClient::getTodayDateString());
}

TEST (TelemetryClient, PlaybackTriggersOneHeartbeatADayWithoutTheStartUpDelay)
{
    // A delay of 60000 ms is far longer than the 10000 ms wait, so a request that arrives in time
    // did not sit it out.
    ConsentingClient c ({ 200, "{}" }, [] (TelemetryConfig& config) { config.startupDelayMs = 60000; });

    c.client->prepareForHostPlayback (48000.0);
    // At 48000 Hz the threshold is 5 × 48000 = 240000 samples, so this one block reaches it.
    c.client->recordHostPlayback (240000, true);
    ASSERT_TRUE (waitUntil ([&] { return c.server.requestCount() == 1; }, kWaitMs));
    runToEnd (*c.client);

    // Playback again the same day sends nothing more.
    c.client->prepareForHostPlayback (48000.0);
    c.client->recordHostPlayback (240000, true);
    // The threshold flag going back to false shows that the second trigger has been taken up.
    // Without this wait the count could be read before the client had acted at all.
    ASSERT_TRUE (waitUntil ([&] { return ! c.client->hasReachedPlaybackThreshold(); }, kWaitMs));
    runToEnd (*c.client);
    EXPECT_EQ (c.server.requestCount(), 1);
}

TEST (TelemetryClient, PlaybackThresholdIsFiveSecondsOfAudio)
{
    TelemetryClient client (configWithEndpoint (""));
    client.prepareForHostPlayback (48000.0);
    EXPECT_EQ (client.getPlaybackThreshold(), 240000);

    int blocks = 0;
    // The bound on the block count keeps a threshold that is not reached from turning this into an
    // endless loop.
    while (! client.hasReachedPlaybackThreshold() && blocks < 1000)
    {
        client.recordHostPlayback (512, true);
        ++blocks;
    }

    // 468 blocks make 239616 samples, just short of 240000; the 469th brings the total to 240128.
    EXPECT_EQ (blocks, 469);

    // Blocks that are empty or not playing never count.
    client.prepareForHostPlayback (48000.0);
    for (int i = 0; i < 1000; ++i)
    {
        // Counted by mistake, these blocks would add up to 512000 samples, more than twice the
        // threshold. The preparation before the loop has to clear the samples counted so far, or
        // the flag would still be set.
        client.recordHostPlayback (512, false);
        client.recordHostPlayback (0, true);
    }
    EXPECT_FALSE (client.hasReachedPlaybackThreshold());
}

TEST (TelemetryClient, NonPositiveSampleRateDisarmsTheTrigger)
{
    TelemetryClient client (configWithEndpoint (""));
    // Arms the trigger first, so that the zero rate has something to undo.
    client.prepareForHostPlayback (44100.0);
    client.prepareForHostPlayback (0.0);

    // Zero means switched off, not reached at once: the 4096000 samples recorded below must not
    // set the flag.
    EXPECT_EQ (client.getPlaybackThreshold(), 0);
    for (int i = 0; i < 1000; ++i)
        client.recordHostPlayback (4096, true);

    EXPECT_FALSE (client.hasReachedPlaybackThreshold());
}

TEST (TelemetryClient, NoEndpointStartsNoRun)
{
    velmoran::test::ScopedTestHome home;
    TelemetryClient client (configWithEndpoint (""));
    client.setTelemetryEnabled (true);
    // Consent is given and the opening trigger ignores the daily rule, so the empty endpoint is
    // what holds the run back.
    client.sendHeartbeatOnOpenIfAllowed();
    EXPECT_FALSE (client.isRunInProgress());
}

TEST (TelemetryClient, NoRunStartsOnceStopWasSignalled)
{
    // A run would wait out its start-up delay, so it would still be seen in progress.
    ConsentingClient closing ({200, "{}"}, [] (TelemetryConfig& config) { config.startupDelayMs = 60000; });
    // The signal is lasting: triggers that come after it are refused, not merely the run that
    // might be active.
    closing.client->signalStop();

    closing.client->sendHeartbeatOnOpenIfAllowed();
    EXPECT_FALSE (closing.client->isRunInProgress());
    closing.client->sendDailyHeartbeatIfAllowed();
    EXPECT_FALSE (closing.client->isRunInProgress());
    EXPECT_EQ (closing.server.requestCount(), 0);
}

TEST (TelemetryClient, StoppingEndsTheStartUpDelayAndCancelsAPostThatGetsNoAnswer)
{
    {
        ConsentingClient waiting ({ 200, "{}" }, [] (TelemetryConfig& config) { config.startupDelayMs = 60000; });
        waiting.client->sendDailyHeartbeatIfAllowed();
        // The run counts as in progress during its delay already, which is why the second trigger
        // is dropped.
        ASSERT_TRUE (waiting.client->isRunInProgress());
        waiting.client->sendDailyHeartbeatIfAllowed(); // dropped: one run at a time

        EXPECT_TRUE (waiting.client->stopWorker (TelemetryClient::kStopTimeoutMs));
        EXPECT_FALSE (waiting.client->isRunInProgress());
        // Waking the worker early has to end the run, not move it on to the post.
        EXPECT_EQ (waiting.server.requestCount(), 0);
    }

    ConsentingClient stalled ({ 200, "{}", 0, true });
    stalled.client->sendDailyHeartbeatIfAllowed();
    // Makes sure that the stop below meets a worker waiting for an answer, not one that has yet to
    // connect.
    ASSERT_TRUE (stalled.server.waitForRequests (1));

    // It leaves by itself and closes its connection; a killed thread would leave it open.
    EXPECT_TRUE (stalled.client->stopWorker (TelemetryClient::kStopTimeoutMs));
    EXPECT_TRUE (waitUntil ([&] { return stalled.server.abandonedConnectionCount() == 1; }, kWaitMs));
    // A cancelled post is treated like a failed one and records no day.
    EXPECT_EQ (storedSection()["last_ping_date"].toString(), "");
}

TEST (TelemetryClient, OperatingSystemMajorVersion)
{
    // The number before the first dot is taken from behind a known name in its exact case, so "Mac
    // OSX 14.2.1" gives 14 and "windows 10" gives nothing. Zero, 12345, letters and an empty rest
    // are rejected.
    const std::pair<const char*, const char*> cases[] {
        { "Linux", "Unknown" },         { "Windows 10", "10" },       { "Mac OSX 14.2.1", "14" },
        { "iOS 17.1", "17" },           { "Windows 0.1", "Unknown" }, { "Mac OSX 12345.1", "Unknown" },
        { "Mac OSX x.1", "Unknown" },   { "Windows ", "Unknown" },    { "windows 10", "Unknown" },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (TelemetryClient::getOperatingSystemMajorVersion (name), expected) << name;
}
