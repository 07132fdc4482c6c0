// The real plug-in in the LV2 test host, driven the way an outside MCP server drives it: find
// the instance through its presence file, then exchange request and response files.

#include "Lv2TestHost.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace velmoran::lv2host;

constexpr const char* kUri = "urn:tarvik:velmoran";
// Upper limit in milliseconds for each wait in this file, held in the unsigned type that the
// millisecond counter returns, so the two add and compare without a sign change.
const auto kTimeoutMs = static_cast<juce::uint32> (velmoran::test::waitLimitMs (2500));

juce::File instancesFolder()
{
    // JUCE expands the leading ~ to the home directory, so folders of other running instances can
    // stand beside the one under test; attach() tells them apart by id.
    return juce::File ("~/.config/TARVIK/MCP/bridge/v1/instances");
}

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The counted pointer owns the new object until the returned var takes its own reference, so
    // the object outlives this function.
    auto result = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (auto& [name, value] : members)
        result->setProperty (name, value);

    return juce::var (result.get());
}

// Polls about every 20 ms until the condition holds or kTimeoutMs has passed. The condition runs
// many times and may have side effects: the callers use it to store what they found.
template <typename Condition> bool waitFor (Condition condition)
{
    for (auto deadline = juce::Time::getMillisecondCounter() + kTimeoutMs;
         juce::Time::getMillisecondCounter() < deadline;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (20);
    }

    // One last try after the deadline, so that a result arriving during the final sleep still
    // counts.
    return condition();
}

// A small client of the bridge's file protocol.
class BridgeClient
{
public:
    // Waits for an instance folder with a presence file that is not one of the known ones.
    bool attach (const juce::StringArray& known = {})
    {
        return waitFor (
            [&]
            {
                for (auto& candidate : instancesFolder().findChildFiles (juce::File::findDirectories, false))
                {
                    // A missing, empty or half-written presence file parses to a void var. Its
                    // "format" is then void too and matches nothing, so the folder is skipped and
                    // looked at again on the next poll.
                    const auto presence = juce::JSON::parse (candidate.getChildFile ("presence.json"));

                    if (presence["format"] == juce::var ("tarvik-mcp-instance") &&
                        !known.contains (presence["instanceId"].toString()))
                    {
                        // Both members are set only on a match; after a timeout they keep their
                        // former values.
                        instanceId = presence["instanceId"].toString();
                        folder = candidate;
                        return true;
                    }
                }

                return false;
            });
    }

    // Reads the file anew on every call, so a test sees the current revision and not the one found
    // by attach().
    juce::var presence() const { return juce::JSON::parse (folder.getChildFile ("presence.json")); }

    // Builds the envelope that requests share, then adds the members of the operation. The id
    // comes from a counter, so it is unique within this client; another client may repeat it, but
    // writes to another instance's folder.
    juce::var makeRequest (const juce::String& operation,
                           std::initializer_list<std::pair<const char*, juce::var>> members = {})
    {
        const auto now = juce::Time::currentTimeMillis();
        auto request = object ({{"format", "tarvik-mcp-request"},
                                {"version", 1},
                                {"requestId", "e2e-" + juce::String (++counter)},
                                {"instanceId", instanceId},
                                {"operation", operation},
                                {"createdAtMs", now},
                                {"expiresAtMs", now + 60000}});

        // Set after the envelope, so a member with the same name as an envelope field replaces it.
        for (auto& [name, value] : members)
            request.getDynamicObject()->setProperty (name, value);

        return request;
    }

    // Writes the file under a temporary name and gives it its ".json" name only when complete.
    void drop (const juce::String& fileName, const juce::String& text) const
    {
        // The staging file lies in the same folder as the final one, so the move is a plain rename
        // and the ".json" name appears with the whole content behind it.
        const auto staging = folder.getChildFile ("requests").getChildFile (fileName + ".part");
        // The null line ending leaves the text unaltered. A failed ASSERT returns from drop()
        // alone; the caller goes on and then finds no response.
        ASSERT_TRUE (staging.replaceWithText (text, false, false, nullptr));
        ASSERT_TRUE (staging.moveFileTo (folder.getChildFile ("requests").getChildFile (fileName)));
    }

    // Waits for the response named after the request file, without its extension. That name is all
    // a malformed request can be answered by, as its own requestId may be unreadable.
    juce::var await (const juce::String& requestId) const
    {
        const auto file = folder.getChildFile ("responses").getChildFile (requestId + ".json");
        juce::var response;
        waitFor (
            [&]
            {
                response = juce::JSON::parse (file);
                // A response that is absent or not yet complete does not parse to an object, so
                // polling goes on. After a timeout the result is no object, which expectOk()
                // reports as "no response".
                return response.isObject();
            });
        file.deleteFile();
        return response;
    }

