// The editor's section list, its undo history, Auto-Advance, the global scale and the
// arrangement and output-layer controls, driven through the editor's handlers in process.

#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace velmoran::test;
using State = VelmoranProcessor::PersistentState;
using Mode = VelmoranProcessor::OutputLayerMode;

namespace
{
// The field is picked by a pointer to member and returned by value, so the caller's copy stays
// valid once the lock is released.
template <typename Field> Field documentField (VelmoranProcessor& processor, Field State::*field)
{
    const juce::ScopedLock lock (processor.stateLock);
    return processor.persistentState.*field;
}

// This changes the document without going through an editor handler, so no undo step is made until
// a test commits one. The field and its tree are updated under one lock, which keeps a reader that
// takes the lock from seeing them disagree. Both arguments deduce Field and must agree on it,
// which is why callers wrap literals in juce::String.
template <typename Field> void writeField (VelmoranProcessor& processor, Field State::*field, Field value)
{
    const juce::ScopedLock lock (processor.stateLock);
    processor.persistentState.*field = value;
    processor.rebuildStateTreeLocked();
}

// The names come in chain order, duplicates included, so joining them checks order and count at
// once.
juce::StringArray sectionNames (VelmoranProcessor& processor)
{
    juce::StringArray names;
    for (const auto& section : processor.getSectionChain().sections)
        names.add (section.name);
    return names;
}

// The parameter's normalised 0 to 1 value is converted back to its own range and rounded to a
// whole index. A missing parameter gives -1, which matches no real choice and fails the comparison
// without a null access.
int choiceIndex (VelmoranProcessor& processor, const juce::String& id)
{
    auto* parameter = findParameter (processor, id);
    return parameter != nullptr ? juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())) : -1;
}

// Three things must hold together: a bank exists, its generation has reached the one last asked
// for, and nothing is pending. A bank alone could still be the result of an earlier state. The
// result is false when the time runs out, so callers have to check it.
bool compiled (VelmoranProcessor& processor)
{
    return waitUntil (
        [&]
        {
            const auto bank = processor.getCompiledBank();
            return bank != nullptr && bank->generation >= processor.getCompileGeneration() &&
                   !processor.isCompilePending();
        },
        5000);
}

// JUCE's command modifier is Ctrl on Linux and Windows and Cmd on macOS, so the same key presses
// fit each platform.
const juce::KeyPress kUndo ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress kRedo ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
} // namespace

//==============================================================================
TEST (EditorSections, AddAndCopyAppendASelectedSectionUpToThirtyTwo)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    // The row's callback is called directly, so this needs no window and no display.
    editor.sectionRow.onAddSection();
    EXPECT_EQ (sectionNames (processor).joinIntoString (","), "A,B,C,D");
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 3);
    EXPECT_EQ (editor.sectionRow.selectedIndex, 3);
    EXPECT_EQ (processor.getProgression(), "") << "the new section is an empty one";
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Empty section D added");
    EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFA6E3A1));

    // A copy keeps the name and the settings, lands at the end and is selected.
    editor.copySection (1);
    const auto chain = processor.getSectionChain();
    // The copy of index 1 is at index 4 with the name B unchanged, so two sections now share a
    // name and only the index tells them apart. That is why the display name is built from both.
    ASSERT_EQ (chain.sections.size(), 5u);
    EXPECT_EQ (chain.sections[4], chain.sections[1]);
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 4);
    EXPECT_EQ (processor.getProgression(), chain.sections[1].progression);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Section copied to B");
    EXPECT_EQ (editor.sectionNameLabel.getText(), SectionRowComponent::fullDisplayName ("B", 4));

    // 31 sections take one more; 32 take none.
    loadDocument (processor, 31);
    // The document was replaced behind the editor, so the editor has to take it in before its
    // handlers are used again.
    editor.syncFromProcessor (false);
    editor.sectionRow.onAddSection();
    EXPECT_EQ (processor.getSectionChain().sections.size(), 32u);
    const auto full = processor.getSectionChain();
    // Both ways of growing the chain are tried at the limit, and the whole chain is compared, so
    // neither replacing nor reordering a section would pass.
    editor.sectionRow.onAddSection();
    editor.copySection (0);
    EXPECT_EQ (processor.getSectionChain(), full);
}

