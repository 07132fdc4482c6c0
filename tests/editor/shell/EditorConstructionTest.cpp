// The editor as its constructor leaves it: every child with its text, colours and visibility,
// the document it starts from, and what closing it ends.

#include "tests/editor/shell/EditorTestSupport.h"

#include "arrangement/ChannelNoteSet.h"
#include "tests/editor/support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
// The colour comes back as packed ARGB with alpha in the top byte, so a comparison also checks
// opacity: 0xFFCBA6F7 is a fully opaque colour. findColour falls back to the look and feel when
// the label has no colour of its own, so the result is the colour in effect.
juce::uint32 textColour (const juce::Label& label)
{
    return label.findColour (juce::Label::textColourId).getARGB();
}

juce::uint32 colourOf (const juce::Component& component, int colourId)
{
    return component.findColour (colourId).getARGB();
}

// Collects the note-ons or the note-offs of one block as channel and note pairs. Sorting drops the
// order of the events, so two blocks compare equal when they hold the same notes. Duplicates stay
// in the list. JUCE counts a note-on with velocity 0 as a note-off, so such a message lands in the
// list for on == false.
std::vector<ChannelNote> notesOf (const juce::MidiBuffer& midi, bool on)
{
    std::vector<ChannelNote> notes;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if ((on && message.isNoteOn()) || (!on && message.isNoteOff()))
            notes.push_back ({message.getChannel(), message.getNoteNumber()});
    }
    std::sort (notes.begin(), notes.end());
    return notes;
}

// Plays one block of 512 samples without audio channels. The MIDI buffer starts empty, so what
// comes back was added by the processor. What sounds is carried over inside the processor from one
// call to the next, so the order of calls matters.
juce::MidiBuffer runBlock (VelmoranProcessor& processor)
{
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    return midi;
}
} // namespace

