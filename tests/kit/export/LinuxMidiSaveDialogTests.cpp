// The Linux save dialog for real: opened by the save flow over an editor window on the X
// display and driven with real pointer and key input (XTest). Files land where they were chosen
// and an independent reader (midicsv) reads the notes back.

#include "kit/export/MidiFileSaveController.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/kit/export/SaveDialogProbe.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace
{
using tarvik::MidiFileSaveController;
using Result = MidiFileSaveController::Result;
using namespace velmoran::test;

// Serves both as the number of files made and as the row count that ends the wait for the full
// list, so a change here keeps the two in step.
constexpr int kHugeFolderFiles = 10000;

// Lays the notes end to end, each 480 ticks long. {36, 48, 60} gives note-ons at ticks 0, 480 and
// 960, and each note-off shares its tick with the next note-on. At 960 ticks per quarter note,
// every note is an eighth. The tests tell clips apart by these note numbers.
juce::MemoryBlock midiClip (std::initializer_list<int> notes)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;

    for (const auto note : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (2, note, static_cast<juce::uint8> (100)), tick);
        track.addEvent (juce::MidiMessage::noteOff (2, note), tick + 480.0);
        tick += 480.0;
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream bytes;
    file.writeTo (bytes);
    return bytes.getMemoryBlock();
}

// The notes of a MIDI file as midicsv reads them (note-ons with a velocity).
std::vector<int> notesReadByMidicsv (const juce::File& file)
{
    juce::ChildProcess reader;

    // No MIDI note is -1, so a reader that could not be started never looks like a file without
    // notes.
    if (!reader.start (juce::StringArray{"midicsv", file.getFullPathName()}))
        return {-1};

    std::vector<int> notes;

    for (const auto& line : juce::StringArray::fromLines (reader.readAllProcessOutput()))
    {
        const auto fields = juce::StringArray::fromTokens (line, ",", "");

        // A line such as "1, 480, Note_on_c, 1, 48, 100" splits into six fields, with the note in
        // the fifth and the velocity in the sixth. The fields keep the blank after each comma,
        // hence the trimming. A note-on with velocity 0 means a note-off in MIDI, so it is left
        // out.
        if (fields.size() == 6 && fields[2].trim() == "Note_on_c" && fields[5].trim().getIntValue() > 0)
            notes.push_back (fields[4].trim().getIntValue());
    }

    return notes;
}

// The threads this process runs now.
int threadCount()
{
    // Linux keeps one directory per running thread here, so counting directories counts threads
    // without any help from the code under test.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// Passing 0 for only-if-exists makes the server create an unknown name, so the result is None only
// when the request itself fails. The reply is allocated by xcb and must be freed here; freeing a
// null reply does nothing.
xcb_atom_t atomNamed (xcb_connection_t* connection, const char* name)
{
    auto* reply = xcb_intern_atom_reply (
        connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
    std::free (reply);
    return atom;
}

// The component must already be on the desktop, or inside one that is, because getPeer() returns
// null otherwise. JUCE hands out the X window ID as a pointer, so it passes through a
// pointer-sized integer before being narrowed to the ID type.
xcb_window_t nativeWindow (juce::Component& component)
{
    return static_cast<xcb_window_t> (
        reinterpret_cast<juce::pointer_sized_uint> (component.getPeer()->getNativeHandle()));
}

// The editor the dialog belongs to.
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn() { setSize (600, 400); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e2e)); }
};

// The presentation the editor passes (its palette instead of the dialog's defaults).
MidiFileSaveController::Presentation editorPresentation()
{
    MidiFileSaveController::Presentation p;
    p.description = "Velmoran / Bass";
    p.backgroundColour = juce::Colour (0xff181825);
    p.headerColour = juce::Colour (0xff1e1e2e);
    p.surfaceColour = juce::Colour (0xff313244);
    p.textColour = juce::Colour (0xffcdd6f4);
    p.mutedTextColour = juce::Colour (0xffbac2de);
    p.borderColour = juce::Colour (0xff9399b2);
    p.accentColour = juce::Colour (0xffcba6f7);
    // The tests compare this exact value with the status label's text colour, so it proves that
    // the presentation reaches the dialog. Change it together with those checks.
    p.errorColour = juce::Colour (0xfff38ba8);
    p.fieldColour = juce::Colour (0xff1e1e2e);
    p.primaryButtonColour = juce::Colour (0xff313244);
    p.primaryButtonTextColour = juce::Colour (0xffcba6f7);
    return p;
}

