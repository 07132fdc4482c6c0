// The project actions in a temporary HOME with a real processor and the library overlay:
// saving, loading, deleting, the outside-change guard, names and damaged files.

#include "editor/projects/ProjectEnvelope.h"
#include "editor/projects/ProjectFiles.h"
#include "editor/projects/ProjectLibraryController.h"
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "processor/VelmoranProcessor.h"
#include "tests/editor/projects/ProjectTestSupport.h"
#include "tests/kit/services/StandInOpener.h"

#include <gtest/gtest.h>

namespace
{
using namespace velmoran::test;

// Every field a section carries through a project file, none at its default.
constexpr const char* kFullProject = R"({
  "activeSectionIndex": 1,
  "sectionPlaybackMode": "advanceSections",
  "sections": [
    { "name": "Intro", "progression": "Cmaj7:2 F/A {TT}G:T256 R:T256", "scale": "C Lydian", "bpm": 96,
      "bass_voicing": "Bassist", "body_voicing": "Pianist", "shimmer_voicing": "Jazz",
      "arrangement": { "bass_legato": true, "body_legato": false, "shimmer_legato": false,
                       "bass_add_octave": true, "bass_add_fifth": true, "body_add_root": false,
                       "body_add_fifth": false, "body_with_shimmer": true,
                       "bass_octave": -2, "body_octave": 1, "shimmer_mode": "Halo", "shimmer_octave": 3 } },
    { "name": "Verse", "progression": "Am F C G", "scale": "F# Whole Tone", "bpm": 120,
      "bass_voicing": "First Inversion", "body_voicing": "Guitarist", "shimmer_voicing": "None",
      "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true,
                       "bass_add_octave": false, "bass_add_fifth": false, "body_add_root": true,
                       "body_add_fifth": true, "body_with_shimmer": false,
                       "bass_octave": 4, "body_octave": -4, "shimmer_mode": "Top", "shimmer_octave": -1 } }
  ]
})";

// The document the tests start from. It leaves out scale, bpm and shimmer_octave, which the import
// accepts, and its one section is called "Other" so that it can be told from "Intro" and "Verse".
constexpr const char* kOtherProject = R"({"activeSectionIndex": 0, "sectionPlaybackMode": "loopSection",
  "sections": [{ "name": "Other", "progression": "D G A", "bass_voicing": "Smooth", "body_voicing": "Smooth",
    "shimmer_voicing": "Smooth", "arrangement": { "bass_legato": false, "body_legato": true, "shimmer_legato": true,
      "bass_add_octave": false, "bass_add_fifth": false, "body_add_root": true, "body_add_fifth": true,
      "body_with_shimmer": false, "bass_octave": 0, "body_octave": 0, "shimmer_mode": "Off" } }]})";

