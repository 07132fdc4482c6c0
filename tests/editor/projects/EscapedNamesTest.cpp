// Names with characters beyond U+FFFF, and broken escape pairs, through every door of the
// plug-in that reads JSON or the saved session: each arrives as the same text everywhere it
// shows, and the session that holds it saves to the same bytes again after a restore.

#include "editor/projects/ChordPresetSections.h"
#include "editor/projects/ProjectFiles.h"
#include "editor/projects/ProjectLibraryController.h"
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "processor/VelmoranProcessor.h"
#include "tests/editor/projects/ProjectTestSupport.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/support/DamagedStateBlobs.h"
#include "tests/support/EscapedNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace velmoran::test;

// Upper bound for one wait on a response file. If no response comes in that time, call() hands
// back a value that is not an object, which the callers turn into a failed assertion.
constexpr int kBridgeTimeoutMs = 10000;

// An empty chain gives a readable placeholder instead of calling front() on an empty vector, which
// would be undefined. The placeholder then shows up in the failed comparison.
juce::String firstSectionName (const VelmoranProcessor& processor)
{
    const auto chain = processor.getSectionChain();
    return chain.sections.empty() ? juce::String ("(no section)") : chain.sections.front().name;
}

// ASSERT_TRUE needs a void function and leaves just this helper. The caller carries on after a
// failed apply, so its later name checks fail as well.
void applyProject (VelmoranProcessor& processor, const juce::String& json)
{
    const auto applied = processor.applyPortableProject (tarvik::UntrustedJson::parse (json));
    ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
}

juce::MemoryBlock saveState (VelmoranProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restoreState (VelmoranProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// The framework's binary form of XML puts eight bytes before the text (a marker and a length) and
// one zero byte after it. A blob of 20 bytes therefore holds 11 bytes of text, starting at offset
// 8. With 9 bytes or fewer there is no text, and the test also keeps the unsigned subtraction from
// wrapping.
std::string xmlTextOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 9 ? std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9)
                              : std::string();
}

// Read with the framework's own parser, which pairs no references: the name comes back only
// when the save wrote whole characters.
juce::String savedSectionName (const juce::MemoryBlock& blob)
{
    const auto text = xmlTextOf (blob);
    const auto root = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    // Each lookup passes a null on to the next, so an element missing at any depth ends in the
    // placeholder instead of a crash. The pointers belong to root, which has to stay alive until
    // the attribute is read.
    const auto* document = root != nullptr ? root->getChildByName ("PersistentState") : nullptr;
    const auto* sections = document != nullptr ? document->getChildByName ("Sections") : nullptr;
    const auto* chain = sections != nullptr ? sections->getChildByName ("SectionChain") : nullptr;
    const auto* section = chain != nullptr ? chain->getChildByName ("Section") : nullptr;
    return section != nullptr ? section->getStringAttribute ("name") : juce::String ("(no section)");
}

//==============================================================================
// The processor's own bridge, driven through its files as an outside client drives it.
class BridgeClient
{
public:
    explicit BridgeClient (const VelmoranProcessor& processor)
        : instanceId (processor.getMcpBridge()->getInstanceId()),
          folder (tarvik::McpPluginBridge::getDefaultInstancesDirectory().getChildFile (instanceId))
    {
    }

    // `members` is written as it is after the request's own members: the client's JSON text.
    juce::var call (const juce::String& operation, const juce::String& members = {})
    {
        // The ids run names-1, names-2 and so on within one client, and the response file carries
        // the same id, so an earlier answer is not taken for this one.
        const auto requestId = "names-" + juce::String (++counter);
        // A request that could not be posted returns a void value at once, without waiting out the
        // timeout.
        if (!postRequest (folder, requestId, requestText (requestId, instanceId, operation, members)))
            return {};

        const auto response = folder.getChildFile ("responses").getChildFile (requestId + ".json");
        juce::var json;
        // Polls for the response. A file that is missing, or that does not yet parse to an object,
        // counts as not there, so the wait goes on past it.
        waitUntil (
            [&]
            {
                // A fresh block for each try, because loadFileAsData appends to what the block
                // already holds.
                juce::MemoryBlock bytes;
                json = response.loadFileAsData (bytes) ? tarvik::UntrustedJson::parseFile (bytes) : juce::var();
                return json.isObject();
            },
            kBridgeTimeoutMs);
        return json;
    }

private:
    // Has to stand before folder: members are initialised in the order of declaration, and the
    // initialiser of folder reads this id.
    juce::String instanceId;
    juce::File folder;
    int counter = 0;
};

//==============================================================================
// Carries the name from outside into `receiver`, adding every other place it shows on the way.
using Carry = std::function<void (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)>;

// One row of the table below. A row that leaves out the last member gets false, so its door is
// tried with the whole list of names.
struct Door
{
    const char* description;
    Carry carry;
    bool throughSessionXml = false; // the name stands in the session's XML on its way in
};

