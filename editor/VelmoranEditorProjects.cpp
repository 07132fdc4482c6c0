// Saved projects, chord presets and the project snapshot sent with a support request.

#include "editor/VelmoranEditor.h"

void VelmoranEditor::openProjectLibrary()
{
    projectLibraryController.openLibrary();
    layoutChildren();
}

void VelmoranEditor::openChordJsonOverlay()
{
    if (isFollowerSharedEditingLocked())
        return;

    // The refresh would overwrite the widgets behind the overlay; its onClosed restarts it.
    stopTimer (kRefreshTimerId);
    chordJsonOverlay->setBounds (0, 0, kCanvasWidth, kCanvasHeight);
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
    layoutChildren();
}

void VelmoranEditor::deleteProjectFile (const juce::File& file)
{
    projectLibraryController.deleteProject (file);
}

void VelmoranEditor::openProjectsFolder()
{
    projectLibraryController.openProjectFolder();
}

void VelmoranEditor::applyChordPreset (const ChordPreset&) {}

void VelmoranEditor::applyChordPresets (const std::vector<ChordPreset>&) {}

juce::String VelmoranEditor::makeSupportProjectJson() const
{
    return projectLibraryController.makeSupportSnapshot();
}
