/*
 * Keeps the export folders as a list of path texts in one settings property, newest first. A save
 * rewrites the list with its own folder in front; reading filters the list again, because a folder
 * may have vanished or lost its permissions since it was stored. Both directions put stored
 * entries through the same checks, so a damaged or stale entry is skipped without spoiling the
 * others.
 */
#include "kit/export/MidiExportHistory.h"

#include <unistd.h>

namespace tarvik
{
namespace
{
const juce::Identifier kSection ("midiExport");
const juce::Identifier kRecentDirectories ("recentDirectories");

bool isUsableFolderText (const juce::String& text)
{
    // The framework also counts "~" paths as absolute; a stored folder must be a real path.
    return text.startsWithChar ('/') && MidiExportHistory::isUsableFolder (juce::File (text));
}
} // namespace

MidiExportHistory::MidiExportHistory (SettingsStore settingsStore) : store (std::move (settingsStore)) {}

bool MidiExportHistory::isUsableFolder (const juce::File& folder)
{
    // Read permission lets the folder be listed and execute permission lets it be entered; write
    // permission is not tested, so a read-only folder passes.
    return folder.isDirectory() && ::access (folder.getFullPathName().toRawUTF8(), R_OK | X_OK) == 0;
}

bool MidiExportHistory::recordSave (const juce::File& savedFile) const
{
    const auto folder = savedFile.getParentDirectory().getFullPathName();

    return store.updateSection (kSection,
                                [&folder] (juce::DynamicObject& section)
                                {
                                    juce::Array<juce::var> folders;
                                    folders.add (folder);

                                    if (const auto* previous = section.getProperty (kRecentDirectories).getArray())
                                    {
                                        for (const auto& entry : *previous)
                                        {
                                            // The new folder is already in the list, so its older
                                            // entry is a duplicate: saving into B with A, B, C
                                            // stored gives B, A, C. An entry skipped here is left
                                            // out of the list written back.
                                            if (!entry.isString() || folders.contains (entry) ||
                                                folders.size() >= kMaximumFolders ||
                                                !isUsableFolderText (entry.toString()))
                                                continue;

                                            folders.add (entry);
                                        }
                                    }

                                    section.setProperty (kRecentDirectories, folders);
                                });
}

juce::Array<juce::File> MidiExportHistory::recentDirectories() const
{
    juce::Array<juce::File> folders;
    const auto stored = store.getProperty (kSection, kRecentDirectories);

    if (const auto* entries = stored.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (!entry.isString() || !isUsableFolderText (entry.toString()))
                continue;

            // Texts that differ only by a trailing separator name one folder.
            const juce::File folder (entry.toString());

            // The cap holds here too, since the stored array may be longer than what recordSave
            // writes.
            if (folders.contains (folder) || folders.size() >= kMaximumFolders)
                continue;

            folders.add (folder);
        }
    }

    return folders;
}

juce::File MidiExportHistory::initialDirectory() const
{
    if (const auto recent = recentDirectories(); !recent.isEmpty())
        return recent.getFirst();

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (isUsableFolder (documents))
        return documents;

    // The last resort is returned without a check.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace tarvik
