// The editor's files with real input on the X display: chord presets applied from the "{}"
// overlay, projects saved, loaded and deleted through the library, and a section's MIDI clip
// copied, saved and dragged from the export icons. Loaded projects and exported clips are
// checked against what the processor plays in processBlock; clips are read by midicsv.

#include "editor/projects/ProjectFiles.h"
#include "kit/export/FileClipboard.h"
#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/export/SaveDialogProbe.h"
#include "tests/kit/export/X11Peer.h"

#include <tuple>

namespace
{
using namespace velmoran::test;

constexpr int kCompileWaitMs = 20000; // a bound for a hung thread, not a performance figure
// In screen coordinates. The centre, where the drag ends, is (700 + 100, 300 + 80) = (800, 380).
const juce::Rectangle<int> kDropArea{700, 300, 200, 160};

// A note-on: its start in ticks of 1/128 beat, its channel and its note.
using NoteOn = std::tuple<int, int, int>;

// Both conditions are needed: nothing may be pending before the first request is made, while no
// snapshot has been published yet. Returns false when the time runs out, so callers assert it.
bool compiled (VelmoranProcessor& processor)
{
    return waitUntil ([&] { return !processor.isCompilePending() && processor.getActivePlaybackSnapshot() != nullptr; },
                      kCompileWaitMs);
}

// Without a snapshot the length is 0, which makes playedNoteOns run no section block and return an
// empty list. Callers check for notes before they rely on a comparison.
double sectionBeats (VelmoranProcessor& processor)
{
    const auto snapshot = processor.getActivePlaybackSnapshot();
    return snapshot != nullptr ? snapshot->lengthBeats : 0.0;
}

// The note-ons of one pass through the playing section, as a host at 120 BPM hears them.
std::vector<NoteOn> playedNoteOns (VelmoranProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr double bpm = 120.0;
    constexpr int blockSize = 512;
    // 48000 * 60 / 120 = 24000 samples to a beat.
    const auto samplesPerBeat = sampleRate * 60.0 / bpm;
    // Read once, so the whole pass uses one length even if a new snapshot were published
    // meanwhile.
    const auto beats = sectionBeats (processor);

    // The processor is given a pointer to this local object, so it has to be taken back before the
    // function returns.
    TestPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> audio (0, blockSize);
    std::vector<NoteOn> notes;

    // Runs block by block until the section's length is covered. A section of 16 beats has 384000
    // samples, which makes 750 blocks.
    for (juce::int64 start = 0; start < static_cast<juce::int64> (beats * samplesPerBeat); start += blockSize)
    {
        // The block's start in beats: the second block starts at 512 / 24000, about 0.021.
        const auto ppq = static_cast<double> (start) / samplesPerBeat;
        head.setPlaying (ppq, bpm);
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);

        // The offset is in samples from the block's start. A note 12000 samples into the section
        // is at beat 0.5 and becomes tick 64. The last block can reach past the section's end;
        // notes from there on belong to the next pass and are left out.
        for (const auto& event : eventsOf (midi))
            if (const auto beat = ppq + event.offset / samplesPerBeat; event.on && beat < beats)
                notes.emplace_back (juce::roundToInt (beat * 128.0), event.channel, event.note);
    }

    // One more block with the transport stopped lets the processor end what still sounds, so that
    // the next call does not start with held notes. Its events are not part of the result.
    head.setStopped();
    juce::MidiBuffer released;
    processor.processBlock (audio, released);
    processor.setPlayHead (nullptr);