TEST (EditorConstruction, EveryChildHasItsTextColoursAndStartVisibility)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    // Pointers let one loop check controls of different button types. The scale button is held
    // through a smart pointer, hence the get().
    const std::pair<juce::Button*, const char*> buttons[] = {
        {&editor.helpButton, "?"},
        {&editor.moodGeneratorButton, "Mood Generator"},
        {&editor.chordJsonButton, "{}"},
        {&editor.projectsButton, "Projects"},
        {&editor.allVoiceTab, "All"},
        {&editor.bassVoiceTab, "Bass"},
        {&editor.bodyVoiceTab, "Body"},
        {&editor.shimmerVoiceTab, "Shimmer"},
        {&editor.bassAddOctaveButton, "+Oct"},
        {&editor.bassAddFifthButton, "+5th"},
        {&editor.bodyAddRootButton, "Root"},
        {&editor.bodyAddFifthButton, "5th"},
        {&editor.bodyWithShimmerButton, "Shimmer"},
        {&editor.shimmerLaneOffButton, "Off"},
        {&editor.shimmerLaneTopButton, "Top"},
        {&editor.shimmerLaneColorButton, "Color"},
        {&editor.shimmerLaneHaloButton, "Halo"},
        {&editor.legatoButton, "Legato"},
        {&editor.allOutputPill, "All"},
        {&editor.bassOutputPill, "Bass"},
        {&editor.bodyOutputPill, "Body"},
        {&editor.shimmerOutputPill, "Shimmer"},
        {&editor.syncOffButton, "Off"},
        {&editor.syncLeaderButton, "Leader"},
        {&editor.syncFollowerButton, "Follower"},
        {&editor.autoAdvanceButton, "Auto-Advance"},
        {&editor.progressionPanelCloseButton, "Close"},
        {editor.editorScaling.get(), "UI 100%"},
    };
    // EXPECT rather than ASSERT, so a wrong text does not hide the ones after it.
    for (const auto& [button, text] : buttons)
        EXPECT_EQ (button->getButtonText(), juce::String (text));

    const std::pair<juce::Label*, const char*> labels[] = {
        {&editor.brandLabel, "TARVIK"},      {&editor.titleLabel, "VELMORAN"},  {&editor.keyLabel, "Key:"},
        {&editor.scaleLabel, "Scale:"},      {&editor.bpmLabel, "BPM:"},        {&editor.syncLabel, "Sync:"},
        {&editor.outputsLabel, "Outputs"},   {&editor.channelOneLabel, "Ch 1"}, {&editor.statusLabel, "Status: Idle"},
        {&editor.sectionsLabel, "Sections"},
    };
    for (const auto& [label, text] : labels)
        EXPECT_EQ (label->getText(), juce::String (text));

    // The counts pin the choices offered. getItemText takes an index counted from 0, so item 8 is
    // the ninth entry of the octave list.
    EXPECT_EQ (editor.progressionTextPanel.title, "Chord Progression");
    EXPECT_EQ (editor.keyCombo.getNumItems(), 12);
    EXPECT_EQ (editor.scaleCombo.getNumItems(), 20);
    EXPECT_EQ (editor.bodyVoicingCombo.getNumItems(), 7);
    EXPECT_EQ (editor.bassOctaveCombo.getItemText (8), "+4");
    // The knobs hold numbers and show names. Asking for the text of a value checks that mapping
    // without moving the knob.
    EXPECT_EQ (editor.bodyVoicingKnob.getTextFromValue (5.0), "Piano");
    EXPECT_EQ (editor.bassOctaveKnob.getTextFromValue (2.0), "+2");
    EXPECT_EQ (editor.outputLayerKnob.getTextFromValue (6.0), "Bass+Shimmer");

    EXPECT_EQ (textColour (editor.brandLabel), 0xFFCBA6F7u);
    EXPECT_EQ (textColour (editor.titleLabel), 0xFFCDD6F4u);
    EXPECT_EQ (textColour (editor.statusLabel), 0xFFA6ADC8u);
    // The same red, green and blue as the brand label, but with alpha 0xD9: 217 of 255, about 85 %
    // opaque.
    EXPECT_EQ (colourOf (editor.keyCombo, juce::ComboBox::arrowColourId), 0xD9CBA6F7u);
    EXPECT_EQ (colourOf (editor.bassOctaveKnob, juce::Slider::thumbColourId), 0xFF94E2D5u);
    EXPECT_EQ (colourOf (editor.shimmerVoicingKnob, juce::Slider::rotarySliderFillColourId), 0xFFCBA6F7u);
    // The lit pill is the dark surface mixed with 16 % of the layer's accent. In the red channel
    // that goes from 49 towards 148 and ends near 65. The expected value uses JUCE's own
    // interpolation, so its rounding agrees with the editor's.
    EXPECT_EQ (colourOf (editor.bassOutputPill, juce::TextButton::buttonOnColourId),
               juce::Colour (0xFF313244).interpolatedWith (juce::Colour (0xFF94E2D5), 0.16f).getARGB());
    EXPECT_EQ (colourOf (editor.bassOutputPill, EditorColourIds::accentColourId), 0xFF94E2D5u);
    // Compared with another button and not with a constant: the scale button has to keep the look
    // of its neighbour when the theme changes.
    EXPECT_EQ (colourOf (*editor.editorScaling, juce::TextButton::textColourOffId),
               colourOf (editor.projectsButton, juce::TextButton::textColourOffId));

    // The list is typed as base class pointers because the panels have different types. Some are
    // members and some are held through pointers, hence the mix of & and get().
    for (auto* hidden : std::initializer_list<juce::Component*>{
             &editor.progressionTextPanel, &editor.modalScrim, &editor.chordEditPopover, &editor.confirmationDialog,
             &editor.sectionRenameDialog, &editor.helpComponent, editor.supportDialog.get(),
             editor.chordJsonOverlay.get(), &editor.projectLibrary, &editor.moodGenerator})
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();

    // The first-added children lie in front of the controls added after them.
    auto& wrapper = editor.contentWrapper;
    // JUCE paints children from index 0 upwards, so the larger index lies in front.
    EXPECT_GT (wrapper.getIndexOfChildComponent (&editor.brandLabel),
               wrapper.getIndexOfChildComponent (&editor.sectionRow));
    EXPECT_GT (wrapper.getIndexOfChildComponent (&editor.chordEditPopover),
               wrapper.getIndexOfChildComponent (&editor.pianoRollViewport));
    // The popup host lives inside the wrapper with the controls, while the scale corner sits
    // directly on the editor. A control added to the editor itself instead of the wrapper would
    // raise the child count to 3.
    EXPECT_EQ (editor.popupHost.getParentComponent(), &wrapper);
    EXPECT_EQ (editor.scaleResetCorner->getParentComponent(), &editor);
    EXPECT_EQ (editor.getNumChildComponents(), 2);

    // The canvas that the layout rectangles in the later tests refer to, such as the welcome
    // dialog's 600 by 860.
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 860);
    EXPECT_TRUE (editor.isResizable());
}

