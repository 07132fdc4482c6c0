/*
 * Carries out the project library's actions, moving projects between their files and the
 * processor. A save runs in three steps: saveProject picks the target, saveProjectFile asks before
 * replacing a file, and writeProjectFile checks the disk again, as it may have changed while the
 * question was open. currentProjectFile and currentProjectHash link the actions: a load or save
 * sets them, deleting that file clears them, and the next write to the same path compares the hash
 * with the disk. Results reach the user through report, mostly as an Outcome for the status line
 * and the overlay.
 */
#include "editor/projects/ProjectLibraryController.h"

#include "editor/projects/ProjectEnvelope.h"
#include "editor/projects/ProjectFiles.h"
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "kit/services/SafeOpener.h"
#include "processor/VelmoranProcessor.h"

namespace
{
constexpr int kStatusHoldMs = 2000;
constexpr int kRefusalHoldMs = 4000;
constexpr const char* kSupportSnapshotName = "Velmoran Support Snapshot";
} // namespace

/** One outcome: the editor's status line and, where there is one, the overlay's message. */
struct ProjectLibraryController::Outcome
{
    juce::String status;            // after "Status: "
    bool failed = true;
    int holdMs = kStatusHoldMs;
    juce::String overlayMessage;    // empty: the overlay shows nothing

    static Outcome failure (const juce::String& status, const juce::String& overlayMessage = {})
    {
        return { status, true, kStatusHoldMs, overlayMessage };
    }

    // For a disk that no longer matches what the controller expects; the status stays 4000 ms
    // instead of 2000.
    static Outcome refusal (const juce::String& status, const juce::String& overlayMessage)
    {
        return { status, true, kRefusalHoldMs, overlayMessage };
    }

    static Outcome success (const juce::String& status, const juce::String& overlayMessage = {})
    {
        return { status, false, kStatusHoldMs, overlayMessage };
    }
};

ProjectLibraryController::ProjectLibraryController (VelmoranProcessor& processorToUse,
                                                    ProjectLibraryOverlay& overlayToUse)
    : processor (processorToUse), overlay (overlayToUse)
{
    // Through the safe opener: the folder's path never becomes part of a shell command.
    revealFolder = [] (const juce::File& folder) { tarvik::SafeOpener::openFolder (folder); };
}

// The callbacks hold a plain this, so the overlay must not fire them once the controller is gone.
void ProjectLibraryController::connectOverlay()
{
    overlay.onSave = [this] (const juce::String& name, const juce::String& description)
    { saveProject (name, description); };
    overlay.onLoad = [this] (const juce::File& file) { loadProjectFile (file); };
    overlay.onDelete = [this] (const juce::File& file) { deleteProject (file); };
    overlay.onOpenFolder = [this] { openProjectFolder(); };
}

//==============================================================================
void ProjectLibraryController::openLibrary()
{
    if (followerLocked())
        return;

    auto entries = makeProjectEntries (getSortedProjectFiles (getProjectDirectory()));

    // Clears what an earlier visit left behind, including an unanswered confirmation, which would
    // otherwise still hold its action.
    overlay.nameField.clear();
    overlay.descriptionField.clear();
    overlay.showStatus ({}, false);
    overlay.confirming = false;
    overlay.pendingConfirmAction = nullptr;

    overlay.setProjectsKeepingSelection (std::move (entries),
                                         currentProjectFile.existsAsFile() ? currentProjectFile.getFullPathName()
                                                                           : juce::String());
    overlay.showOverlay();
    overlay.nameField.grabKeyboardFocus();
}

void ProjectLibraryController::saveProject (const juce::String& name, const juce::String& description)
{
    const auto trimmedName = name.trim();
    const auto folder = getProjectDirectory();
    const auto defaultTarget = defaultProjectFileForName (folder, trimmedName);

    // Not only a blank name ends here: ".." leaves no usable file name either.
    if (defaultTarget == juce::File())
    {
        report (Outcome::failure ("Project name required", "Project name required"));
        return;
    }

    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        report (Outcome::failure ("Could not create project folder", "Could not create project folder"));
        return;
    }

    // The same display name means the same project, whatever its file is called.
    auto target = defaultTarget;

    // The current file wins over others of the same display name, then the first match in file
    // name order, then the default name. With song.json current and showing "Demo", saving as
    // "demo" writes song.json, not demo.json.
    if (currentProjectFile.existsAsFile() && getProjectDisplayName (currentProjectFile).equalsIgnoreCase (trimmedName))
    {
        target = currentProjectFile;
    }
    else
    {
        for (const auto& file : getSortedProjectFiles (folder))
        {
            if (getProjectDisplayName (file).equalsIgnoreCase (trimmedName))
            {
                target = file;
                break;
            }
        }
    }

    const auto parent = target.getParentDirectory();

    if (! parent.isDirectory() && parent.createDirectory().failed())
    {
        report (Outcome::failure ("Could not create project folder", "Could not create project folder"));
        return;
    }

    // Exported and validated before the overwrite question, so an invalid project reaches neither
    // the dialog nor the disk.
    const auto project = processor.exportPortableProject();

    if (const auto validity = processor.validatePortableProject (project); validity.failed())
    {
        report (Outcome::failure ("Current project is invalid",
                                  "Current project is invalid: " + validity.getErrorMessage()));
        return;
    }

    saveProjectFile (target, project, trimmedName, description.trim());
}

