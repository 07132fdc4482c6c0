// What one timer tick costs: the project is exported once per document revision whatever the
// requests, a newer document is never answered from an older export, and a tick gives way
// between requests once its time is spent or its thread is being stopped.

#include "McpTestSupport.h"

#include "kit/mcp/McpJson.h"
#include "tests/support/TestTime.h"

#include <functional>

namespace velmoran::test
{
namespace
{
class BridgeTickWork : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        owner.reportsRevision = true;
    }

    // The ids answered so far, in name order, separated by blanks.
    juce::String answeredIds() const
    {
        juce::StringArray ids;

        for (auto& file : responsesFolder().findChildFiles (juce::File::findFiles, false, "*.json"))
            ids.add (file.getFileNameWithoutExtension());

        ids.sort (false);
        return ids.joinIntoString (" ");
    }

    juce::StringArray queueValidations (int count, const juce::String& prefix = "v")
    {
        juce::StringArray ids;

        for (int i = 0; i < count; ++i)
        {
            ids.add (prefix + juce::String (i).paddedLeft ('0', 2));
            writeRequestFile (ids[i] + ".json", withMembers (makeRequest (ids[i], "validate_json"),
                                                             {{"project", FakeOwner::makeProject ({"Q"})}}));
        }

        return ids;
    }
};

TEST_F (BridgeTickWork, TheProjectIsExportedOncePerDocumentRevisionWhateverTheRequests)
{
    makeBridge();
    const auto exportsAtStart = owner.exportCount;

    // Requests of every kind, invalid ones included, against an unchanged document.
    const auto queueEveryKind = [this] (const juce::String& prefix)
    {
        writeRequestFile (prefix + "1.json", makeRequest (prefix + "1", "get_json"));
        writeRequestFile (prefix + "2.json", makeRequest (prefix + "2", "get_transaction_status"));
        writeRequestFile (prefix + "3.json", withMembers (makeRequest (prefix + "3", "validate_json"),
                                                          {{"project", FakeOwner::makeProject ({"Q"})}}));
        writeRequestFile (prefix + "4.json",
                          withMembers (makeRequest (prefix + "4", "set_json"), {{"project", owner.document},
                                                                                {"expectedRevision", revision()},
                                                                                {"changeId", prefix + "-same"}}));
        writeRequestFile (prefix + "5.json",
                          withMembers (makeRequest (prefix + "5", "get_json"), {{"instanceId", "someone-else"}}));
        writeRawRequest (prefix + "6.json", "{ not json");
        writeRequestFile (prefix + "7.json",
                          withMembers (makeRequest (prefix + "7", "get_json"), {{"expiresAtMs", clock.ms}}));
    };

    queueEveryKind ("a");
    tick();
    EXPECT_EQ (answeredIds(), "a1 a2 a3 a4 a5 a6 a7");
    EXPECT_EQ (owner.exportCount, exportsAtStart) << "nothing changed since the first export";

    // The project inside an answer (nested one and two levels deep) reads as the framework
    // writes it.
    for (auto id : {"a1", "a2", "a4"})
    {
        const auto text = responsesFolder().getChildFile (juce::String (id) + ".json").loadFileAsString();
        EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (text)), text) << id;
    }

    // An edit outside the bridge: one export serves every request after it.
    owner.edit (FakeOwner::makeProject ({"Edited"}));
    queueEveryKind ("b");
    tick();
    EXPECT_EQ (owner.exportCount, exportsAtStart + 1);

    const auto edited = tarvik::McpJson::contentRevision (textOf (owner.document));
    for (auto id : {"b1", "b2", "b5", "b6"})
    {
        EXPECT_EQ (readResponse (id)["contentRevision"].toString(), edited) << id;
        EXPECT_EQ (readResponse (id)["revision"], juce::var (2)) << id;
    }
}

TEST_F (BridgeTickWork, AnExportThatFailsIsTriedOncePerDocumentRevision)
{
    makeBridge();
    const auto exportsAtStart = owner.exportCount;

    // A document too large to publish: requests and the presence, due on every tick while the
    // export fails, all meet the one failure.
    owner.exportOverride = withMembers (owner.document, {{"pad", juce::String::repeatedString ("x", 4200000)}});
    ++owner.revision;
    clock.ms += 5000;

    for (int i = 0; i < 3; ++i)
    {
        expectError (send (nextRequestId (nextId), "get_json"), "MESSAGE_TOO_LARGE",
                     "Exported project exceeds the 4 MB limit");
        tick();
    }

    EXPECT_EQ (owner.exportCount, exportsAtStart + 1);
    EXPECT_EQ (bridge->getLastError(), "Exported project exceeds the 4 MB limit");

    // Once the document changes again it is read again.
    owner.exportOverride.reset();
    owner.edit (FakeOwner::makeProject ({"Smaller"}));
    expectOk (send (nextRequestId (nextId), "get_json"));
    EXPECT_EQ (owner.exportCount, exportsAtStart + 2);
}

