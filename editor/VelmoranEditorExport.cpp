// The four MIDI export icons: tooltips, drags and the Copy / Save to Disk menu.

#include "editor/VelmoranEditor.h"
#include "editor/widgets/EditorPalette.h"
#include "kit/export/FileClipboard.h"
#include "processor/ProductInfo.h"

using namespace EditorPalette;

namespace
{
constexpr int kExportStatusHoldMs = 2000;
// Item ids start at 1 because JUCE reports 0 for a menu dismissed without a choice, and the menu
// callback relies on that.
constexpr int kCopyItemId = 1;
constexpr int kSaveItemId = 2;

// For "Bass" this gives "Drag Bass MIDI clip | Right-click: copy or save".
juce::String exportTooltip (const juce::String& subject)
{
    return "Drag " + subject + " MIDI clip | Right-click: copy or save";
}

// The save dialog in the editor's palette rather than the dialog's own.
tarvik::MidiFileSaveController::Presentation savePresentation (const juce::String& subjectWord)
{
    tarvik::MidiFileSaveController::Presentation presentation;
    presentation.description = juce::String (ProductInfo::kProductName) + " / " + subjectWord;
    presentation.backgroundColour = juce::Colour (kDeepBackground);
    presentation.headerColour = juce::Colour (kBackground);
    presentation.surfaceColour = juce::Colour (kSurface);
    presentation.textColour = juce::Colour (kText);
    presentation.mutedTextColour = juce::Colour (kSecondaryText);
    presentation.borderColour = juce::Colour (kMutedOutline);
    presentation.accentColour = juce::Colour (kAccent);
    presentation.errorColour = juce::Colour (kError);
    presentation.fieldColour = juce::Colour (kBackground);
    presentation.primaryButtonColour = juce::Colour (kSurface);
    presentation.primaryButtonTextColour = juce::Colour (kAccent);
    return presentation;
}
} // namespace

// Walks up from the component that got the event until it meets an export icon, so a hit on a
// drawable inside a button still resolves to that button. The walk ends with null at the editor
// itself or at the top of the hierarchy. An icon that has not been created can't match, since the
// component being compared is never null inside the loop.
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

// Returns 1 to 3 for the single-layer icons and 0 for everything else, not just the all-layers
// icon. Callers should therefore pass only a component that findExportIcon has returned. The
// number serves both as the channel handed to the processor and as the index into the subject
// names.
int VelmoranEditor::midiExportLayer (const juce::Component& icon) const
{
    if (&icon == bassExportIcon.get())
        return 1;
    if (&icon == bodyExportIcon.get())
        return 2;
    if (&icon == shimmerExportIcon.get())
        return 3;
    return 0;
}

juce::String VelmoranEditor::midiExportSubject (const juce::Component& icon) const
{
    // The order must follow midiExportLayer: the body icon gives 2, which picks "Body".
    static const char* const subjects[] = {"All", "Bass", "Body", "Shimmer"};
    return subjects[midiExportLayer (icon)];
}

// Drag, copy and save all get their clip here. An empty File comes back when no export folder
// could be made, so callers have to check the result before using it. Exporting all layers also
// switches the editor's output selection to all, while a single-layer export leaves the selection
// alone.
juce::File VelmoranEditor::writeMidiExportClip (const juce::Component& icon)
{
    // A folder of its own for every export, so a clip handed out earlier is never overwritten.
    const auto folder = tarvik::FileClipboard::createExportDirectory (ProductInfo::kProductName);

    if (folder == juce::File())
        return {};

    // The bass icon gives layer 1 and so asks for channel 1; layer 0 falls through to the full
    // clip below.
    if (const auto layer = midiExportLayer (icon); layer != 0)
        return processor.createMidiFileForChannel (folder, layer);

    // Channel 1 of the clip carries every layer, and the output selection shows it.
    syncOutputLayerButtons (VelmoranProcessor::OutputLayerMode::all, true);
    return processor.createMidiFile (folder);
}

void VelmoranEditor::showMidiExportStatus (const juce::String& text)
{
    showStatus ("Status: " + text, juce::Colour (kSuccess), kExportStatusHoldMs);
}

// The null checks let this run before some or all icons exist. The Shimmer text depends on the
// current progression and is only worked out here, so this has to be called again when the
// progression changes.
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

// Handles presses on the status label as well as on the icons. A press on the label opens the
// download page only while an update is available; otherwise it goes through the icon lookup like
// any other press.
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

    // The popup test comes first because on macOS a Ctrl-click counts as a popup click while the
    // left button is down. A plain left press only starts a new gesture; the clip is not written
    // until mouseDrag.
    if (event.mods.isPopupMenu())
        showMidiExportOptionsMenu (icon);
    else if (event.mods.isLeftButtonDown())
        fileDragController.beginGesture();
}

