// Chord editing in the editor without a display: the draft the chord editor keeps, its undo
// and redo, what "Apply & Close" writes and where, the chord information of the timeline and
// the typed progression reaching playback.

#include "tests/arrangement/PlaybackTestSupport.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmoran::test;

namespace
{
using State = VelmoranProcessor::PersistentState;

juce::String document (VelmoranProcessor& processor)
{
    return processor.getProgression();
}

juce::String sectionText (VelmoranProcessor& processor, int index)
{
    // The index is not checked here, so it must name a section the chain has.
    return processor.getSectionChain().sections[(size_t)index].progression;
}

// The popover's chord changed the way its controls change it.
void changeQuality (VelmoranEditor& editor, const juce::String& quality)
{
    // Setting the controls comes first, as the notification is what hands their new value to the
    // draft. The undo tests count on one call with a new quality being exactly one step.
    editor.chordEditPopover.setQualityControls (quality);
    editor.chordEditPopover.notifyDraftChanged();
}

juce::String draftText (VelmoranEditor& editor)
{
    // This is the text being edited, which differs from what document() returns until the draft is
    // applied.
    return editor.captureChordEditDraftSnapshot().progressionText;
}

void setDocumentField (VelmoranProcessor& processor, juce::String State::*field, const juce::String& value)
{
    // The field and the state tree change under one lock, so no other holder of it finds a new
    // value beside an old tree. The member pointer lets one helper set the key, the scale or the
    // progression.
    const juce::ScopedLock lock (processor.stateLock);
    processor.persistentState.*field = value;
    processor.rebuildStateTreeLocked();
}

bool waitForCompile (VelmoranProcessor& processor)
{
    // The result is false when the compile outlasts the wait, so callers assert it. A compile
    // still running could change the generation they compare or the chords they play.
    return waitUntil ([&] { return !processor.isCompilePending(); }, 5000);
}

std::vector<ChannelNote> notesStarted (VelmoranProcessor& processor)
{
    // No audio channels are needed, as only the MIDI output is read. Some tests ignore the result
    // and call this just to let the processor see where the play head is now.
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    std::vector<ChannelNote> notes;
    // isNoteOn() leaves out note-ons with velocity 0, which count as note-offs.
    for (const auto metadata : midi)
        if (const auto message = metadata.getMessage(); message.isNoteOn())
            notes.push_back ({message.getChannel(), message.getNoteNumber()});
    // Sorting makes the result independent of the order of events within the block.
    std::sort (notes.begin(), notes.end());
    return notes;
}

juce::AudioProcessorParameter* findParameter (VelmoranProcessor& processor, const juce::String& id)
{
    // A parameter without an ID fails the cast and is passed over. An unknown ID gives nullptr,
    // which the caller has to check.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            withId != nullptr && withId->paramID == id)
            return parameter;
    return nullptr;
}
} // namespace

//==============================================================================
TEST (EditorChordDraft, UndoAndRedoWalkTheDraftAndStopAtEitherEnd)
{
    EditorFixture fixture (2); // section A: "C Am F G"
    auto& e = *fixture.editor;
    fixture.processor->setMoodGeneratorVisible (true);
    e.moodGenerator.setVisible (true);

    e.openChordEditorForIndex (1);
    ASSERT_TRUE (e.chordEditDraftActive);
    ASSERT_TRUE (e.chordEditPopover.isVisible());
    EXPECT_FALSE (e.moodGenerator.isVisible()) << "opening the chord editor leaves the mood panel";
    EXPECT_FALSE (fixture.processor->copyPersistentState().moodVisible);
    changeQuality (e, "m7");
    changeQuality (e, "7");
    ASSERT_EQ (draftText (e), "C A7 F G");

    struct Step
    {
        bool redo;
        // What the undo or redo call returns: false at either end of the history, where the draft
        // and the status text stay as the step before left them.
        bool applied;
        const char* text;
        const char* status;
    };
    // The rows build on one another and can't be reordered: two undos go from A7 over Am7 to Am,
    // the third finds nothing, two redos go back up to A7 and the last finds nothing.
    const Step steps[] = {
        {false, true, "C Am7 F G", "Status: Chord edit undone"}, {false, true, "C Am F G", "Status: Chord edit undone"},
        {false, false, "C Am F G", "Status: Chord edit undone"}, // nothing left: nothing reported
        {true, true, "C Am7 F G", "Status: Chord edit redone"},  {true, true, "C A7 F G", "Status: Chord edit redone"},
        {true, false, "C A7 F G", "Status: Chord edit redone"},
    };

    for (const auto& step : steps)
    {
        const auto applied = step.redo ? e.redoChordEditDraftEdit() : e.undoChordEditDraftEdit();
        EXPECT_EQ (applied, step.applied) << step.text;
        EXPECT_EQ (draftText (e), step.text);
        EXPECT_EQ (e.statusLabel.getText(), step.status);
        EXPECT_TRUE (e.chordEditTokenOpen) << "the popover stays on the edited chord";
        EXPECT_EQ (e.chordEditIndex, 1);
    }

    // The piano roll previews the draft, and the document never saw any of it.
    EXPECT_EQ (e.pianoRoll.chords[1].symbol, "A7");
    EXPECT_EQ (document (*fixture.processor), "C Am F G");

    // A new change after undoing drops the redo steps.
    e.undoChordEditDraftEdit();
    // The undo went from A7 back to Am7, so A7 is the redo step that this change discards.
    changeQuality (e, "sus4");
    EXPECT_FALSE (e.redoChordEditDraftEdit());
    EXPECT_EQ (draftText (e), "C Asus4 F G");
}