void ProjectLibraryController::saveProjectFile (const juce::File& target,
                                                const juce::var& project,
                                                const juce::String& name,
                                                const juce::String& description)
{
    // Records what the user's decision rests on; writeProjectFile compares it with the disk at the
    // time of writing.
    const bool existed = target.existsAsFile();

    if (! existed)
    {
        writeProjectFile (target, project, name, description, existed);
        return;
    }

    // The confirmed write uses the project as it was when Save was pressed.
    overlay.openConfirmation ("Overwrite existing project \"" + name + "\"?",
                              "Overwrite",
                              [weakThis = juce::WeakReference<ProjectLibraryController> (this), target, project, name,
                               description, existed]
                              {
                                  // The question may be answered after the controller is gone; the
                                  // weak reference is then null and nothing is written.
                                  if (auto* self = weakThis.get())
                                      self->writeProjectFile (target, project, name, description, existed);
                              },
                              false);
}

void ProjectLibraryController::writeProjectFile (const juce::File& target,
                                                 const juce::var& project,
                                                 const juce::String& name,
                                                 const juce::String& description,
                                                 bool existed)
{
    // Only the file last loaded or saved has a remembered hash to compare. An empty hash skips the
    // comparison.
    if (currentProjectFile != juce::File() && currentProjectFile.getFullPathName() == target.getFullPathName()
        && currentProjectHash.isNotEmpty())
    {
        // Reached, for example, when demo.json is current and another program deletes it: saving
        // as "demo" picks the same path by default, and the write is refused instead of bringing
        // the file back.
        if (! target.existsAsFile())
        {
            report (Outcome::refusal ("Project was deleted outside Velmoran",
                                      "Project was deleted outside Velmoran. Reload or save with a new name."));
            return;
        }

        const auto present = readProjectFileBytes (target);

        // A file that can no longer be read, or has grown past the size limit, counts as changed.
        if (! present.has_value() || projectBytesHash (*present) != currentProjectHash)
        {
            report (Outcome::refusal ("Project changed outside Velmoran",
                                      "Project changed outside Velmoran. Reload it before saving."));
            return;
        }
    }

    // No overwrite was confirmed in this case, so a file that has turned up since must not be
    // replaced.
    if (! existed && target.existsAsFile())
    {
        report (Outcome::refusal ("Project file appeared outside Velmoran",
                                  "A project with this name was created outside Velmoran. Choose another name."));
        return;
    }

    // Asked afresh, not taken from existed: another project's file that vanished during the
    // question is saved as a new one.
    const bool overwriting = target.existsAsFile();
    juce::String projectId;

    // An overwritten project keeps its identity. If the old file is unreadable or no envelope of
    // this plug-in, the ID stays empty and a new one is made below.
    if (overwriting)
        if (const auto bytes = readProjectFileBytes (target))
            projectId = reusableProjectId (
                tarvik::UntrustedJson::parse (static_cast<const char*> (bytes->getData()), bytes->getSize()));

    if (projectId.isEmpty())
        projectId = makeProjectId();

    // The time stamp is that of the write, while the project data dates from the press of Save.
    const auto text = projectJsonText (createProjectEnvelope (projectId, name, description, project));
    // A hidden name that never ends in ".json": the framework's own temporary name would start
    // with the project's name, and a leading "~" there is read as a home folder.
    juce::TemporaryFile temporary (
        target, target.getParentDirectory().getChildFile (".velmoran-save-" + juce::Uuid().toString() + ".tmp"));

    // The text is written in full to the temporary file before the target is replaced, so a failed
    // write leaves the old project intact. The two false arguments give UTF-8 without a byte order
    // mark.
    if (! temporary.getFile().replaceWithText (text, false, false, "\r\n")
        || ! temporary.overwriteTargetFileWithTemporary())
    {
        report (Outcome::failure ("Could not save project", "Could not save project"));
        return;
    }

    // Hashes what is really on disk, since the next save compares against a fresh reading of the
    // file.
    const auto written = readProjectFileBytes (target);
    currentProjectFile = target;
    currentProjectHash = written.has_value() ? projectBytesHash (*written) : juce::String();

    report (overwriting ? Outcome::success ("Project overwritten - " + name, "Overwritten: " + name)
                        : Outcome::success ("Project saved - " + name, "Saved: " + name));
    refreshList (target.getFullPathName());
}

