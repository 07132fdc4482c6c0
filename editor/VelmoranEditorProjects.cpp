// Saved projects, chord presets and the project snapshot sent with a support request.

#include "editor/VelmoranEditor.h"
#include "editor/projects/ChordPresetSections.h"
#include "editor/widgets/EditorPalette.h"

void VelmoranEditor::openProjectLibrary()
{
    // Laid out first: bringing an open overlay to the front takes the focus from its name field.
    layoutChildren();
    projectLibraryController.openLibrary();
}

void VelmoranEditor::openChordJsonOverlay()
{
    if (isFollowerSharedEditingLocked())
        return;

    const auto text = ChordPresetSections::openerText (processor.getSectionChain(), processor.captureCurrentState(),
                                                       sectionRow.selectedIndex);

    // The refresh would overwrite the widgets behind the overlay; its onClosed restarts it.
    stopTimer (kRefreshTimerId);
    chordJsonOverlay->setBounds (0, 0, kCanvasWidth, kCanvasHeight);
    chordJsonOverlay->jsonEditor.setText (text, false);
    chordJsonOverlay->errorLabel.setText ({}, juce::dontSendNotification);
    chordJsonOverlay->setVisible (true);
    chordJsonOverlay->jsonEditor.grabKeyboardFocus();
    chordJsonOverlay->toFront (true);
}

void VelmoranEditor::saveProject (const juce::String& name, const juce::String& description)
{
    projectLibraryController.saveProject (name, description);
}

void VelmoranEditor::loadProjectFile (const juce::File& file)
{
    projectLibraryController.loadProjectFile (file);
}

void VelmoranEditor::beginProjectLoad()
{
    // The document as it stands becomes the pending history snapshot, so one undo takes the
    // whole load back; an open chord edit belongs to the old document.
    closeChordProgressionEditorForAcceptedState();
    commitProgressionHistoryIfChanged();
}

void VelmoranEditor::finishProjectLoad()
{
    // The editor's own load is not reported as a change from outside.
    lastSeenExternalChange = processor.getExternalChangeCount();
    syncFromProcessorAsOneEdit (true);
    commitProgressionHistoryIfChanged();
    layoutChildren();
}

void VelmoranEditor::syncFromProcessorAsOneEdit (bool keepEditedState)
{
    // A whole-list change keeps the section history the refresh would otherwise reset.
    const auto wasBulkEdit = bulkEditInProgress;
    bulkEditInProgress = true;
    syncFromProcessor (keepEditedState);
    bulkEditInProgress = wasBulkEdit;
}

void VelmoranEditor::deleteProjectFile (const juce::File& file)
{
    projectLibraryController.deleteProject (file);
}

void VelmoranEditor::openProjectsFolder()
{
    projectLibraryController.openProjectFolder();
}

void VelmoranEditor::applyChordPreset (const ChordPreset& preset)
{
    applyPresetSections (ChordPresetSections::sectionsForPreset (preset), false);
}

void VelmoranEditor::applyChordPresets (const std::vector<ChordPreset>& presets)
{
    applyPresetSections (ChordPresetSections::sectionsForPalette (presets), true);
}

void VelmoranEditor::applyPresetSections (const SectionMode::SectionChain& chain, bool palette)
{
    if (isFollowerSharedEditingLocked())
        return;

    // The replaced list becomes one undo step; an open chord edit belongs to the old list.
    closeChordProgressionEditorForAcceptedState();
    commitProgressionHistoryIfChanged();
    ChordPresetSections::writeToProcessor (processor, chain);

    sectionRow.sections = chain.sections;
    sectionRow.repaint();

    if (!chain.sections.empty() && sectionRow.selectedIndex != 0)
    {
        sectionRow.selectedIndex = 0;
        sectionRow.repaint();
    }

    // An empty palette leaves no section: the refresh's selection check makes section A.
    syncFromProcessorAsOneEdit (!chain.sections.empty());
    commitProgressionHistoryIfChanged();

    // No hold: the refresh may replace it at once.
    setStatusText (ChordPresetSections::statusText (palette), juce::Colour (EditorPalette::kSuccess));
}

juce::String VelmoranEditor::makeSupportProjectJson() const
{
    return projectLibraryController.makeSupportSnapshot();
}