TEST (EditorChordDraft, HistoryKeepsTheNewestSixtyFourStepsAndIgnoresMovesWithoutChange)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    const juce::StringArray qualities{"m7", "7", "maj7", "sus4", "dim", "aug", "m9"};

    e.openChordEditorForIndex (1);
    // Moving to another chord without changing anything records nothing.
    e.openChordEditorForIndex (2);
    e.openChordEditorForIndex (1);
    EXPECT_TRUE (e.chordEditUndoStack.empty());

    // Seven qualities in turn mean that neighbouring changes always differ, so 70 calls make 70
    // steps and the limit of 64 is passed by six.
    for (int change = 0; change < 70; ++change)
        changeQuality (e, qualities[change % qualities.size()]);

    EXPECT_EQ (e.chordEditUndoStack.size(), 64u);
    int undone = 0;
    // The loop ends at the first undo that reports false, so it also shows that the history runs
    // out.
    while (e.undoChordEditDraftEdit())
        ++undone;
    EXPECT_EQ (undone, 64);
    // The six oldest steps are gone: the earliest state left is the one after the sixth change.
    EXPECT_EQ (draftText (e), "C A" + qualities[5] + " F G");

    int redone = 0;
    while (e.redoChordEditDraftEdit())
        ++redone;
    EXPECT_EQ (redone, 64);
    // The last change has number 69, and 69 % 7 is 6, so the newest state is "C Am9 F G". Dropping
    // old steps at one end has cost nothing at the other.
    EXPECT_EQ (draftText (e), "C A" + qualities[69 % qualities.size()] + " F G");
}

TEST (EditorChordDraft, AddingAChordIsOneStepThatUndoTakesBackToAChordlessPopover)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    setDocumentField (*fixture.processor, &State::currentRootKey, "D");
    setDocumentField (*fixture.processor, &State::currentScaleName, "Minor");

    // The roll's callback is called directly, as a click on its add column would do.
    e.pianoRoll.onAddChordColumnClick();
    EXPECT_EQ (draftText (e), "C Am F G Dm") << "a new chord starts as the first degree of the key";
    EXPECT_EQ (e.chordEditPopover.keyName, "D");
    // Opening the popover and adding the chord together make one step, so a single undo removes
    // the chord.
    EXPECT_EQ (e.chordEditUndoStack.size(), 1u);

    EXPECT_TRUE (e.undoChordEditDraftEdit());
    EXPECT_EQ (draftText (e), "C Am F G");
    // The undone chord was the fifth, and the draft has four again, so there is no chord left for
    // the popover to edit.
    EXPECT_FALSE (e.chordEditTokenOpen);
    EXPECT_FALSE (e.chordEditPopover.isEditing()) << "the popover shows no chord";
    EXPECT_TRUE (e.chordEditPopover.isVisible());
    EXPECT_EQ (e.pianoRoll.chords.size(), 4u);

    // A key that is no note name starts from C.
    e.chordEditPopover.setVisible (false);
    // Cancelling ends the first draft, so the next added chord starts a new one from the document,
    // with the changed key.
    e.chordEditPopover.onCancel();
    setDocumentField (*fixture.processor, &State::currentRootKey, "H");
    // A click on the empty part of the roll adds a chord just as the add column does. The scale is
    // still Minor, so the fallback key C gives Cm.
    e.pianoRoll.onEmptyClick();
    EXPECT_EQ (draftText (e), "C Am F G Cm") << "the first degree of C minor";
    EXPECT_EQ (e.chordEditPopover.keyName, "C");
}