    // Tuples sort by tick, then channel, then note. The notes read from a file are sorted the same
    // way, which lets sameNotes compare the lists by index.
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Playback places a chord change that falls inside a block on the tick after it, so starts may
// differ by one tick (4 ms at 120 BPM); channels, notes and their order must agree exactly.
::testing::AssertionResult sameNotes (const std::vector<NoteOn>& written, const std::vector<NoteOn>& played)
{
    // Writes a note as tick, channel and note, such as 64/ch3/60, for the failure text.
    const auto describe = [] (const std::vector<NoteOn>& notes)
    {
        juce::StringArray texts;
        for (const auto& [tick, channel, note] : notes)
            texts.add (juce::String (tick) + "/ch" + juce::String (channel) + "/" + juce::String (note));
        return texts.joinIntoString (" ");
    };

    // The sizes are compared first, because the loop uses one index for both lists. A difference
    // in length fails without looking at a note.
    bool same = written.size() == played.size();

    // A note written at tick 128 matches one played at 127, 128 or 129, but not at 130. Channel
    // and note have no such tolerance.
    for (size_t i = 0; same && i < written.size(); ++i)
        same = std::get<1> (written[i]) == std::get<1> (played[i]) &&
               std::get<2> (written[i]) == std::get<2> (played[i]) &&
               std::abs (std::get<0> (written[i]) - std::get<0> (played[i])) <= 1;

    if (same)
        return ::testing::AssertionSuccess();

    // Prints both lists in full, since one missing note shifts the ones after it.
    return ::testing::AssertionFailure() << "written: " << describe (written) << "\nplayed:  " << describe (played);
}

// copy_if keeps the order, so a sorted list stays sorted and can go straight into sameNotes.
std::vector<NoteOn> onChannel (const std::vector<NoteOn>& notes, int channel)
{
    std::vector<NoteOn> kept;
    std::copy_if (notes.begin(), notes.end(), std::back_inserter (kept),
                  [channel] (const NoteOn& note) { return std::get<1> (note) == channel; });
    return kept;
}

// The note-ons of a MIDI file as midicsv reads them (its ticks are 1/128 beat).
std::vector<NoteOn> noteOnsReadByMidicsv (const juce::File& file)
{
    juce::ChildProcess reader;

    // If midicsv cannot be started, the result is one impossible note. An empty list could agree
    // with another empty one and let a comparison pass.
    if (!reader.start (juce::StringArray{"midicsv", file.getFullPathName()}))
        return {{-1, -1, -1}};

    std::vector<NoteOn> notes;

    for (const auto& line : juce::StringArray::fromLines (reader.readAllProcessOutput()))
    {
        // A line such as "2, 64, Note_on_c, 0, 60, 100" gives track, time, type, channel, note and
        // velocity. The fields keep their leading blanks, hence the trims.
        const auto fields = juce::StringArray::fromTokens (line, ",", "\"");

        // A note-on with velocity 0 ends a note in MIDI and is skipped. midicsv counts channels
        // from 0 and JUCE from 1, so the example line becomes tick 64, channel 1, note 60.
        if (fields.size() == 6 && fields[2].trim() == "Note_on_c" && fields[5].trim().getIntValue() > 0)
            notes.emplace_back (fields[1].trim().getIntValue(), fields[3].trim().getIntValue() + 1,
                                fields[4].trim().getIntValue());
    }

    // The file lists its notes track by track, not by time across the tracks.
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Gives each test an editor with two sections in a real window, with the first compile finished.
// Input goes through the display to whatever has the focus or lies under the pointer, so the tests
// wait for a visible result before they send the next input.
class EditorFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELMORAN_REQUIRE_DISPLAY();
        // Xlib's default handler ends the process on an error, which would take the whole test run
        // with it. The tolerant one is installed before the window is opened.
        installTolerantXErrorHandler();
        fixture = std::make_unique<EditorFixture> (2);
        // The window shows the fixture's editor, so it is made after the fixture and removed
        // before it.
        window = std::make_unique<TestWindow> (editor());
        // A fatal failure in SetUp keeps the test body from running; TearDown still runs.
        ASSERT_TRUE (compiled (processor()));
    }

    void TearDown() override
    {
        // The window goes before the editor it shows. Resetting an empty pointer does nothing, so
        // this also works when SetUp stopped early.
        window.reset();
        fixture.reset();
    }

    // Dereferences the fixture without a check, so these accessors are for use between SetUp and
    // TearDown.
    VelmoranEditor& editor() { return *fixture->editor; }
    VelmoranProcessor& processor() { return *fixture->processor; }
    juce::String status() { return editor().statusLabel.getText(); }

    // The text has to match exactly and still be there when it is polled. Callers print the actual
    // status when this gives false.
    bool statusBecomes (const juce::String& text)
    {
        return waitUntil ([&] { return status() == text; }, 5000);
    }

    // Opens an export icon's menu with the right button and picks an item with the keys
    // (1 Copy, 2 Save to Disk; 0 dismisses it).
    void chooseFromExportMenu (juce::Component& icon, int item)
    {
        rightClick (icon);
        // The menu is a child of the popup host, so the host's child count tells whether one is
        // open. Keys sent earlier would go to whatever had the focus before.
        ASSERT_TRUE (waitUntil ([&] { return editor().popupHost.getNumChildComponents() > 0; }, 2000))
            << "the menu opens inside the editor";

        if (item == 0)
        {
            window->settle();
            savePng (captureOnScreen (editor()), "shell/export-menu");
            pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            // One press of the down key for each step: item 2 takes two presses, then Return picks
            // it.
            for (int i = 0; i < item; ++i)
                pressKey (juce::KeyPress (juce::KeyPress::downKey));
            pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        }

        // Waits for the menu to go, so that the next call cannot mistake this one for its own.
        ASSERT_TRUE (waitUntil ([&] { return editor().popupHost.getNumChildComponents() == 0; }, 2000));
    }