TEST (EditorSections, DeletingSelectsTheSectionThatTookItsPlaceAndTheOnlyOneResetsToA)
{
    struct Case
    {
        // Count is the number of sections at the start; selected and deleted are indices from 0.
        // The names and the selection are those expected after the deletion.
        int count, selected, deleted;
        const char* names;
        int selection;
        const char* status;
    };
    const Case cases[] = {
        {4, 3, 3, "A,B,C", 2, "Status: Section deleted"}, // the last one: the new last is selected
        {4, 1, 1, "A,C,D", 1, "Status: Section deleted"}, // a middle one: the next moves up into its place
        {1, 0, 0, "A", 0, "Status: Section reset to A"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names);
        // Each case gets its own fixture, so neither sections nor undo steps carry over from the
        // one before.
        EditorFixture fixture (c.count);
        auto& editor = *fixture.editor;
        auto& processor = *fixture.processor;
        // The section is selected before the write, because the write goes to the current state,
        // which belongs to whichever section is selected.
        editor.sectionRow.onSectionSelected (c.selected);
        writeField (processor, &State::bassOctave, 2); // an arrangement change of the selected section
        const auto before = processor.getSectionChain().sections;

        editor.deleteSection (c.deleted);

        EXPECT_EQ (sectionNames (processor).joinIntoString (","), c.names);
        EXPECT_EQ (processor.getSelectedSectionViewIndex(), c.selection);
        EXPECT_EQ (editor.sectionRow.selectedIndex, c.selection);
        EXPECT_EQ (editor.statusLabel.getText(), c.status);

        const auto after = processor.getSectionChain().sections;
        if (c.count == 1)
        {
            EXPECT_EQ (after[0].progression, "");
            EXPECT_EQ (after[0].bassOctave, 2) << "the reset section keeps the current arrangement";
        }
        else
        {
            // The index is chosen by whether something moved up into the gap. Deleting 1 of 4
            // leaves 3 sections, 1 < 3, so old section 2 is expected at index 1. Deleting 3 of 4
            // gives 3 < 3, which is false, so old section 2 is expected again, this time as the
            // new last one.
            const auto expected = before[(size_t)(c.deleted < (int)after.size() ? c.deleted + 1 : c.deleted - 1)];
            EXPECT_EQ (after[(size_t)c.selection].progression, expected.progression);
        }

        // The deletion is one undo step.
        EXPECT_TRUE (editor.keyPressed (kUndo));
        // For the single section the count is 1 before and after, so there this line shows only
        // that undo leaves one section; in the other cases it shows the deleted one coming back.
        EXPECT_EQ (processor.getSectionChain().sections.size(), (size_t)c.count);
    }
}

TEST (EditorSections, RenameTrimsAndRefusesAnEmptyName)
{
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    // Three spaces trim to nothing, so the name is refused, the old one stays and the status turns
    // to the warning colour.
    editor.sectionRenameDialog.onRename (1, "   ");
    EXPECT_EQ (sectionNames (processor).joinIntoString (","), "A,B");
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Section name required");
    EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFFFA500));

    editor.sectionRenameDialog.onRename (1, "  Verse ");
    // Index 7 does not exist among two sections, as when a dialog outlives its section. The call
    // is ignored without a message, so the status checked below is still the one from the rename
    // to Verse.
    editor.sectionRenameDialog.onRename (7, "Stale");
    EXPECT_EQ (sectionNames (processor).joinIntoString (","), "A,Verse");
    // Section 1 was renamed while section 0 was selected; renaming does not move the selection.
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 0);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Section renamed");
}