TEST (EditorChordDraft, ApplyWithoutAChangeWritesNothing)
{
    // Opened and applied as is, or changed and changed back: the music did not change.
    const std::vector<juce::StringArray> editsTable{{}, {"m7", "m"}};

    // The second row goes from Am to Am7 and back to Am. The draft then has a history but the same
    // text as the document, and it is the text that must decide whether anything is written.
    for (const auto& edits : editsTable)
    {
        EditorFixture fixture (2);
        auto& e = *fixture.editor;
        auto& processor = *fixture.processor;
        // The first compile has to be over before the generation is read, or its end could be
        // taken for a recompile caused by applying.
        ASSERT_TRUE (waitForCompile (processor));
        const auto chain = processor.getSectionChain();
        const auto generation = processor.getCompileGeneration();
        const auto status = e.statusLabel.getText();

        e.openChordEditorForIndex (1);
        for (const auto& quality : edits)
            changeQuality (e, quality);
        // Applying closes the popover and its scrim even when there is nothing to write.
        e.chordEditPopover.applyCurrentToken();

        EXPECT_EQ (processor.getCompileGeneration(), generation) << edits.joinIntoString (" ") << ": no recompile";
        EXPECT_EQ (processor.getSectionChain(), chain);
        EXPECT_EQ (e.statusLabel.getText(), status) << "no status";
        EXPECT_FALSE (e.chordEditDraftActive);
        EXPECT_FALSE (e.chordEditPopover.isVisible());
        EXPECT_FALSE (e.modalScrim.isVisible());
    }
}

TEST (EditorChordDraft, ApplyAfterAChangeWritesTheWholeDraftOnceAndCancelRestores)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    auto& processor = *fixture.processor;
    ASSERT_TRUE (waitForCompile (processor));

    e.openChordEditorForIndex (1);
    changeQuality (e, "m7");
    // Moving on to the fourth chord keeps the change to the second, so one apply has to write
    // both.
    e.openChordEditorForIndex (3);
    changeQuality (e, "7");
    // Read after the edits, so that a higher number below can only come from applying and not from
    // drafting.
    const auto generation = processor.getCompileGeneration();
    e.chordEditPopover.applyCurrentToken();

    EXPECT_EQ (document (processor), "C Am7 F G7");
    EXPECT_EQ (sectionText (processor, 0), "C Am7 F G7") << "the selected section takes the draft";
    // The other section has to keep its chords, as the draft belongs to the selected one alone.
    EXPECT_EQ (sectionText (processor, 1), "F G Em Am");
    EXPECT_EQ (e.progressionTextEditor.getText(), "C Am7 F G7");
    EXPECT_GT (processor.getCompileGeneration(), generation);
    EXPECT_EQ (e.statusLabel.getText(), "Status: Chord updated");
    EXPECT_FALSE (e.chordEditDraftActive);
    EXPECT_FALSE (e.chordEditPopover.isVisible());

    // Cancel drops a new draft and shows the document again.
    ASSERT_TRUE (waitForCompile (processor));
    e.openChordEditorForIndex (0);
    changeQuality (e, "dim");
    // Shows that the roll is on the draft before the cancel. Otherwise the later comparison with
    // the processor's chords would hold without anything being restored.
    ASSERT_EQ (e.pianoRoll.chords[0].symbol, "Cdim");
    e.chordEditPopover.setVisible (false); // as its Cancel button does before reporting
    e.chordEditPopover.onCancel();

    EXPECT_EQ (e.statusLabel.getText(), "Status: Chord edit cancelled");
    EXPECT_EQ (e.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFF9E2AF));
    EXPECT_EQ (document (processor), "C Am7 F G7");
    EXPECT_EQ (e.pianoRoll.chords, processor.getChords());
    // The roll keeps the draft's notes in a layer of their own, which has to go as well as the
    // chords.
    EXPECT_TRUE (e.pianoRoll.draftLayerNotes.empty());
    EXPECT_FALSE (e.chordEditDraftActive);
}

