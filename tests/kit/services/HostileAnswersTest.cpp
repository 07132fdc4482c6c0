// The update checker and the support client against answers a broken or hostile server may
// send: nested too deep, larger than any real answer, endless, trickling in, not UTF-8.
// Each must end as a failed request, without a crash, and with the connection closed by the
// client once it has read enough.

#include "kit/services/CancellableWebRequest.h"
#include "kit/services/SupportRequestClient.h"
#include "kit/services/UpdateChecker.h"
#include "kit/ui/SettingsStore.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <optional>

using tarvik::SupportRequestClient;
using tarvik::SupportResponse;
using tarvik::UpdateChecker;
using velmoran::test::LoopbackHttpServer;
using velmoran::test::waitUntil;

namespace
{
// Long enough for an answer that trickles until the ten-second time-out gives up on it.
constexpr int kOutcomeWaitMs = 30000;

// A manifest and a support answer in one: read as complete, it would announce an update
// and report the message sent.
const std::string kAcceptedStart = R"({"latest_version": "9.0", "download_url": "https://tarvik.example/get",)"
                                   R"( "ok": true, "requestId": "R1", "pad": ")";

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct BadAnswer
{
    const char* name;
    LoopbackHttpServer::RawResponse response;
    bool endless; // the server is still sending when the client gives up
};

std::vector<BadAnswer> badAnswers()
{
    const auto cap = static_cast<size_t> (tarvik::CancellableWebRequest::kMaximumBodyBytes);
    auto answer = [] (std::string bytes, std::string streamPiece = {}, int intervalMs = 0) {
        return LoopbackHttpServer::RawResponse { 200, std::move (bytes), std::move (streamPiece), intervalMs };
    };

    return {
        { "100,000 nested [", answer (std::string (100000, '[')), false },
        { "100,000 nested {", answer (std::string (100000, '{')), false },
        { "60,000 nested [, under the size limit", answer (std::string (60000, '[')), false },
        { "10,000 nested objects, under the size limit",
          answer (repeated (R"({"a":)", 10000) + "1" + std::string (10000, '}')), false },
        { "complete, but larger than the limit", answer (kAcceptedStart + std::string (cap, 'a') + "\"}"), false },
        { "endless", answer (kAcceptedStart, std::string (4096, 'a'), 1), true },
        { "one byte per second", answer (kAcceptedStart, "a", 1000), true },
        { "not UTF-8", answer (kAcceptedStart + "\xff\xfe\xc0\xaf\"}"), false },
    };
}

/** The client hung up on an answer the server was still sending. */
void expectConnectionClosedByClient (const LoopbackHttpServer& server, const BadAnswer& bad)
{
    if (! bad.endless)
        return;

    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, 10000))
        << server.streamedByteCount() << " bytes sent";
}
} // namespace

TEST (HostileAnswers, AManifestThatCannotBeReadIsAFailedCheck)
{
    for (const auto& bad : badAnswers())
    {
        SCOPED_TRACE (bad.name);
        velmoran::test::ScopedTestHome home;
        LoopbackHttpServer server (LoopbackHttpServer::Response {});
        server.setRawResponse (bad.response);
        UpdateChecker checker ({ "velmoran", "Velmoran", "1.3.4", server.url ("/m.json"), "TARVIK/Velmoran" });

        ASSERT_TRUE (checker.checkOnStartup());
        ASSERT_TRUE (waitUntil ([&] { return checker.getStatus() != UpdateChecker::Status::checking; }, kOutcomeWaitMs));

        // Never "up to date", nothing announced, nothing cached: the next start tries again.
        EXPECT_EQ (checker.getStatus(), UpdateChecker::Status::idle);
        EXPECT_EQ (checker.getLatestVersion(), "");
        EXPECT_FALSE (tarvik::SettingsStore ("TARVIK/Velmoran").getSection ("updates").isObject());
        expectConnectionClosedByClient (server, bad);
    }
}

TEST (HostileAnswers, ASupportAnswerThatCannotBeReadIsAFailedRequest)
{
    for (const auto& bad : badAnswers())
    {
        SCOPED_TRACE (bad.name);
        LoopbackHttpServer server (LoopbackHttpServer::Response {});
        server.setRawResponse (bad.response);
        SupportRequestClient client ({ server.url ("/s"), 2000 });
        std::optional<SupportResponse> delivered;

        ASSERT_TRUE (client.send ({ "a@example.com", "Playback stops.", "velmoran", "Velmoran", "1.3.4", "linux",
                                    "lv2", {} },
                                  [&] (const SupportResponse& response) { delivered = response; }));
        ASSERT_TRUE (waitUntil ([&] { return delivered.has_value(); }, kOutcomeWaitMs));

        EXPECT_FALSE (delivered->ok);
        EXPECT_EQ (delivered->statusCode, 200);
        EXPECT_EQ (delivered->message, "The support request could not be sent.");
        EXPECT_EQ (delivered->requestId, "");
        expectConnectionClosedByClient (server, bad);
    }
}