// Runs the save flow against a scratch home folder. save() opens the dialog and returns once it
// shows, the helpers act on it through component IDs and real input, and each finished flow
// appends to results. Nothing holds on to the dialog between calls, so a test can open several in
// a row.
class SaveDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VELMORAN_REQUIRE_DISPLAY();
        installTolerantXErrorHandler();
        documents.createDirectory();
        editor = std::make_unique<EditorStandIn>();
        editorWindow.emplace (*editor, juce::Point<int>{200, 150});
        controller = std::make_unique<MidiFileSaveController>();
    }

    void TearDown() override
    {
        // The controller goes first, while the editor it was given still exists, and the window
        // goes before the component it shows. Resetting an empty pointer or optional does nothing,
        // so a test may already have closed the editor itself. The messages run last, so work
        // posted during the teardown is handled while the fixture is still whole.
        controller.reset();
        editorWindow.reset();
        editor.reset();
        runMessagesFor (50);
    }

    // Opens the dialog for a clip of these notes and waits until it shows.
    void save (std::initializer_list<int> notes = {36, 48, 60}, const juce::String& suggestedName = "Verse - Bass.mid")
    {
        // The callback captures the fixture and adds to results without clearing it, so a test
        // that saves repeatedly looks at the last entry or counts them. The function returns void
        // because a failing ASSERT_ returns from the function it stands in.
        controller->save (*editor, midiClip (notes), suggestedName, "Bass", editorPresentation(),
                          [this] (Result result) { results.push_back (result); });
        ASSERT_TRUE (waitUntil ([this] { return dialog() != nullptr && dialog()->isShowing(); }, 5000));
        runMessagesFor (100);
    }

    // Looked up afresh on each call, because a dialog disappears when its flow ends and the next
    // save opens another. The result is null while none is open.
    juce::DialogWindow* dialog() const { return findOpenSaveDialog(); }

    bool dialogClosed() const
    {
        return waitUntil ([this] { return dialog() == nullptr; }, 3000);
    }

    // A control of the open dialog by its component ID (the index-th of that ID).
    template <typename Type = juce::Component> Type& control (const juce::String& id, int index = 0)
    {
        // The cast gives null both for a missing component and for one of another type, so either
        // ends in the failure below.
        if (auto* typed = dynamic_cast<Type*> (findInSaveDialog (id, index)))
            return *typed;

        // A stand-in keeps the failing test running to its report.
        ADD_FAILURE() << "no " << id << " in the dialog";
        // The fixture owns the substitute, so the returned reference stays valid until the test
        // ends. Type needs a default constructor for this.
        missingControls.push_back (std::make_unique<Type>());
        return static_cast<Type&> (*missingControls.back());
    }

    // Works for labels and text fields alike: the control is first fetched as a plain component
    // and tried as a label, then fetched again as a text editor. An ID that is in neither form is
    // therefore reported as a failure and reads as empty text.
    juce::String text (const juce::String& id)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&control (id)))
            return label->getText();

        return control<juce::TextEditor> (id).getText();
    }

    // Clicks into a field, selects everything in it and types the text.
    void typeInto (const juce::String& id, const juce::String& typed)
    {
        // The click moves the keyboard focus, and Ctrl+A selects the old content so that the typed
        // text replaces it rather than being inserted into it. The short message run afterwards
        // lets the field take in the keys before the caller reads it.
        auto& field = control<juce::TextEditor> (id);
        click (field);
        pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        ASSERT_TRUE (typeText (typed));
        runMessagesFor (30);
    }

    void openFolder (const juce::File& folder)
    {
        typeInto ("path", folder.getFullPathName());
        pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (waitUntil ([&] { return text ("path") == folder.getFullPathName(); }, 2000));
    }

    juce::ListBox& fileList() { return control<juce::ListBox> ("files"); }

    // Asks the list's model rather than the painted rows, so names scrolled out of view are
    // included. The names are in row order, which lets rowCentre() use an index in this array as a
    // row number.
    juce::StringArray listedNames()
    {
        juce::StringArray names;
        auto& list = fileList();

        for (int row = 0; row < list.getModel()->getNumRows(); ++row)
            names.add (list.getModel()->getNameForRow (row));

        return names;
    }

    // Folders are read on another thread and rows arrive in portions, so the wait is for the exact
    // final count. On a timeout the failure prints the names that did arrive.
    void waitForListing (int rows)
    {
        ASSERT_TRUE (waitUntil ([&] { return fileList().getModel()->getNumRows() == rows; }, 5000))
            << listedNames().joinIntoString (", ");
    }

    juce::Point<int> rowCentre (const juce::String& name)
    {
        const auto row = listedNames().indexOf (name);
        EXPECT_GE (row, 0) << name;
        // Passing true makes the position relative to the list's own top left corner, with
        // scrolling taken into account, which is the coordinate space clickAt() is given together
        // with fileList().
        return fileList().getRowPosition (row, true).getCentre();
    }

    juce::File savePicture (const juce::String& name)
    {
        // The capture is taken from the screen, so pending repaints need time to get there first.
        runMessagesFor (80);
        return savePng (captureOnScreen (*dialog()), "export/" + name);
    }

    // Must stay declared before documents, whose initialiser asks it for the home folder. Members
    // are built in declaration order and destroyed in reverse, so the scratch home also outlives
    // everything below it.
    ScopedTestHome home;
    juce::File documents = home.home().getChildFile ("Documents");
    std::unique_ptr<EditorStandIn> editor;
    std::optional<TestWindow> editorWindow;
    std::unique_ptr<MidiFileSaveController> controller;
    std::vector<Result> results;
    std::vector<std::unique_ptr<juce::Component>> missingControls;
};