// Drives the refresh by hand, so the checks follow a known refresh and do not depend on when the
// timer fires. The first call fills the widgets from the document, the second picks up a parameter
// moved by the host.
TEST (EditorConstruction, TheFirstRefreshShowsTheDocumentsKeyScaleTempoAndChords)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    // The chords shown in the roll are published by the compile thread. Refreshing before it has
    // finished could find none, and the status would not be Ready yet.
    ASSERT_TRUE (waitUntil ([&] { return !fixture.processor->isCompilePending(); }, 5000));

    editor.timerCallback (VelmoranEditor::kRefreshTimerId);

    EXPECT_FALSE (editor.initialSyncPending);
    EXPECT_EQ (editor.keyCombo.getText(), "C");
    EXPECT_EQ (editor.scaleCombo.getText(), "Major");
    EXPECT_EQ (editor.bpmValueLabel.getText(), "90-120");
    EXPECT_EQ (editor.progressionTextEditor.getText(), "C Am F G");
    // One entry for each chord of "C Am F G".
    EXPECT_EQ (editor.pianoRoll.chords.size(), 4u);
    EXPECT_EQ (editor.statusLabel.getText(), "Status: Ready");
    EXPECT_EQ (textColour (editor.statusLabel), 0xFFA6E3A1u);
    EXPECT_FALSE (editor.autoAdvanceButton.getToggleState());

    // The Section parameter's last step, set by the host, shows as Auto-Advance.
    for (auto* parameter : fixture.processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            withId != nullptr && withId->paramID == "activeSection")
            withId->setValueNotifyingHost (1.0f);
    // The host's change reaches the button through the refresh. setValueNotifyingHost takes a
    // normalised value from 0 to 1, so 1.0 stands for the last step whatever the number of
    // sections.
    editor.timerCallback (VelmoranEditor::kRefreshTimerId);
    EXPECT_TRUE (editor.autoAdvanceButton.getToggleState());
}

// Opening the editor on a fresh document creates the section. The chain is read back from the
// processor first, which shows that section A was stored there and not just drawn by the row.
TEST (EditorConstruction, ADefaultDocumentGetsSectionAAndTheBodyTab)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    const auto chain = fixture.processor->getSectionChain();
    ASSERT_EQ (chain.sections.size(), 1u);
    EXPECT_EQ (chain.sections[0].name, "A");
    EXPECT_EQ (fixture.processor->getSelectedSectionViewIndex(), 0);
    EXPECT_EQ (editor.sectionRow.sections.size(), 1u);
    EXPECT_EQ (editor.sectionNameLabel.getText(), "A");
    // The selected tab is kept as a value and shown by a toggle button. Both are checked because
    // they could drift apart.
    EXPECT_EQ (editor.selectedVoiceTab, VelmoranEditor::ArrangementVoiceTab::body);
    EXPECT_TRUE (editor.bodyVoiceTab.getToggleState());
    EXPECT_TRUE (editor.allOutputPill.getToggleState());
    EXPECT_TRUE (editor.syncOffButton.getToggleState());
}