// For reading members back, not for checking the file's exact form: loadFileAsString interprets
// the encoding, so the test of the written bytes loads raw data instead.
juce::var parseFile (const juce::File& file)
{
    const auto text = file.loadFileAsString();
    return tarvik::UntrustedJson::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Tests act through the overlay as a user would, by filling fields and calling the buttons'
// onClick, and then look at the recorded status messages, the overlay and the files. No message
// loop is needed, since the handlers run directly.
class ProjectLibraryTest : public ::testing::Test
{
protected:
    // One call of showStatus with its arguments. The calls are kept in order, so a test can check
    // the latest one or that none came.
    struct Status
    {
        juce::String text;
        juce::Colour colour;
        int holdMs;
    };

    // A new document holds no section and cannot be saved: every test starts from a project.
    void SetUp() override { useProject (kOtherProject, processor); }

    // connectOverlay has to come before the first save(), which calls the save button's handler.
    // The constructor runs ahead of SetUp, so the wiring is done before the test body starts.
    ProjectLibraryTest()
    {
        controller.connectOverlay();
        controller.showStatus = [this] (const juce::String& text, juce::Colour colour, int holdMs)
        { statuses.push_back ({ text, colour, holdMs }); };
    }

    // Takes the processor as an argument because some tests fill a second one. A failed assertion
    // leaves just this helper.
    void useProject (const char* json, VelmoranProcessor& target)
    {
        const auto applied = target.applyPortableProject (juce::JSON::parse (json));
        ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
    }

    juce::String lastStatus() const { return statuses.empty() ? juce::String() : statuses.back().text; }

    // Answers the open question with yes. The assertion comes first so that a missing question is
    // reported as such and the button is not clicked without one.
    void confirm()
    {
        ASSERT_TRUE (overlay.confirming);
        overlay.confirmButton.onClick();
    }

    // Sets both fields each time, so a description from an earlier save does not slip into this
    // one. For a new name the file is written at once; for one already in use the overlay is left
    // asking, and the test goes on with confirm() or cancel.
    void save (const juce::String& name, const juce::String& description = {})
    {
        overlay.nameField.setText (name);
        overlay.descriptionField.setText (description);
        overlay.saveButton.onClick();
    }

    // First of the members, so that the processor, the controller and the folder path below are
    // all created under the temporary home, and it is the last to be removed.
    ScopedTestHome home;
    VelmoranProcessor processor;
    ProjectLibraryOverlay overlay;
    // Declared after the processor and the overlay it works on, so it is destroyed before them.
    ProjectLibraryController controller { processor, overlay };
    std::vector<Status> statuses;
    // Just the path. The folder itself does not exist until a save or a test creates it.
    const juce::File folder = getProjectDirectory();
};

TEST_F (ProjectLibraryTest, SaveWritesOneLineOfRawUtf8)
{
    useProject (kFullProject, processor);
    const auto name = utf8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9 \xe5\x92\x8c\xe9\x9f\xb3");
    const auto description = utf8 ("Notes \xe2\x80\x93 \xe2\x98\x95\nsecond \"line\"");
    // The blanks around the name and the line break and blank after the description must be
    // trimmed. The line break and the quotes inside the description must stay.
    save ("  " + name + "  ", description + "\n ");

    const auto file = folder.getChildFile (name + ".json");
    ASSERT_TRUE (file.existsAsFile()) << lastStatus();

    const auto envelope = parseFile (file);
    const auto projectId = envelope["projectId"].toString();
    const auto savedAt = envelope["savedAt"].toString();
    EXPECT_TRUE (isValidProjectId (projectId));
    EXPECT_EQ (projectId, projectId.toLowerCase());
    EXPECT_TRUE (isSavedAtText (savedAt)) << savedAt;

    // The id and the time differ from run to run, so they are taken from the file, and everything
    // else is spelled out. This fixes the order of members, the spacing and the escapes to the
    // character.
    const auto expected = "{\"format\": \"tarvik-plugin-project\", \"version\": 2, \"projectId\": \"" + projectId
                          + "\", \"plugin\": \"Velmoran\", \"name\": \"" + name + "\", \"description\": \""
                          + description.replace ("\n", "\\n").replace ("\"", "\\\"") + "\", \"savedAt\": \"" + savedAt
                          + "\", \"project\": " + juce::JSON::toString (processor.exportPortableProject(), true) + "}";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
    // Compares raw bytes too, because turning the data into a string first could hide a difference
    // at the start of the file.
    EXPECT_EQ (bytes, juce::MemoryBlock (expected.toRawUTF8(), expected.getNumBytesAsUTF8()))
        << "UTF-8, no byte-order mark";

    EXPECT_EQ (lastStatus(), "Status: Project saved - " + name);
    EXPECT_EQ (statuses.back().colour, juce::Colours::lightgreen);
    EXPECT_EQ (statuses.back().holdMs, 2000);
    EXPECT_EQ (overlay.statusLabel.getText(), "Saved: " + name);
    ASSERT_EQ (overlay.entries.size(), 1u);
    // The project just saved is selected in the list.
    EXPECT_EQ (overlay.selectedIndex, 0);
    EXPECT_EQ (controller.getCurrentProjectFile(), file);
    // The hash covers the bytes as written. Later saves rely on it to notice that another program
    // has changed the file.
    EXPECT_EQ (controller.getCurrentProjectHash(), projectBytesHash (bytes));
}

TEST_F (ProjectLibraryTest, LoadingBringsBackTheWholeDocument)
{
    useProject (kFullProject, processor);
    save ("Full", "every field");
    const auto file = folder.getChildFile ("Full.json");

    // The second processor starts from a different document, so equality at the end can come only
    // from the load.
    VelmoranProcessor other;
    useProject (kOtherProject, other);
    ProjectLibraryOverlay otherOverlay;
    ProjectLibraryController loader (other, otherOverlay);
    juce::StringArray steps;
    loader.showStatus = [&steps] (const juce::String& text, juce::Colour, int) { steps.add (text); };
    // The hooks read the section name at the moment they are called, which records whether the new
    // document was already in place.
    loader.beforeProjectApplied = [&]
    { steps.add ("before " + other.getSectionChain().sections.front().name); };
    loader.afterProjectApplied = [&]
    { steps.add ("after " + other.getSectionChain().sections.front().name); };

    loader.loadProjectFile (file);

    // The first hook still sees the old document, the second sees the new one, and the status
    // comes last. Code in the first hook can therefore rely on the old state.
    EXPECT_EQ (steps.joinIntoString ("|"), "before Other|after Intro|Status: Project loaded - Full");
    EXPECT_EQ (other.getSectionChain(), processor.getSectionChain());
    // The project's activeSectionIndex is 1, so the second section is the one shown.
    EXPECT_EQ (other.getSelectedSectionViewIndex(), 1);
    EXPECT_EQ (juce::JSON::toString (other.exportPortableProject()),
               juce::JSON::toString (processor.exportPortableProject()));

    const auto& sections = other.getSectionChain().sections;
    ASSERT_EQ (sections.size(), 2u);
    // The project keeps key and scale in one text, and loading splits them at the first blank: "C
    // Lydian" gives C and Lydian, "F# Whole Tone" gives F# and "Whole Tone". The tempo 96 becomes
    // the text "96 BPM".
    EXPECT_EQ (sections[0].rootKey, "C");
    EXPECT_EQ (sections[0].scale, "Lydian");
    EXPECT_EQ (sections[0].suggestedBpm, "96 BPM");
    EXPECT_EQ (sections[0].getShimmerMode(), SectionMode::ShimmerMode::halo);
    EXPECT_EQ (sections[1].scale, "Whole Tone");
    EXPECT_EQ (sections[1].rootKey, "F#");

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (loader.getCurrentProjectFile(), file);
    EXPECT_EQ (loader.getCurrentProjectHash(), projectBytesHash (bytes));
}

TEST_F (ProjectLibraryTest, SavingOverAProjectAsksFirstAndKeepsItsIdentity)
{
    save ("Demo");
    const auto file = folder.getChildFile ("Demo.json");
    const auto firstId = parseFile (file)["projectId"].toString();
    const auto firstText = file.loadFileAsString();

    useProject (kOtherProject, processor);
    // Differs from the saved name only in case, yet it means the same project, so the overlay must
    // ask instead of creating a second file.
    save ("demo", "again");
    ASSERT_TRUE (overlay.confirming);
    // The question shows the name as typed now, not the one stored in the file.
    EXPECT_EQ (overlay.confirmationLabel.getText(), "Overwrite existing project \"demo\"?");
    EXPECT_EQ (overlay.confirmButton.getButtonText(), "Overwrite");
    EXPECT_EQ (overlay.confirmButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff313244));
    EXPECT_EQ (file.loadFileAsString(), firstText) << "nothing written before the answer";

    // Cancelling drops the question and leaves the file alone, so the same save has to ask again
    // below.
    overlay.cancelButton.onClick();
    EXPECT_FALSE (overlay.confirming);
    EXPECT_EQ (file.loadFileAsString(), firstText);

    save ("demo", "again");
    confirm();

    const auto envelope = parseFile (file);
    EXPECT_EQ (lastStatus(), "Status: Project overwritten - demo");
    EXPECT_EQ (overlay.statusLabel.getText(), "Overwritten: demo");
    // The id stays while name and description are replaced, so it is still the same project under
    // its new spelling.
    EXPECT_EQ (envelope["projectId"].toString(), firstId);
    EXPECT_EQ (envelope["name"].toString(), "demo");
    EXPECT_EQ (envelope["description"].toString(), "again");
    // The file keeps its old name Demo.json, and no demo.json appears beside it.
    EXPECT_EQ (getSortedProjectFiles (folder).size(), 1u);

    // "Take 1.5" lives in "Take 1.json"; "Take 1.7" finds no such project and asks about that file.
    save ("Take 1.5");
    EXPECT_TRUE (folder.getChildFile ("Take 1.json").existsAsFile());
    save ("Take 1.7");
    EXPECT_TRUE (overlay.confirming);
    confirm();
    // Both names lead to the same file, so once confirmed the later name replaces the earlier one
    // inside it.
    EXPECT_EQ (parseFile (folder.getChildFile ("Take 1.json"))["name"].toString(), "Take 1.7");
}

