// The arrangement and output-layer controls as the editor shows them.

#include "editor/VelmoranEditor.h"

#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/EditorPalette.h"

namespace
{
using namespace EditorPalette;
using Mode = VelmoranProcessor::OutputLayerMode;

bool modeHasBass (int mode)
{
    return mode == 1 || mode == 4 || mode == 5;
}
bool modeHasBody (int mode)
{
    return mode == 2 || mode == 4 || mode == 6;
}
bool modeHasShimmer (int mode)
{
    return mode == 3 || mode == 5 || mode == 6;
}
bool isAllOrShimmerBearing (int mode)
{
    return mode == 0 || modeHasShimmer (mode);
}
} // namespace

juce::Colour VelmoranEditor::voiceColour (ArrangementVoiceTab tab)
{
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

VelmoranProcessor::OutputLayerMode VelmoranEditor::outputModeForDisplay() const
{
    const auto mode = processor.getPlaybackOutputLayerMode();
    return static_cast<Mode> (mode >= 0 && mode < VelmoranProcessor::kNumOutputLayerModes ? mode : 0);
}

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

    allVoiceTab.setToggleState (false, juce::dontSendNotification);
    bassVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::bass, juce::dontSendNotification);
    bodyVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::body, juce::dontSendNotification);
    shimmerVoiceTab.setToggleState (selectedVoiceTab == ArrangementVoiceTab::shimmer, juce::dontSendNotification);
}

void VelmoranEditor::styleVoiceParameterButton (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface).interpolatedWith (colour, 0.06f));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurface).interpolatedWith (colour, 0.18f));
    button.setColour (juce::TextButton::textColourOffId,
                      juce::Colour (kSecondaryText).interpolatedWith (colour, 0.30f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
    button.setColour (EditorColourIds::accentColourId, colour);
    button.setLookAndFeel (&outputPillLookAndFeel);
}

void VelmoranEditor::syncLegatoButtonFromState (const SectionMode::SectionData& section)
{
    styleVoiceParameterButton (legatoButton, voiceColour (selectedVoiceTab));

    const auto shown = selectedVoiceTab == ArrangementVoiceTab::bass   ? section.arrangeBassLegato
                       : selectedVoiceTab == ArrangementVoiceTab::body ? section.arrangeBodyLegato
                                                                       : section.arrangeShimmerLegato;
    if (legatoButton.getToggleState() != shown)
        legatoButton.setToggleState (shown, juce::dontSendNotification);

    if (pianoRoll.bassLegato != section.arrangeBassLegato || pianoRoll.bodyLegato != section.arrangeBodyLegato ||
        pianoRoll.shimmerLegato != section.arrangeShimmerLegato)
    {
        pianoRoll.bassLegato = section.arrangeBassLegato;
        pianoRoll.bodyLegato = section.arrangeBodyLegato;
        pianoRoll.shimmerLegato = section.arrangeShimmerLegato;
        pianoRoll.repaint();
    }
}

void VelmoranEditor::updateBodyLayerButtons()
{
    bodyWithShimmerButton.setToggleState (readDocument (&VelmoranProcessor::PersistentState::arrangeBodyWithShimmer),
                                          juce::dontSendNotification);
}

void VelmoranEditor::updateShimmerControlsEnabledState()
{
    using State = VelmoranProcessor::PersistentState;

    const auto editable = processor.getSyncMode() != InstanceSync::Mode::follower;
    const auto chords = processor.getChords();
    const auto recognised =
        std::any_of (chords.begin(), chords.end(), [] (const ChordData& chord) { return chord.recognised; });
    const auto top = readDocument (&State::arrangeShimmerTopNoteEnabled);
    const auto colour = readDocument (&State::arrangeShimmerColorNotesEnabled);

    shimmerLaneOffButton.setToggleState (!top && !colour, juce::dontSendNotification);
    shimmerLaneTopButton.setToggleState (top && !colour, juce::dontSendNotification);
    shimmerLaneColorButton.setToggleState (colour && !top, juce::dontSendNotification);
    shimmerLaneHaloButton.setToggleState (top && colour, juce::dontSendNotification);

    const auto controlCursor = editable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
    for (auto* control :
         std::initializer_list<juce::Component*>{&shimmerLaneOffButton, &shimmerLaneTopButton, &shimmerLaneColorButton,
                                                 &shimmerLaneHaloButton, &shimmerOctaveCombo, &shimmerOctaveKnob})
    {
        control->setEnabled (editable);
        control->setMouseCursor (controlCursor);
    }
    shimmerOctaveLabel.setEnabled (editable);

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
    enableIcon (shimmerExportIcon.get(),
                editable && (top || colour) && recognised && currentProgressionHasShimmerOutput());

    syncOutputLayerButtons (outputModeForDisplay(), false);
}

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
    const auto chords = processor.getChords();
    const auto snapshot = processor.getActivePlaybackSnapshot();
    if (snapshot == nullptr)
        return false;

    for (size_t i = 0; i < chords.size(); ++i)
        if (chords[i].recognised && i < snapshot->chords.size() && !snapshot->chords[i].layerNotes[2].empty())
            return true;

    return false;
}

