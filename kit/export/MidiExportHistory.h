#pragma once

#include "kit/ui/SettingsStore.h"

namespace tarvik
{
/**
    The folders into which exported MIDI files were saved, most recent first, so that a save
    dialog starts in the last one and can offer the others.

    Kept as section "midiExport", key "recentDirectories" (an array of absolute folder paths) of
    the given settings store. A cheap value: copies address the same store. Message thread.
*/
class MidiExportHistory
{
public:
    static constexpr int kMaximumFolders = 5;

    explicit MidiExportHistory (SettingsStore store);

    /** Puts the saved file's folder first; true when the settings file was written. */
    bool recordSave (const juce::File& savedFile) const;

    /** The remembered folders that can still be opened, most recent first. */
    juce::Array<juce::File> recentDirectories() const;

    /** The newest usable remembered folder, else the documents folder, else the home folder. */
    juce::File initialDirectory() const;

    /** An existing directory that this process may read and enter. */
    static bool isUsableFolder (const juce::File& folder);

private:
    SettingsStore store;
};
} // namespace tarvik