TEST_F (ProjectLibraryTest, IdentityIsKeptOnlyFromThisPluginsEnvelopes)
{
    // New ids are made in lower case, so an upper-case id in a saved file can only have been
    // carried over.
    const juce::String upperId = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    makeProjectFolder();
    // The version is text here. Loading refuses that, but an overwrite still takes over the id, so
    // the two checks differ on purpose in how strict they are.
    writeFile (folder.getChildFile ("Upper.json"),
               R"({"format": "tarvik-plugin-project", "version": "2", "projectId": ")" + upperId
                   + R"(", "plugin": "Velmoran", "name": "Upper", "description": "", "savedAt": "x", "project": {}})");
    // Has a valid id but neither a format nor a plug-in, so the overwrite must give the file a new
    // identity.
    writeFile (folder.getChildFile ("Foreign.json"), R"({"name": "Foreign", "projectId": ")" + upperId + "\"}");

    controller.loadProjectFile (folder.getChildFile ("Upper.json"));
    EXPECT_EQ (lastStatus(), "Status: Unsupported project version");

    save ("Upper");
    confirm();
    EXPECT_EQ (parseFile (folder.getChildFile ("Upper.json"))["projectId"].toString(), upperId);

    save ("Foreign");
    confirm();
    const auto newId = parseFile (folder.getChildFile ("Foreign.json"))["projectId"].toString();
    EXPECT_TRUE (isValidProjectId (newId));
    EXPECT_EQ (newId, newId.toLowerCase());
}