TEST (EditorChordDraft, ADraftNeverLandsInTheSectionAutoAdvanceMovedTo)
{
    EditorFixture fixture (2); // A "C Am F G", B "F G Em Am", one bar per chord
    auto& e = *fixture.editor;
    auto& processor = *fixture.processor;
    processor.prepareToPlay (48000.0, 512);
    TestPlayHead head;
    processor.setPlayHead (&head);
    auto* section = findParameter (processor, "activeSection");
    ASSERT_NE (section, nullptr);
    section->setValueNotifyingHost (1.0f); // its last step: Auto-Advance
    ASSERT_TRUE (waitForCompile (processor));

    e.openChordEditorForIndex (1);
    changeQuality (e, "m7");

    // The host plays into section B; the editor's refresh follows it while the popover is open.
    head.setPlaying (4.0 * 4.0 + 2.0);
    // The processor learns the position only by processing a block. Four chords of one bar with
    // four beats each end section A at 16, so 18 lies inside B.
    notesStarted (processor);
    ASSERT_EQ (processor.getActiveSectionIndex(), 1);
    // The refresh is called by hand, so the test doesn't depend on when the timer would fire.
    e.timerCallback (VelmoranEditor::kRefreshTimerId);
    ASSERT_EQ (processor.getSelectedSectionViewIndex(), 1) << "Auto-Advance moved the editor on";
    ASSERT_EQ (document (processor), "F G Em Am");
    ASSERT_TRUE (e.chordEditPopover.isVisible());
    // In section B the chord at index 1 is G, so finding Am7 there afterwards means that the
    // refresh did not overwrite the draft.
    e.syncFromProcessor (true); // the full refresh a section change brings
    EXPECT_EQ (e.pianoRoll.chordInfos[1].symbol, "Am7") << "the roll's texts stay the draft's";

    e.chordEditPopover.applyCurrentToken();

    EXPECT_EQ (sectionText (processor, 0), "C Am7 F G") << "the draft goes to the section it was opened on";
    EXPECT_EQ (sectionText (processor, 1), "F G Em Am");
    EXPECT_EQ (document (processor), "F G Em Am") << "the shown section keeps its own chords";
    // The status names the section because the draft went to one that is not on show.
    EXPECT_EQ (e.statusLabel.getText(), "Status: Chord updated in section A");
    EXPECT_FALSE (e.chordEditDraftActive);
    EXPECT_FALSE (e.chordEditPopover.isVisible());

    // A draft whose section disappeared meanwhile is dropped, and says so.
    processor.setSelectedSectionViewIndex (0);
    // Selecting the index and loading the section's contents are separate calls, and both are
    // needed before a draft can be opened on section A's chords.
    processor.applySection (processor.getSectionChain().sections[0]);
    e.openChordEditorForIndex (2);
    // The draft must differ from the document, since applying an unchanged one writes nothing and
    // would not reach the missing section.
    changeQuality (e, "m");
    auto chain = processor.getSectionChain();
    // Erasing A moves B to index 0. A draft that remembered only its index would now overwrite B,
    // which the comparison of the whole chain would show.
    chain.sections.erase (chain.sections.begin());
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections[0]);
    e.chordEditPopover.applyCurrentToken();

    EXPECT_EQ (processor.getSectionChain(), chain);
    EXPECT_EQ (document (processor), "F G Em Am");
    EXPECT_EQ (e.statusLabel.getText(), "Status: Chord edit abandoned: its section is gone");
    EXPECT_FALSE (e.chordEditDraftActive);

    // The play head is a local made after the fixture and is destroyed before it, so the processor
    // must let go of the pointer first.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