    // The click gives the field the focus, since the keys go to the focused component. The old
    // text is selected and deleted first, because typing on its own would add to it.
    void replaceText (juce::TextEditor& field, const juce::String& text)
    {
        click (field);
        pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        ASSERT_TRUE (typeText (text));
    }

    // Every export folder made so far, each holding one clip.
    juce::Array<juce::File> exportFolders() const
    {
        // Looks one level deep and at folders alone. The order of the result is up to the file
        // system, so the tests use an index just when there is a single folder.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("Tarvik MIDI Exports")
            .getChildFile ("Velmoran")
            .findChildFiles (juce::File::findDirectories, false);
    }

    std::unique_ptr<EditorFixture> fixture;
    std::unique_ptr<TestWindow> window;
};

// First a dismissed menu, which must leave no folder and no new status, then two copies. The
// copied clip is fetched by a separate X client and compared with what the processor plays.
TEST_F (EditorFilesTest, CopyPutsTheClipThePluginPlaysOnTheClipboardAndADismissedMenuWritesNothing)
{
    const auto statusBefore = status();
    chooseFromExportMenu (*editor().bassExportIcon, 0);
    EXPECT_TRUE (exportFolders().isEmpty());
    EXPECT_EQ (status(), statusBefore);

    chooseFromExportMenu (*editor().allLayersExportIcon, 1);
    ASSERT_TRUE (statusBecomes ("Status: All MIDI file copied to clipboard.")) << status();
    EXPECT_EQ (editor().statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xffa6e3a1));
    EXPECT_EQ (processor().getPlaybackOutputLayerMode(), 0) << "the all-layers clip leaves the output on All";

    // Another X client pastes it as a file.
    const auto answer = askPeer ({"convert", "text/uri-list"});
    // The peer answers in one line: the type asked for, then the reply's type and format, then the
    // data.
    const juce::String prefix = "text/uri-list -> VELMORAN_ANSWER text/uri-list 8 ";
    ASSERT_EQ (answer.size(), 1) << answer.joinIntoString ("\n");
    // The peer prints the line end as the four characters backslash, r, backslash, n. They are
    // checked here and cut off by dropLastCharacters (4) before the rest is read as a file URL.
    ASSERT_TRUE (answer[0].startsWith (prefix) && answer[0].endsWith ("\\r\\n")) << answer[0];
    const auto clip = juce::URL (answer[0].substring (prefix.length()).dropLastCharacters (4)).getLocalFile();
    EXPECT_EQ (clip.getFileName(), "A.mid");
    // A single folder also shows that the dismissed menu made none.
    ASSERT_EQ (exportFolders().size(), 1);
    EXPECT_EQ (clip.getParentDirectory(), exportFolders()[0]);

    const auto played = playedNoteOns (processor());
    // Without notes on channel 1 the comparison below could pass on two empty lists.
    ASSERT_FALSE (onChannel (played, 1).empty());
    EXPECT_TRUE (sameNotes (noteOnsReadByMidicsv (clip), played)) << "every channel as the plug-in plays it";

    // A second copy gets a folder of its own; the first clip stays where it was.
    chooseFromExportMenu (*editor().allLayersExportIcon, 1);
    // The menu can close before its action has run, so the second folder is waited for.
    ASSERT_TRUE (waitUntil ([&] { return exportFolders().size() == 2; }, 5000));
    EXPECT_TRUE (clip.existsAsFile());
}