// The document has to hold its progression before the editor exists, so this test builds the
// processor itself instead of using the fixture. The home is declared first and therefore outlives
// both.
TEST (EditorConstruction, AProgressionWithoutSectionsBecomesSectionAAndIsKept)
{
    ScopedTestHome home;
    VelmoranProcessor processor;
    {
        // The field is written and the state tree rebuilt under one hold of the lock, so another
        // thread that takes it cannot see the one without the other. The braces release it before
        // the editor is built.
        const juce::ScopedLock lock (processor.stateLock);
        processor.persistentState.progression = "Dm7 G7 Cmaj7";
        processor.rebuildStateTreeLocked();
    }
    // Without this precondition the test would also pass on a processor that already had a
    // section.
    ASSERT_TRUE (processor.getSectionChain().sections.empty());

    // The constructor alone has to turn the loose progression into a section; no refresh is run
    // before the checks below.
    auto editor = std::make_unique<VelmoranEditor> (processor);

    const auto chain = processor.getSectionChain();
    ASSERT_EQ (chain.sections.size(), 1u);
    EXPECT_EQ (chain.sections[0].name, "A");
    EXPECT_EQ (chain.sections[0].progression, "Dm7 G7 Cmaj7");
    EXPECT_EQ (processor.getProgression(), "Dm7 G7 Cmaj7") << "opening the editor must not erase the progression";
    // The editor refers to the processor, so it has to go first.
    editor.reset();
}

// Several stored values are out of range or unset. The test pins what the controls make of them:
// tab 7 falls back to Body, output mode 9 shows as All, and octave 9 is shown as +4.
TEST (EditorConstruction, AFullDocumentIsShownAsStored)
{
    ScopedTestHome home;
    auto processor = std::make_unique<VelmoranProcessor>();
    loadDocument (*processor, 32);
    {
        // The fields are changed after loadDocument, so they are the last word on the document.
        // The tree is rebuilt before the lock is released, which keeps it in step with the fields.
        const juce::ScopedLock lock (processor->stateLock);
        auto& document = processor->persistentState;
        document.selectedArrangementVoiceTab = 7; // outside 0..2: the Body tab
        document.moodVisible = true;
        document.moodId = 4;    // Desert
        document.moodKeyId = 5; // E
        document.moodBars = 0;  // unset: the mood's own suggestion
        document.moodTritone = true;
        document.arrangeBassAddOctave = true;
        document.bassOctave = 9; // shown limited to +4
        processor->rebuildStateTreeLocked();
    }
    // Sections count from 0, so 31 is the last of the 32.
    processor->setSelectedSectionViewIndex (31);
    processor->setPlaybackOutputLayerMode (9);

    auto editor = std::make_unique<VelmoranEditor> (*processor);

    EXPECT_EQ (editor->sectionRow.sections.size(), 32u);
    EXPECT_EQ (editor->sectionRow.selectedIndex, 31);
    EXPECT_EQ (editor->selectedVoiceTab, VelmoranEditor::ArrangementVoiceTab::body);
    EXPECT_TRUE (editor->allOutputPill.getToggleState());
    EXPECT_TRUE (editor->moodGenerator.isVisible());
    // The ids count from 1, since 0 means no selection in a JUCE combo box. Key 5 is therefore the
    // fifth semitone name from C: C, C sharp, D, D sharp, E.
    EXPECT_EQ (editor->moodGenerator.moodBox.getText(), "Desert");
    EXPECT_EQ (editor->moodGenerator.keyBox.getText(), "E");
    EXPECT_TRUE (editor->moodGenerator.tritoneSubButton.getToggleState());
    // The expected number of bars is asked from a generator, so changing a mood's suggestion does
    // not break this test.
    AmbientGenerator generator;
    EXPECT_EQ (editor->moodGenerator.barsBox.getText(), juce::String (generator.getSuggestedBars ("Desert")));
    EXPECT_TRUE (editor->bassAddOctaveButton.getToggleState());
    // The combo and the knob show the same setting, so the limit has to hold in both.
    EXPECT_EQ (editor->bassOctaveCombo.getText(), "+4");
    EXPECT_EQ (editor->bassOctaveKnob.getValue(), 4.0);
    EXPECT_TRUE (editor->modalScrim.isVisible()) << "the open mood panel brings the scrim";

    // Closed in this order because the editor works on a reference to the processor.
    editor.reset();
    processor.reset();
}