TEST (EditorChordDraft, ADraftFollowsItsSectionThroughRenamesAndReordersFromAnywhere)
{
    // Each change keeps section A ("C Am F G") but renames it "Verse"; some also move it or
    // show another section. `shown` is the section selected afterwards, `at` where A went.
    struct Case
    {
        const char* source;
        // Runs between the edit and the apply, with the draft open, and gets both objects because
        // some changes come through the editor and others straight to the processor.
        std::function<void (VelmoranEditor&, VelmoranProcessor&)> change;
        int at;
        int shown;
    };

    // The AI client or a host restore hands over a whole document of these sections.
    const auto withSections = [] (VelmoranProcessor& processor, std::vector<int> order, int selected)
    {
        // `order` lists the present indexes in their new order, so {1, 0} swaps the two sections.
        // `selected` counts in the new order.
        auto project = processor.exportPortableProject();
        // This points into the exported project itself, so assigning the new array through it
        // changes the project that is returned.
        auto* sections = project.getDynamicObject()->getProperty ("sections").getArray();
        juce::Array<juce::var> reordered;
        for (auto i : order)
            reordered.add ((*sections)[i]);
        // Section A is found by its name, as the reordering may have put it at either place.
        for (auto& section : reordered)
            if (section.getProperty ("name", {}).toString() == "A")
                section.getDynamicObject()->setProperty ("name", "Verse");
        *sections = reordered;
        project.getDynamicObject()->setProperty ("activeSectionIndex", selected);
        return project;
    };

    const Case cases[] = {
        {"the section menu's rename",
         [] (VelmoranEditor& e, VelmoranProcessor&) { e.sectionRenameDialog.onRename (0, "Verse"); }, 0, 0},
        {"the row's drag after the rename",
         [] (VelmoranEditor& e, VelmoranProcessor&)
         {
             e.sectionRenameDialog.onRename (0, "Verse");
             std::swap (e.sectionRow.sections[0], e.sectionRow.sections[1]);
             // B is first after the swap, so index 0 now shows B while the draft belongs to A at
             // index 1.
             e.sectionRow.selectedIndex = 0;
             e.sectionRow.onSectionsReordered();
         },
         1, 0},
        {"the AI client",
         [&] (VelmoranEditor&, VelmoranProcessor& p) {
             // B comes first and is selected, so A has to be followed to index 1 although its name
             // changed in the same step.
             ASSERT_TRUE (p.applyPortableProject (withSections (p, {1, 0}, 0)).wasOk());
         },
         1, 0},
        {"a host restore",
         [&] (VelmoranEditor&, VelmoranProcessor& p)
         {
             // A second processor takes the changed project and saves it, so the one under test
             // receives a block of state as it would from a host.
             VelmoranProcessor other;
             ASSERT_TRUE (other.applyPortableProject (withSections (p, {0, 1}, 0)).wasOk());
             juce::MemoryBlock state;
             other.getStateInformation (state);
             p.setStateInformation (state.getData(), (int)state.getSize());
         },
         0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        // Each case gets a new fixture, because the changes rename and move the sections for good.
        EditorFixture fixture (2); // A "C Am F G", B "F G Em Am"
        auto& e = *fixture.editor;
        auto& processor = *fixture.processor;

        e.openChordEditorForIndex (1);
        changeQuality (e, "m7");
        c.change (e, processor);
        // Work that the change posted to the message thread has to run before the refresh, so that
        // the draft is tested against the finished change.
        pumpMessages();
        e.timerCallback (VelmoranEditor::kRefreshTimerId);
        ASSERT_TRUE (e.chordEditDraftActive) << "the change leaves the draft alone";
        ASSERT_EQ (processor.getSelectedSectionViewIndex(), c.shown);

        e.chordEditPopover.applyCurrentToken();

        const auto chain = processor.getSectionChain();
        ASSERT_EQ (chain.sections.size(), 2u);
        EXPECT_EQ (chain.sections[(size_t)c.at].name, "Verse");
        EXPECT_EQ (chain.sections[(size_t)c.at].progression, "C Am7 F G") << "the draft lands in its own section";
        // With two sections, 1 - at is the other one: 0 when A went to 1, and 1 when A stayed at
        // 0.
        EXPECT_EQ (chain.sections[(size_t)(1 - c.at)].progression, "F G Em Am");
        // The section is named only when the draft landed out of sight. After the swap A is at 1
        // while 0 is shown, so that case expects the longer text.
        EXPECT_EQ (e.statusLabel.getText(), c.at == c.shown ? juce::String ("Status: Chord updated")
                                                            : "Status: Chord updated in section " +
                                                                  SectionRowComponent::fullDisplayName ("Verse", c.at));
        EXPECT_FALSE (e.chordEditDraftActive);
    }
}

TEST (EditorChordDraft, AbandonQuestionGuardsTheDraftAndOnlyAbandonRunsTheAction)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    int actions = 0;

    // No draft is open yet, so the action runs inside the call and no question is asked.
    e.confirmAbandonChordProgressionEditorThen ([&] { ++actions; });
    EXPECT_EQ (actions, 1) << "nothing to lose: at once";

    e.openChordEditorForIndex (1);
    changeQuality (e, "m7");
    e.confirmAbandonChordProgressionEditorThen ([&] { ++actions; });
    ASSERT_TRUE (e.confirmationDialog.isVisible());
    EXPECT_EQ (e.confirmationDialog.title, "Abandon Chord Edit");
    EXPECT_EQ (e.confirmationDialog.message, "Opening this dialog will abandon your current chord editor changes.");
    EXPECT_EQ (e.confirmationDialog.confirmButton.getButtonText(), "Abandon");

    e.confirmationDialog.cancelButton.triggerClick();
    // triggerClick() only posts the click, so the button's handler runs when the messages are
    // pumped.
    pumpMessages();
    EXPECT_EQ (actions, 1);
    EXPECT_TRUE (e.chordEditDraftActive);
    EXPECT_EQ (draftText (e), "C Am7 F G");

    e.confirmAbandonChordProgressionEditorThen ([&] { ++actions; });
    e.confirmationDialog.confirmButton.triggerClick();
    pumpMessages();
    // Two, not three: the first action ran at once and this one was confirmed. The action of the
    // cancelled question was dropped and does not run late.
    EXPECT_EQ (actions, 2);
    EXPECT_FALSE (e.chordEditDraftActive);
    EXPECT_FALSE (e.chordEditPopover.isVisible());
    EXPECT_EQ (document (*fixture.processor), "C Am F G");
}

