// Names with characters beyond U+FFFF, and broken escape pairs, through the real bundle in the
// LV2 test host: an outside client's bridge requests, one instance's export imported by another,
// a leader's sync file read by a follower, a legacy payload and a session saved by an earlier
// build. Each arrives as the same text, and the host's session saves to the same bytes after a
// restore.

#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "kit/json/UntrustedJson.h"
#include "tests/support/EscapedNames.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace velmoran::lv2host;
using namespace velmoran::test;

constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
// Limit for one waitFor call, already in the unsigned type of the millisecond counter it is added
// to.
const auto kTimeoutMs = static_cast<juce::uint32> (waitLimitMs (2500));

// Checks every 20 ms and once more after the deadline, so a condition that comes true during the
// last sleep still counts. A condition may have side effects: attach() stores what it found from
// inside its own.
template <typename Condition> bool waitFor (Condition condition)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + kTimeoutMs;
         juce::Time::getMillisecondCounter() < deadline;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (20);
    }

    return condition();
}

// A file that cannot be loaded gives a void value. Looking up a member of that gives void again,
// so pollers treat a file that is not there yet like one without the member and simply try again.
juce::var readJsonFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) ? tarvik::UntrustedJson::parseFile (bytes) : juce::var();
}

struct Instance
{
    // A constructor cannot use the fatal assertions, which return from their function, so the
    // outcome goes into `ready` for makeInstance() to check. The && keeps instantiate from running
    // after a failed load.
    Instance()
    {
        std::string error;
        ready = host.load (kUri, error) && host.instantiate (kSampleRate, kBlock, error);
        if (ready)
            host.run (kBlock);
    }

    TestHost host{VELMORAN_BUNDLE_DIR};
    bool ready = false;
};

// An outside client of one instance's bridge files; it writes its requests as JSON text.
class BridgeClient
{
public:
    // Attaches to an instance folder with a presence file this test has not attached to yet.
    bool attach()
    {
        // One list for all clients of the process. While throughExportAndImport has two instances
        // alive, this list is what keeps the second client from attaching to the first one's
        // folder.
        static juce::StringArray attached;
        const auto instances = juce::File ("~/.config/TARVIK/MCP/bridge/v1/instances");

        return waitFor (
            [&]
            {
                for (const auto& candidate : instances.findChildFiles (juce::File::findDirectories, false))
                {
                    const auto id = readJsonFile (candidate.getChildFile ("presence.json"))["instanceId"].toString();

                    if (id.isNotEmpty() && !attached.contains (id))
                    {
                        attached.add (id);
                        instanceId = id;
                        folder = candidate;
                        return true;
                    }
                }

                return false;
            });
    }

    // `members` is written as it is after the request's own members.
    juce::var call (const juce::String& operation, const juce::String& members = {})
    {
        // The id also names the response file: the first call waits for responses/names-1.json,
        // the second for responses/names-2.json. The counter starts again with each client, which
        // works because each client attaches to a different instance's folder.
        const auto requestId = "names-" + juce::String (++counter);
        if (!postRequest (folder, requestId, requestText (requestId, instanceId, operation, members)))
            return {};

        const auto response = folder.getChildFile ("responses").getChildFile (requestId + ".json");
        juce::var json;
        // The result is dropped on purpose: after a timeout `json` is still not an object, and
        // expectOk reports that as a missing response.
        waitFor (
            [&]
            {
                json = readJsonFile (response);
                return json.isObject();
            });
        return json;
    }

    // Replaces the project with the given project JSON text.
    juce::var setProject (const juce::String& projectJson)
    {
        // The read comes first because the change must name the revision it expects. It also moves
        // the counter on, and the change id below is built before the second call() increments it:
        // for a new client the read is names-1, the change id is names-1 and the set_json request
        // is names-2. The project is pasted in as text, so its escapes reach the request as the
        // caller spelled them and not as a JSON writer would.
        const auto read = call ("get_json");
        return call ("set_json", ", \"changeId\": \"names-" + juce::String (counter) + "\", \"expectedRevision\": " +
                                     juce::JSON::toString (read["revision"]) + ", \"project\": " + projectJson);
    }

private:
    juce::String instanceId;
    juce::File folder;
    int counter = 0;
};

// The fatal assertions return from this helper only. The calling door function carries on after a
// failure, which is still recorded for the test.
void expectOk (const juce::var& response)
{
    ASSERT_TRUE (response.isObject()) << "no response";
    ASSERT_TRUE ((bool)response["ok"]) << response["errorCode"].toString() << ": "
                                       << response["errorMessage"].toString();
}

// Cuts off the eight bytes before the text and the one after it: a blob of 100 bytes gives 91
// characters. Nine bytes or fewer hold no text and give an empty string, which also keeps the
// subtraction from wrapping round.
std::string xmlTextOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 9 ? std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9)
                              : std::string();
}

