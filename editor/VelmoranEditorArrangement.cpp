// The arrangement and output-layer controls as the editor shows them.

#include "editor/VelmoranEditor.h"

#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/EditorPalette.h"
#include "arrangement/OutputLayerRouting.h"
#include "engine/VoicingNames.h"

namespace
{
using namespace EditorPalette;
using Mode = VelmoranProcessor::OutputLayerMode;

// An octave combo's item id is the octave plus this offset, so octave -2 has id 3 and octave 2 has
// id 7. syncArrangementKnobsFromComboBoxes() subtracts a literal 5 for the same mapping, so the
// two must change together.
constexpr int kOctaveIdOffset = 5;
// Voicing combos number their items from 1, one above the voicing index, because a juce::ComboBox
// reports id 0 when nothing is selected.
constexpr int kSmoothVoicingId = kSmoothVoicingIndex + 1;

// Membership of the layered modes; All (and anything outside) belongs to no single layer.
bool modeHasLayer (int mode, int layer)
{
    // The range test has to come first: it keeps a negative or too large mode from indexing the
    // table.
    return mode >= 1 && mode < OutputLayerRouting::kNumOutputLayerModes &&
           OutputLayerRouting::kChannelOneLayers[(size_t)mode][(size_t)layer];
}
// The three helpers from here name the table's columns: 0 is bass, 1 is body and 2 is shimmer.
bool modeHasBass (int mode)
{
    return modeHasLayer (mode, 0);
}
bool modeHasBody (int mode)
{
    return modeHasLayer (mode, 1);
}
bool modeHasShimmer (int mode)
{
    return modeHasLayer (mode, 2);
}
// Picks out the modes that callers fold to All when the progression has no shimmer notes. Bass
// with shimmer therefore falls back to All, not to bass alone.
bool isAllOrShimmerBearing (int mode)
{
    return mode == 0 || modeHasShimmer (mode);
}

// The mode made of a set of layers; none or all three is All.
int modeForLayers (bool bass, bool body, bool shimmer)
{
    // The set is looked up in the routing table instead of being computed, so the numbering of the
    // layer pairs is not repeated here. An unmatched set falls through to 0.
    for (int mode = 1; mode < OutputLayerRouting::kNumOutputLayerModes; ++mode)
        if (modeHasBass (mode) == bass && modeHasBody (mode) == body && modeHasShimmer (mode) == shimmer)
            return mode;
    return 0;
}
} // namespace

juce::Colour VelmoranEditor::voiceColour (ArrangementVoiceTab tab)
{
    // There is no default label, so a compiler can warn when an enumerator is added. Body breaks
    // out to the final return, which also gives a value outside the enum the body colour.
    switch (tab)
    {
    case ArrangementVoiceTab::bass:
        return juce::Colour (kBassLayer);
    case ArrangementVoiceTab::shimmer:
        return juce::Colour (kShimmerLayer);
    case ArrangementVoiceTab::body:
        break;
    }
    return juce::Colour (kBodyLayer);
}

// Gives the playback mode in a form that can be used as an index. A number outside the known modes
// is shown as All; the processor's own value is left as it is.
VelmoranProcessor::OutputLayerMode VelmoranEditor::outputModeForDisplay() const
{
    const auto mode = processor.getPlaybackOutputLayerMode();
    return static_cast<Mode> (mode >= 0 && mode < VelmoranProcessor::kNumOutputLayerModes ? mode : 0);
}

// Recolours the four tabs and sets their toggles from selectedVoiceTab. It is also how a tab's
// toggle is put right after a click that changed nothing.
void VelmoranEditor::updateArrangementVoiceTabButtons()
{
    const std::array<std::pair<juce::TextButton*, juce::uint32>, 4> tabs{{{&allVoiceTab, kAllLayers},
                                                                          {&bassVoiceTab, kBassLayer},
                                                                          {&bodyVoiceTab, kBodyLayer},
                                                                          {&shimmerVoiceTab, kShimmerLayer}}};
    for (const auto& [tab, accent] : tabs)
    {
        tab->setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
        tab->setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurfaceHover));
        tab->setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
        tab->setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
        tab->setColour (EditorColourIds::roleAccentColourId, juce::Colour (accent));
    }

    // The All tab is an action, not a page: handleArrangementButton() answers it by setting the
    // output layers to All. Its toggle therefore stays off, whatever tab is selected. The states
    // are set without notification, since a notifying change would count as a click and come back
    // to the button listener.
    allVoiceTab.setToggleState (false, juce::dontSendNotification);
    bassVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::bass, juce::dontSendNotification);
    bodyVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::body, juce::dontSendNotification);
    shimmerVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::shimmer, juce::dontSendNotification);
}