TEST_F (SaveDialogTest, SavesWhereChosenAndTheNextDialogStartsThere)
{
    const auto sessions = documents.getChildFile ("Sessions");
    const auto takes = sessions.getChildFile ("Verse takes");
    ASSERT_TRUE (takes.createDirectory().wasOk());

    save ({36, 48, 60});
    EXPECT_EQ (text ("description"), "Velmoran / Bass");
    EXPECT_EQ (text ("path"), documents.getFullPathName());
    EXPECT_EQ (text ("filename"), "Verse - Bass.mid");
    // The scratch home has seen no export yet, so there is nothing recent to list. The second
    // dialog below, opened after a save, shows the label.
    EXPECT_FALSE (control ("recent-label").isVisible());
    EXPECT_TRUE (savePicture ("save-dialog-main").existsAsFile());

    // Type a folder, open a sub-folder with a double click, type a name, press Save.
    openFolder (sessions);
    waitForListing (1);
    // The position is worked out once, so nothing comes between the two clicks. They must land on
    // the same point in quick succession to count as a double click.
    const auto onTakes = rowCentre ("Verse takes");
    clickAt (fileList(), onTakes);
    clickAt (fileList(), onTakes);
    ASSERT_TRUE (waitUntil ([&] { return text ("path") == takes.getFullPathName(); }, 2000));

    typeInto ("filename", "My Take");
    click (control ("save"));

    ASSERT_TRUE (dialogClosed());
    ASSERT_EQ (results.size(), 1u);
    // The name was typed without an extension, and the dialog added .mid.
    const auto saved = takes.getChildFile ("My Take.mid");
    EXPECT_EQ (results[0].kind, Result::saved);
    EXPECT_EQ (results[0].message ("Bass"), "Bass MIDI saved to " + saved.getFullPathName());
    EXPECT_EQ (notesReadByMidicsv (saved), (std::vector<int>{36, 48, 60}));

    // The folder is remembered: the next dialog starts there and lists it as a recent export.
    save ({40});
    EXPECT_EQ (text ("path"), takes.getFullPathName());
    EXPECT_TRUE (control ("recent-label").isVisible());
    EXPECT_EQ (control<juce::TextButton> ("location", 2).getButtonText(), "Verse takes");
    EXPECT_TRUE (savePicture ("save-dialog-recent").existsAsFile());

    // Selecting a MIDI file in the list proposes its name; selecting a folder does not.
    ASSERT_TRUE (takes.getChildFile ("Older").createDirectory().wasOk());
    // "Older" was created after this dialog opened, so the folder is chosen again through its
    // location button to have it read anew. The two rows are then the new folder and the saved
    // file.
    click (control ("location", 2));
    waitForListing (2);
    clickAt (fileList(), rowCentre ("My Take.mid"));
    EXPECT_EQ (text ("filename"), "My Take.mid");
    clickAt (fileList(), rowCentre ("Older"));
    EXPECT_EQ (text ("filename"), "My Take.mid");
}

