// The four MIDI export icons: tooltips, drags and the Copy / Save to Disk menu.

#include "editor/VelmoranEditor.h"

namespace
{
juce::String exportTooltip (const juce::String& subject)
{
    return "Drag " + subject + " MIDI clip | Right-click: copy or save";
}
} // namespace

juce::DrawableButton* VelmoranEditor::findExportIcon (const juce::Component* component) const
{
    // The icons pass on the events of their inner parts.
    for (; component != nullptr && component != this; component = component->getParentComponent())
        for (auto* icon :
             {allLayersExportIcon.get(), bassExportIcon.get(), bodyExportIcon.get(), shimmerExportIcon.get()})
            if (component == icon)
                return icon;

    return nullptr;
}

void VelmoranEditor::refreshMidiExportTooltips()
{
    if (allLayersExportIcon != nullptr)
        allLayersExportIcon->setTooltip (exportTooltip ("All"));
    if (bassExportIcon != nullptr)
        bassExportIcon->setTooltip (exportTooltip ("Bass"));
    if (bodyExportIcon != nullptr)
        bodyExportIcon->setTooltip (exportTooltip ("Body"));
    if (shimmerExportIcon != nullptr)
        shimmerExportIcon->setTooltip (currentProgressionHasShimmerOutput()
                                           ? exportTooltip ("Shimmer")
                                           : juce::String ("Shimmer MIDI clip is unavailable for this progression"));
}

void VelmoranEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &statusLabel && processor.getUpdateChecker().isUpdateAvailable())
    {
        processor.getUpdateChecker().openDownloadPage();
        return;
    }

    auto* icon = findExportIcon (event.eventComponent);
    if (icon == nullptr)
        return;

    if (event.mods.isPopupMenu())
        showMidiExportOptionsMenu (icon);
    else if (event.mods.isLeftButtonDown())
        fileDragController.beginGesture();
}

void VelmoranEditor::mouseDrag (const juce::MouseEvent&) {}

void VelmoranEditor::showMidiExportOptionsMenu (juce::Component*) {}

void VelmoranEditor::copyMidiExportToClipboard (const juce::File&, const juce::String&) {}

void VelmoranEditor::saveMidiExportToDrive (const juce::File&, const juce::String&) {}