TEST (EditorSections, SelectingLoadsTheSectionAndLeavesNoPlaybackNoteWhileStopped)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    // The marker text shows whether selecting writes a status at all: with the host stopped it
    // must still be there afterwards.
    editor.statusLabel.setText ("before", juce::dontSendNotification);

    editor.sectionRow.onSectionSelected (2);
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 2);
    EXPECT_EQ (processor.getProgression(), processor.getSectionChain().sections[2].progression);
    EXPECT_EQ (editor.sectionNameLabel.getText(), SectionRowComponent::fullDisplayName ("C", 2));
    EXPECT_EQ (editor.statusLabel.getText(), "before");

    // Index 9 is past the three sections, so the earlier selection of 2 has to survive.
    editor.sectionRow.onSectionSelected (9); // a stale row
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 2);
}

TEST (EditorSections, SelectingWhileTheHostPlaysQueuesTheSectionOrSaysPlaybackFollowsTheDaw)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    TestPlayHead head;
    head.setPlaying (0.0);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // One block has to be processed with the play head attached, so that the processor can learn
    // from it that the host is playing. The assertion guards the rest of the test, whose messages
    // depend on that.
    processor.processBlock (audio, midi);
    ASSERT_TRUE (processor.isHostPlaying());

    // Auto-Advance has not been switched on yet, so the chosen section is queued behind the one
    // that is playing.
    editor.sectionRow.onSectionSelected (1);
    EXPECT_EQ (editor.statusLabel.getText(), "Queued: B after the current section");

    // Setting the toggle without a notification leaves the handler uncalled, so it is called by
    // hand once the new state is in place. The order matters, since the click stands for a button
    // that has already flipped.
    editor.autoAdvanceButton.setToggleState (true, juce::dontSendNotification);
    editor.autoAdvanceButton.onClick();
    editor.sectionRow.onSectionSelected (2);
    EXPECT_EQ (editor.statusLabel.getText(), "Editing Section: C; playback follows the DAW");

    // The play head is a local declared after the fixture, so it is destroyed first. Detaching it
    // here keeps the processor from holding a dangling pointer.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