TEST_F (SaveDialogTest, ReplacesAnExistingFileOnlyAfterAsking)
{
    // The file has the name the dialog suggests, so pressing Save at once meets it. Its single
    // note 40 differs from the new clip's 36, 48 and 60, so reading the file back tells whether it
    // was replaced.
    const auto existing = documents.getChildFile ("Verse - Bass.mid");
    const auto old = midiClip ({40});
    ASSERT_TRUE (existing.replaceWithData (old.getData(), old.getSize()));

    save ({36, 48, 60});
    click (control ("save"));
    ASSERT_TRUE (waitUntil ([&] { return control ("prompt").isVisible(); }, 2000));
    auto& prompt = control ("prompt");
    // The checks below take the first child as the question and the second as the path.
    // getChildComponent() returns null past the end, so the count is settled before either is
    // dereferenced.
    ASSERT_GE (prompt.getNumChildComponents(), 2);
    EXPECT_EQ (dynamic_cast<juce::Label&> (*prompt.getChildComponent (0)).getText(), "Replace MIDI file?");
    EXPECT_EQ (dynamic_cast<juce::Label&> (*prompt.getChildComponent (1)).getText(), existing.getFullPathName());
    EXPECT_FALSE (control ("save").isEnabled());
    EXPECT_FALSE (control ("files").isEnabled());
    EXPECT_EQ (control<juce::TextButton> ("prompt-accept").getButtonText(), "Replace");
    EXPECT_TRUE (control ("prompt-back").hasKeyboardFocus (false));
    EXPECT_TRUE (savePicture ("save-dialog-overwrite").existsAsFile());

    // Escape declines: the file stays, the dialog stays, the base name is selected again.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitUntil ([&] { return !control ("prompt").isVisible(); }, 2000));
    EXPECT_EQ (notesReadByMidicsv (existing), (std::vector<int>{40}));
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (control ("save").isEnabled());
    EXPECT_EQ (text ("status"), "");
    // "Verse - Bass" has 12 characters, so the selection covers the base name and leaves ".mid"
    // out. Typing then replaces the name and keeps the extension.
    EXPECT_EQ (control<juce::TextEditor> ("filename").getHighlightedRegion(), juce::Range<int> (0, 12));

    click (control ("save"));
    ASSERT_TRUE (waitUntil ([&] { return control ("prompt").isVisible(); }, 2000));
    click (control ("prompt-accept"));

    ASSERT_TRUE (dialogClosed());
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::saved);
    EXPECT_EQ (notesReadByMidicsv (existing), (std::vector<int>{36, 48, 60}));
    const auto files = documents.findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (files, juce::Array<juce::File>{existing}) << "no temporary file stays behind";
}

TEST_F (SaveDialogTest, ATypedNameNeverLandsOutsideTheChosenFolder)
{
    const juce::String refused ("Enter a file name without /; use the path field to change folders.");
    // Five rows are refused and six are saved. For "..take" the last dot is the second character,
    // so the extension "take" is replaced and "..mid" remains. In ".hidden" the only dot begins
    // the name, so nothing counts as an extension and .mid is appended.
    const struct
    {
        const char* typed;
        const char* savedAs; // empty: refused
    } cases[] = {
        {"../escape", ""},
        {"sub/take", ""},
        {"..", ""},
        {".", ""},
        {"/tmp/take", ""},
        {"~root", "~root.mid"},
        {"~", "~.mid"},
        {"  spaced", "  spaced.mid"},
        {"Song.txt", "Song.mid"},
        // The extension is what follows the last dot, unless that dot begins the name.
        {"..take", "..mid"},
        {".hidden", ".hidden.mid"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);

        // A refused name leaves the dialog open and the next row types into the same one. A saved
        // name closes it, so the next row needs a new dialog.
        if (dialog() == nullptr)
            save();

        typeInto ("filename", c.typed);
        click (control ("save"));

        if (juce::String (c.savedAs).isEmpty())
        {
            EXPECT_EQ (text ("status"), refused);
            EXPECT_EQ (control<juce::Label> ("status").findColour (juce::Label::textColourId),
                       juce::Colour (0xfff38ba8));
            continue;
        }

        ASSERT_TRUE (dialogClosed());
        ASSERT_FALSE (results.empty());
        EXPECT_EQ (results.back().kind, Result::saved);
        // The path is joined as text because getChildFile() treats a name beginning with "~" as an
        // absolute path, which would make the expected file for "~root.mid" lie outside the
        // documents folder.
        EXPECT_EQ (results.back().file, juce::File (documents.getFullPathName() + "/" + c.savedAs));
        EXPECT_TRUE (results.back().file.existsAsFile());
    }

    // Nothing was written anywhere but the chosen folder.
    EXPECT_FALSE (home.home().getChildFile ("escape.mid").exists());
    EXPECT_FALSE (juce::File ("/tmp/take.mid").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("~root.mid").exists());
    // One file for each of the six rows that save. The search includes hidden files, so "..mid"
    // and ".hidden.mid" are counted too.
    EXPECT_EQ (documents.findChildFiles (juce::File::findFiles, false, "*").size(), 6);
}

