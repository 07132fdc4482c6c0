#pragma once

#include "editor/projects/ProjectLibraryOverlay.h"

#include <functional>

class VelmoranProcessor;

/**
    The project actions behind the library overlay: save, load, delete, open the folder, open
    the library, and the support snapshot. It reads and writes the project files, talks to the
    processor's portable project and shows outcomes in the overlay; what belongs to the editor
    (its status line, undo history and refresh) it reaches through the callbacks below.

    It remembers the file it last loaded or saved and that file's SHA-256, and never overwrites
    that file once something outside this editor has changed, deleted or created it.
    Message thread only.
*/
class ProjectLibraryController
{
public:
    ProjectLibraryController (VelmoranProcessor& processor, ProjectLibraryOverlay& overlay);

    /** Wires the overlay's four callbacks to the actions below. */
    void connectOverlay();

    void openLibrary();
    void saveProject (const juce::String& name, const juce::String& description);
    void loadProjectFile (const juce::File& file);
    void deleteProject (const juce::File& file);
    void openProjectFolder();

    /** A complete project file of the current document with a fresh identity, named after the
        current project; empty when the document fails validation. */
    juce::String makeSupportSnapshot() const;

    const juce::File& getCurrentProjectFile() const noexcept { return currentProjectFile; }
    const juce::String& getCurrentProjectHash() const noexcept { return currentProjectHash; }

    // Set by the editor (revealFolder opens the file manager unless replaced).
    std::function<bool()> isFollowerLocked;                       // loads and the library do nothing while true
    std::function<void (const juce::String& text, juce::Colour colour, int holdMs)> showStatus;
    std::function<void()> beforeProjectApplied;                   // capture the undo snapshot
    std::function<void()> afterProjectApplied;                    // note the outside-change count, refresh
    std::function<void (const juce::File& folder)> revealFolder;  // the desktop's file manager by default

private:
    struct Outcome;

    void saveProjectFile (const juce::File& target,
                          const juce::var& project,
                          const juce::String& name,
                          const juce::String& description);
    void writeProjectFile (const juce::File& target,
                           const juce::var& project,
                           const juce::String& name,
                           const juce::String& description,
                           bool existed);
    void report (const Outcome& outcome);
    void refreshList (const juce::String& selectedPath);
    bool followerLocked() const;

    VelmoranProcessor& processor;
    ProjectLibraryOverlay& overlay;
    juce::File currentProjectFile;
    juce::String currentProjectHash;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectLibraryController)
    JUCE_DECLARE_NON_COPYABLE (ProjectLibraryController)
};
