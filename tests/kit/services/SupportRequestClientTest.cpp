// The support request client against a loopback server: the request it sends, how it reads
// the answer, one request at a time, and cancelling or letting go of a request the server
// never answers.

#include "kit/services/SupportRequestClient.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using tarvik::SupportRequest;
using tarvik::SupportRequestClient;
using tarvik::SupportResponse;
using velmoran::test::LoopbackHttpServer;
using velmoran::test::waitUntil;

namespace
{
constexpr auto kPath = "/api/plugin-support";
// Ceiling in milliseconds for the waits on a condition. It stays well below the 60000 ms time-outs
// some clients are given, so a wait that succeeds there cannot owe it to the request timing out.
constexpr int kWaitMs = 10000;

// The fields are padded and in mixed case on purpose. The posted body must carry them trimmed,
// with product, platform and format also in lower case (" LV2 " becomes "lv2"), while the product
// name keeps its capital. The values are given by position, so they have to follow the member
// order of SupportRequest; since nearly all are texts, a swap could still compile.
SupportRequest exampleRequest (const juce::String& projectJson = {})
{
    return { " user@example.com ",
             "  Playback stops after the second section.  ",
             " VELMORAN ",
             " Velmoran ",
             " 1.3.4 ",
             " Linux ",
             " LV2 ",
             projectJson };
}

/** Collects the responses delivered to one callback, checking that they arrive on the message thread. */
struct Delivery
{
    // A list and not a single slot, so that a second delivery for the same request shows up as a
    // size of 2.
    std::vector<SupportResponse> responses;
    // Once set it stays set, so a single delivery on a wrong thread is remembered whatever
    // follows.
    bool offMessageThread = false;

    // The returned function holds a plain pointer to this object, so the Delivery must stay where
    // it is and outlive every call that can still come.
    std::function<void (const SupportResponse&)> callback()
    {
        return [this] (const SupportResponse& response)
        {
            offMessageThread |= ! juce::MessageManager::getInstance()->isThisTheMessageThread();
            responses.push_back (response);
        };
    }

    // True as soon as one response is there, false if the time runs out first. It does not show
    // that there was only one, which is why some tests check the size as well.
    bool waitForOne()
    {
        return waitUntil ([this] { return ! responses.empty(); }, kWaitMs);
    }
};

// Names come in stored order, so comparing the list with an expected one checks the order as well
// as the presence of keys. Anything that is not an object gives an empty list.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());

    return keys;
}

// Threads of this process; a worker that ended by itself is no longer among them.
int threadCount()
{
    // Linux keeps one directory per live thread here, including the calling one, so counting
    // directories counts threads.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// The ids of those threads.
juce::StringArray threadIds()
{
    juce::StringArray ids;
    // Each directory is named after its thread id. The search does not descend, since every thread
    // directory has subdirectories of its own that are not threads.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.add (task.getFileName());

    return ids;
}
} // namespace