TEST_F (SaveDialogTest, ThePathFieldOpensFoldersAndSaveOpensATypedFolderFirst)
{
    const auto music = home.home().getChildFile ("Music");
    // Joined as text for the same reason as a typed "~" name: getChildFile() would not look for
    // "~other" inside the documents folder.
    const juce::File tilde (documents.getFullPathName() + "/~other");
    ASSERT_TRUE (music.createDirectory().wasOk());
    ASSERT_TRUE (tilde.createDirectory().wasOk());

    save();

    const struct
    {
        const char* typed;
        juce::File opened;
    } cases[] = {
        {"~other", tilde},                                   // relative: not a user's home folder
        {"..", documents},                                   // relative to the current folder
        {"~", home.home()},                                  // the home folder
        {"~/Music", music}, {"  ../Documents  ", documents}, // trimmed, from the home folder's child
    };

    // The rows share one dialog and depend on their order, because a relative path starts from the
    // folder the row before opened. The first ".." leaves "~other" for the documents folder, and
    // the last row climbs from Music to the home folder and down into Documents.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typeInto ("path", c.typed);
        pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (waitUntil ([&] { return text ("path") == c.opened.getFullPathName(); }, 2000)) << text ("path");
    }

    // A folder that cannot be opened: said so, nothing saved, the shown folder unchanged.
    const auto missing = documents.getChildFile ("missing");
    typeInto ("path", missing.getFullPathName());
    click (control ("save"));
    EXPECT_EQ (text ("status"), "Cannot open folder: " + missing.getFullPathName());
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (savePicture ("save-dialog-cannot-open").existsAsFile());

    // A typed folder and Save without Return: opened and saved into in one step.
    typeInto ("path", music.getFullPathName());
    click (control ("save"));
    ASSERT_TRUE (dialogClosed());
    ASSERT_EQ (results.size(), 1u);
    // Changing folders leaves the suggested file name as it was, so only the folder part of the
    // result differs.
    EXPECT_EQ (results[0].file, music.getChildFile ("Verse - Bass.mid"));
}

TEST_F (SaveDialogTest, KeysNavigateAndEscapeCancels)
{
    const auto nested = documents.getChildFile ("a/b");
    ASSERT_TRUE (nested.createDirectory().wasOk());
    save();
    openFolder (nested);

    // Alt+Up opens the parent; Ctrl+L selects the whole path for typing.
    click (control ("filename"));
    // The click before puts the focus in the file name field, so this also shows that the shortcut
    // works while a text field holds the keyboard.
    pressKey (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0));
    EXPECT_TRUE (waitUntil ([&] { return text ("path") == nested.getParentDirectory().getFullPathName(); }, 2000));

    pressKey (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 0));
    auto& path = control<juce::TextEditor> ("path");
    EXPECT_TRUE (path.hasKeyboardFocus (false));
    EXPECT_EQ (path.getHighlightedRegion(), juce::Range<int> (0, path.getText().length()));

    // At the root "Up" is disabled and Alt+Up shows the root again.
    openFolder (juce::File ("/"));
    EXPECT_FALSE (control ("up").isEnabled());
    pressKey (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0));
    EXPECT_EQ (text ("path"), "/");

    // With no prompt open, Escape ends the whole dialog and reports a cancelled result; with a
    // prompt open, it closes only the prompt.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (dialogClosed());
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::cancelled);
}