// A preview is started by the editor but sounds in processBlock. Closing the editor has to leave
// word for the audio side, which then ends the notes in its next block.
TEST (EditorConstruction, ClosingTheEditorEndsASoundingPreview)
{
    EditorFixture fixture (2);
    auto& processor = *fixture.processor;
    // The same block size as runBlock uses.
    processor.prepareToPlay (48000.0, 512);

    // A chord auditioned from the editor, sounding in the plug-in's output.
    processor.publishPreviewCommand ({{1, 60}, {1, 64}, {2, 48}}, 100, false);
    // The first block picks up the published command and starts the notes.
    const auto started = notesOf (runBlock (processor), true);
    // notesOf sorts its result, so the expected list has to be in order of channel and then note.
    // An ASSERT, because without sounding notes the check after closing would compare two empty
    // lists.
    ASSERT_EQ (started, (std::vector<ChannelNote>{{1, 60}, {1, 64}, {2, 48}}));

    fixture.closeEditor();

    // Equality catches both a note left sounding and a note-off for a note that was not started.
    EXPECT_EQ (notesOf (runBlock (processor), false), started) << "no note may stay stuck once the editor is gone";
    processor.releaseResources();
}

// Repeats the whole life of the editor on one processor, with 32 sections to build each time. A
// listener, timer or message that outlives its editor shows up as a call into a deleted object.
TEST (EditorConstruction, OpensAndClosesAHundredTimes)
{
    EditorFixture fixture (32);

    for (int i = 0; i < 100; ++i)
    {
        // Closing comes first because the fixture starts with an open editor. The change message
        // is then sent synchronously while no editor exists; a posted one could be delivered after
        // the next editor had opened and would prove nothing.
        fixture.closeEditor();
        // A change message of the update checker after closing reaches no editor.
        fixture.processor->getUpdateChecker().sendSynchronousChangeMessage();
        fixture.openEditor();
        // Runs what opening and closing have posted before this editor is closed in the next
        // round.
        pumpMessages();
    }

    EXPECT_EQ (fixture.editor->sectionRow.sections.size(), 32u);
}