// Null at any level, the root included, falls through to a null result. The returned element
// belongs to `root`, which must outlive its use.
const juce::XmlElement* firstSection (const juce::XmlElement* root)
{
    const auto* document = root != nullptr ? root->getChildByName ("PersistentState") : nullptr;
    const auto* sections = document != nullptr ? document->getChildByName ("Sections") : nullptr;
    const auto* chain = sections != nullptr ? sections->getChildByName ("SectionChain") : nullptr;
    return chain != nullptr ? chain->getChildByName ("Section") : nullptr;
}

// Read with the framework's own parser, which pairs no references: the name comes back only
// when the save wrote whole characters.
juce::String savedSectionName (const std::string& stateText)
{
    const auto text = xmlTextOf (stateBlobOf (stateText));
    const auto root = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    const auto* section = firstSection (root.get());
    // The marker text makes a lost section show up in the comparison as something other than an
    // empty name.
    return section != nullptr ? section->getStringAttribute ("name") : juce::String ("(no section)");
}

// The instance's session with one section named "@NAME@", the rest of it as the instance saved it.
juce::String sessionTextWithPlaceholder (TestHost& host)
{
    const auto root = stateRootOf (host.saveState());
    auto* document = root != nullptr ? root->getChildByName ("PersistentState") : nullptr;
    auto* sections = document != nullptr ? document->getChildByName ("Sections") : nullptr;
    auto* chain = sections != nullptr ? sections->getChildByName ("SectionChain") : nullptr;
    if (chain == nullptr)
        return {};

    // The chain is emptied and gets a single section below, so the selected index must be 0 to
    // point at it.
    document->setAttribute ("selectedSectionViewIndex", 0);
    chain->deleteAllChildElements();
    auto* section = chain->createNewChildElement ("Section");
    // The placeholder has no character that XML escapes, so the caller finds it unchanged in the
    // text. The real name goes in after writing, because setAttribute would have the "&" of a
    // character reference escaped again.
    section->setAttribute ("name", "@NAME@");
    section->setAttribute ("progression", "C F G C");
    return root->toString (juce::XmlElement::TextFormat().singleLine());
}

void restoreXml (TestHost& host, const juce::String& xmlText)
{
    std::string error;
    // Only the blob is replaced: the state text around it comes from a fresh save of the same
    // host.
    ASSERT_TRUE (host.restoreState (withStateBlob (host.saveState(), blobAroundXmlText (xmlText)), error)) << error;
}

void restoreLegacyPayload (TestHost& host, const EscapedName& name)
{
    // Builds JSON text inside an XML attribute. The name is put in last, on the finished XML, so
    // neither the JSON writer nor the XML writer gets to respell its escapes.
    const auto project = juce::JSON::parse (kProjectWithNamedSection);
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("sections", project["sections"]);

    juce::XmlElement root ("Velmoran");
    root.setAttribute ("progression", "C F G");
    // The var takes over the released object and frees it through its reference count.
    root.createNewChildElement ("SectionChain")
        ->setAttribute ("jsonPayload", juce::JSON::toString (juce::var (payload.release()), true));
    restoreXml (host, withEscapedName (root.toString (juce::XmlElement::TextFormat().singleLine()), name));
}

//==============================================================================
// Carries the name from outside into an instance and returns that instance, adding every
// other place the name shows on the way.
using Carry = std::function<void (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                                  std::vector<std::unique_ptr<Instance>>& others, juce::StringArray& shown)>;

struct Door
{
    const char* description;
    Carry carry;
    bool throughSessionXml = false; // the name stands in the session's XML on its way in
};

std::unique_ptr<Instance> makeInstance()
{
    // The check below is non-fatal because a function that returns a value cannot use ASSERT_TRUE.
    // An instance that failed to start is therefore still returned, and the test is marked as
    // failed.
    auto instance = std::make_unique<Instance>();
    EXPECT_TRUE (instance->ready);
    return instance;
}

void throughBridge (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                    std::vector<std::unique_ptr<Instance>>&, juce::StringArray& shown)
{
    // The instance must exist before the client attaches, since attach() waits for a presence file
    // no client has taken yet.
    receiver = makeInstance();
    BridgeClient client;
    ASSERT_TRUE (client.attach());
    expectOk (client.setProject (withEscapedName (kProjectWithNamedSection, name)));
    shown.add (firstSectionNameOf (client.call ("get_json")["project"]));
}