TEST (EditorChordDraft, TimelineChordInformation)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    auto& processor = *fixture.processor;
    setDocumentField (processor, &State::currentRootKey, "C");
    setDocumentField (processor, &State::currentScaleName, "Major");

    struct Case
    {
        const char* token;
        const char* symbol;
        const char* marker;
        const char* length;
        // 1 for a chord inside the scale, 2 for one outside it, and 0 where nothing is judged, as
        // for a rest or a token that can't be read.
        int scaleFit;
    };
    // T256 is half a bar, which would make T64 an eighth, yet it shows 0.25 bars just as T10 does.
    // Lengths of zero and infinity show as one bar, while a huge finite one is kept. In C/F# the
    // bass alone puts the chord outside the scale and takes its degree away, whereas D{V/V} is
    // outside but keeps the marker written in its braces.
    const Case cases[] = {
        {"C", "C", "I", "1 bar", 1},
        {"Dm7:2", "Dm7", "ii", "2 bars", 1},
        {"G7:T256", "G7", "V", "0.5 bars", 1},
        {"Am:T64", "Am", "vi", "0.25 bars", 1},
        {"F:T10", "F", "IV", "0.25 bars", 1},
        {"Em:0", "Em", "iii", "1 bar", 1},
        {"C:10", "C", "I", "10 bars", 1},
        {"C:inf", "C", "I", "1 bar", 1},
        {"C:99999999999999999999", "C", "I", "1e+20 bars", 1},
        {"C/F#", "C/F#", "", "1 bar", 2},
        {"D{V/V}", "D", "V/V", "1 bar", 2},
        {"Bb", "Bb", "", "1 bar", 2},
        {"R:2", "Rest", "", "2 bars", 0},
        {"xyz", "xyz", "", "1 bar", 0},
    };

    juce::StringArray tokens;
    for (const auto& c : cases)
        tokens.add (c.token);
    // All tokens go in as one progression, so each entry of the roll is matched to its case by
    // position.
    e.refreshProgressionStrip (tokens.joinIntoString (" "));

    // Even an unreadable token must give one entry. The test stops here if the counts differ, as
    // the loop would otherwise compare the wrong pairs or read past the end.
    ASSERT_EQ (e.pianoRoll.chordInfos.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& info = e.pianoRoll.chordInfos[i];
        const auto& c = cases[i];
        EXPECT_EQ (info.symbol, c.symbol) << c.token;
        EXPECT_EQ (info.marker, c.marker) << c.token;
        EXPECT_EQ (info.lengthText, c.length) << c.token;
        EXPECT_EQ (info.scaleFit, c.scaleFit) << c.token;
    }

    // Without a scale nothing is judged.
    setDocumentField (processor, &State::currentScaleName, "");
    // With C Major these two chords were judged 1 and 2, so the zeros below come from the missing
    // scale.
    e.refreshProgressionStrip ("Dm7 C/F#");
    EXPECT_EQ (e.pianoRoll.chordInfos[0].scaleFit, 0);
    EXPECT_EQ (e.pianoRoll.chordInfos[0].marker, "");
    EXPECT_EQ (e.pianoRoll.chordInfos[1].scaleFit, 0);
}