TEST_F (EditorFilesTest, SaveToDiskWritesTheLayerWhereTheSaveDialogSays)
{
    // Waits for the dialog, runs messages a little longer so that it settles, then checks that it
    // is still open before the test reaches into it.
    const auto dialogShows = []
    {
        if (!waitUntil ([] { return findOpenSaveDialog() != nullptr && findOpenSaveDialog()->isShowing(); }, 5000))
            return false;

        runMessagesFor (100);
        return findOpenSaveDialog() != nullptr;
    };

    // Cancelled: the status line keeps what it said.
    chooseFromExportMenu (*editor().bodyExportIcon, 2);
    ASSERT_TRUE (dialogShows());
    // Taken while the dialog is open, so it already contains whatever opening it did to the status
    // line.
    const auto statusBefore = status();
    ASSERT_NE (findInSaveDialog ("cancel"), nullptr);
    click (*findInSaveDialog ("cancel"));
    ASSERT_TRUE (waitUntil ([] { return findOpenSaveDialog() == nullptr; }, 3000));
    // That something does not happen cannot be waited for, so a late status gets 100 ms to show
    // up.
    runMessagesFor (100);
    EXPECT_EQ (status(), statusBefore);

    chooseFromExportMenu (*editor().bodyExportIcon, 2);
    ASSERT_TRUE (dialogShows());

    // dynamic_cast gives null both for a control that was not found and for one of another type,
    // so the one ASSERT below covers both cases.
    auto* description = dynamic_cast<juce::Label*> (findInSaveDialog ("description"));
    auto* path = dynamic_cast<juce::TextEditor*> (findInSaveDialog ("path"));
    auto* fileName = dynamic_cast<juce::TextEditor*> (findInSaveDialog ("filename"));
    auto* save = findInSaveDialog ("save");
    ASSERT_TRUE (description != nullptr && path != nullptr && fileName != nullptr && save != nullptr);
    EXPECT_EQ (description->getText(), "Velmoran / Body");
    EXPECT_EQ (fileName->getText(), "Velmoran-A - Body.mid");
    savePng (captureOnScreen (*findOpenSaveDialog()), "shell/export-save-dialog");

    // The folder name has a blank in it, so the path also has to survive that on its way through
    // the dialog.
    const auto folder = makeScratchFolder ("saved clips");
    replaceText (*path, folder.getFullPathName());
    // Return makes the dialog take the typed folder. The wait makes sure the path has settled
    // before Save is clicked.
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitUntil ([&] { return path->getText() == folder.getFullPathName(); }, 2000));
    click (*save);

    const auto saved = folder.getChildFile ("Velmoran-A - Body.mid");
    // The status is awaited before the file is read, so midicsv does not meet a clip that is still
    // to be written.
    ASSERT_TRUE (statusBecomes ("Status: Body MIDI saved to " + saved.getFullPathName())) << status();
    EXPECT_EQ (findOpenSaveDialog(), nullptr);

    // The Body layer plays on channel 3. The whole file is compared with that one channel, so a
    // note from another layer in the clip would fail the test.
    const auto body = onChannel (playedNoteOns (processor()), 3);
    ASSERT_FALSE (body.empty());
    EXPECT_TRUE (sameNotes (noteOnsReadByMidicsv (saved), body));
}

TEST_F (EditorFilesTest, ADragStartsOncePerGestureAndDropsTheClipOnTheTarget)
{
    // The target has to be up before the drag starts, since the drop is aimed at its place on the
    // screen.
    PeerDropTarget target (kDropArea);
    ASSERT_TRUE (target.ready);

    auto& icon = *editor().allLayersExportIcon;
    ASSERT_TRUE (icon.isShowing());
    // The end point is relative to the icon. For an icon at (300, 400) the centre (800, 380)
    // becomes (500, -20).
    drag (icon, {12, 12}, kDropArea.getCentre() - icon.getScreenPosition(), 16);

    ASSERT_TRUE (statusBecomes ("Status: All MIDI drag started")) << status();
    const auto lines = target.rest();
    // The gesture is made of many mouse moves, and a drag started again by one of them would write
    // another clip.
    ASSERT_EQ (exportFolders().size(), 1) << "one clip for the whole gesture";
    const auto clip = exportFolders()[0].getChildFile ("A.mid");
    // StringArray::contains compares whole lines, so the type, format and URI all have to match.
    EXPECT_TRUE (lines.contains ("dropped text/uri-list 8 " + tarvik::FileClipboard::fileUri (clip)))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (sameNotes (noteOnsReadByMidicsv (clip), playedNoteOns (processor())));
}