TEST_F (SaveDialogTest, HiddenFilesAreShownAndHiddenFromTheListMenu)
{
    // With the folder "Sub" that makes five entries. The list shows three at first: the text file
    // is filtered out and the hidden one is held back. The menu item brings the hidden one in as a
    // fourth, while notes.txt stays out either way.
    for (const auto* name : {"visible.mid", ".hidden.mid", "notes.txt", "loop.midi"})
        ASSERT_TRUE (documents.getChildFile (name).create().wasOk());

    ASSERT_TRUE (documents.getChildFile ("Sub").createDirectory().wasOk());
    save();
    waitForListing (3);
    EXPECT_EQ (listedNames(), (juce::StringArray{"Sub", "loop.midi", "visible.mid"}));

    const auto chooseMenuItem = [&]
    {
        auto* browser = dialog()->getContentComponent();
        clickAt (fileList(), {120, 150}, {}, MouseButton::right);
        // The dialog is modal itself, so a modal component alone does not prove that the menu is
        // open. The menu is recognised by being a direct child of the dialog's content.
        const auto menuOpen = [browser]
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr && modal->getParentComponent() == browser;
        };
        ASSERT_TRUE (waitUntil (menuOpen, 2000));
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_GT (menu->getNumChildComponents(), 0);
        auto* item = menu->getChildComponent (0);
        ASSERT_GE (item->getWidth(), 210 - 20);
        // Menus ignore a release that follows their opening too closely, as a person's would not.
        runMessagesFor (300);
        savePicture ("save-dialog-list-menu");
        click (*item);
    };

    chooseMenuItem();
    waitForListing (4);
    EXPECT_EQ (listedNames(), (juce::StringArray{"Sub", ".hidden.mid", "loop.midi", "visible.mid"}));

    chooseMenuItem();
    waitForListing (3);
    EXPECT_FALSE (listedNames().contains (".hidden.mid"));
}

TEST_F (SaveDialogTest, AHugeFolderListsWhileTheDialogKeepsAnsweringAndClosingStopsTheScan)
{
    const auto huge = velmoran::test::makeScratchFolder ("huge");

    for (int i = 0; i < kHugeFolderFiles; ++i)
        huge.getChildFile ("take-" + juce::String (i) + ".mid").create();

    // Taken before the dialog opens, so the one extra thread afterwards is the dialog's, and a
    // return to this number later shows that it has ended.
    const auto threadsBefore = threadCount();
    save();
    ASSERT_EQ (threadCount(), threadsBefore + 1) << "the dialog's folder thread";
    // A timer on the message thread samples the list while the folder is read: it keeps being
    // served, and sees the list grow.
    struct RowSampler : juce::Timer
    {
        // Each sample is taken in a timer callback, so it can only happen when the message thread
        // is free to run. The set keeps distinct row counts, which makes its size a measure of
        // growth rather than of time.
        explicit RowSampler (juce::ListBox& listToWatch) : list (listToWatch) { startTimer (5); }
        void timerCallback() override { counts.insert (list.getModel()->getNumRows()); }

        juce::ListBox& list;
        std::set<int> counts;
    } sampler (fileList());

    typeInto ("path", huge.getFullPathName());
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return fileList().getModel()->getNumRows() == kHugeFolderFiles; }, 30000));
    // The sampler lives to the end of the test but refers to a list that goes with the dialog, so
    // it has to stop before the editor is closed below.
    sampler.stopTimer();
    // The empty list before the reading and the complete one after it are left out. Two distinct
    // counts strictly between 0 and 10000 mean that the list was seen to grow partway through.
    const auto partial = std::count_if (sampler.counts.begin(), sampler.counts.end(),
                                        [] (int rows) { return rows > 0 && rows < kHugeFolderFiles; });
    EXPECT_GE (partial, 2) << "the message thread answered while the folder was read";

    // The dialog still takes input: scroll to the end and type a name.
    scrollWheel (fileList(), -40);
    typeInto ("filename", "After scrolling");
    EXPECT_EQ (text ("filename"), "After scrolling");

    // Reading the folder again, the editor closes: the dialog goes, its folder thread ends by
    // itself (a forced stop would come only after 2000 ms), and nothing is reported.
    click (control ("location", 1));
    // The location button has just left the huge folder, so this starts a fresh reading. The
    // editor is closed straight afterwards, without a wait, to catch the reading while it runs.
    typeInto ("path", huge.getFullPathName());
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    editorWindow.reset();
    editor.reset();
    // The limit stays below the 2000 ms after which a stop would be forced, so a thread that has
    // to be killed fails the test.
    ASSERT_TRUE (waitUntil ([&] { return threadCount() == threadsBefore; }, 1500));
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_TRUE (results.empty());
}

