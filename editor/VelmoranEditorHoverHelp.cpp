// Hover help: the bottom line and the output row explain the control under the mouse.

#include "editor/VelmoranEditor.h"

#include <utility>

namespace
{
// Turns the component under the mouse into one line of help and wipes it again when the mouse
// leaves. mouseEnter tries the output pills first, then the export icons, then the table of other
// controls; pill texts go to outputLayerInfoLabel, the rest to hoverHelpLabel. mouseExit repeats
// the same lookups to learn whether the component just left has help of its own. Texts that depend
// on the progression, the update check or the sync state are chosen on entry, so a change during a
// hover is not picked up here until the next entry.
juce::String dragHelp (const juce::String& layerWord)
{
    return "Drag " + layerWord + " MIDI clip | Right-click: copy or save";
}
} // namespace

const juce::TextButton* VelmoranEditor::findOutputPill (const juce::Component* component) const
{
    for (const auto* pill : {&allOutputPill, &bassOutputPill, &bodyOutputPill, &shimmerOutputPill})
        if (component == pill)
            return pill;

    return nullptr;
}

// The last return stands for the Shimmer pill without comparing, so a pill added to
// findOutputPill's list needs its own test here or it would be described as Shimmer.
juce::String VelmoranEditor::outputPillHelp (const juce::TextButton& pill) const
{
    if (&pill == &allOutputPill)
        return "All voices active";
    if (&pill == &bassOutputPill)
        return "Bass output voice";
    if (&pill == &bodyOutputPill)
        return "Body output voice";

    return currentProgressionHasShimmerOutput() ? "Shimmer output voice" : "Shimmer unavailable";
}

juce::String VelmoranEditor::exportIconHelp (const juce::DrawableButton& icon) const
{
    if (&icon == shimmerExportIcon.get())
        return currentProgressionHasShimmerOutput() ? dragHelp ("Shimmer")
                                                    : "Shimmer MIDI clip is unavailable for this progression";
    if (&icon == bassExportIcon.get())
        return dragHelp ("Bass");
    if (&icon == bodyExportIcon.get())
        return dragHelp ("Body");

    // An icon that matched none of the three gets the All text, so callers should pass only what
    // findExportIcon returned.
    return dragHelp ("All");
}

// An empty result means the control has no help; mouseExit relies on that to decide whether the
// bottom line has to be cleared.
std::optional<juce::String> VelmoranEditor::controlHoverHelp (const juce::Component* control) const
{
    if (control == &helpButton)
        return processor.getUpdateChecker().isUpdateAvailable() ? "Update available - show details" : "Show Help";

    // The take-over text needs both an active external leader and this instance not being in
    // leader mode itself; otherwise the publish text is shown.
    if (control == &syncLeaderButton)
        return processor.hasActiveExternalLeader() && processor.getSyncMode() != InstanceSync::Mode::leader
                   ? "Another Velmoran leader is active; click to take over"
                   : "Publish progression, key, scale, BPM, and sections to followers";

    // The keys are the addresses of this editor's own members, so the table is built in each call,
    // and a null control matches no row.
    const std::pair<const juce::Component*, const char*> texts[] = {
        {&moodGeneratorButton, "Open mood-based chord generator"},
        {&projectsButton, "Save, load, or delete local projects"},
        {&chordJsonButton, "Import/export chord preset as JSON"},
        {&autoAdvanceButton, "Auto-Advance: Follow the DAW playhead through Sections; the last returns to the first"},
        {&bpmValueLabel, "Recommended range only; DAW tempo is unchanged"},
        {&bassAddOctaveButton, "Bass: Add a lower octave for extra weight"},
        {&bassAddFifthButton, "Bass: Add the fifth for power-chord or cinematic weight"},
        {&bodyAddRootButton, "Body: Include the root in the chord layer"},
        {&bodyAddFifthButton, "Body: Include the fifth in the chord layer"},
        {&bodyWithShimmerButton, "Body includes written Shimmer color tones"},
        {&bodyVoicingKnob, "Drag to change voicing; right-click for exact choices"},
        {&shimmerVoicingKnob, "Drag to change voicing; right-click for exact choices"},
        {&bassOctaveKnob, "Drag to change octave; right-click for exact choices"},
        {&bodyOctaveKnob, "Drag to change octave; right-click for exact choices"},
        {&shimmerOctaveKnob, "Drag to change octave; right-click for exact choices"},
        {&shimmerLaneOffButton, "No separate Shimmer lane"},
        {&shimmerLaneTopButton, "One high note from the voicing."},
        {&shimmerLaneColorButton, "Written 7ths, 9ths, 11ths, 13ths, #11s, etc."},
        {&shimmerLaneHaloButton, "Color notes plus an extra shimmer chord anchor."},
        {&syncOffButton, "Keep this Velmoran instance independent"},
        {&syncFollowerButton, "Follow the shared musical context from the active leader"},
        {&bassVoiceTab, "Show Bass arrangement controls"},
        {&bodyVoiceTab, "Show Body arrangement controls"},
        {&shimmerVoiceTab, "Show Shimmer arrangement controls"},
        {&legatoButton, "Tie common notes for the selected voice"},
    };

    for (const auto& [component, text] : texts)
        if (component == control)
            return juce::String (text);

    return std::nullopt;
}

void VelmoranEditor::mouseEnter (const juce::MouseEvent& event)
{
    const auto* hovered = event.originalComponent;

    if (const auto* pill = findOutputPill (hovered))
    {
        outputLayerInfoLabel.setText (outputPillHelp (*pill), juce::dontSendNotification);
        return;
    }

    // The icons pass on the events of their inner parts.
    auto* icon = findExportIcon (hovered);
    if (icon == nullptr)
        icon = findExportIcon (event.eventComponent);

    if (icon != nullptr)
    {
        hoverHelpLabel.setText (exportIconHelp (*icon), juce::dontSendNotification);
        return;
    }

    // A control without help leaves the line as it is instead of blanking it.
    if (const auto help = controlHoverHelp (hovered))
        hoverHelpLabel.setText (*help, juce::dontSendNotification);
}

void VelmoranEditor::mouseExit (const juce::MouseEvent& event)
{
    const auto* left = event.originalComponent;

    if (findOutputPill (left) != nullptr || findExportIcon (left) != nullptr ||
        findExportIcon (event.eventComponent) != nullptr)
    {
        // Both labels are cleared because this branch serves the pills, which write the first, and
        // the icons, which write the second.
        outputLayerInfoLabel.setText ({}, juce::dontSendNotification);
        hoverHelpLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    // Leaving the help line itself also clears it, while leaving a control without help keeps the
    // text that is there.
    if (left == &hoverHelpLabel || controlHoverHelp (left).has_value())
        hoverHelpLabel.setText ({}, juce::dontSendNotification);
}