void throughExportAndImport (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                             std::vector<std::unique_ptr<Instance>>& others, juce::StringArray& shown)
{
    others.push_back (makeInstance());
    BridgeClient source;
    ASSERT_TRUE (source.attach());
    expectOk (source.setProject (withEscapedName (kProjectWithNamedSection, name)));
    // The export is kept as a parsed value and written out again for the import, so the second
    // instance gets the name in the JSON writer's spelling and not in the one the test case
    // started with.
    const auto exported = source.call ("get_json")["project"];
    shown.add (firstSectionNameOf (exported));

    receiver = makeInstance();
    BridgeClient client;
    ASSERT_TRUE (client.attach());
    expectOk (client.setProject (juce::JSON::toString (exported, true)));
}

void throughInstanceSync (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                          std::vector<std::unique_ptr<Instance>>& others, juce::StringArray& shown)
{
    // The leader stays in `others` so that it is still alive while the follower polls. It gets the
    // named section before it is switched to sync mode 1, and the block run after each queued
    // change lets the plug-in process it.
    others.push_back (makeInstance());
    auto& leader = others.back()->host;
    restoreLegacyPayload (leader, name);
    shown.add (savedSectionName (leader.saveState()));
    leader.queuePatchSet (std::string (kUri) + ":syncMode", 1.0f);
    leader.run (kBlock);

    receiver = makeInstance();
    auto& follower = receiver->host;
    follower.queuePatchSet (std::string (kUri) + ":syncMode", 2.0f);
    follower.run (kBlock);

    // The follower polls on its own timer.
    const auto expected = expectedText (name);
    // A timeout is not reported here: the test compares the receiver's saved name afterwards and
    // fails there with both texts.
    waitFor (
        [&]
        {
            follower.run (kBlock);
            return savedSectionName (follower.saveState()) == expected;
        });
}

void throughLegacyPayload (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                           std::vector<std::unique_ptr<Instance>>&, juce::StringArray&)
{
    // Nothing is added to `shown`: on this way the name can be seen only in the receiver's own
    // save, which the test reads.
    receiver = makeInstance();
    restoreLegacyPayload (receiver->host, name);
}

void throughEarlierBuildsSession (const EscapedName& name, std::unique_ptr<Instance>& receiver,
                                  std::vector<std::unique_ptr<Instance>>&, juce::StringArray&)
{
    receiver = makeInstance();
    const auto text = sessionTextWithPlaceholder (receiver->host)
                          .replace ("name=\"@NAME@\"", "name=\"" + asXmlReferences (name) + "\"");
    // replace() returns the text unchanged when it finds nothing, for example when the session had
    // no section chain and the text is empty. This stops the test before it restores a session
    // without the name.
    ASSERT_TRUE (text.contains ("name=\"" + asXmlReferences (name) + "\""));
    restoreXml (receiver->host, text);
}

const Door kDoors[]{
    {"bridge request, document and response", throughBridge},
    {"one instance's export imported by another", throughExportAndImport},
    {"leader to follower", throughInstanceSync, true},
    {"legacy payload", throughLegacyPayload, true},
    {"session saved by an earlier build", throughEarlierBuildsSession, true},
};

TEST (EscapedNamesE2E, ArriveWholeThroughEveryDoorAndSaveToTheSameBytes)
{
    for (const auto& door : kDoors)
    {
        for (const auto& name : kEscapedNames)
        {
            // Names that the session's XML cannot hold are skipped for the doors that bring them
            // in that way; the two bridge doors take every name.
            if (door.throughSessionXml && !fitsInSessionXml (name))
                continue;

            SCOPED_TRACE (juce::String (door.description) + ", " + name.description);
            const auto expected = expectedText (name);

            std::unique_ptr<Instance> receiver;
            std::vector<std::unique_ptr<Instance>> others;
            juce::StringArray shown;
            door.carry (name, receiver, others, shown);
            // A fatal failure inside a door returns only from that door, so the receiver may not
            // have been made.
            ASSERT_NE (receiver, nullptr);
            // The leader or the exporting instance is freed before the receiver saves, so the
            // saved name must be the receiver's own.
            others.clear();

            auto& host = receiver->host;
            const auto saved = host.saveState();
            // Added for every door, so the loop below has at least one text to compare.
            shown.add (savedSectionName (saved));
            for (const auto& text : shown)
                EXPECT_EQ (text, expected);

            std::string error;
            // Restoring its own save and saving again must change nothing. The name is compared as
            // text and the whole blob byte for byte, so a different spelling of the same name
            // fails too.
            ASSERT_TRUE (host.restoreState (saved, error)) << error;
            host.run (kBlock);
            const auto again = host.saveState();
            EXPECT_EQ (savedSectionName (again), expected);
            // A plain comparison inside EXPECT_TRUE, so that a failure prints the two XML texts
            // and not raw blocks of memory.
            EXPECT_TRUE (stateBlobOf (again) == stateBlobOf (saved)) << xmlTextOf (stateBlobOf (saved)) << "\n"
                                                                     << xmlTextOf (stateBlobOf (again));
        }
    }
}
} // namespace