void VelmoranEditor::syncOutputLayerButtons (VelmoranProcessor::OutputLayerMode mode, bool store)
{
    const auto hasShimmer = currentProgressionHasShimmerOutput();
    const auto requested = static_cast<int> (mode);
    const auto effective = !hasShimmer && isAllOrShimmerBearing (requested) ? 0 : requested;
    const auto shown = store ? effective : requested;

    allOutputPill.setToggleState (shown == 0, juce::dontSendNotification);
    bassOutputPill.setToggleState (modeHasBass (shown), juce::dontSendNotification);
    bodyOutputPill.setToggleState (modeHasBody (shown), juce::dontSendNotification);
    shimmerOutputPill.setToggleState (hasShimmer && modeHasShimmer (shown), juce::dontSendNotification);
    shimmerOutputPill.setEnabled (hasShimmer);
    shimmerOutputPill.setAlpha (hasShimmer ? 1.0f : 0.45f);
    shimmerOutputPill.setMouseCursor (hasShimmer ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
    shimmerOutputPill.setTooltip (hasShimmer ? "Choose whether MIDI channel 1 includes the Shimmer layer"
                                             : "Shimmer is unavailable for MIDI channel 1 in this progression");
    updateArrangementVoiceTabButtons();

    struct KnobLook
    {
        juce::Colour colour;
        const char* label;
    };
    const auto bass = juce::Colour (kBassLayer);
    const auto body = juce::Colour (kBodyLayer);
    const auto shimmer = juce::Colour (kShimmerLayer);
    const KnobLook looks[] = {{juce::Colour (kAllLayers), "All"},
                              {bass, "Bass"},
                              {body, "Body"},
                              {shimmer, "Shimmer"},
                              {bass.interpolatedWith (body, 0.5f), "Bass + Body"},
                              {bass.interpolatedWith (shimmer, 0.5f), "Bass + Shimmer"},
                              {body.interpolatedWith (shimmer, 0.5f), "Body + Shimmer"}};
    const auto knobMode = (!hasShimmer && isAllOrShimmerBearing (shown)) || shown <= 0 || shown > 6 ? 0 : shown;
    const auto& look = looks[knobMode];
    outputLayerKnob.setValue (knobMode + 1, juce::dontSendNotification);
    outputLayerKnob.setColour (juce::Slider::rotarySliderFillColourId, look.colour);
    outputLayerKnob.setColour (juce::Slider::thumbColourId, look.colour);
    outputLayerKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
    outputLayerKnobLabel.setText (look.label, juce::dontSendNotification);
    outputLayerKnobLabel.setColour (juce::Label::textColourId, look.colour.withAlpha ((juce::uint8)0xF0));

    refreshMidiExportTooltips();
}

void VelmoranEditor::syncPianoRollOutputLayerDisplayMode()
{
    auto mode = 0;
    if (!chordEditPopover.isVisible() && !chordEditDraftActive)
    {
        mode = static_cast<int> (outputModeForDisplay());
        if (!currentProgressionHasShimmerOutput() && isAllOrShimmerBearing (mode))
            mode = 0;
    }

    if (pianoRoll.outputLayerDisplayMode != mode)
    {
        pianoRoll.outputLayerDisplayMode = mode;
        pianoRoll.recalculateSize();
        pianoRoll.repaint();
    }
}

//==============================================================================
// Changes made with the arrangement controls

void VelmoranEditor::handleArrangementButton (juce::Button*) {}

void VelmoranEditor::sliderValueChanged (juce::Slider*) {}

void VelmoranEditor::sliderDragEnded (juce::Slider*) {}

void VelmoranEditor::comboBoxChanged (juce::ComboBox*) {}

void VelmoranEditor::showArrangementKnobMenu (juce::Slider&, juce::ComboBox&) {}

void VelmoranEditor::showOutputLayerKnobMenu() {}