// Checks just that the callbacks are set, not what they do; several handlers are exercised in the
// tests that follow. An unset one would leave its control without effect, and no other check need
// notice.
TEST (EditorConstruction, EveryCallbackOfTheChildrenIsWired)
{
    EditorFixture fixture;
    auto& e = *fixture.editor;
    auto& roll = e.pianoRoll;
    auto& row = e.sectionRow;
    auto& popover = e.chordEditPopover;

    const std::pair<const char*, bool> callbacks[] = {
        {"popover onCancel", popover.onCancel != nullptr},
        {"popover onApply", popover.onApply != nullptr},
        {"popover onInsert", popover.onInsert != nullptr},
        {"popover onDraftChanged", popover.onDraftChanged != nullptr},
        {"popover onPreviewStart", popover.onPreviewStart != nullptr},
        {"popover onPreviewStop", popover.onPreviewStop != nullptr},
        {"popover onUndoRedo", popover.onUndoRedo != nullptr},
        {"popover onModeChanged", popover.onModeChanged != nullptr},
        {"confirmation onClosed", e.confirmationDialog.onClosed != nullptr},
        {"rename onRename", e.sectionRenameDialog.onRename != nullptr},
        {"rename onStatus", e.sectionRenameDialog.onStatus != nullptr},
        {"rename onClosed", e.sectionRenameDialog.onClosed != nullptr},
        {"bass octave knob", e.bassOctaveKnob.onRightClick != nullptr},
        {"body octave knob", e.bodyOctaveKnob.onRightClick != nullptr},
        {"shimmer octave knob", e.shimmerOctaveKnob.onRightClick != nullptr},
        {"body voicing knob", e.bodyVoicingKnob.onRightClick != nullptr},
        {"shimmer voicing knob", e.shimmerVoicingKnob.onRightClick != nullptr},
        {"output knob", e.outputLayerKnob.onRightClick != nullptr},
        {"roll onChordMouseDown", roll.onChordMouseDown != nullptr},
        {"roll onChordDrag", roll.onChordDrag != nullptr},
        {"roll onChordMouseUp", roll.onChordMouseUp != nullptr},
        {"roll onHoverChanged", roll.onHoverChanged != nullptr},
        {"roll onRightClick", roll.onRightClick != nullptr},
        {"roll onEmptyClick", roll.onEmptyClick != nullptr},
        {"roll onAddChordColumnClick", roll.onAddChordColumnClick != nullptr},
        {"roll onAddColumnHoverChanged", roll.onAddColumnHoverChanged != nullptr},
        {"roll onSizeChanged", roll.onSizeChanged != nullptr},
        {"mood onClose", e.moodGenerator.onClose != nullptr},
        {"mood onSettingsChanged", e.moodGenerator.onSettingsChanged != nullptr},
        {"mood onGenerated", e.moodGenerator.onGenerated != nullptr},
        {"help onClose", e.helpComponent.onClose != nullptr},
        {"help onTelemetryToggled", e.helpComponent.onTelemetryToggled != nullptr},
        {"help onContactSupport", e.helpComponent.onContactSupport != nullptr},
        {"support projectJsonProvider", e.supportDialog->projectJsonProvider != nullptr},
        {"support onDismiss", e.supportDialog->onDismiss != nullptr},
        {"welcome onContinue", e.welcomeDialog->onContinue != nullptr},
        {"presets onApplyPreset", e.chordJsonOverlay->onApplyPreset != nullptr},
        {"presets onApplyPresets", e.chordJsonOverlay->onApplyPresets != nullptr},
        {"presets onClosed", e.chordJsonOverlay->onClosed != nullptr},
        {"projects onSave", e.projectLibrary.onSave != nullptr},
        {"projects onLoad", e.projectLibrary.onLoad != nullptr},
        {"projects onDelete", e.projectLibrary.onDelete != nullptr},
        {"projects onOpenFolder", e.projectLibrary.onOpenFolder != nullptr},
        {"auto-advance onClick", e.autoAdvanceButton.onClick != nullptr},
        {"row onSectionSelected", row.onSectionSelected != nullptr},
        {"row onHoverChanged", row.onHoverChanged != nullptr},
        {"row onSectionContextMenu", row.onSectionContextMenu != nullptr},
        {"row onAddSection", row.onAddSection != nullptr},
        {"row onSectionsReordered", row.onSectionsReordered != nullptr},
        {"scale button onClick", e.editorScaling->onClick != nullptr},
    };
    // The loop goes on after a failure, so one run names the whole set of missing callbacks.
    for (const auto& [name, wired] : callbacks)
        EXPECT_TRUE (wired) << name;
}