// Copy, save and drag each create their clip on their own path, so each one is tried against the
// same obstacle.
TEST_F (EditorFilesTest, ClipsThatCannotBeWrittenAreReportedByEveryRoute)
{
    // A file where the export folders belong: no folder, so no clip.
    const auto exports =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tarvik MIDI Exports");
    ASSERT_TRUE (exports.replaceWithText ("in the way"));

    chooseFromExportMenu (*editor().bassExportIcon, 1);
    ASSERT_TRUE (statusBecomes ("Status: Could not create MIDI file.")) << status();

    chooseFromExportMenu (*editor().bodyExportIcon, 2);
    // Gives a dialog time to appear before its absence is checked.
    runMessagesFor (100);
    EXPECT_EQ (findOpenSaveDialog(), nullptr) << "no dialog without a clip";

    drag (*editor().shimmerExportIcon, {12, 12}, {12, 200}, 8);
    ASSERT_TRUE (statusBecomes ("Status: Could not create a readable Shimmer MIDI file.")) << status();
    EXPECT_EQ (editor().statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xffa6e3a1));
}

// Follows the overlay through its forms of input: a palette as an array, one preset as an object,
// and an empty array. Each result is checked in the document and the row, and the chords are read
// after the compile has finished.
TEST_F (EditorFilesTest, PresetsFromTheJsonOverlayReplaceTheSections)
{
    auto& overlay = *editor().chordJsonOverlay;

    // Two sections open as a palette.
    click (editor().chordJsonButton);
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.jsonEditor.hasKeyboardFocus (false)) << "typing goes into the text at once";
    EXPECT_FALSE (editor().isTimerRunning (VelmoranEditor::kRefreshTimerId)) << "the overlay holds the refresh";
    const auto shown = juce::JSON::parse (overlay.jsonEditor.getText());
    ASSERT_TRUE (shown.isArray()) << overlay.jsonEditor.getText();
    ASSERT_EQ (shown.size(), 2);
    EXPECT_EQ (shown[0]["name"].toString(), "A");
    EXPECT_EQ (shown[1]["progression"].toString(), "F G Em Am");
    window->settle();
    savePng (captureOnScreen (editor()), "shell/chord-json-overlay");

    // One preset typed in and applied.
    replaceText (overlay.jsonEditor, R"({"name": "", "progression": "Dm  G:2", "scale": "D Dorian", "bpm": 92})");
    click (overlay.applyButton);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (editor().isTimerRunning (VelmoranEditor::kRefreshTimerId));

    // What applying made of the text: the empty name became "Custom", the double blank was reduced
    // to one, "D Dorian" was split into key and scale, and the number 92 became "92 BPM".
    const auto chain = processor().getSectionChain();
    ASSERT_EQ (chain.sections.size(), 1u);
    const auto& section = chain.sections[0];
    EXPECT_EQ (section.name, "Custom");
    EXPECT_EQ (section.progression, "Dm G:2");
    EXPECT_EQ (section.rootKey, "D");
    EXPECT_EQ (section.scale, "Dorian");
    EXPECT_EQ (section.suggestedBpm, "92 BPM");
    EXPECT_EQ (processor().captureCurrentState().progression, "Dm G:2") << "the new section is the edited state";
    EXPECT_EQ (processor().getSelectedSectionViewIndex(), 0);
    EXPECT_EQ (editor().sectionRow.sections.size(), 1u);
    EXPECT_EQ (editor().sectionRow.selectedIndex, 0);
    ASSERT_TRUE (compiled (processor()));
    // Dm and G:2 are two chords; the part after the colon belongs to the G.
    EXPECT_EQ (processor().getChords().size(), 2u) << "the plug-in plays the preset";

    // One section opens as that section's object.
    click (editor().chordJsonButton);
    // A name found at the top level shows that a single section is written as an object and not as
    // an array of one.
    EXPECT_EQ (juce::JSON::parse (overlay.jsonEditor.getText())["name"].toString(), "Custom");

    // An empty palette leaves one empty section A, made by the refresh's selection check: the
    // chords of the replaced list neither stay in it nor keep playing.
    overlay.jsonEditor.setText ("[]");
    overlay.applyJson();
    EXPECT_EQ (status(), "Status: Section Palette imported");
    // The section seen here was made after the import, so it shows both what was cleared and what
    // was kept: no progression, but still the scale of the preset applied before.
    const auto emptied = processor().getSectionChain();
    ASSERT_EQ (emptied.sections.size(), 1u);
    EXPECT_EQ (emptied.sections[0].name, "A");
    EXPECT_EQ (emptied.sections[0].progression, "");
    EXPECT_EQ (emptied.sections[0].scale, "Dorian") << "the edited state's other settings";
    EXPECT_EQ (processor().getProgression(), "");
    EXPECT_EQ (editor().progressionTextEditor.getText(), "");
    EXPECT_EQ (editor().sectionRow.sections.size(), 1u);
    // Until the compile has finished, the old chords are still the published ones.
    ASSERT_TRUE (compiled (processor()));
    EXPECT_TRUE (processor().getChords().empty()) << processor().getChords().size() << " chords still play";

    // A follower neither opens the overlay nor takes presets.
    ASSERT_TRUE (processor().setSyncMode (InstanceSync::Mode::follower));
    click (editor().chordJsonButton);
    EXPECT_FALSE (overlay.isVisible());
    overlay.jsonEditor.setText (R"({"name": "Late", "progression": "E"})");
    // The overlay stays closed for a follower, so applying is called directly to check that this
    // path refuses as well.
    overlay.applyJson();
    EXPECT_EQ (processor().getSectionChain().sections[0].name, "A");
}