TEST (SupportRequestClient, PostsTheRequestWithAndWithoutTheProject)
{
    struct Case
    {
        const char* name;
        juce::String projectJson;
    };

    // The leading spaces and the trailing newline would be lost if the project text were trimmed
    // or parsed and written out again, so they show that it travels unchanged.
    const Case cases[]{ { "no project", {} }, { "project, sent verbatim", "  {\"sections\": [\"A\", \"B\"]}\n" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two rules are covered by one answer: the padded id has to arrive as "REF-42", and the
        // empty message has to be replaced by the default "Message sent."
        LoopbackHttpServer server ({ 201, R"({"ok": true, "requestId": "  REF-42  ", "message": ""})" });
        SupportRequestClient client ({ server.url (kPath), 10000 });
        Delivery delivery;

        ASSERT_TRUE (client.send (exampleRequest (c.projectJson), delivery.callback()));
        // The callback must come later through the message loop, even if the server has answered
        // already; callers may rely on send returning first.
        EXPECT_TRUE (delivery.responses.empty()) << "never delivered inside send";
        ASSERT_TRUE (delivery.waitForOne());

        const auto request = server.requests().at (0);
        EXPECT_EQ (request.requestLine, "POST /api/plugin-support HTTP/1.1");
        EXPECT_EQ (request.headers["Accept"], "application/json");
        EXPECT_EQ (request.headers["Content-Type"], "application/json");
        EXPECT_EQ (request.headers["X-Tarvik-Client"], "plugin-support/1");

        const auto body = juce::JSON::parse (request.body);
        // The lists are compared position by position, so this pins the key order too. Without a
        // project the last key has to be missing altogether, not present with an empty value.
        juce::StringArray expectedKeys{ "schema",       "reply_email", "message",  "product",
                                        "product_name", "version",     "platform", "format" };
        if (c.projectJson.isNotEmpty())
            expectedKeys.add ("project_json");

        EXPECT_EQ (keysOf (body), expectedKeys);
        // The type is checked separately because the cast below would also turn the text "1" into
        // 1.
        EXPECT_TRUE (body["schema"].isInt());
        EXPECT_EQ (static_cast<int> (body["schema"]), 1);
        EXPECT_EQ (body["reply_email"].toString(), "user@example.com");
        EXPECT_EQ (body["message"].toString(), "Playback stops after the second section.");
        EXPECT_EQ (body["product"].toString(), "velmoran");
        EXPECT_EQ (body["product_name"].toString(), "Velmoran");
        EXPECT_EQ (body["version"].toString(), "1.3.4");
        EXPECT_EQ (body["platform"].toString(), "linux");
        EXPECT_EQ (body["format"].toString(), "lv2");
        // With a project the value must be a JSON string holding the text, not a nested object.
        // Without one the key is absent, and a missing value reads as an empty text, so the next
        // comparison holds in both cases.
        EXPECT_TRUE (c.projectJson.isEmpty() || body["project_json"].isString());
        EXPECT_EQ (body["project_json"].toString(), c.projectJson);

        ASSERT_EQ (delivery.responses.size(), 1u);
        const auto& response = delivery.responses.front();
        EXPECT_FALSE (delivery.offMessageThread);
        EXPECT_TRUE (response.ok);
        EXPECT_EQ (response.statusCode, 201);
        EXPECT_EQ (response.message, "Message sent.");
        EXPECT_EQ (response.requestId, "REF-42");
    }
}

TEST (SupportRequestClient, ReadsTheAnswer)
{
    struct Case
    {
        int status;
        const char* body;
        bool ok;
        const char* message;
        const char* requestId;
    };

    // Success needs both a good status and a truthy "ok" in an object: 200 with 1 succeeds, 500
    // with true does not. A message in the body is trimmed and wins over the default; otherwise
    // 429 and the 5xx codes shown have their own texts and the other failures share a general one.
    // A numeric id such as 77 is read as the text "77".
    const Case cases[]{
        { 200, R"({"ok": true})", true, "Message sent.", "" },
        { 200,
          R"({"ok": 1, "requestId": 77, "message": "  Thanks, we will reply soon.  "})",
          true,
          "Thanks, we will reply soon.",
          "77" },
        { 200, "not json", false, "The support request could not be sent.", "" },
        { 200, R"({"requestId": "R1"})", false, "The support request could not be sent.", "R1" },
        { 200, R"({"ok": false, "message": "Reply address rejected."})", false, "Reply address rejected.", "" },
        { 200, R"([{"ok": true, "message": "inside an array"}])", false, "The support request could not be sent.", "" },
        { 404, "", false, "The support request could not be sent.", "" },
        { 429, "", false, "Too many support requests. Please wait a minute and try again.", "" },
        { 429, R"({"message": " Slow down. "})", false, "Slow down.", "" },
        { 500, "", false, "TARVIK support is temporarily unavailable. Please try again.", "" },
        { 500, R"({"ok": true})", false, "TARVIK support is temporarily unavailable. Please try again.", "" },
        { 503, R"({"message": "Down for maintenance."})", false, "Down for maintenance.", "" },
    };

    // One client, one request after another.
    LoopbackHttpServer server ({ 200, "{}" });
    SupportRequestClient client ({ server.url (kPath), 10000 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        // The answer has to be in place before send, because the server may reply as soon as the
        // request arrives.
        server.setResponse ({ c.status, c.body });
        // Fresh for each round, so an earlier answer cannot satisfy the wait. The client outlives
        // it, so the wait must succeed before the round ends.
        Delivery delivery;

        ASSERT_TRUE (client.send (exampleRequest(), delivery.callback()));
        ASSERT_TRUE (delivery.waitForOne());

        const auto& response = delivery.responses.front();
        EXPECT_EQ (response.ok, c.ok);
        EXPECT_EQ (response.statusCode, c.status);
        EXPECT_EQ (response.message, c.message);
        EXPECT_EQ (response.requestId, c.requestId);
    }
}

TEST (SupportRequestClient, NoConnectionIsReportedAsSuch)
{
    juce::String closedAddress;
    {
        // Lives only for this block, which yields a well-formed address with a port where nobody
        // listens any more.
        LoopbackHttpServer gone ("{}");
        closedAddress = gone.url (kPath);
    }

    // An empty address is treated like an unreachable one: send still accepts the request, and the
    // failure arrives through the callback.
    for (const auto& address : { closedAddress, juce::String() })
    {
        SCOPED_TRACE (address);
        SupportRequestClient client ({ address, 10000 });
        Delivery delivery;

        ASSERT_TRUE (client.send (exampleRequest(), delivery.callback()));
        ASSERT_TRUE (delivery.waitForOne());

        const auto& response = delivery.responses.front();
        EXPECT_FALSE (response.ok);
        // Zero stands for no HTTP answer at all, which keeps this case apart from a server that
        // replied with an error.
        EXPECT_EQ (response.statusCode, 0);
        EXPECT_EQ (response.message, "Could not reach TARVIK support. Check your connection and try again.");
        EXPECT_EQ (response.requestId, "");
    }
}

TEST (SupportRequestClient, OneRequestAtATime)
{
    // The third value holds the answer back, here for 300 ms, so that the first request is still
    // open when the second is tried.
    LoopbackHttpServer server ({ 200, R"({"ok": true})", 300 });
    SupportRequestClient client ({ server.url (kPath), 10000 });
    Delivery first, second;

    // Refusing a request without a callback must not leave the client marked as busy, or the next
    // send would be refused too.
    EXPECT_FALSE (client.send (exampleRequest(), nullptr)) << "no callback, no request";
    EXPECT_FALSE (client.isRequestInFlight());

    ASSERT_TRUE (client.send (exampleRequest(), first.callback()));
    EXPECT_TRUE (client.isRequestInFlight());
    // A refused request is dropped, not queued. If it were queued, the server would count 3
    // requests at the end and the second delivery would hold 2 responses.
    EXPECT_FALSE (client.send (exampleRequest(), second.callback())) << "refused while the first is under way";

    ASSERT_TRUE (first.waitForOne());
    // By the time the callback has run the client must be free again, since the send on the next
    // line depends on it.
    EXPECT_FALSE (client.isRequestInFlight());
    ASSERT_TRUE (client.send (exampleRequest(), second.callback()));
    ASSERT_TRUE (second.waitForOne());

    EXPECT_EQ (server.requestCount(), 2);
    EXPECT_EQ (first.responses.size(), 1u);
    EXPECT_EQ (second.responses.size(), 1u);
}

TEST (SupportRequestClient, CancelAbortsAnUnansweredRequestAndTheNextGoesOutAtOnce)
{
    // The last value makes the server keep requests unanswered. With a time-out of 60000 ms, a
    // connection that closes within the 10000 ms wait was closed by the cancelling.
    LoopbackHttpServer server ({ 200, "{}", 0, true });
    SupportRequestClient client ({ server.url (kPath), 60000 });
    Delivery cancelled, next;

    ASSERT_TRUE (client.send (exampleRequest(), cancelled.callback()));
    // Cancelling before this point might stop a request that had not left yet, which is a
    // different and easier case.
    ASSERT_TRUE (server.waitForRequests (1));

    // The client counts as free as soon as this returns, although the worker of the cancelled
    // request may still be winding down.
    client.cancel();
    EXPECT_FALSE (client.isRequestInFlight());

    // The server answers from now on; the next request does not wait for the first to wind down.
    server.setResponse ({ 200, R"({"ok": true, "requestId": "R2"})" });
    ASSERT_TRUE (client.send (exampleRequest(), next.callback()));
    ASSERT_TRUE (next.waitForOne());
    EXPECT_EQ (next.responses.front().requestId, "R2");

    // The aborted request closed its connection and never reports.
    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, kWaitMs));
    // Lets messages run a little longer, so that a callback queued late by the aborted request
    // would be recorded and fail the check below.
    velmoran::test::runMessagesFor (50);
    EXPECT_TRUE (cancelled.responses.empty());
}

