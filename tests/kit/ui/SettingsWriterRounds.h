#pragma once

#include <juce_core/juce_core.h>

namespace velmoran::test
{
// One writer of the settings-store concurrency test, run on threads of the test executable and
// of the helper processes alike.
struct SettingsWriterJob
{
    juce::File baseFolder;
    juce::String storeName;
    juce::String writerId;
    int rounds = 0;
};

constexpr const char* kSharedSectionName = "shared";

// The section that only this writer changes.
juce::Identifier writerSectionName (const juce::String& writerId);

// Every round increments "count" in the writer's own section and "total" in the shared
// section, each read back from the file inside the locked update, so a lost write shows as a
// missing increment. Gives the number of updates that reported failure.
int runSettingsWriter (const SettingsWriterJob& job);

// Runs several writers at once on their own threads; gives the failures of all of them.
int runSettingsWritersOnThreads (const SettingsWriterJob& prototype, const juce::StringArray& writerIds);
} // namespace velmoran::test
