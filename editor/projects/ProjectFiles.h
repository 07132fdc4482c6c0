#pragma once

#include "editor/projects/ProjectLibraryOverlay.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The saved-project files of one folder: reading, naming and listing them. Any file in the
    folder may be damaged, empty, huge, binary or not a regular file at all: such a file is
    listed under its file name and never changed by these functions.
*/

/** "TARVIK/Velmoran/projects" in the user's application-data folder; not created here. */
juce::File getProjectDirectory();

/** The folder's files whose names end in ".json" exactly (links followed, hidden files
    included, sub-folders not searched), naturally sorted by name ignoring case; empty when
    the folder does not exist. */
std::vector<juce::File> getSortedProjectFiles (const juce::File& folder);

/** The file's JSON "name" when it is an object with a non-blank name, else its file name
    without extension. */
juce::String getProjectDisplayName (const juce::File& file);

/** The file's JSON "description" when it is an object, else empty. */
juce::String getProjectDescription (const juce::File& file);

/** One entry per file, sorted by display name (natural order, ignoring case). */
std::vector<ProjectLibraryOverlay::ProjectEntry> makeProjectEntries (const std::vector<juce::File>& files);

/** The bytes of a regular file no larger than any project this plug-in can write (16 MB);
    nothing for anything else, so that a FIFO or a huge file never stalls the editor. */
std::optional<juce::MemoryBlock> readProjectFileBytes (const juce::File& file);

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
juce::String projectBytesHash (const juce::MemoryBlock& bytes);

/** The file a project of this name is stored in by default: the legal file name with its
    extension replaced by ".json", cut to what the file system allows. Empty for a name that
    leaves no legal name or would not name a file directly inside the folder ("." or ".."). */
juce::File defaultProjectFileForName (const juce::File& folder, const juce::String& name);