TEST_F (ProjectLibraryTest, NeverOverwritesAProjectChangedOutsideThisEditor)
{
    struct Case
    {
        const char* what;
        // What another program does to the file between the load and the next save.
        std::function<void (const juce::File&)> outside;
        const char* status;
        const char* overlayMessage;
    };

    // A null status means that the save must go through. Changing just the modification time is
    // such a case, because the guard compares content, not dates.
    const Case cases[] {
        { "rewritten", [] (const juce::File& file) { writeFile (file, R"({"name": "Demo", "by": "someone else"})"); },
          "Status: Project changed outside Velmoran", "Project changed outside Velmoran. Reload it before saving." },
        { "touched without changing", [] (const juce::File& file) { file.setLastModificationTime (juce::Time (0)); },
          nullptr, nullptr },
        { "deleted", [] (const juce::File& file) { file.deleteFile(); },
          "Status: Project was deleted outside Velmoran",
          "Project was deleted outside Velmoran. Reload or save with a new name." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String name (c.what);
        save (name);
        const auto file = folder.getChildFile (name + ".json");
        // Loading makes this file the current one and records its hash, which the guard needs for
        // the comparison.
        controller.loadProjectFile (file);
        ASSERT_EQ (lastStatus(), "Status: Project loaded - " + name);

        c.outside (file);
        // What has to be on disk after the refused save. For the deleted file it is empty, which
        // the checks below read as a file that must not come back.
        const auto outsideText = file.loadFileAsString();
        save (name, "mine");

        // Whether a question comes first depends on the case, so it is answered only if it is
        // open. The guard must hold either way.
        if (overlay.confirming)
            confirm();

        if (c.status == nullptr)
        {
            // The save went through, so the checks for a refusal below do not apply.
            EXPECT_EQ (lastStatus(), "Status: Project overwritten - " + name);
            continue;
        }

        EXPECT_EQ (lastStatus(), c.status);
        EXPECT_EQ (statuses.back().colour, juce::Colours::orange);
        EXPECT_EQ (statuses.back().holdMs, 4000);
        EXPECT_EQ (overlay.statusLabel.getText(), c.overlayMessage);
        EXPECT_EQ (overlay.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xfff38ba8));
        // A refused save neither recreates a deleted project nor removes a changed one.
        EXPECT_EQ (file.existsAsFile(), outsideText.isNotEmpty());
        EXPECT_EQ (file.loadFileAsString(), outsideText);

        // Saving again is refused again; another name is always free to save.
        save (name, "mine");

        if (overlay.confirming)
            confirm();

        // The first refusal must not reset the guard, or simply pressing save twice would
        // overwrite the other program's work.
        EXPECT_EQ (lastStatus(), c.status);
        save (name + " copy");
        EXPECT_EQ (lastStatus(), "Status: Project saved - " + name + " copy");
    }

    // No temporary file is left behind by the saves or the refusals.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F (ProjectLibraryTest, DeletingTheCurrentProjectReleasesItsName)
{
    save ("Demo", "first");
    const auto file = folder.getChildFile ("Demo.json");
    const auto firstId = parseFile (file)["projectId"].toString();
    save ("Other");
    // Entries are sorted by name, so "Other" comes after "Demo" and has index 1.
    ASSERT_EQ (overlay.selectedIndex, 1);

    // Makes Demo the current project, so that deleting it also has to clear what the controller
    // remembers about it.
    controller.loadProjectFile (file);
    // Stands in for a click in the list; the delete button acts on the selected entry.
    overlay.selectedIndex = 0;
    overlay.deleteButton.onClick();
    EXPECT_EQ (overlay.confirmationLabel.getText(), "Delete \"Demo\" from the local project library?");
    // Not the colour used for an overwrite question, so the two can be told apart at a glance.
    EXPECT_EQ (overlay.confirmButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x5cf38ba8));
    confirm();

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (lastStatus(), "Status: Project deleted - Demo");
    EXPECT_EQ (overlay.statusLabel.getText(), "Deleted: Demo");
    // File and hash are both dropped. If they stayed, the next save under this name would be
    // refused as deleted outside.
    EXPECT_EQ (controller.getCurrentProjectFile(), juce::File());
    EXPECT_EQ (controller.getCurrentProjectHash(), "");
    ASSERT_EQ (overlay.entries.size(), 1u);
    EXPECT_EQ (overlay.selectedIndex, -1) << "the deleted entry was selected";

    // The name is free again: no question is asked, and the project gets a new id instead of the
    // deleted one's.
    save ("Demo");
    EXPECT_FALSE (overlay.confirming);
    EXPECT_EQ (lastStatus(), "Status: Project saved - Demo");
    EXPECT_NE (parseFile (file)["projectId"].toString(), firstId);

    // A file that is already gone counts as deleted; a folder cannot be deleted as a project.
    controller.deleteProject (folder.getChildFile ("gone.json"));
    EXPECT_EQ (lastStatus(), "Status: Project deleted - gone");

    // The file inside keeps a plain removal of the directory from succeeding, so the delete has to
    // report a failure and leave the folder as it was.
    const auto stuck = folder.getChildFile ("stuck.json");
    stuck.createDirectory();
    writeFile (stuck.getChildFile ("inside.txt"), "x");
    controller.deleteProject (stuck);
    EXPECT_EQ (lastStatus(), "Status: Could not delete project");
    EXPECT_EQ (overlay.statusLabel.getText(), "Could not delete project");
    EXPECT_TRUE (stuck.isDirectory());
}

