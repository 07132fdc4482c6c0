#pragma once

#include "tests/support/TestFolders.h"

#include <juce_core/juce_core.h>

namespace velmoran::test
{
/** Text from UTF-8 bytes written as escapes in the source. */
juce::String utf8 (const char* bytes);

/** "2026-01-31T09:05:07.250+01:00" or "...Z": the local time with milliseconds and offset. */
bool isSavedAtText (const juce::String& text);

/** The projects folder of the current HOME, created. */
juce::File makeProjectFolder();

void writeFile (const juce::File& file, const juce::String& text);

/** Files in the projects folder that no project action may change, with fingerprints of their bytes. */
struct DamagedProjectFiles
{
    juce::File damaged;     // JSON cut short
    juce::File empty;
    juce::File binary;      // bytes that are not UTF-8
    juce::File huge;        // 50 MB of an endless JSON text
    juce::File array;       // valid JSON, not an object
    juce::File numberName;  // an object whose name is 42, and nothing else
    juce::File pipe;        // a FIFO: reading it would wait for a writer

    juce::StringArray fingerprints;

    /** Every file still exists with the bytes it had. */
    void expectUnchanged() const;
};

DamagedProjectFiles writeDamagedFiles (const juce::File& folder);

/** Text holding these bytes as they are, valid UTF-8 or not (as text from outside may be). */
juce::String rawText (const char* bytes, size_t numBytes);
} // namespace velmoran::test
