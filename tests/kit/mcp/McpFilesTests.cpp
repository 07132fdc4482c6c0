/*
 * Exercises the JSON file writer, the bounded reader and the permission helpers against real
 * files, links, directories and a FIFO in a scratch folder. A refusal is checked by its error text
 * or status and, for writes, also by what is left on disk, so one that still damaged something is
 * caught. The helpers at the top supply that evidence, as permission bits and a child count that
 * includes hidden names, along with one shared sample value. The checks rely on POSIX calls and
 * modes.
 */
#include "kit/mcp/McpFiles.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace tarvik;

int modeOf (const juce::File& file)
{
    // Zero-initialised, so a path that stat cannot read yields mode 0 and fails the comparison
    // rather than returning an indeterminate value.
    struct stat info
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    // st_mode also carries the file type; the mask keeps the nine permission bits, so 0100600
    // becomes 0600.
    return (int)(info.st_mode & 0777);
}

juce::var sampleValue()
{
    // The Ptr owns the object while it is filled. The returned var takes its own reference, so the
    // object outlives this function.
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("list", juce::Array<juce::var>{1, 2});
    object->setProperty ("text", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    return juce::var (object.get());
}

// Two passes, so that a leftover staging file with a dot name is counted as well: the first takes
// visible entries, the second those whose name starts with a dot, and no entry falls into both.
int countChildren (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
           folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
}

TEST (McpFiles, PublishesOwnerOnlyJsonWithCrLf)
{
    const auto folder = velmoran::test::makeScratchFolder ("files");
    // Two folder levels are missing here, so the write has to create them; the 0700 check below
    // covers the mode they get.
    const auto target = folder.getChildFile ("out/deeper/presence.json");

    ASSERT_TRUE (McpFiles::writeJsonAtomically (target, sampleValue(), 1024).wasOk());

    const auto text = target.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once the CrLf pairs are removed, a line feed that remains was written without its carriage
    // return.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (juce::JSON::parse (text)["list"][1], juce::var (2));
    EXPECT_EQ (modeOf (target), 0600);
    EXPECT_EQ (modeOf (target.getParentDirectory()), 0700);
    EXPECT_EQ (countChildren (target.getParentDirectory()), 1) << "no staging file is left behind";

    // Replacing keeps one file with the new content.
    ASSERT_TRUE (McpFiles::writeJsonAtomically (target, juce::var (juce::Array<juce::var>{3}), 1024).wasOk());
    EXPECT_EQ (juce::JSON::parse (target)[0], juce::var (3));
    EXPECT_EQ (countChildren (target.getParentDirectory()), 1);
}

TEST (McpFiles, RefusesLinksAndOversizedText)
{
    const auto folder = velmoran::test::makeScratchFolder ("files");
    const auto elsewhere = folder.getChildFile ("elsewhere.json");
    ASSERT_TRUE (elsewhere.replaceWithText ("keep"));

    const auto link = folder.getChildFile ("link.json");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    // Writing through the link would change elsewhere.json, and renaming over it would turn the
    // link into a plain file. The two checks after the message rule out both.
    auto outcome = McpFiles::writeJsonAtomically (link, sampleValue(), 1024);
    EXPECT_EQ (outcome.getErrorMessage(), "MCP output path cannot be a symbolic link: " + link.getFullPathName());
    EXPECT_EQ (elsewhere.loadFileAsString(), "keep");
    EXPECT_TRUE (link.isSymbolicLink());

    const auto realFolder = folder.getChildFile ("real");
    ASSERT_TRUE (realFolder.createDirectory().wasOk());
    const auto linkedFolder = folder.getChildFile ("linked");
    ASSERT_TRUE (realFolder.createSymbolicLink (linkedFolder, true));
    // The file name is ordinary this time and its parent is the link, so checking the target alone
    // would not be enough.
    outcome = McpFiles::writeJsonAtomically (linkedFolder.getChildFile ("x.json"), sampleValue(), 1024);
    EXPECT_EQ (outcome.getErrorMessage(),
               "MCP output folder is not a real directory: " + linkedFolder.getFullPathName());
    EXPECT_EQ (countChildren (realFolder), 0);

    // 9 * 1048576 is 9437184 characters against a limit of 8388608 (8 * 1048576), so the string is
    // too long before any formatting is added.
    const auto big = juce::var (juce::String::repeatedString ("x", 9 * 1048576));
    outcome = McpFiles::writeJsonAtomically (folder.getChildFile ("big.json"), big, 8388608);
    EXPECT_EQ (outcome.getErrorMessage(), "MCP JSON output exceeds the 8 MB limit");
    EXPECT_FALSE (folder.getChildFile ("big.json").exists());
}

TEST (McpFiles, TargetThatCannotBeReplacedFailsWithoutLeavingStagingFiles)
{
    const auto folder = velmoran::test::makeScratchFolder ("files");
    const auto target = folder.getChildFile ("busy.json");
    // A file cannot be renamed over a directory, least of all one with an entry in it, so the
    // failure comes at the publishing step.
    ASSERT_TRUE (target.getChildFile ("inside").create().wasOk());

    const auto outcome = McpFiles::writeJsonAtomically (target, sampleValue(), 1024);
    EXPECT_EQ (outcome.getErrorMessage(), "Could not publish MCP JSON file: " + target.getFullPathName());
    EXPECT_TRUE (target.isDirectory());
    // The one child is busy.json itself; a second would be an abandoned staging file.
    EXPECT_EQ (countChildren (folder), 1);
}

TEST (McpFiles, ReadsOnlyRegularFilesWithinTheLimit)
{
    using Status = McpFiles::ReadOutcome::Status;
    const auto folder = velmoran::test::makeScratchFolder ("files");

    const auto regular = folder.getChildFile ("a.json");
    ASSERT_TRUE (regular.replaceWithText ("12345"));
    // The limit is inclusive: five bytes pass a limit of 5 and are too large for a limit of 4.
    auto read = McpFiles::readRegularFile (regular, 5);
    EXPECT_EQ (read.status, Status::ok);
    EXPECT_EQ (read.bytes.toString(), "12345");
    EXPECT_EQ (McpFiles::readRegularFile (regular, 4).status, Status::tooLarge);

    const auto empty = folder.getChildFile ("empty.json");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_EQ (McpFiles::readRegularFile (empty, 5).status, Status::empty);
    // A missing file reports the same status as an empty one, so the status alone does not tell a
    // caller which it was.
    EXPECT_EQ (McpFiles::readRegularFile (folder.getChildFile ("missing.json"), 5).status, Status::empty);

    const auto link = folder.getChildFile ("link.json");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    // The link leads to a file that has just been read with this same limit, so being a link is
    // the only ground for refusal.
    EXPECT_EQ (McpFiles::readRegularFile (link, 5).status, Status::symbolicLink);

    // A FIFO would block a plain read for ever.
    const auto fifo = folder.getChildFile ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (McpFiles::readRegularFile (fifo, 5).status, Status::empty);
}

TEST (McpFiles, PrivateDirectoriesRefuseLinksAndFiles)
{
    const auto folder = velmoran::test::makeScratchFolder ("files");

    const auto fresh = folder.getChildFile ("a/b/c");
    ASSERT_TRUE (McpFiles::createPrivateDirectory (fresh).wasOk());
    EXPECT_EQ (modeOf (fresh), 0700);

    const auto plainFile = folder.getChildFile ("file");
    ASSERT_TRUE (plainFile.create().wasOk());
    auto outcome = McpFiles::createPrivateDirectory (plainFile);
    // The system's reason stands between the brackets and is left open; only the text around it is
    // compared.
    EXPECT_TRUE (outcome.getErrorMessage().startsWith (
        "Could not create MCP bridge folder: " + plainFile.getFullPathName() + " ("));
    EXPECT_TRUE (outcome.getErrorMessage().endsWith (")"));

    const auto link = folder.getChildFile ("link");
    // The link points at a directory that was accepted above, so the refusal is about the link and
    // not about its destination.
    ASSERT_TRUE (fresh.createSymbolicLink (link, true));
    outcome = McpFiles::createPrivateDirectory (link);
    EXPECT_EQ (outcome.getErrorMessage(), "MCP bridge path is not a real directory: " + link.getFullPathName());
}

TEST (McpFiles, PermissionFailuresNameThePathAndReason)
{
    // Nothing is created at this path, so the permission change fails with ENOENT, whose usual
    // text is expected in the brackets.
    const auto missing = velmoran::test::makeScratchFolder ("files").getChildFile ("nothing");
    EXPECT_EQ (McpFiles::restrictFileToCurrentUser (missing).getErrorMessage(),
               "Could not restrict MCP bridge file permissions: " + missing.getFullPathName() +
                   " (No such file or directory)");
    EXPECT_EQ (McpFiles::restrictDirectoryToCurrentUser (missing).getErrorMessage(),
               "Could not restrict MCP bridge folder permissions: " + missing.getFullPathName() +
                   " (No such file or directory)");
}
} // namespace