TEST_F (ProjectLibraryTest, NamesAreSavedInsideTheFolderOrRefused)
{
    struct Case
    {
        juce::String name;
        juce::String fileName; // empty: refused
    };

    const auto longName = juce::String::repeatedString ("n", 300);
    const auto longAccents = juce::String::repeatedString (utf8 ("\xc3\xa9"), 300);
    const auto unicode = utf8 ("\xe5\x92\x8c\xe9\x9f\xb3 \xf0\x9f\x8e\xb9");

    // Characters a file name may not hold are dropped, and a name with nothing usable left is
    // refused. The 300 accented letters are cut to 125, because 125 times 2 bytes plus 5 for
    // ".json" is 255.
    const Case cases[] {
        { "a/b", "ab.json" },
        { "<x>:y|z?", "xyz.json" },
        { "???", "" },
        { ".", "" },
        { "..", "" },
        { "~", "~.json" },
        { longName, juce::String::repeatedString ("n", 128) + ".json" },
        { longAccents, juce::String::repeatedString (utf8 ("\xc3\xa9"), 125) + ".json" },
        { unicode, unicode + ".json" },
    };

    const auto velmoranFolder = folder.getParentDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts each case without the folder, so the count of files below refers to this save
        // alone. It also shows that saving creates the folder.
        folder.deleteRecursively();
        save (c.name);

        if (c.fileName.isEmpty())
        {
            EXPECT_EQ (lastStatus(), "Status: Project name required");
            EXPECT_EQ (overlay.statusLabel.getText(), "Project name required");
            EXPECT_TRUE (getSortedProjectFiles (folder).empty());
        }
        else
        {
            const auto files = getSortedProjectFiles (folder);
            ASSERT_EQ (files.size(), 1u) << lastStatus();
            EXPECT_EQ (files.front().getFileName(), c.fileName);
            // The full name is kept inside the file even where the file name is shortened or
            // stripped: ab.json still shows "a/b".
            EXPECT_EQ (getProjectDisplayName (files.front()), c.name);
        }

        // These are the places a careless path would hit: "." would name the folder itself and
        // give projects.json beside it, ".." would give Velmoran.json one level higher, and a
        // leading tilde would land in the home folder.
        EXPECT_FALSE (velmoranFolder.getChildFile ("projects.json").exists());
        EXPECT_FALSE (velmoranFolder.getSiblingFile ("Velmoran.json").exists());
        EXPECT_TRUE (home.home().findChildFiles (juce::File::findFiles, false, "*.json").isEmpty());
    }

    overlay.nameField.setText ("   ");
    overlay.saveButton.onClick();
    EXPECT_EQ (overlay.statusLabel.getText(), "Name cannot be empty.");
}