void VelmoranEditor::mouseDrag (const juce::MouseEvent& event)
{
    // A drag with the right button held is ignored even if the left one is down too.
    if (!event.mods.isLeftButtonDown() || event.mods.isRightButtonDown())
        return;

    auto* icon = findExportIcon (event.eventComponent);
    if (icon == nullptr)
        return;

    // The controller writes the clip only for the one attempt of a gesture it lets through.
    const auto subject = midiExportSubject (*icon);
    // The clip is passed as a callback instead of a finished file, because mouseDrag fires
    // repeatedly during one movement and writing up front would create a new folder and file each
    // time.
    const auto result = fileDragController.start (
        *icon, [this, icon] { return writeMidiExportClip (*icon); },
        juce::String (ProductInfo::kProductName) + " " + ProductInfo::kVersion + " " + subject, {});

    // An empty message means there is nothing to report, and the status line stays untouched.
    if (const auto text = tarvik::FileDragController::message (result, subject); text.isNotEmpty())
        showMidiExportStatus (text);
}

void VelmoranEditor::showMidiExportOptionsMenu (juce::Component* icon)
{
    // Only the icon itself is accepted, not one of its inner parts. Any other component would
    // count as layer 0 in midiExportLayer and export all layers.
    if (icon == nullptr || findExportIcon (icon) != icon)
        return;

    juce::PopupMenu menu;
    menu.addItem (kCopyItemId, "Copy");
    menu.addItem (kSaveItemId, "Save to Disk");

    // The menu may answer after the editor or the icon is gone.
    menu.showMenuAsync (
        tarvik::PopupMenuPlacement::placeWithinEditor (juce::PopupMenu::Options().withTargetComponent (icon)),
        [safeThis = juce::Component::SafePointer<VelmoranEditor> (this),
         safeIcon = juce::Component::SafePointer<juce::Component> (icon)] (int itemId)
        {
            // Leaving here on 0 also means a dismissed menu writes no clip, since the file is
            // created only after an item is chosen.
            if (itemId == 0 || safeThis == nullptr || safeIcon == nullptr)
                return;

            const auto subject = safeThis->midiExportSubject (*safeIcon);
            const auto clip = safeThis->writeMidiExportClip (*safeIcon);

            // Covers both the empty File from a missing export folder and a path at which no file
            // was written.
            if (!clip.existsAsFile())
            {
                safeThis->showMidiExportStatus ("Could not create MIDI file.");
                return;
            }

            if (itemId == kCopyItemId)
                safeThis->copyMidiExportToClipboard (clip, subject);
            else if (itemId == kSaveItemId)
                safeThis->saveMidiExportToDrive (clip, subject);
        });
}

// The result arrives through a callback, so the editor is held by a SafePointer and may be gone by
// then. The subject is captured by value because the caller's string is a local that ends with the
// menu callback.
void VelmoranEditor::copyMidiExportToClipboard (const juce::File& clip, const juce::String& subjectWord)
{
    tarvik::FileClipboard::copyFile (clip, this,
                                     [safeThis = juce::Component::SafePointer<VelmoranEditor> (this),
                                      subjectWord] (tarvik::FileClipboard::Result result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showMidiExportStatus (result.message (subjectWord));
                                     });
}

// Reads the whole clip into memory and hands the bytes to the save controller, so the save works
// from that copy and not from the exported file. The clip's own file name, prefixed with the
// product name and a hyphen, is passed along as the name.
void VelmoranEditor::saveMidiExportToDrive (const juce::File& clip, const juce::String& subjectWord)
{
    juce::MemoryBlock bytes;

    if (!clip.loadFileAsData (bytes))
    {
        showMidiExportStatus ("Could not prepare " + subjectWord + " MIDI clip for saving.");
        return;
    }

    // The bytes are moved, so the block must not be used after this call.
    midiFileSaveController.save (*this, std::move (bytes),
                                 juce::String (ProductInfo::kProductName) + "-" + clip.getFileName(), subjectWord,
                                 savePresentation (subjectWord),
                                 [safeThis = juce::Component::SafePointer<VelmoranEditor> (this),
                                  subjectWord] (tarvik::MidiFileSaveController::Result result)
                                 {
                                     // A cancelled save leaves the status line as it was.
                                     if (safeThis == nullptr)
                                         return;

                                     if (const auto text = result.message (subjectWord); text.isNotEmpty())
                                         safeThis->showMidiExportStatus (text);
                                 });
}