// Two hops: the escaped text goes into source, and the export of source is written out as text and
// read again by the receiver. The name thus passes a reader, a writer and a reader.
void throughPortableProject (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    VelmoranProcessor source;
    applyProject (source, withEscapedName (kProjectWithNamedSection, name));
    shown.add (firstSectionName (source));

    applyProject (receiver, tarvik::McpJson::toText (source.exportPortableProject()));
}

// A project file with the project and its section named "@NAME@".
juce::String projectFileWithPlaceholder()
{
    return juce::String (R"({"format": "tarvik-plugin-project", "version": 2,
        "projectId": "6f1c2a4e-3b5d-4c7e-9f80-1a2b3c4d5e6f", "plugin": "Velmoran", "name": "@NAME@",
        "description": "", "savedAt": "2026-01-31T09:05:07.250Z", "project": )") +
           kProjectWithNamedSection + "}";
}

// Loads the file into the processor; adds the project's name as the status line and the list show it.
void loadProject (VelmoranProcessor& processor, const juce::File& file, juce::StringArray& shown)
{
    ProjectLibraryOverlay overlay;
    ProjectLibraryController controller (processor, overlay);
    juce::String status;
    controller.showStatus = [&status] (const juce::String& text, juce::Colour, int) { status = text; };
    controller.loadProjectFile (file);
    // Cuts off everything up to and including the prefix: "Status: Project loaded - Song" gives
    // "Song". Without the prefix the result is empty, so a refused load fails the comparison with
    // the expected name.
    shown.add (status.fromFirstOccurrenceOf ("Project loaded - ", false, false));
    shown.add (getProjectDisplayName (file));
}

void throughProjectFiles (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    // As another program writes it, every unit beyond ASCII escaped.
    const auto file = makeProjectFolder().getChildFile ("outside.json");
    writeFile (file, withEscapedName (projectFileWithPlaceholder(), name));

    // Loaded, then saved again under its name by the plug-in itself...
    VelmoranProcessor first;
    // Spelled out here instead of calling loadProject, because the controller that loaded the file
    // must still exist to save it, and loadProject drops its own on return.
    ProjectLibraryOverlay overlay;
    ProjectLibraryController controller (first, overlay);
    juce::String status;
    controller.showStatus = [&status] (const juce::String& text, juce::Colour, int) { status = text; };
    controller.loadProjectFile (file);
    shown.add (status.fromFirstOccurrenceOf ("Project loaded - ", false, false));
    shown.add (firstSectionName (first));

    // The file is called outside.json whatever name it holds, so the overwrite prompt expected
    // next shows that the stored name led back to a project already in the folder.
    controller.saveProject (getProjectDisplayName (file), {});
    // Checked before the click, because confirmButton is called directly and needs a pending
    // question to answer.
    ASSERT_TRUE (overlay.confirming) << status;
    overlay.confirmButton.onClick();
    ASSERT_TRUE (status.contains ("Project overwritten")) << status;

    // ...and loaded into another instance.
    loadProject (receiver, file, shown);
}

void throughEarlierBuildsProjectFile (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    // Earlier builds held such a name as two surrogates and wrote each as if it were a character.
    auto bytes = projectFileWithPlaceholder().toStdString();
    // Works on raw bytes, since surrogates encoded one by one are not valid UTF-8. The search
    // restarts at the front after each replacement of the 6-byte placeholder and ends once none is
    // left, so both the project's name and the section's are replaced.
    for (auto at = bytes.find ("@NAME@"); at != std::string::npos; at = bytes.find ("@NAME@"))
        bytes.replace (at, 6, asEncodedUnits (name));

    const auto file = makeProjectFolder().getChildFile ("earlier.json");
    // Puts the bytes in the file exactly as they are, with no pass through a string that might
    // alter the broken encoding.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    loadProject (receiver, file, shown);
}

void throughChordPresets (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    const auto pasted =
        ChordPresetText::read (withEscapedName (R"({"name": "@NAME@", "progression": "C F G C"})", name));
    // presets.front() below relies on this check, and so does the copied text further down.
    ASSERT_EQ (pasted.kind, ChordPresetText::Kind::preset) << pasted.error;

    VelmoranProcessor source;
    ChordPresetSections::writeToProcessor (source, ChordPresetSections::sectionsForPreset (pasted.presets.front()));
    shown.add (firstSectionName (source));

    // The opener's text, copied and applied in another instance.
    const auto copied = ChordPresetText::read (ChordPresetSections::openerText (source.getSectionChain(), {}, 0));
    ASSERT_EQ (copied.kind, ChordPresetText::Kind::preset) << copied.error;
    ChordPresetSections::writeToProcessor (receiver, ChordPresetSections::sectionsForPreset (copied.presets.front()));
}

// No text is exchanged by the test itself. The leader holds the name first and the receiver joins
// afterwards. The leader is destroyed on return, before the test reads the receiver, so the
// receiver must have its own copy by then.
void throughInstanceSync (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    VelmoranProcessor leader;
    applyProject (leader, withEscapedName (kProjectWithNamedSection, name));
    shown.add (firstSectionName (leader));

    ASSERT_TRUE (leader.setSyncMode (InstanceSync::Mode::leader));
    ASSERT_TRUE (receiver.setSyncMode (InstanceSync::Mode::follower));
}