TEST_F (ProjectLibraryTest, DamagedFilesAreListedRefusedAndNeverChanged)
{
    makeProjectFolder();
    const auto files = writeDamagedFiles (folder);
    writeFile (folder.getChildFile ("plain.json"), R"({"name": "Plain object"})");

    controller.openLibrary();
    EXPECT_TRUE (overlay.isVisible());
    // The seven damaged files and the plain one are all listed, although none of them can be
    // loaded.
    EXPECT_EQ (overlay.entries.size(), 8u);

    struct Case
    {
        juce::File file;
        const char* status;
    };

    // Three stages of refusal: the file yields no content to parse, the content is not a JSON
    // object, or it is an object without the project format. The last applies to plain.json and to
    // the file with a numeric name.
    const Case cases[] {
        { files.damaged, "Status: Invalid project file" },
        { files.empty, "Status: Could not read project file" },
        { files.binary, "Status: Invalid project file" },
        { files.huge, "Status: Could not read project file" },
        { files.array, "Status: Invalid project file" },
        { files.numberName, "Status: Not an TARVIK project" },
        { files.pipe, "Status: Could not read project file" },
        { folder.getChildFile ("plain.json"), "Status: Not an TARVIK project" },
        { folder.getChildFile ("missing.json"), "Status: Could not read project file" },
    };

    // Taken before the loads and compared as text afterwards, so a refused load that had changed
    // part of the document would show.
    const auto before = processor.exportPortableProject();

    for (const auto& c : cases)
    {
        controller.loadProjectFile (c.file);
        EXPECT_EQ (lastStatus(), c.status) << c.file.getFileName();
        EXPECT_EQ (statuses.back().colour, juce::Colours::orange);
    }

    EXPECT_EQ (juce::JSON::toString (processor.exportPortableProject()), juce::JSON::toString (before));
    // A refused file does not become the current project, so a later save cannot be aimed at it.
    EXPECT_EQ (controller.getCurrentProjectFile(), juce::File());

    // Goes through saving, overwriting, deleting and listing with the damaged files present, to
    // show that work on other projects leaves them alone.
    save ("Fresh");
    save ("Fresh");
    confirm();
    controller.deleteProject (folder.getChildFile ("Fresh.json"));
    controller.openLibrary();
    files.expectUnchanged();
}

