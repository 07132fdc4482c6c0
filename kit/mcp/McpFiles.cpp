/*
 * Restricts the bridge's folders and files to their owner and moves JSON in and out of them. A
 * write creates the target's folder, sets it to 0700, formats and measures the text, fills a
 * temporary file beside the target and renames it into place. A read opens the path without
 * following a final link and then judges the opened descriptor, so that the checks and the bytes
 * concern the same file. Failures come back as a Result or a status, and no state is kept between
 * calls.
 */
#include "kit/mcp/McpFiles.h"

#include "kit/mcp/McpJson.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::McpFiles
{
namespace
{
juce::Result changeMode (const juce::File& path, mode_t mode, const char* what)
{
    if (::chmod (path.getFullPathName().toRawUTF8(), mode) == 0)
        return juce::Result::ok();

    // The reason is copied at once: building the message below could change errno or the text that
    // strerror returned.
    const auto reason = juce::String (std::strerror (errno));
    return juce::Result::fail (juce::String ("Could not restrict MCP bridge ") + what +
                               " permissions: " + path.getFullPathName() + " (" + reason + ")");
}

// Creates the file afresh (never through an existing name or link) and writes it whole. No
// fsync: readers are protected by the rename, and these files do not outlive the instance.
bool writeNewFile (const juce::File& file, const char* data, size_t numBytes)
{
    // The mode is given at creation, so other users cannot open the file even before
    // restrictFileToCurrentUser runs on it.
    const int descriptor =
        ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return false;

    size_t total = 0;

    while (total < numBytes)
    {
        // A write may take less than it was offered: with 10000 bytes and a first result of 4096,
        // the next call starts at data + 4096 and offers 5904.
        const auto written = ::write (descriptor, data + total, numBytes - total);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            break;

        total += (size_t)written;
    }

    // Closing comes first in the condition, so the descriptor is released after a short write too.
    // A failing close also counts, as some file systems report a write error only then.
    return ::close (descriptor) == 0 && total == numBytes;
}

bool isRealDirectory (const juce::File& path)
{
    // isDirectory follows links, so on its own it would accept a link to a folder.
    return !path.isSymbolicLink() && path.isDirectory();
}
} // namespace

juce::Result restrictDirectoryToCurrentUser (const juce::File& directory)
{
    return changeMode (directory, 0700, "folder");
}

juce::Result restrictFileToCurrentUser (const juce::File& file)
{
    return changeMode (file, 0600, "file");
}

juce::Result createPrivateDirectory (const juce::File& directory)
{
    if (!directory.isSymbolicLink())
    {
        auto created = directory.createDirectory();

        if (created.failed())
            return juce::Result::fail ("Could not create MCP bridge folder: " + directory.getFullPathName() + " (" +
                                       created.getErrorMessage() + ")");
    }

    // This has to come before the mode change: chmod follows links and would alter the folder a
    // link points to.
    if (!isRealDirectory (directory))
        return juce::Result::fail ("MCP bridge path is not a real directory: " + directory.getFullPathName());

    return restrictDirectoryToCurrentUser (directory);
}

juce::Result writeJsonAtomically (const juce::File& file, const juce::var& value, juce::int64 maximumBytes)
{
    if (file.isSymbolicLink())
        return juce::Result::fail ("MCP output path cannot be a symbolic link: " + file.getFullPathName());

    const auto parent = file.getParentDirectory();

    if (!parent.isSymbolicLink())
    {
        auto created = parent.createDirectory();

        if (created.failed())
            return juce::Result::fail ("Could not create MCP output folder: " + created.getErrorMessage());
    }

    if (!isRealDirectory (parent))
        return juce::Result::fail ("MCP output folder is not a real directory: " + parent.getFullPathName());

    if (auto restricted = restrictDirectoryToCurrentUser (parent); restricted.failed())
        return restricted;

    // The framework's multi-line form already ends its lines with CR LF.
    const auto text = McpJson::toText (value);
    const auto numBytes = (juce::int64)McpJson::utf8Size (text);

    // The bridge's publishResponse recognises this failure by the words " MB limit", so they must
    // stay. The division drops any remainder: 4194304 bytes read as 4 MB.
    if (numBytes > maximumBytes)
        return juce::Result::fail ("MCP JSON output exceeds the " + juce::String (maximumBytes / 1048576) +
                                   " MB limit");

    // The temporary file lies in the target's folder because a rename cannot cross file systems.
    // Its destructor removes it on the early returns below.
    juce::TemporaryFile staging (file);
    const auto& stagingFile = staging.getFile();

    if (!writeNewFile (stagingFile, text.toRawUTF8(), (size_t)numBytes))
        return juce::Result::fail ("Could not stage MCP JSON file: " + file.getFullPathName());

    if (auto restricted = restrictFileToCurrentUser (stagingFile); restricted.failed())
        return restricted;

    // One rename: the framework's own replace retries with sleeps, which would hold up the
    // message thread on every tick while a target cannot be replaced.
    if (std::rename (stagingFile.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("Could not publish MCP JSON file: " + file.getFullPathName());

    // The new file is already in place here, so a failure is reported although readers see the new
    // content.
    return restrictFileToCurrentUser (file);
}

ReadOutcome readRegularFile (const juce::File& file, juce::int64 maximumBytes)
{
    ReadOutcome outcome;

    if (file.isSymbolicLink())
    {
        outcome.status = ReadOutcome::Status::symbolicLink;
        return outcome;
    }

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
    {
        // ELOOP means that a link took the name after the check above. Any other failure, a
        // missing file included, reads as empty.
        outcome.status = errno == ELOOP ? ReadOutcome::Status::symbolicLink : ReadOutcome::Status::empty;
        return outcome;
    }

    struct stat info
    {
    };

    if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode) || info.st_size < 1)
    {
        ::close (descriptor);
        return outcome;
    }

    if ((juce::int64)info.st_size > maximumBytes)
    {
        ::close (descriptor);
        outcome.status = ReadOutcome::Status::tooLarge;
        return outcome;
    }

    // One byte more than expected, so that a file that grew after fstat is still caught.
    juce::MemoryBlock buffer ((size_t)juce::jmin ((juce::int64)info.st_size, maximumBytes) + 1);
    size_t total = 0;

    while (total < buffer.getSize())
    {
        const auto got = ::read (descriptor, static_cast<char*> (buffer.getData()) + total, buffer.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        total += (size_t)got;
    }

    ::close (descriptor);

    // For a file of 1000 bytes with a limit of 1000 the buffer holds 1001, so a total of 1001
    // shows that the file has outgrown the limit.
    if ((juce::int64)total > maximumBytes)
    {
        outcome.status = ReadOutcome::Status::tooLarge;
        return outcome;
    }

    if (total == 0)
        return outcome;

    buffer.setSize (total);
    outcome.bytes = std::move (buffer);
    outcome.status = ReadOutcome::Status::ok;
    return outcome;
}

} // namespace tarvik::McpFiles