void ProjectLibraryController::loadProjectFile (const juce::File& file)
{
    if (followerLocked())
        return;

    // Read once: the same bytes are parsed, applied and hashed, so the hash matches the loaded
    // content even if the file changes meanwhile.
    const auto bytes = readProjectFileBytes (file);

    if (! bytes.has_value() || bytes->isEmpty())
    {
        // Load results carry no overlay message and so appear in the status line only.
        report (Outcome::failure ("Could not read project file"));
        return;
    }

    const auto envelope =
        tarvik::UntrustedJson::parse (static_cast<const char*> (bytes->getData()), bytes->getSize());

    if (const auto check = checkProjectEnvelope (envelope); check.failed())
    {
        report (Outcome::failure (check.getErrorMessage()));
        return;
    }

    const auto project = envelope.getProperty ("project", {});

    if (processor.validatePortableProject (project).failed())
    {
        report (Outcome::failure ("Project data is invalid"));
        return;
    }

    // Called only after both checks have passed, but applying can still fail afterwards.
    // afterProjectApplied follows success alone, so the two calls need not come in pairs.
    if (beforeProjectApplied)
        beforeProjectApplied();

    if (processor.applyPortableProject (project).failed())
    {
        report (Outcome::failure ("Could not apply project"));
        return;
    }

    // Set only after the project was applied; a failed load keeps the previous file and hash.
    currentProjectFile = file;
    currentProjectHash = projectBytesHash (*bytes);

    if (afterProjectApplied)
        afterProjectApplied();

    report (Outcome::success ("Project loaded - " + envelope.getProperty ("name", {}).toString()));
}

void ProjectLibraryController::deleteProject (const juce::File& file)
{
    // Read before the deletion, because the name comes from the file's content.
    const auto displayName = getProjectDisplayName (file);

    // The framework also reports success for a file that was already gone, so that case still
    // refreshes the list.
    if (! file.deleteFile())
    {
        report (Outcome::failure ("Could not delete project", "Could not delete project"));
        return;
    }

    // Forgetting the file lets a later save under the same name start anew, where writeProjectFile
    // would otherwise refuse it as deleted outside.
    if (currentProjectFile != juce::File() && currentProjectFile.getFullPathName() == file.getFullPathName())
    {
        currentProjectFile = juce::File();
        currentProjectHash.clear();
    }

    report (Outcome::success ("Project deleted - " + displayName, "Deleted: " + displayName));

    // The selection is turned into a path while the old list is still in place, because positions
    // shift: when the first of three rows is deleted, the third moves from index 2 to 1.
    const auto selected = overlay.selectedIndex;
    const bool hasSelection = selected >= 0 && selected < static_cast<int> (overlay.entries.size());
    refreshList (hasSelection ? overlay.entries[static_cast<size_t> (selected)].file.getFullPathName()
                              : juce::String());
}

void ProjectLibraryController::openProjectFolder()
{
    const auto folder = getProjectDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    // This second test decides, not the result of createDirectory, so it also catches a plain file
    // standing at that path.
    if (! folder.isDirectory())
    {
        overlay.showStatus ("Could not open project folder.", true);
        return;
    }

    if (revealFolder)
        revealFolder (folder);
}

// Describes the processor's present state, not the saved file, which lends only its name and
// description. The new ID keeps the snapshot distinct from the saved project; an invalid project
// gives empty text.
juce::String ProjectLibraryController::makeSupportSnapshot() const
{
    const auto project = processor.exportPortableProject();

    if (processor.validatePortableProject (project).failed())
        return {};

    const bool hasProject = currentProjectFile.existsAsFile();
    const auto name = hasProject ? getProjectDisplayName (currentProjectFile) : juce::String (kSupportSnapshotName);
    const auto description = hasProject ? getProjectDescription (currentProjectFile) : juce::String();
    return projectJsonText (createProjectEnvelope (makeProjectId(), name, description, project));
}

//==============================================================================
void ProjectLibraryController::report (const Outcome& outcome)
{
    if (showStatus)
        showStatus ("Status: " + outcome.status,
                    outcome.failed ? juce::Colours::orange : juce::Colours::lightgreen,
                    outcome.holdMs);

    // An empty message leaves whatever the overlay shows in place.
    if (outcome.overlayMessage.isNotEmpty())
        overlay.showStatus (outcome.overlayMessage, outcome.failed);
}

// Rebuilds the entries from the disk, so files that other programs added or removed show up too.
void ProjectLibraryController::refreshList (const juce::String& selectedPath)
{
    overlay.setProjectsKeepingSelection (makeProjectEntries (getSortedProjectFiles (getProjectDirectory())),
                                         selectedPath);
}

bool ProjectLibraryController::followerLocked() const
{
    // Without a callback the controller counts as unlocked.
    return isFollowerLocked && isFollowerLocked();
}