// Saves a project, plays something different, loads the project and expects the first notes again.
// compiled() comes before playback after each change, since the previous snapshot would play
// otherwise.
TEST_F (EditorFilesTest, LoadingAProjectThroughTheLibraryChangesWhatThePluginPlays)
{
    auto& library = editor().projectLibrary;
    const auto saved = playedNoteOns (processor());
    ASSERT_FALSE (saved.empty());

    click (editor().projectsButton);
    ASSERT_TRUE (library.isVisible());
    EXPECT_EQ (canvasBounds (editor(), library), juce::Rectangle<int> (0, 0, 600, 860));
    // The name field has the focus on opening, which is why the name is typed without a click and
    // Return saves it.
    ASSERT_TRUE (library.nameField.hasKeyboardFocus (false));
    ASSERT_TRUE (typeText ("Morning"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (status(), "Status: Project saved - Morning");
    EXPECT_EQ (library.statusLabel.getText(), "Saved: Morning");
    click (library.closeButton);
    EXPECT_FALSE (library.isVisible());

    // Something else plays meanwhile.
    auto other = makeSectionChain (1);
    other.sections[0].progression = "F#m B E";
    processor().setSectionChain (other);
    // Replacing the list and applying its section are two calls: the first stores the sections,
    // the second makes this one the edited state.
    processor().applySection (other.sections[0]);
    ASSERT_TRUE (compiled (processor()));
    // Shows that the other music really differs. Otherwise the equality after loading would prove
    // nothing.
    ASSERT_NE (playedNoteOns (processor()), saved);

    click (editor().projectsButton);
    ASSERT_EQ (library.selectedIndex, 0) << "the saved project is selected";
    click (library.loadButton);
    EXPECT_FALSE (library.isVisible());
    EXPECT_EQ (status(), "Status: Project loaded - Morning");
    EXPECT_EQ (editor().sectionRow.sections.size(), 2u);
    ASSERT_TRUE (compiled (processor()));
    // Compared without the tolerance of one tick, since both lists come from the same playback
    // path.
    EXPECT_EQ (playedNoteOns (processor()), saved);

    // The editor's own load is no change from outside.
    runMessagesFor (200);
    EXPECT_EQ (status(), "Status: Project loaded - Morning");

    click (editor().projectsButton);
    click (library.deleteButton);
    // Deleting takes a second click to confirm; the status, the empty list and the missing file
    // show that it was carried out.
    click (library.confirmButton);
    EXPECT_EQ (status(), "Status: Project deleted - Morning");
    EXPECT_TRUE (library.emptyListLabel.isVisible());
    EXPECT_FALSE (getProjectDirectory().getChildFile ("Morning.json").exists());
}
} // namespace

// A layout that moves the keyboard focus would cut a name in two. The word is typed in two halves
// with a layout in between, and both halves have to arrive in the same field.
TEST_F (EditorFilesTest, ALayoutWhileAnOverlayIsOpenLeavesTheTypingInItsField)
{
    auto& library = editor().projectLibrary;
    click (editor().projectsButton);
    ASSERT_TRUE (library.nameField.hasKeyboardFocus (false));
    ASSERT_TRUE (typeText ("Eve"));

    // The refresh and the resize corner lay the editor out while the user types.
    editor().layoutChildren();
    // Typed without clicking the field again, so the keys reach it just when the focus is still
    // there. The caret has to stay after "Eve" as well, or the halves would not join to "Evening".
    ASSERT_TRUE (typeText ("ning"));

    EXPECT_TRUE (library.nameField.hasKeyboardFocus (false));
    EXPECT_EQ (library.nameField.getText(), "Evening");
}