    // One full round trip. The request id doubles as the file name, which is how await() finds the
    // answer.
    juce::var call (const juce::String& operation,
                    std::initializer_list<std::pair<const char*, juce::var>> members = {})
    {
        const auto request = makeRequest (operation, members);
        const auto id = request["requestId"].toString();
        drop (id + ".json", juce::JSON::toString (request));
        return await (id);
    }

    juce::String instanceId;
    juce::File folder;
    int counter = 0;
};

// The document as the host saves it, as text: the framework's base-64 state blob decoded.
std::string savedDocument (TestHost& host)
{
    const auto turtle = juce::String (host.saveState());
    // The state is Turtle text: the value is the first quoted literal after the key. If the key is
    // missing, both cuts give an empty string and the decoding below fails.
    const auto afterKey = turtle.fromFirstOccurrenceOf ("StateString>", false, false);
    const auto encoded = afterKey.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);

    juce::MemoryBlock decoded;

    // An unreadable state gives an empty string, in which no search finds anything. A check that
    // some text is absent would then pass, so a test should also check that some known text is
    // present.
    if (!decoded.fromBase64Encoding (encoded))
        return {};

    // The explicit size keeps the bytes after a zero byte, so the search covers the whole blob.
    return std::string (static_cast<const char*> (decoded.getData()), decoded.getSize());
}

// The ASSERT leaves only this helper, not the calling test. A response without "ok" converts to
// false and fails with its error code and message.
void expectOk (const juce::var& response)
{
    ASSERT_TRUE (response.isObject()) << "no response";
    EXPECT_TRUE ((bool)response["ok"]) << response["errorCode"].toString() << ": "
                                       << response["errorMessage"].toString();
}

// The project with one more section, complete as a client must send it. A new document
// exports no sections or sections without a progression, which the instance would refuse.
juce::var withSection (const juce::var& project, const juce::String& name)
{
    constexpr const char* kProgression = "C:1 G:1 Am:1 F:1";
    // A deep copy: vars share their objects and arrays, so without it the edits below would also
    // change the caller's project, which the tests reuse and compare later. The project must hold
    // a "sections" array.
    auto changed = project.clone();
    auto* sections = changed["sections"].getArray();

    for (auto& section : *sections)
        if (section["progression"].toString().isEmpty())
            section.getDynamicObject()->setProperty ("progression", kProgression);

    auto added = juce::JSON::parse (R"({ "scale": "C Major", "bpm": 120,
        "bass_voicing": "Smooth", "body_voicing": "Pianist", "shimmer_voicing": "Smooth",
        "arrangement": { "bass_legato": false, "body_legato": false, "shimmer_legato": false,
                         "bass_add_octave": false, "bass_add_fifth": true, "body_add_root": false,
                         "body_add_fifth": false, "body_with_shimmer": false,
                         "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Top", "shimmer_octave": 1 } })");
    added.getDynamicObject()->setProperty ("name", name);
    added.getDynamicObject()->setProperty ("progression", kProgression);
    sections->add (added);
    // The new section is the last one, so its index is the new size less one: with one section
    // before, the size is 2 and the index 1.
    changed.getDynamicObject()->setProperty ("activeSectionIndex", sections->size() - 1);
    return changed;
}

// Gives each test a freshly loaded, activated plug-in and a client attached to its folder. The
// plug-in publishes its presence file only once it is instantiated, so the client attaches last.
class BridgeEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (host.load (kUri, error)) << error;
        ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;
        host.activate();
        host.run (512);
        ASSERT_TRUE (client.attach (known)) << "no presence file appeared";
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp failed before instantiation, and after the unloading test,
        // which destroys the host itself; in both cases there is nothing left to release. LV2
        // requires an activated instance to be deactivated before its cleanup.
        if (host.isInstantiated())
        {
            host.deactivate();
            host.destroy();
        }
    }

    TestHost host{VELMORAN_BUNDLE_DIR};
    BridgeClient client;
    juce::StringArray known;
};