//==============================================================================
TEST (EditorSectionHistory, UndoAndRedoStepThroughCommittedChanges)
{
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    const auto original = processor.getProgression();

    // The key counts as handled even with nothing to undo, and the progression must not change.
    EXPECT_TRUE (editor.keyPressed (kUndo)) << "an empty history still takes the key";
    EXPECT_EQ (processor.getProgression(), original);

    // The write alone makes no undo step; the commit compares the state with the last one it knew
    // and stores the older one.
    writeField (processor, &State::progression, juce::String ("Dm G C"));
    editor.commitProgressionHistoryIfChanged();
    editor.commitProgressionHistoryIfChanged(); // nothing changed: no second step
    ASSERT_EQ (editor.progressionHistory.undoSnapshots.size(), 1u);

    EXPECT_TRUE (editor.keyPressed (kUndo));
    EXPECT_EQ (processor.getProgression(), original);
    // Undo has to restore the section in the chain as well as the current state. If only one went
    // back, reselecting the section would bring the undone chords back.
    EXPECT_EQ (processor.getSectionChain().sections[0].progression, original);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Progression undone");

    EXPECT_TRUE (editor.keyPressed (kRedo));
    EXPECT_EQ (processor.getProgression(), "Dm G C");
    EXPECT_EQ (processor.getSectionChain().sections[0].progression, "Dm G C");
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Progression redone");

    // Other keys and Alt+Ctrl+Z are not the history's.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    // Extra modifiers matter: Shift turns undo into redo, but Alt makes it a different shortcut. A
    // false result leaves the key free for other handlers.
    EXPECT_FALSE (editor.keyPressed (
        juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST (EditorSectionHistory, KeepsTheSixtyFourNewestStepsAndAnUndoToTheSameStatePushesNoRedo)
{
    EditorFixture fixture (1);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    for (int i = 0; i < 70; ++i)
    {
        writeField (processor, &State::progression, "C:" + juce::String (i + 1));
        editor.commitProgressionHistoryIfChanged();
    }
    // Each commit stores the state before it, so 70 commits yield the original progression and C:1
    // to C:69. Dropping the six oldest, the original and C:1 to C:5, leaves 64 with C:6 at the
    // front.
    ASSERT_EQ (editor.progressionHistory.undoSnapshots.size(), 64u);
    EXPECT_EQ (editor.progressionHistory.undoSnapshots.front().sections[0].progression, "C:6");

    // The document goes back to what the newest undo step holds without a commit.
    writeField (processor, &State::progression, juce::String ("C:69"));
    EXPECT_TRUE (editor.keyPressed (kUndo));
    EXPECT_EQ (processor.getProgression(), "C:69");
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Progression undone");
    // An undo normally keeps the current state for redo. Here the current state and the restored
    // one are both C:69, so such a redo step would change nothing and none is stored. The undo is
    // still reported as done.
    EXPECT_TRUE (editor.progressionHistory.redoSnapshots.empty());
}

TEST (EditorSectionHistory, AFullRefreshStartsTheHistoryAgainButABulkEditKeepsIt)
{
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    writeField (processor, &State::progression, juce::String ("E A"));
    editor.commitProgressionHistoryIfChanged();

    // The flag is set by hand around the full refresh to stand for an edit in progress. Without it
    // the refresh would clear the step committed above, and the edit could not be undone.
    editor.bulkEditInProgress = true;
    editor.syncFromProcessor (true);
    editor.bulkEditInProgress = false;
    EXPECT_EQ (editor.progressionHistory.undoSnapshots.size(), 1u);

    // Selecting a section with the flag off starts the history again, so undo cannot put one
    // section's steps into another.
    editor.sectionRow.onSectionSelected (1);
    EXPECT_TRUE (editor.progressionHistory.undoSnapshots.empty());
}

//==============================================================================
TEST (EditorSections, AutoAdvanceMovesTheSectionParameterAndThePlaybackMode)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    // The step checks below mean nothing without this parameter, so its absence ends the test
    // here.
    ASSERT_TRUE (processor.hasSectionParameter());

    editor.autoAdvanceButton.setToggleState (true, juce::dontSendNotification);
    editor.autoAdvanceButton.onClick();
    EXPECT_EQ (documentField (processor, &State::sectionPlaybackMode),
               SectionMode::SectionPlaybackMode::advanceSections);
    // The three sections have indices 0 to 2, so step 3 is the first number past them and stands
    // for advancing instead of for a single section.
    EXPECT_EQ (processor.getSectionParameterStep(), 3);
    EXPECT_EQ (processor.getLoopAdvanceRequest(), 1);
    EXPECT_EQ (editor.statusLabel.getText(), "Following the DAW playhead through Sections");

    // With no section playing the parameter goes to the first section.
    editor.autoAdvanceButton.setToggleState (false, juce::dontSendNotification);
    editor.autoAdvanceButton.onClick();
    EXPECT_EQ (documentField (processor, &State::sectionPlaybackMode), SectionMode::SectionPlaybackMode::loopSection);
    // Switching off has to move the parameter away from step 3 too; otherwise it would go on
    // asking for the advance while the mode says loop.
    EXPECT_EQ (processor.getSectionParameterStep(), 0);
    EXPECT_EQ (processor.getLoopAdvanceRequest(), 0);
    EXPECT_EQ (editor.statusLabel.getText(), "This section will repeat");
}

TEST (EditorSections, TheGlobalScaleGoesIntoTheDocumentAndEverySection)
{
    struct Case
    {
        const char* root;
        const char* scale;
        const char* storedRoot;
        const char* storedScale;
    };
    // The second case gives a root that is not accepted and an empty scale name; what is stored is
    // then C and Major, not the raw input.
    const Case cases[] = {{"D", "Dorian", "D", "Dorian"}, {"H", "", "C", "Major"}};

    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        editor.applyGlobalScaleSettings (c.root, c.scale, "100 BPM");
        EXPECT_EQ (documentField (processor, &State::currentRootKey), c.storedRoot);
        EXPECT_EQ (documentField (processor, &State::currentScaleName), c.storedScale);
        // The loop covers all three sections although only one is selected, and the tempo text has
        // to arrive with the root and the scale.
        for (const auto& section : processor.getSectionChain().sections)
        {
            EXPECT_EQ (section.rootKey, c.storedRoot);
            EXPECT_EQ (section.scale, c.storedScale);
            EXPECT_EQ (section.suggestedBpm, "100 BPM");
        }
        EXPECT_EQ (editor.statusLabel.getText(), "Status: Global scale updated");
    }

    // The key box reaches the same place.
    editor.keyCombo.setText ("F#", juce::dontSendNotification);
    // The text was set silently, so this direct call is the only one that runs the handler.
    // Looking at section 2, which is not selected, shows that the key also reaches the others.
    editor.comboBoxChanged (&editor.keyCombo);
    EXPECT_EQ (processor.getSectionChain().sections[2].rootKey, "F#");
}

//==============================================================================
TEST (EditorArrangement, CombosAndKnobsWriteTheDocumentTheHostParameterAndTheSelectedSection)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    editor.sectionRow.onSectionSelected (1);
    // The snapshot is taken after the selection, so a later difference in sections 0 and 2 can
    // come only from the controls.
    const auto before = processor.getSectionChain().sections;

    // Combo ids count from 1 because JUCE reserves 0 for no selection, while the stored index
    // counts from 0: id 5 is stored as 4. The knob follows the id and shows 5. The synchronous
    // notification makes the handler finish before the checks.
    editor.bodyVoicingCombo.setSelectedId (5, juce::sendNotificationSync); // Pianist
    EXPECT_EQ (documentField (processor, &State::bodyVoicing), 4);
    // The same choice is held in two fields, and both have to change together.
    EXPECT_EQ (documentField (processor, &State::inversionType), 4);
    EXPECT_EQ (choiceIndex (processor, "bodyVoicing"), 4);
    EXPECT_EQ (juce::roundToInt (editor.bodyVoicingKnob.getValue()), 5);

    editor.shimmerVoicingCombo.setSelectedId (7, juce::sendNotificationSync); // Jazz
    EXPECT_EQ (choiceIndex (processor, "shimmerVoicing"), 6);

    // A knob turned without the mouse (keys, wheel) commits at once.
    editor.bassOctaveKnob.setValue (2.0, juce::sendNotificationSync);
    // The octave is stored as it is, not as an index: the knob's 2 stays 2 in the document and
    // becomes id 7 in the combo, whose first entry is -4.
    EXPECT_EQ (editor.bassOctaveCombo.getSelectedId(), 7);
    EXPECT_EQ (documentField (processor, &State::bassOctave), 2);

    const auto after = processor.getSectionChain().sections;
    // The sections keep voicings by name, while the document and the host parameter keep them by
    // index, so this also checks the translation between the two.
    EXPECT_EQ (after[1].bodyVoicing, "Pianist");
    EXPECT_EQ (after[1].shimmerVoicing, "Jazz");
    EXPECT_EQ (after[1].bassOctave, 2);
    EXPECT_EQ (after[1].name, "B");
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[2], before[2]);
}