TEST_F (ProjectLibraryTest, RefusedLoadsAndSaves)
{
    // A project whose own data fails the processor's check.
    auto envelope = createProjectEnvelope (makeProjectId(), "Broken", "", juce::JSON::parse (R"({"sections": []})"));
    makeProjectFolder();
    writeFile (folder.getChildFile ("Broken.json"), projectJsonText (envelope));
    controller.loadProjectFile (folder.getChildFile ("Broken.json"));
    // The envelope itself is in order and passes its checks. The refusal comes from the processor,
    // which does not accept an empty list of sections.
    EXPECT_EQ (lastStatus(), "Status: Project data is invalid");

    // A document that cannot be exported as a valid project is not saved.
    processor.setSectionChain ({ { SectionMode::SectionData() } });
    auto section = SectionMode::SectionData();
    // Not a readable chord progression, so the document can be held by the processor but not
    // exported as a valid project.
    section.progression = "Xq7 ???";
    processor.setSectionChain ({ { section } });
    save ("Invalid");
    EXPECT_EQ (lastStatus(), "Status: Current project is invalid");
    EXPECT_TRUE (overlay.statusLabel.getText().startsWith ("Current project is invalid: "))
        << overlay.statusLabel.getText();
    // The message must go on after the colon, so that the user learns the reason and not just that
    // the save was refused.
    EXPECT_GT (overlay.statusLabel.getText().length(), juce::String ("Current project is invalid: ").length());
    EXPECT_FALSE (folder.getChildFile ("Invalid.json").exists());
    // The support snapshot needs the same valid export and is empty when there is none.
    EXPECT_EQ (controller.makeSupportSnapshot(), "");

    // A folder where the project file would go: the write fails and the folder stays.
    useProject (kOtherProject, processor);
    // The folder holds a file, so it cannot simply be replaced by the project file.
    folder.getChildFile ("Blocked.json").createDirectory();
    writeFile (folder.getChildFile ("Blocked.json/inside.txt"), "x");
    save ("Blocked");
    EXPECT_EQ (lastStatus(), "Status: Could not save project");
    EXPECT_EQ (overlay.statusLabel.getText(), "Could not save project");
    EXPECT_TRUE (folder.getChildFile ("Blocked.json").isDirectory());
    // A failed save must not leave its target as the current project.
    EXPECT_EQ (controller.getCurrentProjectFile(), juce::File());

    // A file where the projects folder would go.
    folder.deleteRecursively();
    writeFile (folder, "not a folder");
    save ("Anything");
    EXPECT_EQ (lastStatus(), "Status: Could not create project folder");

    // Counts the calls of the hook, to show that a folder which could not be created is not handed
    // on.
    int reveals = 0;
    controller.revealFolder = [&reveals] (const juce::File&) { ++reveals; };
    controller.openProjectFolder();
    EXPECT_EQ (overlay.statusLabel.getText(), "Could not open project folder.");
    EXPECT_EQ (reveals, 0);
}