TEST_F (BridgeEndToEnd, PresenceDescribesTheInstanceWithOwnerOnlyFiles)
{
    const auto presence = client.presence();
    EXPECT_EQ (presence["product"].toString(), "Velmoran");
    EXPECT_EQ (presence["pluginVersion"].toString(), "1.3.4");
    EXPECT_TRUE ((bool)presence["writable"]);
    EXPECT_EQ (presence["revision"], juce::var (1));
    // Milliseconds since 1970 do not fit in 32 bits, hence the 64-bit cast.
    EXPECT_GT ((juce::int64)presence["leaseUntilMs"], juce::Time::currentTimeMillis());

    struct stat info
    {
    };
    ::stat (client.folder.getFullPathName().toRawUTF8(), &info);
    // The mask drops the file type bits and leaves the permissions: 0700 lets only the owner list
    // or enter the folder, and 0600 below lets only the owner read or write the file.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ::stat (client.folder.getChildFile ("presence.json").getFullPathName().toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST_F (BridgeEndToEnd, ReadsChangesAndUndoesTheProject)
{
    const auto read = client.call ("get_json");
    expectOk (read);
    const auto original = read["project"];
    const auto before = savedDocument (host);
    // Proves that decoding worked; otherwise the checks for absent names would pass on an empty
    // string.
    ASSERT_NE (before.find ("PersistentState"), std::string::npos) << "the saved state can be read";
    ASSERT_EQ (before.find ("McpEndToEnd"), std::string::npos);

    const auto changed = client.call ("set_json", {{"project", withSection (original, "McpEndToEnd")},
                                                   {"expectedRevision", read["revision"]},
                                                   {"changeId", "e2e-change"}});
    expectOk (changed);
    EXPECT_TRUE ((bool)changed["contentChanged"]);
    EXPECT_NE (savedDocument (host).find ("McpEndToEnd"), std::string::npos) << "the host saves the new section";
    EXPECT_EQ (client.presence()["revision"], changed["revision"]);

    // The undo has to name the revision that the change produced, not the one first read.
    const auto undone = client.call ("undo", {{"expectedRevision", changed["revision"]}, {"changeId", "e2e-undo"}});
    expectOk (undone);
    // Compared as text, because two vars holding objects are equal only if they refer to the same
    // object.
    EXPECT_EQ (juce::JSON::toString (undone["project"]), juce::JSON::toString (original));
    EXPECT_EQ (savedDocument (host).find ("McpEndToEnd"), std::string::npos);

    // A stale revision is refused and changes nothing.
    const auto stale = client.call ("set_json", {{"project", withSection (original, "Stale")},
                                                 {"expectedRevision", read["revision"]},
                                                 {"changeId", "e2e-stale"}});
    // The content is back to the original, but the revision read at the start is still out of
    // date: an undo moves the revision on instead of restoring the old number.
    EXPECT_EQ (stale["errorCode"].toString(), "REVISION_CONFLICT");
    EXPECT_EQ (savedDocument (host).find ("Stale"), std::string::npos);
}

TEST_F (BridgeEndToEnd, TwoPhaseTransactionsCommitFinalizeAndRollBack)
{
    auto read = client.call ("get_json");
    const auto original = read["project"];

    expectOk (client.call ("prepare_set", {{"project", withSection (original, "McpKept")},
                                           {"expectedRevision", read["revision"]},
                                           {"changeId", "e2e-t1"},
                                           {"transactionId", "t1"}}));
    EXPECT_EQ (savedDocument (host).find ("McpKept"), std::string::npos) << "nothing is applied before the commit";
    expectOk (client.call ("commit", {{"transactionId", "t1"}}));
    EXPECT_NE (savedDocument (host).find ("McpKept"), std::string::npos);
    expectOk (client.call ("finalize", {{"transactionId", "t1"}}));
    EXPECT_EQ (client.call ("get_transaction_status")["payload"]["phase"].toString(), "IDLE");

    // Read again, since the first transaction changed the revision. The new project also contains
    // McpKept, so the rollback below has to return to a state that still holds it.
    read = client.call ("get_json");
    expectOk (client.call ("prepare_set", {{"project", withSection (read["project"], "McpDropped")},
                                           {"expectedRevision", read["revision"]},
                                           {"changeId", "e2e-t2"},
                                           {"transactionId", "t2"}}));
    expectOk (client.call ("commit", {{"transactionId", "t2"}}));
    EXPECT_NE (savedDocument (host).find ("McpDropped"), std::string::npos);

    // The second transaction is committed but not finalized, and can therefore still be taken
    // back.
    const auto rolledBack = client.call ("rollback", {{"transactionId", "t2"}});
    expectOk (rolledBack);
    EXPECT_TRUE ((bool)rolledBack["contentChanged"]);
    const auto document = savedDocument (host);
    EXPECT_EQ (document.find ("McpDropped"), std::string::npos);
    EXPECT_NE (document.find ("McpKept"), std::string::npos);
}

TEST_F (BridgeEndToEnd, LinksAndMalformedFilesAreRefusedAndNothingChanges)
{
    const auto before = client.call ("get_json");

    const auto target = juce::File ("~/outside.json");
    // The target holds a well-formed request, so the link itself is the only reason to refuse it.
    ASSERT_TRUE (target.replaceWithText (juce::JSON::toString (client.makeRequest ("get_json"))));
    ASSERT_TRUE (target.createSymbolicLink (client.folder.getChildFile ("requests/linked.json"), true));
    EXPECT_EQ (client.await ("linked")["errorMessage"].toString(), "Request files cannot be symbolic links");
    // Refusing the link must leave the file it points to in place.
    EXPECT_TRUE (target.existsAsFile());

    // Malformed, truncated, oversized and hostile files.
    juce::Random random (7);
    // The base for the damaged copies. It would add a section named "Hostile", so that name in the
    // saved document would show that a damaged copy had been applied.
    const auto valid =
        juce::JSON::toString (client.makeRequest ("set_json", {{"project", withSection (before["project"], "Hostile")},
                                                               {"expectedRevision", before["revision"]},
                                                               {"changeId", "h"}}));
    juce::StringArray names;

    const auto add = [&] (const juce::String& text)
    {
        const auto name = "bad-" + juce::String (names.size());
        names.add (name);
        client.drop (name + ".json", text);
    };

    // The length drawn lies between 0 and one less than the full length, so the complete request
    // is not among them. The fixed seed gives the same sequence of draws on each run.
    for (int i = 0; i < 40; ++i)
        add (valid.substring (0, random.nextInt (valid.length())));

    // Puts a bad value under the key and moves the old one to "was", leaving the rest intact:
    // "version": 1 becomes "version": null, "was": 1. Eight members with six values make 48 files.
    for (auto& member :
         {"format", "version", "instanceId", "operation", "createdAtMs", "expectedRevision", "project", "changeId"})
        for (auto& value : {"null", "[]", "99999999999999999999999", "1e999", "\"../../x\"", "-"})
            add (valid.replace ("\"" + juce::String (member) + "\":",
                                "\"" + juce::String (member) + "\": " + value + ", \"was\":"));

    // Deep nesting that is never closed, to strain a parser that recurses; the next line does the
    // same with objects.
    add (juce::String::repeatedString ("[", 500000));
    add (juce::String::repeatedString ("{\"a\":", 100000));
    // One byte more than 4 MiB (4 * 1024 * 1024 = 4194304).
    add (juce::String::repeatedString (" ", 4194305));
    add ("");

    // All files were dropped before the first answer is awaited, so the instance has to work
    // through a queue and answer each one.
    for (auto& name : names)
    {
        const auto response = client.await (name);
        ASSERT_TRUE (response.isObject()) << name;
        // An altered request may still be answered with "ok", as long as it reports no changed
        // content.
        EXPECT_FALSE ((bool)response["ok"] && (bool)response["contentChanged"]) << name;
    }

    // Still running, and the project is as it was.
    host.run (512);
    const auto after = client.call ("get_json");
    expectOk (after);
    EXPECT_EQ (after["contentRevision"], before["contentRevision"]);
    EXPECT_EQ (savedDocument (host).find ("Hostile"), std::string::npos);
}

TEST_F (BridgeEndToEnd, UnloadingRemovesOnlyTheInstancesOwnFolder)
{
    // Stands for another instance's folder. create() also makes the missing parent folders and
    // leaves the presence file empty.
    const auto stranger = instancesFolder().getChildFile ("00000000-0000-4000-8000-000000000000");
    ASSERT_TRUE (stranger.getChildFile ("presence.json").create().wasOk());

    // A second instance keeps its folder while the first goes.
    TestHost second (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (second.load (kUri, error)) << error;
    ASSERT_TRUE (second.instantiate (48000.0, 512, error)) << error;
    BridgeClient secondClient;
    // Both other ids are excluded, so the client can only attach to the second instance.
    ASSERT_TRUE (secondClient.attach ({client.instanceId, "00000000-0000-4000-8000-000000000000"}));

    // Leaves a request behind just before unloading, so the folder may still hold an unanswered
    // file when it has to be removed.
    client.drop ("pending.json", "{}");
    host.deactivate();
    host.destroy();

    EXPECT_FALSE (client.folder.exists());
    EXPECT_TRUE (secondClient.folder.getChildFile ("presence.json").existsAsFile());
    EXPECT_TRUE (stranger.getChildFile ("presence.json").existsAsFile());

    // The second instance was never activated, so it is destroyed without a deactivate call.
    second.destroy();
    EXPECT_FALSE (secondClient.folder.exists());
    stranger.deleteRecursively();
}
} // namespace