// Calls handlers directly, without mouse or keyboard. Each step first puts the editor into a state
// that the handler has to change, so that a handler doing nothing fails.
TEST (EditorConstruction, TheWiringsOwnHandlers)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;

    // The popover's mode switch lays the editor out for it.
    e.chordEditPopover.setVisible (true);
    // Empty bounds, so the rectangle checked below can come only from the layout the handler runs.
    e.chordEditPopover.setBounds ({});
    e.chordEditPopover.onModeChanged();
    // x, y, width and height: 10 + 580 = 590, which leaves a margin of 10 on both sides of the 600
    // wide canvas.
    EXPECT_EQ (e.chordEditPopover.getBounds(), juce::Rectangle<int> (10, 134, 580, 335));
    e.chordEditPopover.setVisible (false);

    // The rename dialog's complaint goes to the status line in the busy colour.
    e.sectionRenameDialog.onStatus ("Status: Section name required");
    EXPECT_EQ (e.statusLabel.getText(), "Status: Section name required");
    EXPECT_EQ (textColour (e.statusLabel), 0xFFF9E2AFu);

    // Closing the rename dialog lays out again, which takes the scrim away.
    e.sectionRenameDialog.setVisible (true);
    // The scrim follows the visible dialogs when the editor is laid out, so showing the dialog has
    // to be followed by a layout.
    e.layoutChildren();
    ASSERT_TRUE (e.modalScrim.isVisible());
    // The dialog is hidden before its callback runs, because the layout made by the callback looks
    // at what is still visible.
    e.sectionRenameDialog.setVisible (false);
    e.sectionRenameDialog.onClosed();
    EXPECT_FALSE (e.modalScrim.isVisible());

    // The help dialog's Close hides it; the presets overlay's close restarts the refresh.
    e.helpComponent.setVisible (true);
    e.helpComponent.onClose();
    EXPECT_FALSE (e.helpComponent.isVisible());
    // Stopped by hand first. With the refresh already running, the check below would pass even if
    // the handler did nothing.
    e.stopTimer (VelmoranEditor::kRefreshTimerId);
    e.chordJsonOverlay->onClosed();
    EXPECT_TRUE (e.isTimerRunning (VelmoranEditor::kRefreshTimerId));
    // 33 ms is about 30 refreshes a second.
    EXPECT_EQ (e.getTimerInterval (VelmoranEditor::kRefreshTimerId), 33);
}

// Follows the welcome from the first opening through its acknowledgement to a second editor on the
// same processor, which must not show it again.
TEST (EditorConstruction, TheFirstOpeningShowsTheWelcomeOverTheWholeCanvas)
{
    EditorFixture fixture (0, true);
    auto& e = *fixture.editor;

    ASSERT_TRUE (e.welcomeDialog->isVisible());
    EXPECT_EQ (e.welcomeDialog->getBounds(), juce::Rectangle<int> (0, 0, 600, 860));
    auto& wrapper = e.contentWrapper;
    // The front child has index count - 1 and is the menu host, so the welcome is at count - 2,
    // directly behind it.
    EXPECT_EQ (wrapper.getIndexOfChildComponent (e.welcomeDialog.get()), wrapper.getNumChildComponents() - 2)
        << "in front of everything but the menu host";
    // Returning true tells JUCE that the key was used, so undo neither runs nor travels on to
    // another component.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)))
        << "no shortcut works behind the welcome";

    // Continuing with consent stores it, and the help dialog's toggle shows it.
    e.welcomeDialog->complete();
    EXPECT_FALSE (e.welcomeDialog->isVisible());
    // Compared with the telemetry client and not with a constant, so the toggle has to agree with
    // the consent as it was stored.
    EXPECT_EQ (e.helpComponent.content.telemetryToggle.getToggleState(),
               fixture.processor->getTelemetryClient().isTelemetryEnabled());

    // The next editor finds the welcome acknowledged.
    fixture.closeEditor();
    // The same true as for the first editor, so the difference comes from the stored
    // acknowledgement.
    fixture.openEditor (true);
    EXPECT_FALSE (fixture.editor->welcomeDialog->isVisible());
}

