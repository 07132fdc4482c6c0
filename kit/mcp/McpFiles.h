#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::McpFiles
{

/** Mode 0700 on a folder, 0600 on a file (the path's own mode; a link is followed). */
juce::Result restrictDirectoryToCurrentUser (const juce::File& directory);
juce::Result restrictFileToCurrentUser (const juce::File& file);

/** Creates the folder with its parents, refuses a symbolic link or a non-folder at its place,
    and makes it owner-only. */
juce::Result createPrivateDirectory (const juce::File& directory);

/** Publishes a JSON value so that readers see the old file or the whole new one: the text goes
    to a temporary file in the same folder (mode 0600, CR LF line breaks) that then replaces the
    target in one rename. Never waits or retries: a target that cannot be replaced fails at once. */
juce::Result writeJsonAtomically (const juce::File& file, const juce::var& value, juce::int64 maximumBytes);

/** Result of reading a request file. */
struct ReadOutcome
{
    enum class Status
    {
        ok,
        symbolicLink,
        empty,
        tooLarge
    };

    Status status = Status::empty;
    juce::MemoryBlock bytes;
};

/** Reads a file without following a symbolic link and without blocking on anything that is not
    a regular file (a FIFO or socket reads as empty); at most maximumBytes are accepted. */
ReadOutcome readRegularFile (const juce::File& file, juce::int64 maximumBytes);

} // namespace tarvik::McpFiles