void VelmoranEditor::styleVoiceParameterButton (juce::TextButton& button, juce::Colour colour)
{
    // Tints the surface with the layer's colour, 6 percent when off and 18 percent when on. Where
    // a surface channel is 40 and the colour's is 140, the button gets about 46 off and 58 on.
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface).interpolatedWith (colour, 0.06f));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurface).interpolatedWith (colour, 0.18f));
    button.setColour (juce::TextButton::textColourOffId,
                      juce::Colour (kSecondaryText).interpolatedWith (colour, 0.30f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
    button.setColour (EditorColourIds::accentColourId, colour);
    // The button refers to the editor's look and feel without owning it.
    button.setLookAndFeel (&outputPillLookAndFeel);
}

// One legato button serves all three voices, so both its colour and its state depend on the
// selected tab. The piano roll, in contrast, takes the flags of all three voices whatever tab is
// open.
void VelmoranEditor::syncLegatoButtonFromState (const SectionMode::SectionData& section)
{
    styleVoiceParameterButton (legatoButton, voiceColour (selectedVoiceTab));

    const auto shown = selectedVoiceTab == ArrangementVoiceTab::bass   ? section.arrangeBassLegato
                       : selectedVoiceTab == ArrangementVoiceTab::body ? section.arrangeBodyLegato
                                                                       : section.arrangeShimmerLegato;
    // Set without notification, so that showing the state does not act like a click and write it
    // back to the document.
    if (legatoButton.getToggleState() != shown)
        legatoButton.setToggleState (shown, juce::dontSendNotification);

    // The roll keeps its own copies of the flags. Comparing them first avoids a repaint when
    // nothing has changed.
    if (pianoRoll.bassLegato != section.arrangeBassLegato || pianoRoll.bodyLegato != section.arrangeBodyLegato ||
        pianoRoll.shimmerLegato != section.arrangeShimmerLegato)
    {
        pianoRoll.bassLegato = section.arrangeBassLegato;
        pianoRoll.bodyLegato = section.arrangeBodyLegato;
        pianoRoll.shimmerLegato = section.arrangeShimmerLegato;
        pianoRoll.repaint();
    }
}

// Updates the with-shimmer button alone; the add-root and add-fifth buttons are not touched here.
void VelmoranEditor::updateBodyLayerButtons()
{
    bodyWithShimmerButton.setToggleState (readDocument (&VelmoranProcessor::PersistentState::arrangeBodyWithShimmer),
                                          juce::dontSendNotification);
}

// Shows the shimmer lane, enables or greys what depends on it, and ends by updating the output
// layer controls without storing a mode. It reads the sync mode, the compiled chords and two
// document flags, so it has to run after a change to those flags has been written.
void VelmoranEditor::updateShimmerControlsEnabledState()
{
    using State = VelmoranProcessor::PersistentState;

    const auto editable = processor.getSyncMode() != InstanceSync::Mode::follower;
    const auto recognised = readCompiledChordFacts().anyRecognised;
    const auto top = readDocument (&State::arrangeShimmerTopNoteEnabled);
    const auto colour = readDocument (&State::arrangeShimmerColorNotesEnabled);

    // Two flags encode four lanes: neither is Off, the top note alone is Top, the colour notes
    // alone are Color, and both are Halo. The four conditions exclude one another, so exactly one
    // button is lit.
    shimmerLaneOffButton.setToggleState (!top && !colour, juce::dontSendNotification);
    shimmerLaneTopButton.setToggleState (top && !colour, juce::dontSendNotification);
    shimmerLaneColorButton.setToggleState (colour && !top, juce::dontSendNotification);
    shimmerLaneHaloButton.setToggleState (top && colour, juce::dontSendNotification);

    const auto controlCursor = editable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
    // These depend on the sync mode alone, not on whether shimmer notes exist. Otherwise a lane
    // that is Off could not be switched on again.
    for (auto* control :
         std::initializer_list<juce::Component*>{&shimmerLaneOffButton, &shimmerLaneTopButton, &shimmerLaneColorButton,
                                                 &shimmerLaneHaloButton, &shimmerOctaveCombo, &shimmerOctaveKnob})
    {
        control->setEnabled (editable);
        control->setMouseCursor (controlCursor);
    }
    shimmerOctaveLabel.setEnabled (editable);

    // The icons are held by unique_ptr and may be null, hence the check before the first use.
    const auto enableIcon = [] (juce::Component* icon, bool enabled)
    {
        if (icon == nullptr)
            return;
        icon->setEnabled (enabled);
        icon->setAlpha (enabled ? 1.0f : 0.3f);
        icon->setMouseCursor (enabled ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    };
    for (auto* icon : {allLayersExportIcon.get(), bassExportIcon.get(), bodyExportIcon.get()})
        enableIcon (icon, recognised && editable);
    // The shimmer clip needs more than the other three: a lane that is on, and a recognised chord
    // that really has shimmer notes.
    enableIcon (shimmerExportIcon.get(),
                editable && (top || colour) && recognised && currentProgressionHasShimmerOutput());

    // With store false the controls are made to show the mode and the processor's setting is not
    // changed.
    syncOutputLayerButtons (outputModeForDisplay(), false);
}

// Copies the combos' selections to the knobs. Voicing knobs carry the item id itself, while octave
// knobs carry the octave, so id 7 becomes 2. Sending no notification matters: otherwise the knob
// would report a change and commit it back to the combo it came from.
void VelmoranEditor::syncArrangementKnobsFromComboBoxes()
{
    bodyVoicingKnob.setValue (bodyVoicingCombo.getSelectedId(), juce::dontSendNotification);
    shimmerVoicingKnob.setValue (shimmerVoicingCombo.getSelectedId(), juce::dontSendNotification);
    bassOctaveKnob.setValue (bassOctaveCombo.getSelectedId() - 5, juce::dontSendNotification);
    bodyOctaveKnob.setValue (bodyOctaveCombo.getSelectedId() - 5, juce::dontSendNotification);
    shimmerOctaveKnob.setValue (shimmerOctaveCombo.getSelectedId() - 5, juce::dontSendNotification);
}

bool VelmoranEditor::currentProgressionHasShimmerOutput() const
{
    return readCompiledChordFacts().hasShimmerOutput;
}

// Returns a reference to the cached facts, which a later call overwrites when another snapshot has
// been published. Callers that need a value for longer should copy it.
const VelmoranEditor::CompiledChordFacts& VelmoranEditor::readCompiledChordFacts() const
{
    // Asked several times at every refresh: a published snapshot never changes, so its chords
    // are looked through once, not copied and searched at every tick.
    auto snapshot = processor.getActivePlaybackSnapshot();
    // The read flag tells "not looked yet" from "looked and there was no snapshot", since the
    // stored pointer is null in both cases. Pointer comparison is enough because the cache shares
    // ownership: while it holds the old snapshot, a new one cannot appear at the same address.
    if (compiledChordFacts.read && snapshot == compiledChordFacts.snapshot)
        return compiledChordFacts;

    CompiledChordFacts facts;
    facts.read = true;
    if (snapshot != nullptr)
    {
        const auto& chords = snapshot->parsedChords;
        // The search ends at the first recognised chord with shimmer notes. Stopping there loses
        // nothing, because anyRecognised has been set by then.
        for (size_t i = 0; i < chords.size() && !facts.hasShimmerOutput; ++i)
        {
            if (!chords[i].recognised)
                continue;
            facts.anyRecognised = true;
            // The parsed and the compiled chords are matched by index. The size check covers a
            // compiled list that is shorter, in which case the chord counts as having no shimmer.
            // Layer 2 is shimmer.
            facts.hasShimmerOutput = i < snapshot->chords.size() && !snapshot->chords[i].layerNotes[2].empty();
        }
    }
    // Moved last, because the loop above still reads through this pointer.
    facts.snapshot = std::move (snapshot);
    compiledChordFacts = std::move (facts);
    return compiledChordFacts;
}

// Shows a mode on the pills, the knob, its label and the tabs, then refreshes the export tooltips.
// With store true it first settles which mode is valid for this progression and writes it to the
// processor if it differs from the current one.
void VelmoranEditor::syncOutputLayerButtons (VelmoranProcessor::OutputLayerMode mode, bool store)
{
    const auto hasShimmer = currentProgressionHasShimmerOutput();
    const auto requested = static_cast<int> (mode);
    // Without shimmer notes, All and the modes that contain shimmer count as All. A request for
    // shimmer (3) becomes 0, while bass (1) stays 1.
    const auto effective = !hasShimmer && isAllOrShimmerBearing (requested) ? 0 : requested;
    auto shown = requested;

    if (store)
    {
        const auto current = processor.getPlaybackOutputLayerMode();
        shown = effective;
        // A current mode above 6 is already treated as All on this page, so a request for All
        // shows 0 and leaves the stored number alone. An equal mode is not written either; what
        // remains is a real change.
        if (current > 6 && effective == 0)
            shown = 0;
        else if (effective == current)
            shown = current;
        else
        {
            processor.setOutputLayerMode (effective > 6 ? 0 : effective);
            // Has to follow the write, because it reads the mode back from the processor.
            syncPianoRollOutputLayerDisplayMode();
        }
    }

    allOutputPill.setToggleState (shown == 0, juce::dontSendNotification);
    bassOutputPill.setToggleState (modeHasBass (shown), juce::dontSendNotification);
    bodyOutputPill.setToggleState (modeHasBody (shown), juce::dontSendNotification);
    // The shimmer pill needs both the mode and actual shimmer notes, so it is never lit while it
    // is disabled.
    shimmerOutputPill.setToggleState (hasShimmer && modeHasShimmer (shown), juce::dontSendNotification);
    shimmerOutputPill.setEnabled (hasShimmer);
    shimmerOutputPill.setAlpha (hasShimmer ? 1.0f : 0.45f);
    shimmerOutputPill.setMouseCursor (hasShimmer ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
    shimmerOutputPill.setTooltip (hasShimmer ? "Choose whether MIDI channel 1 includes the Shimmer layer"
                                             : "Shimmer is unavailable for MIDI channel 1 in this progression");
    updateArrangementVoiceTabButtons();

    const auto bass = juce::Colour (kBassLayer);
    const auto body = juce::Colour (kBodyLayer);
    const auto shimmer = juce::Colour (kShimmerLayer);
    // Indexed by mode number: All, the three single layers, then bass with body, bass with shimmer
    // and body with shimmer. A pair gets the even mix of its two colours. The order must follow
    // the mode numbering.
    const juce::Colour colours[] = {juce::Colour (kAllLayers),
                                    bass,
                                    body,
                                    shimmer,
                                    bass.interpolatedWith (body, 0.5f),
                                    bass.interpolatedWith (shimmer, 0.5f),
                                    body.interpolatedWith (shimmer, 0.5f)};
    // Folds everything outside 1 to 6 to 0, which keeps the index into the seven colours valid.
    // Modes that contain shimmer are folded too when there are no shimmer notes.
    const auto knobMode = (!hasShimmer && isAllOrShimmerBearing (shown)) || shown <= 0 || shown > 6 ? 0 : shown;
    const auto colour = colours[knobMode];
    // The knob counts from 1, so mode 4 sits at position 5; sliderValueChanged() takes the 1 off
    // again.
    outputLayerKnob.setValue (knobMode + 1, juce::dontSendNotification);
    outputLayerKnob.setColour (juce::Slider::rotarySliderFillColourId, colour);
    outputLayerKnob.setColour (juce::Slider::thumbColourId, colour);
    outputLayerKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
    outputLayerKnobLabel.setText (VelmoranProcessor::kOutputLayerNames[(size_t)knobMode], juce::dontSendNotification);
    // The cast selects the overload that takes an alpha from 0 to 255; 0xF0 is about 94 percent
    // opaque.
    outputLayerKnobLabel.setColour (juce::Label::textColourId, colour.withAlpha ((juce::uint8)0xF0));

    refreshMidiExportTooltips();
}

void VelmoranEditor::syncPianoRollOutputLayerDisplayMode()
{
    auto mode = 0;
    // While the chord popover is open or a draft is active, the mode stays 0 and the roll is not
    // limited to channel 1's layers. Closing the editor therefore calls for another run of this
    // method to bring the filter back.
    if (!chordEditPopover.isVisible() && !chordEditDraftActive)
    {
        mode = static_cast<int> (outputModeForDisplay());
        if (!currentProgressionHasShimmerOutput() && isAllOrShimmerBearing (mode))
            mode = 0;
    }

    // The size is worked out again before the repaint, since the displayed layers have changed. An
    // unchanged mode costs neither.
    if (pianoRoll.outputLayerDisplayMode != mode)
    {
        pianoRoll.outputLayerDisplayMode = mode;
        pianoRoll.recalculateSize();
        pianoRoll.repaint();
    }
}

//==============================================================================
// Changes made with the arrangement controls

void VelmoranEditor::handleArrangementButton (juce::Button* button)
{
    using State = VelmoranProcessor::PersistentState;

    // The toggles that are one document flag each.
    const std::array<std::pair<juce::Button*, bool State::*>, 5> flagButtons{
        {{&bassAddOctaveButton, &State::arrangeBassAddOctave},
         {&bassAddFifthButton, &State::arrangeBassAddFifth},
         {&bodyAddRootButton, &State::arrangeBodyAddRoot},
         {&bodyAddFifthButton, &State::arrangeBodyAddFifth},
         {&bodyWithShimmerButton, &State::arrangeBodyWithShimmer}}};

    // A flag button's toggle state is the value to store, so the button must have flipped before
    // this runs. The order is fixed: write the flag, then ask for the recompile that is to use it,
    // then bring the active section up to date.
    for (const auto& [flagButton, field] : flagButtons)
    {
        if (button != flagButton)
            continue;
        if (isFollowerSharedEditingLocked())
            return;

        writeDocument (field, button->getToggleState());
        processor.requestRecompile();
        if (button == &bodyWithShimmerButton)
            updateBodyLayerButtons();
        syncToActiveSection();
        return;
    }

    // Legato differs from the flags above in two ways: the selected tab decides which field is
    // written, and the host parameters are synchronised as well. The button and the roll are then
    // set from the freshly captured state, not from the click.
    if (button == &legatoButton)
    {
        if (isFollowerSharedEditingLocked())
            return;

        const auto field = selectedVoiceTab == ArrangementVoiceTab::bass   ? &State::bassLegato
                           : selectedVoiceTab == ArrangementVoiceTab::body ? &State::bodyLegato
                                                                           : &State::shimmerLegato;
        writeDocument (field, legatoButton.getToggleState());
        processor.requestRecompile();
        processor.syncHostParametersFromProcessorState();
        syncLegatoButtonFromState (processor.captureCurrentState());
        syncToActiveSection();
    }
    else if (button == &bassVoiceTab || button == &bodyVoiceTab || button == &shimmerVoiceTab)
    {
        // Choosing a tab changes what the editor shows, not the shared music settings, so the
        // follower lock is not checked.
        selectArrangementVoiceTab (button == &bassVoiceTab   ? ArrangementVoiceTab::bass
                                   : button == &bodyVoiceTab ? ArrangementVoiceTab::body
                                                             : ArrangementVoiceTab::shimmer);
    }
    else if (button == &shimmerLaneOffButton || button == &shimmerLaneTopButton || button == &shimmerLaneColorButton ||
             button == &shimmerLaneHaloButton)
    {
        if (isFollowerSharedEditingLocked())
            return;

        applyShimmerLaneMode (button == &shimmerLaneOffButton     ? ShimmerLaneMode::off
                              : button == &shimmerLaneTopButton   ? ShimmerLaneMode::top
                              : button == &shimmerLaneColorButton ? ShimmerLaneMode::color
                                                                  : ShimmerLaneMode::halo);
    }
    else if (button == &syncOffButton || button == &syncLeaderButton || button == &syncFollowerButton)
    {
        // The follower lock is not checked here: a locked instance must still be able to leave
        // follower mode.
        applySyncModeFromUi (button == &syncOffButton      ? InstanceSync::Mode::off
                             : button == &syncLeaderButton ? InstanceSync::Mode::leader
                                                           : InstanceSync::Mode::follower,
                             false);
    }
    else if (button == &allVoiceTab || button == &allOutputPill)
    {
        // The All tab and the All pill do the same thing. The output choice is made without the
        // follower lock check that guards the musical settings above.
        setOutputLayerModeFromUi (Mode::all);
    }
    else if (button == &bassOutputPill || button == &bodyOutputPill || button == &shimmerOutputPill)
    {
        toggleOutputLayerModeFromUi (button == &bassOutputPill   ? Mode::bass
                                     : button == &bodyOutputPill ? Mode::body
                                                                 : Mode::shimmer);
    }
}

// Switches the voice whose controls are shown and stores the choice in the document, with bass as
// 0, body as 1 and shimmer as 2.
void VelmoranEditor::selectArrangementVoiceTab (ArrangementVoiceTab tab)
{
    // Choosing the open tab again still resets the buttons, because the click may have changed a
    // toggle.
    if (tab == selectedVoiceTab)
    {
        updateArrangementVoiceTabButtons();
        return;
    }

    selectedVoiceTab = tab;
    const auto stored = tab == ArrangementVoiceTab::body ? 1 : static_cast<int> (tab);
    {
        // The comparison and the write share one lock, so the value cannot change between them,
        // and the state tree is rebuilt only when the tab really differs.
        const juce::ScopedLock lock (processor.stateLock);
        if (processor.persistentState.selectedArrangementVoiceTab != stored)
        {
            processor.persistentState.selectedArrangementVoiceTab = stored;
            processor.rebuildStateTreeLocked();
        }
    }

    updateArrangementVoiceTabButtons();
    // Depends on selectedVoiceTab having been set above: the legato button takes its colour and
    // state from the new voice. The layout comes last and shows that voice's controls.
    syncLegatoButtonFromState (processor.captureCurrentState());
    layoutChildren();
}

void VelmoranEditor::applyShimmerLaneMode (ShimmerLaneMode mode)
{
    using State = VelmoranProcessor::PersistentState;

    // The lane is stored as two flags, and Halo sets both. Color clears the top note and sets the
    // colour notes. updateShimmerControlsEnabledState() reads the flags back to light the matching
    // button, so it has to come after both writes.
    writeDocument (&State::arrangeShimmerTopNoteEnabled, mode == ShimmerLaneMode::top || mode == ShimmerLaneMode::halo);
    processor.requestRecompile();
    writeDocument (&State::arrangeShimmerColorNotesEnabled,
                   mode == ShimmerLaneMode::color || mode == ShimmerLaneMode::halo);
    processor.requestRecompile();

    updateShimmerControlsEnabledState();
    syncToActiveSection();
}

//==============================================================================
// Knobs and combo boxes

namespace
{
// Separates the knobs whose value is an octave from the voicing knobs, whose value is already a
// combo item id.
bool isOctaveKnob (const VelmoranEditor& editor, const juce::Slider* slider)
{
    return slider == &editor.bassOctaveKnob || slider == &editor.bodyOctaveKnob || slider == &editor.shimmerOctaveKnob;
}
} // namespace

void VelmoranEditor::sliderValueChanged (juce::Slider* slider)
{
    // The output layer knob takes effect at every change, even during a drag. Position 1 and
    // positions outside 2 to 7 mean All; position 4 is mode 3.
    if (slider == &outputLayerKnob)
    {
        const auto value = juce::roundToInt (outputLayerKnob.getValue());
        setOutputLayerModeFromUi (value >= 2 && value <= 7 ? static_cast<Mode> (value - 1) : Mode::all);
        return;
    }

    // A drag commits once, when it ends; keys and the wheel commit each step.
    if (!slider->isMouseButtonDown())
        commitArrangementKnobValue (slider);
}

void VelmoranEditor::sliderDragEnded (juce::Slider* slider)
{
    // The output layer knob is left out because sliderValueChanged() has already applied its
    // value.
    if (slider != &outputLayerKnob)
        commitArrangementKnobValue (slider);
}

// Passes a knob's value to its combo, which is the knob's route to the document. A slider that is
// not one of the five pairs is ignored.
void VelmoranEditor::commitArrangementKnobValue (juce::Slider* slider)
{
    const std::array<std::pair<juce::Slider*, juce::ComboBox*>, 5> pairs{{{&bassOctaveKnob, &bassOctaveCombo},
                                                                          {&bodyOctaveKnob, &bodyOctaveCombo},
                                                                          {&shimmerOctaveKnob, &shimmerOctaveCombo},
                                                                          {&bodyVoicingKnob, &bodyVoicingCombo},
                                                                          {&shimmerVoicingKnob, &shimmerVoicingCombo}}};
    for (const auto& [knob, combo] : pairs)
    {
        if (knob != slider)
            continue;

        const auto value = juce::roundToInt (knob->getValue());
        // Octave knob -2 becomes id 3, while voicing knob 2 stays id 2.
        const auto id = isOctaveKnob (*this, knob) ? value + kOctaveIdOffset : value;
        // The synchronous notification runs comboBoxChanged() before this call returns, so the
        // value is stored by then. That handler sets the knobs silently, which ends the circle. A
        // drag that finishes on its starting value changes nothing.
        if (id != combo->getSelectedId())
            combo->setSelectedId (id, juce::sendNotificationSync);
        return;
    }
}

// The place where key, scale, voicing and octave choices enter the document, whether they come
// from a combo, a knob or a knob's menu. Nothing is written while the follower lock holds.
void VelmoranEditor::comboBoxChanged (juce::ComboBox* combo)
{
    using State = VelmoranProcessor::PersistentState;

    if (combo == &keyCombo || combo == &scaleCombo)
    {
        // Key, scale and tempo are applied together, so the stored tempo is passed along to keep
        // it as it is.
        if (!isFollowerSharedEditingLocked())
            applyGlobalScaleSettings (keyCombo.getText().trim(), scaleCombo.getText().trim(),
                                      readDocument (&State::currentSuggestedBpm));
        return;
    }

    if (isFollowerSharedEditingLocked())
        return;

    if (combo == &bodyVoicingCombo || combo == &shimmerVoicingCombo)
    {
        const auto id = combo->getSelectedId();
        // Item ids start at 1 and voicing indices at 0, so id 3 is index 2. An id outside the
        // inversion range, including 0 for no selection, selects the smooth voicing.
        const auto index = id >= 1 && id <= kNumInversionTypes ? id - 1 : kSmoothVoicingId - 1;
        {
            // The body voicing is kept in two fields that must agree. Writing both under one lock,
            // with one rebuild, means nobody who takes the lock sees one without the other; two
            // calls of writeDocument() would not give that. A shimmer change leaves inversionType
            // alone.
            const juce::ScopedLock lock (processor.stateLock);
            auto& state = processor.persistentState;
            if (combo == &bodyVoicingCombo)
            {
                state.bodyVoicing = index;
                state.inversionType = index;
            }
            else
            {
                state.shimmerVoicing = index;
            }
            processor.rebuildStateTreeLocked();
        }
        processor.requestRecompile();
        processor.syncHostParametersFromProcessorState();
        syncArrangementKnobsFromComboBoxes();
        syncToActiveSection();

        // Comes after the new voicing is stored, so that a chord being edited is previewed with
        // it.
        refreshChordEditPreviewForSettings();
        return;
    }

    const std::array<std::pair<juce::ComboBox*, int State::*>, 3> octaves{
        {{&bassOctaveCombo, &State::bassOctave},
         {&bodyOctaveCombo, &State::bodyOctave},
         {&shimmerOctaveCombo, &State::shimmerOctave}}};
    for (const auto& [octaveCombo, field] : octaves)
    {
        if (combo != octaveCombo)
            continue;

        // Id 8 is octave 3. The limit keeps an unexpected id within -5 to 5: id 12 would be 7 and
        // is stored as 5.
        writeDocument (field, juce::jlimit (-5, 5, combo->getSelectedId() - kOctaveIdOffset));
        processor.requestRecompile();
        syncArrangementKnobsFromComboBoxes();
        syncToActiveSection();
        return;
    }
}

// Offers the combo's items as a menu at the knob. The combo is captured by reference for the later
// answer, so it must belong to this editor.
void VelmoranEditor::showArrangementKnobMenu (juce::Slider& knob, juce::ComboBox& combo)
{
    if (!knob.isEnabled() || !combo.isEnabled())
        return;

    juce::PopupMenu menu;
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        const auto id = combo.getItemId (i);
        // The menu reuses the combo's item ids, so the result can be handed straight to
        // setSelectedId().
        menu.addItem (id, combo.getItemText (i), true, id == combo.getSelectedId());
    }

    const auto options = juce::PopupMenu::Options().withTargetComponent (&knob);
    menu.showMenuAsync (tarvik::PopupMenuPlacement::placeWithinEditor (options),
                        [safeThis = juce::Component::SafePointer<VelmoranEditor> (this), &combo] (int result)
                        {
                            // The menu is asynchronous and the editor may be gone when the answer
                            // comes. This check must precede any use of the combo, which would be
                            // gone too. A result of 0 means that the menu was dismissed.
                            if (safeThis == nullptr || result <= 0)
                                return;
                            // Notifies synchronously, so comboBoxChanged() has handled the choice
                            // before the knobs are synchronised below.
                            combo.setSelectedId (result, juce::sendNotificationSync);
                            safeThis->syncArrangementKnobsFromComboBoxes();
                        });
}

//==============================================================================
// Channel 1's output layers

void VelmoranEditor::setOutputLayerModeFromUi (VelmoranProcessor::OutputLayerMode mode)
{
    const auto requested = static_cast<int> (mode);
    const auto layered = requested >= 0 && requested <= 6;
    auto stored = layered ? requested : 0;
    auto shown = requested;

    // Without shimmer notes, a request for shimmer (3) is both stored and shown as All (0), while
    // body (2) passes unchanged.
    if (!currentProgressionHasShimmerOutput() && layered && isAllOrShimmerBearing (requested))
        stored = shown = 0;

    // Stored first, because the piano roll update reads the mode back from the processor. When the
    // processor reports the value just stored, the store step in syncOutputLayerButtons() finds it
    // equal and does not write again.
    processor.setOutputLayerMode (stored);
    syncPianoRollOutputLayerDisplayMode();
    syncOutputLayerButtons (static_cast<Mode> (shown), true);
    refreshMidiExportTooltips();
}

void VelmoranEditor::toggleOutputLayerModeFromUi (VelmoranProcessor::OutputLayerMode layer)
{
    // There is nothing to switch on when the progression has no shimmer notes, so the request ends
    // at All.
    if (layer == Mode::shimmer && !currentProgressionHasShimmerOutput())
    {
        setOutputLayerModeFromUi (Mode::all);
        return;
    }

    const auto current = processor.getPlaybackOutputLayerMode();
    // From All, or from a mode above 6, the first click selects that layer alone instead of taking
    // it away from the full set.
    if (current < 1 || current > 6)
    {
        setOutputLayerModeFromUi (layer);
        return;
    }

    // From here the click flips one layer in the current set. With bass and body on, clicking body
    // leaves bass; clicking bass after that empties the set, which gives All. Adding shimmer to
    // bass and body also gives All.
    auto bass = modeHasBass (current);
    auto body = modeHasBody (current);
    auto shimmer = modeHasShimmer (current);
    if (layer == Mode::bass)
        bass = !bass;
    else if (layer == Mode::body)
        body = !body;
    else
        shimmer = !shimmer;

    setOutputLayerModeFromUi (static_cast<Mode> (modeForLayers (bass, body, shimmer)));
}

void VelmoranEditor::showOutputLayerKnobMenu()
{
    if (!outputLayerKnob.isEnabled())
        return;

    const auto has = currentProgressionHasShimmerOutput();
    const auto mode = processor.getPlaybackOutputLayerMode();
    // The tick follows the same folding as the knob: modes above 6, and shimmer modes without
    // shimmer notes, are ticked as All.
    const auto ticked = mode > 6 || mode == 0 || (!has && modeHasShimmer (mode)) ? 0 : mode;

    juce::PopupMenu menu;
    for (int m = 0; m < VelmoranProcessor::kNumOutputLayerModes; ++m)
    {
        const auto enabled = has || !isAllOrShimmerBearing (m);
        // Item ids are the mode plus 1, because a popup menu returns 0 when it is dismissed.
        menu.addItem (m + 1, VelmoranProcessor::kOutputLayerNames[(size_t)m], enabled, m == ticked);
    }

    const auto options = juce::PopupMenu::Options().withTargetComponent (&outputLayerKnob);
    menu.showMenuAsync (tarvik::PopupMenuPlacement::placeWithinEditor (options),
                        [safeThis = juce::Component::SafePointer<VelmoranEditor> (this)] (int result)
                        {
                            // As with the other knob menu, the editor may have closed before the
                            // answer arrives.
                            if (safeThis == nullptr || result <= 0)
                                return;
                            // Undoes the plus 1 of the item ids: result 5 is mode 4, and result 1
                            // is All.
                            safeThis->setOutputLayerModeFromUi (
                                result >= 2 && result <= 7 ? static_cast<Mode> (result - 1) : Mode::all);
                        });
}