TEST (EditorArrangement, ButtonsWriteTheirFlagsAndTheVoiceTabChoosesTheLegatoVoice)
{
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    struct Lane
    {
        // The two flags are the values expected in the document after the click, in the order top
        // note, colour notes.
        juce::Button* button;
        bool top, colour;
    };
    const Lane lanes[] = {{&editor.shimmerLaneHaloButton, true, true},
                          {&editor.shimmerLaneTopButton, true, false},
                          {&editor.shimmerLaneColorButton, false, true},
                          {&editor.shimmerLaneOffButton, false, false}};
    for (const auto& lane : lanes)
    {
        editor.buttonClicked (lane.button);
        EXPECT_EQ (documentField (processor, &State::arrangeShimmerTopNoteEnabled), lane.top);
        EXPECT_EQ (documentField (processor, &State::arrangeShimmerColorNotesEnabled), lane.colour);
        // The section's mode is derived from its own flags and compared with that of the current
        // state, so a click that reached only one of them fails here.
        EXPECT_EQ (processor.getSectionChain().sections[0].getShimmerMode(),
                   processor.captureCurrentState().getShimmerMode());
        EXPECT_TRUE (lane.button->getToggleState());
    }

    // The handler is called directly, so the toggle has to be flipped first, as a real click would
    // have done.
    editor.bassAddFifthButton.setToggleState (true, juce::dontSendNotification);
    editor.buttonClicked (&editor.bassAddFifthButton);
    EXPECT_TRUE (documentField (processor, &State::arrangeBassAddFifth));
    EXPECT_TRUE (processor.getSectionChain().sections[0].arrangeBassAddFifth);

    // The tab is stored (anything but Bass and Shimmer as Body) and picks the legato flag.
    editor.buttonClicked (&editor.shimmerVoiceTab);
    EXPECT_EQ (documentField (processor, &State::selectedArrangementVoiceTab), 2);
    // One legato button serves whichever voice tab is chosen, so the tab has to be clicked before
    // it. With Shimmer chosen, only the shimmer flag may go off, and the body flag stays on.
    editor.legatoButton.setToggleState (false, juce::dontSendNotification);
    editor.buttonClicked (&editor.legatoButton);
    EXPECT_FALSE (documentField (processor, &State::shimmerLegato));
    EXPECT_TRUE (documentField (processor, &State::bodyLegato));
    // Off is 0 in the parameter's normalised range, which shows that the host sees the change as
    // well.
    EXPECT_EQ (findParameter (processor, "shimmerLegato")->getValue(), 0.0f);
    EXPECT_FALSE (processor.getSectionChain().sections[0].arrangeShimmerLegato);

    editor.buttonClicked (&editor.bodyVoiceTab);
    EXPECT_EQ (documentField (processor, &State::selectedArrangementVoiceTab), 1);
    // Going back to Body has to reload the button from the body flag; keeping the off state left
    // by Shimmer would show the wrong voice.
    EXPECT_TRUE (editor.legatoButton.getToggleState()) << "the Body voice's own flag";
    EXPECT_TRUE (editor.bodyVoiceTab.getToggleState());
    EXPECT_FALSE (editor.shimmerVoiceTab.getToggleState());
}