// Reads the document for its revision, replaces it against that revision, and reads it back, so
// the name crosses the bridge in both directions.
void throughBridge (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray& shown)
{
    BridgeClient client (receiver);
    const auto read = client.call ("get_json");
    ASSERT_TRUE (read.isObject()) << "no response";

    // Starts with a comma because it is appended to members already written. The revision goes
    // back as JSON text, which keeps its type: a number stays bare and a string stays quoted.
    const auto set = client.call ("set_json", withEscapedName (", \"changeId\": \"names\", \"expectedRevision\": " +
                                                                   juce::JSON::toString (read["revision"]) +
                                                                   ", \"project\": " + kProjectWithNamedSection,
                                                               name));
    // A void response converts to false here, so a timeout is reported as a failure too.
    ASSERT_TRUE ((bool)set["ok"]) << set["errorCode"].toString() << ": " << set["errorMessage"].toString();

    const auto after = client.call ("get_json");
    shown.add (firstSectionNameOf (after["project"]));
}

// Builds the old layout by hand: a single SectionChain element with the sections as JSON text in
// one attribute. The name shows nowhere on the way, so only the receiver is checked.
void throughLegacyPayload (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray&)
{
    const auto project = juce::JSON::parse (kProjectWithNamedSection);
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("sections", project["sections"]);

    juce::XmlElement root ("Velmoran");
    root.setAttribute ("progression", "C F G");
    root.createNewChildElement ("SectionChain")
        ->setAttribute ("jsonPayload", juce::JSON::toString (juce::var (payload.release()), true));

    // The name goes in last. Had it been there from the start, parsing the project and writing it
    // out again would have replaced the escapes under test with the framework's own.
    const auto text = withEscapedName (root.toString (juce::XmlElement::TextFormat().singleLine()), name);
    restoreState (receiver, blobAroundBytes (text.toStdString()));
}

void throughEarlierBuildsSession (const EscapedName& name, VelmoranProcessor& receiver, juce::StringArray&)
{
    // A session of the current layout in which the name is saved one reference per UTF-16 unit.
    VelmoranProcessor earlier;
    applyProject (earlier, kProjectWithNamedSection);
    const auto text = juce::String (xmlTextOf (saveState (earlier)))
                          .replace ("name=\"@NAME@\"", "name=\"" + asXmlReferences (name) + "\"");
    // Proves that the replacement took place. Otherwise a change in how sessions are written would
    // leave the placeholder in, and the failure would seem to come from the restore.
    ASSERT_TRUE (text.contains ("name=\"" + asXmlReferences (name) + "\""));
    restoreState (receiver, blobAroundBytes (text.toStdString()));
}

// A new way in for names needs one row here, and the test then runs it with the listed names. The
// last two rows set the flag because their text has to be readable as XML.
const Door kDoors[]{
    {"portable project exported and imported", throughPortableProject},
    {"project file from another program, saved again and loaded", throughProjectFiles},
    {"project file saved by an earlier build", throughEarlierBuildsProjectFile},
    {"chord preset pasted, opened and applied elsewhere", throughChordPresets},
    {"leader to follower", throughInstanceSync},
    {"bridge request, document and response", throughBridge},
    {"legacy payload", throughLegacyPayload, true},
    {"session saved by an earlier build", throughEarlierBuildsSession, true},
};

TEST (EscapedNames, ArriveWholeThroughEveryDoorAndSaveToTheSameBytes)
{
    for (const auto& door : kDoors)
    {
        for (const auto& name : kEscapedNames)
        {
            // Such a name cannot be put into XML in the first place, so for these doors there is
            // nothing to carry.
            if (door.throughSessionXml && !fitsInSessionXml (name))
                continue;

            SCOPED_TRACE (juce::String (door.description) + ", " + name.description);
            const auto expected = expectedText (name);

            // A new home for each pair of door and name, so no project file is left over from the
            // pair before. It is declared ahead of the processors so that it is in place when they
            // start and outlives them.
            const ScopedTestHome home;
            VelmoranProcessor receiver;
            juce::StringArray shown;
            // A failed ASSERT inside the door ends just the door. The checks below still run and
            // report what reached the receiver.
            door.carry (name, receiver, shown);

            shown.add (firstSectionName (receiver));
            for (const auto& text : shown)
                EXPECT_EQ (text, expected);

            const auto saved = saveState (receiver);
            EXPECT_EQ (savedSectionName (saved), expected);

            VelmoranProcessor restored;
            restoreState (restored, saved);
            EXPECT_EQ (firstSectionName (restored), expected);
            // Compares whole blobs, not just the name, so a form that changes with each save and
            // restore would be caught. Both XML texts are printed on failure.
            EXPECT_TRUE (saveState (restored) == saved) << xmlTextOf (saved) << "\n"
                                                        << xmlTextOf (saveState (restored));
        }
    }
}
} // namespace