TEST_F (ProjectLibraryTest, OpenFolderCreatesItAndHandsItToTheFileManager)
{
    // Has to exist before the link is clicked, so that the call ends up here and not in a real
    // file manager.
    StandInOpener opener;
    // Building the controller and the overlay must not create the folder; the click does.
    ASSERT_FALSE (folder.exists());

    overlay.openFolderLink.onClick();
    EXPECT_TRUE (folder.isDirectory());
    // Waits for two recorded lines, the number of the call and the path it was given.
    EXPECT_EQ (opener.waitForLines (2).joinIntoString ("|"), "call 1|" + folder.getFullPathName());
}

TEST_F (ProjectLibraryTest, FollowerLoadsNothingAndOpensNothing)
{
    // Saved before the lock is set, so there is a valid project to load and the lock is the one
    // reason for refusing it.
    save ("Demo");
    useProject (kOtherProject, processor);
    const auto before = juce::JSON::toString (processor.exportPortableProject());
    // Drops the message of the save, so that an empty list at the end means the refusals were
    // silent.
    statuses.clear();
    controller.isFollowerLocked = [] { return true; };

    controller.loadProjectFile (folder.getChildFile ("Demo.json"));
    controller.openLibrary();

    EXPECT_TRUE (statuses.empty());
    EXPECT_EQ (juce::JSON::toString (processor.exportPortableProject()), before);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (ProjectLibraryTest, OpeningTheLibraryResetsTheOverlayAndSelectsTheCurrentProject)
{
    save ("Alpha", "first");
    save ("Beta", "second");
    controller.loadProjectFile (folder.getChildFile ("Alpha.json"));
    overlay.nameField.setText ("typed");
    overlay.showStatus ("old", true);
    // Left open on purpose together with the typed name and the old message. Its action fails the
    // test if it runs, so opening the library has to drop it and not carry it out.
    overlay.openConfirmation ("Pending?", "Go", [] { FAIL() << "a dropped confirmation never runs"; }, false);

    controller.openLibrary();

    EXPECT_FALSE (overlay.confirming);
    EXPECT_EQ (overlay.pendingConfirmAction, nullptr);
    EXPECT_EQ (overlay.statusLabel.getText(), "");
    ASSERT_EQ (overlay.entries.size(), 2u);
    // Alpha is the current project and first by name. Its name and description fill the fields,
    // replacing what was typed.
    EXPECT_EQ (overlay.selectedIndex, 0);
    EXPECT_EQ (overlay.nameField.getText(), "Alpha");
    EXPECT_EQ (overlay.descriptionField.getText(), "first");

    // The current project is now gone from disk, so nothing can be selected and the name field
    // must be empty instead of keeping "Alpha".
    folder.getChildFile ("Alpha.json").deleteFile();
    controller.openLibrary();
    EXPECT_EQ (overlay.selectedIndex, -1);
    EXPECT_EQ (overlay.nameField.getText(), "");
}

TEST_F (ProjectLibraryTest, SupportSnapshotIsACompleteProjectFile)
{
    useProject (kFullProject, processor);
    // No project has been saved or loaded yet, so the snapshot gets its fixed name and an empty
    // description.
    auto snapshot = juce::JSON::parse (controller.makeSupportSnapshot());
    EXPECT_TRUE (checkProjectEnvelope (snapshot).wasOk());
    EXPECT_EQ (snapshot["name"].toString(), "Velmoran Support Snapshot");
    EXPECT_EQ (snapshot["description"].toString(), "");
    // The envelope check does not look into the project data, so the processor validates that part
    // separately.
    EXPECT_TRUE (processor.validatePortableProject (snapshot["project"]).wasOk());

    save ("Song", "my notes");
    const auto file = folder.getChildFile ("Song.json");
    const auto fileText = file.loadFileAsString();
    // With a current project the snapshot takes over its name and description but gets an id of
    // its own, so it cannot be mistaken for the saved project. The file on disk is not touched.
    snapshot = juce::JSON::parse (controller.makeSupportSnapshot());
    EXPECT_EQ (snapshot["name"].toString(), "Song");
    EXPECT_EQ (snapshot["description"].toString(), "my notes");
    EXPECT_NE (snapshot["projectId"].toString(), parseFile (file)["projectId"].toString());
    EXPECT_EQ (file.loadFileAsString(), fileText);
}
} // namespace