//==============================================================================
class EditorOutputLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture is built for each test, with one section and shimmer notes on, so a test
        // that needs them off switches them itself.
        fixture = std::make_unique<EditorFixture> (1);
        setShimmer (true);
    }

    void setShimmer (bool on)
    {
        auto& editor = *fixture->editor;
        editor.buttonClicked (on ? &editor.shimmerLaneHaloButton : &editor.shimmerLaneOffButton);
        // The compile runs on after the click, so it is awaited before the editor is asked about
        // shimmer output. A failed assertion leaves only this helper; called from a test body, the
        // test itself goes on.
        ASSERT_TRUE (compiled (*fixture->processor));
        ASSERT_EQ (editor.currentProgressionHasShimmerOutput(), on);
    }

    int mode() const
    {
        // Each read of the mode also checks that the document, the playback copy and the host
        // parameter agree. EXPECT is used because gtest's ASSERT macros cannot return from a
        // function with a result.
        auto& processor = *fixture->processor;
        const auto stored = documentField (processor, &State::outputLayerMode);
        EXPECT_EQ (processor.getPlaybackOutputLayerMode(), stored) << "the audio thread's copy";
        EXPECT_EQ (choiceIndex (processor, "outputLayerMode"), stored) << "the host parameter";
        return stored;
    }

    std::unique_ptr<EditorFixture> fixture;
};