// The replaced addresses have to be in place before the fixture builds the processor and the
// editor. Declared first, the named guard also stays in force until both are gone.
TEST (EditorConstruction, DialogsTakeTheProductsTextsAndTheProcessorsAddresses)
{
    ServiceEndpoints endpoints;
    endpoints.supportUrl = "https://support.example.invalid/api/plugin-support";
    endpoints.guideUrl = "https://site.example.invalid/velmoran/guide/";
    const ScopedServiceEndpoints replaced (endpoints);
    EditorFixture fixture;
    auto& e = *fixture.editor;

    const auto& help = e.helpComponent.getConfig();
    EXPECT_EQ (help.productName, "Velmoran");
    // Written out here, so this line has to change together with the product's version.
    EXPECT_EQ (help.version, "1.3.4");
    EXPECT_EQ (help.guideUrl, endpoints.guideUrl);
    ASSERT_EQ (help.sections.size(), 9u);
    EXPECT_EQ (help.sections[0].title, "Quick start");
    // Just the first line of the text: the first false leaves out the line break itself.
    EXPECT_EQ (help.sections[0].body.upToFirstOccurrenceOf ("\n", false, false),
               "1. Route Velmoran's MIDI channel 1 to an instrument.");
    EXPECT_EQ (help.sections[3].rows.size(), 4u);
    EXPECT_EQ (help.sections[8].rows[1].first, "Cmd/Ctrl + Shift + Z");
    EXPECT_TRUE (help.mcpDescription.startsWith ("Connect an AI client"));
    EXPECT_TRUE (help.creditsText.isEmpty());

    const auto& support = e.supportDialog->getConfig();
    const auto& telemetry = fixture.processor->getTelemetryClient().getConfig();
    EXPECT_EQ (support.productId, "velmoran");
    // Support requests and telemetry have to report the same version and format, so one is checked
    // against the other.
    EXPECT_EQ (support.version, telemetry.version);
    EXPECT_EQ (support.format, telemetry.format);
    EXPECT_EQ (support.projectToggleLabel, "Include current project JSON");
    EXPECT_EQ (support.endpointUrl, endpoints.supportUrl);

    // The help dialog shows the bridge's instance ID and lets it be copied.
    const auto id = fixture.processor->getMcpBridge()->getInstanceId();
    // Without this, two empty strings would count as a matching ID below.
    ASSERT_TRUE (id.isNotEmpty());
    EXPECT_EQ (e.helpComponent.content.instanceId, id);
    EXPECT_EQ (e.helpComponent.content.instanceIdLabel.getText(), id);
    EXPECT_TRUE (e.helpComponent.content.copyIdButton.isEnabled());
}

TEST (EditorConstruction, TheProjectLibraryIsWiredToTheProjectActions)
{
    EditorFixture fixture (2);
    auto& e = *fixture.editor;

    // triggerClick posts the click, so the handler runs when the messages are pumped.
    e.projectsButton.triggerClick();
    pumpMessages();
    ASSERT_TRUE (e.projectLibrary.isVisible());
    EXPECT_EQ (e.projectLibrary.getBounds(), juce::Rectangle<int> (0, 0, 600, 860));

    e.projectLibrary.onSave ("Night drive", "two sections");
    ASSERT_EQ (e.projectLibrary.entries.size(), 1u);
    // A copy of the file, which stays valid when the library rebuilds its list.
    const auto saved = e.projectLibrary.entries.front().file;
    EXPECT_TRUE (saved.existsAsFile());

    // Loading it back replaces the document and the editor shows it, without calling it a
    // change from outside.
    fixture.processor->setSectionChain (makeSectionChain (5));
    e.projectLibrary.onLoad (saved);
    EXPECT_EQ (fixture.processor->getSectionChain().sections.size(), 2u);
    EXPECT_EQ (e.sectionRow.sections.size(), 2u);
    // The editor remembers the last count of outside changes it has seen. If its own load left the
    // two apart, the next refresh would take the load for a change from outside.
    EXPECT_EQ (e.lastSeenExternalChange, fixture.processor->getExternalChangeCount());
    EXPECT_TRUE (e.supportDialog->projectJsonProvider().contains ("Night drive"))
        << "a support request can attach the current project";
}