TEST_F (SaveDialogTest, AFailedAttemptShowsInTheDialogAndClosingTheWindowCancels)
{
    // A folder occupies the very name the save will use: "Song" becomes "Song.mid". The attempt
    // fails only when the file is to be written, not when the name is checked.
    ASSERT_TRUE (documents.getChildFile ("Song.mid").createDirectory().wasOk());
    save();

    typeInto ("filename", "Song");
    click (control ("save"));
    const auto expected = "The destination is a directory.\n" + documents.getChildFile ("Song.mid").getFullPathName();
    ASSERT_TRUE (waitUntil ([&] { return text ("status") == expected; }, 2000)) << text ("status");
    EXPECT_EQ (control<juce::Label> ("status").findColour (juce::Label::textColourId), juce::Colour (0xfff38ba8));
    EXPECT_LT (control ("files").getBottom(), control ("status").getY()) << "the status row takes room";
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (savePicture ("save-dialog-error").existsAsFile());

    // The title bar's close button. A bare X server has no window manager to send the close
    // request (nor its atom when the framework starts), so the peer gets it as such a request
    // would reach it.
    dialog()->getPeer()->handleUserClosingWindow();

    ASSERT_TRUE (dialogClosed());
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].kind, Result::cancelled);
}

TEST_F (SaveDialogTest, NewFolderPromptCreatesOpensAndRefusesNamesThatExist)
{
    ASSERT_TRUE (documents.getChildFile ("Sessions").createDirectory().wasOk());
    save();

    click (control ("new-folder"));
    ASSERT_TRUE (waitUntil ([&] { return control ("folder-name").isShowing(); }, 2000));
    EXPECT_EQ (control<juce::TextButton> ("prompt-accept").getButtonText(), "Create");
    ASSERT_TRUE (typeText ("Sessions"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // A refusal closes nothing that could be waited for, so the messages run for a fixed time. A
    // name accepted by mistake would have closed the prompt by then.
    runMessagesFor (50);
    EXPECT_TRUE (control ("prompt").isVisible());
    EXPECT_TRUE (savePicture ("save-dialog-new-folder").existsAsFile());

    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitUntil ([&] { return !control ("prompt").isVisible(); }, 2000));
    EXPECT_NE (dialog(), nullptr) << "Escape closed the prompt only";

    click (control ("new-folder"));
    // No click comes first: the prompt has to open with the focus in its name field. The field
    // must also start without the refused "Sessions", or the folder created would not be named
    // "Takes".
    ASSERT_TRUE (typeText ("Takes"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    const auto created = documents.getChildFile ("Takes");
    ASSERT_TRUE (waitUntil ([&] { return text ("path") == created.getFullPathName(); }, 2000));
    EXPECT_TRUE (created.isDirectory());
    auto& fileName = control<juce::TextEditor> ("filename");
    EXPECT_TRUE (fileName.hasKeyboardFocus (false));
    EXPECT_EQ (fileName.getHighlightedRegion(), juce::Range<int> (0, 12));
}

// Reads a property of a window as 32-bit values.
std::vector<juce::uint32> windowProperty (xcb_connection_t* connection, xcb_window_t window, const char* name)
{
    // Reads at most sixteen 32-bit units, from the start and of whatever type. A property the
    // window does not have comes back with format 0, so it gives an empty list, as a failed
    // request does.
    auto* reply = xcb_get_property_reply (
        connection,
        xcb_get_property (connection, 0, window, atomNamed (connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 16),
        nullptr);
    std::vector<juce::uint32> values;

    if (reply != nullptr && reply->format == 32)
    {
        const auto* data = static_cast<const juce::uint32*> (xcb_get_property_value (reply));
        // The length is in bytes, hence the division by 4. The data lies inside the reply, so it
        // is copied out before the reply is freed.
        values.assign (data, data + xcb_get_property_value_length (reply) / 4);
    }

    std::free (reply);
    return values;
}

TEST_F (SaveDialogTest, AModalDialogWindowAboveTheEditorItBelongsTo)
{
    // A connection of the test's own, so the properties are read from the server as another client
    // would see them. Atom and window IDs are valid across connections, which lets them be
    // compared with the dialog's.
    xcb_connection_t* x = xcb_connect (nullptr, nullptr);
    ASSERT_EQ (xcb_connection_has_error (x), 0);

    save();
    auto* window = dialog();
    EXPECT_EQ (windowProperty (x, nativeWindow (*window), "_NET_WM_WINDOW_TYPE"),
               std::vector<juce::uint32>{atomNamed (x, "_NET_WM_WINDOW_TYPE_DIALOG")});
    EXPECT_EQ (windowProperty (x, nativeWindow (*window), "WM_TRANSIENT_FOR"),
               std::vector<juce::uint32>{nativeWindow (editorWindow->window())});
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (editor->isCurrentlyBlockedByAnotherModalComponent());

    // 720 x 520, centred on the editor, resizable within the screen less 12 px.
    EXPECT_EQ (window->getBounds().getCentre(), editor->getScreenBounds().getCentre());
    EXPECT_EQ (window->getBounds().getWidth(), 720);
    EXPECT_EQ (window->getBounds().getHeight(), 520);
    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 560);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), 440);
    // The margin of 12 px applies on both sides, which takes 24 off each dimension.
    EXPECT_EQ (window->getConstrainer()->getMaximumWidth(), user.getWidth() - 24);
    EXPECT_EQ (window->getConstrainer()->getMaximumHeight(), user.getHeight() - 24);
    controller->cancel();
    ASSERT_TRUE (dialogClosed());

    // An editor near the screen's corner: the dialog is moved inside the area.
    editorWindow.reset();
    // The editor is 600 x 400, so its centre falls about at the corner of the usable area. A 720 x
    // 520 dialog centred there would stick out by roughly 360 px to the right and 260 px below,
    // and it is expected 12 px inside both edges instead.
    editorWindow.emplace (*editor, juce::Point<int>{user.getRight() - 300, user.getBottom() - 200});
    save();
    EXPECT_EQ (dialog()->getBounds(),
               juce::Rectangle<int> (user.getRight() - 12 - 720, user.getBottom() - 12 - 520, 720, 520));
    controller->cancel();
    ASSERT_TRUE (dialogClosed());

    // An editor embedded in a host window (as a plug-in's is): the dialog belongs to the window
    // the window manager manages, found by its WM_STATE.
    editorWindow.reset();
    auto* screen = xcb_setup_roots_iterator (xcb_get_setup (x)).data;
    const auto host = xcb_generate_id (x);
    const auto inner = xcb_generate_id (x);
    xcb_create_window (x, XCB_COPY_FROM_PARENT, host, screen->root, 100, 100, 700, 500, 0,
                       XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_create_window (x, XCB_COPY_FROM_PARENT, inner, host, 10, 10, 650, 450, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                       screen->root_visual, 0, nullptr);
    const juce::uint32 state[] = {1, 0};
    const auto wmState = atomNamed (x, "WM_STATE");
    // A window manager sets WM_STATE on the windows it manages. None runs here, so the test sets
    // it, and only on the outer window, to make that one the expected owner.
    xcb_change_property (x, XCB_PROP_MODE_REPLACE, host, wmState, wmState, 32, 2, state);
    xcb_map_window (x, inner);
    xcb_map_window (x, host);
    // xcb queues its requests. Without the flush, the editor's own connection could attach to the
    // inner window before the server has handled the requests above.
    xcb_flush (x);

    editor->addToDesktop (0, reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (inner)));
    editor->setVisible (true);
    runMessagesFor (100);
    save();
    // The owner is the outer window although the editor sits in the inner one, so the search has
    // to climb past a parent without WM_STATE.
    EXPECT_EQ (windowProperty (x, nativeWindow (*dialog()), "WM_TRANSIENT_FOR"), std::vector<juce::uint32>{host});
    controller->cancel();
    ASSERT_TRUE (dialogClosed());
    // Destroying the outer window also destroys every window inside it, so the editor gives up its
    // own window first.
    editor->removeFromDesktop();
    xcb_destroy_window (x, host);
    xcb_disconnect (x);
}
} // namespace