TEST_F (EditorOutputLayers, PillsAddAndRemoveLayersAsTheTableSays)
{
    auto& editor = *fixture->editor;
    // The order of the pills is the order of the table's columns. The modes are 0 All, 1 Bass, 2
    // Body, 3 Shimmer, 4 Bass + Body, 5 Bass + Shimmer and 6 Body + Shimmer. From 1, Body adds up
    // to 4 and Shimmer then completes 0; from 4, Bass is taken away and leaves 2. Taking away the
    // only layer gives 0, never silence.
    juce::Button* const pills[] = {&editor.bassOutputPill, &editor.bodyOutputPill, &editor.shimmerOutputPill};

    // Rows: the current mode; columns: Bass, Body, Shimmer with shimmer output, then without.
    const int expected[7][6] = {
        {1, 2, 3, 1, 2, 0}, {0, 4, 5, 0, 4, 0}, {4, 0, 6, 4, 0, 0}, {5, 6, 0, 0, 0, 0},
        {2, 1, 0, 2, 1, 0}, {3, 0, 1, 0, 0, 0}, {0, 3, 2, 0, 0, 0},
    };

    for (const auto withShimmer : {true, false})
    {
        setShimmer (withShimmer);
        for (int current = 0; current < 7; ++current)
            for (int pill = 0; pill < 3; ++pill)
            {
                // The start mode is set afresh before each click, so one wrong result does not
                // spoil the next cell.
                fixture->processor->setOutputLayerMode (current);
                editor.buttonClicked (pills[pill]);
                // Without shimmer the columns start at 3: mode 5 and the Bass pill lead to column
                // 0 and mode 3 with shimmer, but to column 3 and mode 0 without it.
                EXPECT_EQ (mode(), expected[current][pill + (withShimmer ? 0 : 3)])
                    << "mode " << current << ", pill " << pill << (withShimmer ? "" : ", no shimmer");
            }
    }
}

TEST_F (EditorOutputLayers, TheKnobAndThePillsShowTheStoredMode)
{
    auto& editor = *fixture->editor;

    // The knob counts from 1 and the modes from 0, so 6 is stored as mode 5, Bass + Shimmer, and
    // the matching two pills light up.
    editor.outputLayerKnob.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (mode(), 5);
    EXPECT_TRUE (editor.bassOutputPill.getToggleState());
    EXPECT_TRUE (editor.shimmerOutputPill.getToggleState());
    EXPECT_FALSE (editor.bodyOutputPill.getToggleState());
    EXPECT_EQ (editor.outputLayerKnobLabel.getText(), "Bass + Shimmer");
    EXPECT_EQ (editor.pianoRoll.outputLayerDisplayMode, 5);

    // The All voice tab also resets the output mode, so the All pill lights up without being
    // clicked itself.
    editor.buttonClicked (&editor.allVoiceTab);
    EXPECT_EQ (mode(), 0);
    EXPECT_TRUE (editor.allOutputPill.getToggleState());

    // A stored Shimmer survives losing the shimmer notes; the controls show All meanwhile.
    editor.outputLayerKnob.setValue (4.0, juce::sendNotificationSync);
    ASSERT_EQ (mode(), 3);
    setShimmer (false);
    // The full refresh makes the controls take in the missing shimmer notes. It may change what
    // they show but must not write that back, or the stored 3 would be lost.
    editor.syncFromProcessor (true);
    EXPECT_EQ (mode(), 3);
    for (auto* pill :
         {&editor.allOutputPill, &editor.bassOutputPill, &editor.bodyOutputPill, &editor.shimmerOutputPill})
        EXPECT_FALSE (pill->getToggleState()) << pill->getButtonText();
    EXPECT_FALSE (editor.shimmerOutputPill.isEnabled());
    EXPECT_NEAR (editor.shimmerOutputPill.getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (editor.shimmerOutputPill.getTooltip(), "Shimmer is unavailable for MIDI channel 1 in this progression");
    EXPECT_EQ (editor.outputLayerKnobLabel.getText(), "All");
    // Knob position 1 is mode 0, All, while mode() above still returned 3: the knob was moved for
    // display without storing its value.
    EXPECT_EQ (juce::roundToInt (editor.outputLayerKnob.getValue()), 1);
}