TEST_F (BridgeTickWork, ANewerDocumentIsNeverAnsweredFromAnOlderExport)
{
    makeBridge();
    const auto original = owner.document;
    int changes = 0;
    const auto change = [&] { return "c" + juce::String (++changes); };

    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"an edit outside the bridge", [&] { owner.edit (FakeOwner::makeProject ({"Outside"})); }},
        {"set_json",
         [&]
         {
             expectOk (send (nextRequestId (nextId), "set_json",
                             {{"project", FakeOwner::makeProject ({"Set"})},
                              {"expectedRevision", revision()},
                              {"changeId", change()}}));
         }},
        {"undo",
         [&] {
             expectOk (
                 send (nextRequestId (nextId), "undo", {{"expectedRevision", revision()}, {"changeId", change()}}));
         }},
        {"commit",
         [&]
         {
             expectOk (send (nextRequestId (nextId), "prepare_set",
                             {{"project", FakeOwner::makeProject ({"Committed"})},
                              {"expectedRevision", revision()},
                              {"changeId", change()},
                              {"transactionId", "t1"}}));
             expectOk (send (nextRequestId (nextId), "commit", {{"transactionId", "t1"}}));
         }},
        {"rollback",
         [&] {
             expectOk (send (nextRequestId (nextId), "rollback", {{"transactionId", "t1"}}));
         }},
        {"an apply that the owner stores differently",
         [&]
         {
             owner.storeSomethingElse = true;
             expectError (send (nextRequestId (nextId), "set_json",
                                {{"project", FakeOwner::makeProject ({"Other"})},
                                 {"expectedRevision", revision()},
                                 {"changeId", change()}}),
                          "APPLY_MISMATCH", "Applied project differs from the validated candidate");
             owner.storeSomethingElse = false;
         }},
        {"an edit back to the first document", [&] { owner.edit (original); }},
    };

    auto lastRevision = revision();

    for (auto& [name, step] : steps)
    {
        SCOPED_TRACE (name);
        step();

        const auto read = send (nextRequestId (nextId), "get_json");
        expectOk (read);
        EXPECT_EQ (textOf (read["project"]), textOf (owner.document));
        EXPECT_EQ (read["contentRevision"].toString(), tarvik::McpJson::contentRevision (textOf (owner.document)));

        // Every step changed the document (the mismatch only on the way), so each gets a new
        // number, also a document seen before.
        EXPECT_GT (revision(), lastRevision);
        lastRevision = revision();
    }
}

TEST_F (BridgeTickWork, ATickStopsTakingRequestsOnceItsTimeIsSpentAndTheRestFollowInOrder)
{
    makeBridge();

    // An owner that takes 4 ms to validate: three requests fill a tick's 10 ms.
    owner.whileValidating = [this] { clock.ms += 4; };
    const auto ids = queueValidations (10);

    juce::StringArray expected;
    for (int tickNumber = 0; tickNumber < 4; ++tickNumber)
    {
        tick();

        for (int i = tickNumber * 3; i < juce::jmin (10, tickNumber * 3 + 3); ++i)
            expected.add (ids[i]);

        EXPECT_EQ (answeredIds(), expected.joinIntoString (" ")) << "after tick " << tickNumber + 1;
    }

    EXPECT_EQ (owner.validateCount, 10) << "each answered once";
    for (auto& id : ids)
        expectOk (readResponse (id));

    // However slow the owner, every tick answers at least one request.
    owner.whileValidating = [this] { clock.ms += 50; };
    queueValidations (2, "slow");
    tick();
    EXPECT_EQ (requestsFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (BridgeTickWork, ATickGivesWayToAThreadBeingStoppedAfterTheRequestUnderWay)
{
    makeBridge();
    queueValidations (5);

    // The plug-in framework stops its message thread when a host opens an editor, and waits
    // for the message under way.
    struct MessageThread : juce::Thread
    {
        MessageThread() : juce::Thread ("message thread") {}
        void run() override { work(); }
        std::function<void()> work;
    } thread;

    owner.whileValidating = [&thread] { thread.signalThreadShouldExit(); };
    thread.work = [this] { tick(); };
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (waitLimitMs (2500)));

    EXPECT_EQ (answeredIds(), "v00");
    EXPECT_EQ (requestsFolder().getNumberOfChildFiles (juce::File::findFiles), 4);
}
} // namespace
} // namespace velmoran::test