TEST (EditorChordDraft, HoverShowsChordInformationRestsAndTheHint)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    auto& processor = *fixture.processor;
    setDocumentField (processor, &State::currentRootKey, "C");
    setDocumentField (processor, &State::currentScaleName, "Major");
    e.setProgressionFromTokens (parseProgressionTokens ("Dm7 R C/F#"), "Status: set");
    ASSERT_TRUE (waitForCompile (processor));
    // The roll takes over the chords only after the compile and a refresh. Without both, the
    // hovers below would meet the old progression.
    e.timerCallback (VelmoranEditor::kRefreshTimerId);
    ASSERT_EQ (e.pianoRoll.chords.size(), 3u);

    // Index 3 is one past the last chord and -1 stands for no chord; both must give an empty text.
    const std::pair<int, const char*> hovers[] = {
        {0, "Dm7 | ii"}, {1, "Rest"}, {2, "C/F# | Outside selected scale"}, {3, ""}, {-1, ""}};
    for (const auto& [index, text] : hovers)
    {
        e.pianoRoll.onHoverChanged (index);
        EXPECT_EQ (e.pianoRollInfoLabel.getText(), text) << index;
        EXPECT_EQ (e.pianoRoll.hoveredIndex, index);
        // The hint depends only on the sign of the index, so index 3 still shows it although there
        // is no chord to describe.
        EXPECT_EQ (e.hoverHelpLabel.getText(), index >= 0 ? "Click to edit; hold to preview" : "") << index;
    }

    // Leaving the add column clears only its own hint.
    e.pianoRoll.onAddColumnHoverChanged (true);
    EXPECT_EQ (e.hoverHelpLabel.getText(), "Add chord at end");
    e.pianoRoll.onAddColumnHoverChanged (false);
    EXPECT_EQ (e.hoverHelpLabel.getText(), "");
    e.hoverHelpLabel.setText ("Another hint", juce::dontSendNotification);
    e.pianoRoll.onAddColumnHoverChanged (false);
    // Leaving the chords follows the same rule as leaving the add column: a hint set by something
    // else stays.
    e.pianoRoll.onHoverChanged (-1);
    EXPECT_EQ (e.hoverHelpLabel.getText(), "Another hint");
}

TEST (EditorChordDraft, AnUnplainChordOpensTheTextPanelAndIndexesPastTheEndOpenNothing)
{
    EditorFixture fixture (0);
    auto& e = *fixture.editor;
    setDocumentField (*fixture.processor, &State::progression, "C ??? G");

    // The progression has three tokens, so index 7 must be ignored without opening a draft or the
    // text panel.
    e.openChordEditorForIndex (7);
    EXPECT_FALSE (e.chordEditDraftActive);
    EXPECT_FALSE (e.chordEditPopover.isVisible());

    e.openChordEditorForIndex (1);
    EXPECT_TRUE (e.progressionTextPanel.isVisible());
    EXPECT_EQ (e.progressionTextEditor.getText(), "C ??? G");
    EXPECT_EQ (e.statusLabel.getText(), "Status: Opened text editor for advanced chord syntax");
    EXPECT_FALSE (e.chordEditDraftActive);

    // "Add chord after" past the end turns into adding at the end.
    e.progressionTextPanel.setVisible (false);
    e.openChordEditorForInsert (9, false);
    // -1 means that the new chord goes at the end, so the 9 has not been kept as a position.
    EXPECT_EQ (e.chordEditInsertIndex, -1);
    EXPECT_EQ (draftText (e), "C ??? G C");
}

