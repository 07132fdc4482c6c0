#pragma once

#include "processor/VelmoranProcessor.h"

/** The portable project: the JSON form of a whole document as it leaves the instance (the
    AI-client bridge, saved projects, support snapshots). It carries the section list, the
    selected section and the playback mode only; everything else stays with the instance.

    Unlike the tolerant readers of host state and section JSON, a project that arrives from
    outside is validated strictly and rejected with one message naming the section or key.
    These are plain functions over document copies; VelmoranProcessor wraps them with its
    lock and its document replacement.
*/
namespace PortableProject
{
/** The project object of a document: activeSectionIndex (as stored, possibly -1),
    sectionPlaybackMode and the sections in section JSON. */
juce::var exportProject (const VelmoranProcessor::PersistentState& state);

/** The structural pass alone: keys, JSON types, ranges and limits of every section. */
juce::Result validateStructure (const juce::var& project);

/** Both passes: the structural pass over every section, then each section read with the
    section reader and its progression checked with the document's default duration. */
juce::Result validate (const juce::var& project, const juce::String& defaultDuration);

/** Parses one section's progression; fails when a token is not recognised or the chord
    durations do not add up to a whole, positive number of bars. */
juce::Result validateSectionProgression (const SectionMode::SectionData& section,
                                         const juce::String& defaultDuration);

/** Writes a project that validate() accepted into a document: its section list, selection
    and playback mode, and the selected section into the edited-section fields. */
void applyValidatedProject (const juce::var& project, VelmoranProcessor::PersistentState& state);

/** Puts back a project this instance exported earlier (the bridge's undo and rollback). Such
    an export need not pass validate(): a new document exports no sections, for instance.
    It is read with the section reader's tolerance; only a shape it cannot read fails. */
juce::Result applyOwnExport (const juce::var& project, VelmoranProcessor::PersistentState& state);

/** True for a JSON object (not an array). */
bool isProjectObject (const juce::var& project);
} // namespace PortableProject