TEST (SupportRequestClient, LettingGoOfAnUnansweredRequestNeverWaitsAndItsWorkerEndsByItself)
{
    LoopbackHttpServer server ({ 200, R"({"ok": true})" });
    Delivery warmUp, abandoned;
    // Held in an optional so that the client can be destroyed at a chosen moment while the server
    // and both deliveries live on.
    std::optional<SupportRequestClient> client;
    client.emplace (SupportRequestClient::Config{ server.url (kPath), 60000 });

    // A first request brings up whatever the network layer starts once per process.
    const auto idsBeforeWarmUp = threadIds();
    ASSERT_TRUE (client->send (exampleRequest(), warmUp.callback()));
    // Taken right after send; removing the ids known before leaves the threads the request brought
    // up. With {10, 11} before and {10, 11, 12} now, 12 remains. Should the worker have ended
    // already, the list may be empty, and the check below then holds at once.
    auto warmUpWorker = threadIds();
    for (const auto& id : idsBeforeWarmUp)
        warmUpWorker.removeString (id);
    ASSERT_TRUE (warmUp.waitForOne());

    // Its worker returns right after handing over the answer.
    const auto warmUpWorkerGone = [&]
    {
        const auto ids = threadIds();
        return std::none_of (warmUpWorker.begin(), warmUpWorker.end(),
                             [&] (const auto& id) { return ids.contains (id); });
    };
    // The count that follows is the baseline. Taken while the first worker was still alive it
    // would be one too high, and the check for one extra thread would fail.
    ASSERT_TRUE (waitUntil (warmUpWorkerGone, 1000));
    const auto threadsBefore = threadCount();

    server.setResponse ({ 200, "{}", 0, true });
    ASSERT_TRUE (client->send (exampleRequest(), abandoned.callback()));
    // Two, because the server has counted the warm-up request as well.
    ASSERT_TRUE (server.waitForRequests (2));
    ASSERT_EQ (threadCount(), threadsBefore + 1);

    // Waiting for this request would take a minute: destruction returns at once instead.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Destroys the client while its request is open. The worker goes on without it, so it must not
    // depend on anything the client owned.
    client.reset();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_LT (elapsedMs, velmoran::test::scaledBoundMs (1000.0));

    // The connection is closed and the worker thread leaves by itself; nothing stopped it
    // by force, since nothing has waited on it at all.
    EXPECT_TRUE (waitUntil ([&] { return server.abandonedConnectionCount() == 1; }, kWaitMs));
    // At most the baseline, not exactly it, because unrelated threads may have ended in the
    // meantime.
    EXPECT_TRUE (waitUntil ([&] { return threadCount() <= threadsBefore; }, kWaitMs));
    EXPECT_TRUE (abandoned.responses.empty());
}