TEST (EditorChordDraft, TypedProgressionsOfEveryFormReachPlaybackAfterTheDebounce)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;
    auto& processor = *fixture.processor;
    processor.prepareToPlay (48000.0, 512);
    TestPlayHead head;
    processor.setPlayHead (&head);
    ASSERT_TRUE (waitForCompile (processor));
    e.timerCallback (VelmoranEditor::kRefreshTimerId); // the opening's first full sync
    e.stopTimer (VelmoranEditor::kRefreshTimerId);     // its status texts would hide ours

    juce::String huge;
    // Each round adds 9 characters: 1111 rounds give 9999, so one more is needed and the text ends
    // at 10008 characters with 1112 chords.
    while (huge.length() < 10000)
        huge << "Cmaj7:T1 ";

    struct Case
    {
        const char* what;
        juce::String typed;
        juce::String stored; // empty: the typed text normalised
    };
    // The first row shows what normalising does: Bbmin7 becomes Bbm7, F#M7#11 becomes F#maj7(#11),
    // a marker before its chord moves behind it, and a small r turns into the rest R. The small e
    // and c stay small.
    const Case cases[] = {
        {"every token form", "  Am7:2 D9/F#{V/V} R:0.5 Gmaj7:T256 C6/9/E Bbmin7 F#M7#11 e:1.5 {TT}Db {CM}Ab/Eb c  r  ",
         "Am7:2 D9/F#{V/V} R:0.5 Gmaj7:T256 C6/9/E Bbm7 F#maj7(#11) e:1.5 Db{TT} Ab/Eb{CM} c R"},
        {"garbage", "%%% C:: :: /// {V/V} \t \\x00 Q#7 C:-3 G:1e400 H/ {TT}{CM} ;DROP", {}},
        {"ten thousand characters", huge, {}},
        {"a plain progression", "Dm7 G7 Cmaj7", "Dm7 G7 Cmaj7"},
    };

    for (const auto& c : cases)
    {
        // The old text is cleared without a change message. The insertion that follows does send
        // one, as typing would, and starts the pause timer.
        e.progressionTextEditor.setText ({}, false);
        e.progressionTextEditor.insertTextAtCaret (c.typed);
        // The editor hears of the change through the message queue, so the status is right only
        // after pumping.
        pumpMessages();
        EXPECT_EQ (e.statusLabel.getText(), "Status: Typing...") << c.what;
        EXPECT_NE (document (processor), c.typed) << c.what << ": nothing is written before the pause";

        // Where no text is given, parsing and writing out the typed text gives the expected one.
        // Those rows test that it arrives whole, not how it is normalised.
        const auto expected =
            c.stored.isNotEmpty() ? c.stored : serializeProgressionTokens (parseProgressionTokens (c.typed));
        ASSERT_TRUE (waitUntil ([&] { return document (processor) == expected; }, 5000))
            << c.what << ": " << document (processor).substring (0, 200);
        // Compared as a plain truth value, so that a failure doesn't print the ten thousand
        // characters.
        EXPECT_TRUE (sectionText (processor, 0) == expected) << c.what << ": the selected section plays it";
        EXPECT_TRUE (e.progressionTextEditor.getText().trim() == expected) << c.what;
        EXPECT_EQ (e.statusLabel.getText(), "Status: Progression generated");
        // A timer left running would submit the same text again after the next pause.
        EXPECT_FALSE (e.isTimerRunning (VelmoranEditor::kTypingTimerId)) << c.what << ": submitted once";
        EXPECT_EQ (e.pianoRoll.chordInfos.size(), parseProgressionTokens (expected).size());

        // The plug-in plays what was typed (or goes on without crashing on what it can't read).
        ASSERT_TRUE (waitForCompile (processor)) << c.what;
        head.setPlaying (0.0);
        notesStarted (processor);
    }

    // The last one plays Dm7 first: D in the bass.
    head.setStopped();
    // The loop has already played from 0. A block processed while stopped ends that playback, so
    // the next one is a fresh start that sends the first chord's notes again.
    notesStarted (processor);
    head.setPlaying (0.0);
    const auto started = notesStarted (processor);
    ASSERT_FALSE (started.empty());
    // A note number modulo 12 gives the pitch class with C as 0, so D is 2 in any octave, as in 38
    // % 12.
    EXPECT_TRUE (std::any_of (started.begin(), started.end(),
                              [] (const ChannelNote& n) { return n.channel == 2 && n.note % 12 == 2; }))
        << "no D on the bass channel";

    // As the play head goes out of scope before the fixture, the processor must not keep its
    // address.
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}
