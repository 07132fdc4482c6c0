/*
 * Sets up files on disk for project tests and checks afterwards that nothing has touched them. Six
 * regular files and a FIFO go into a folder, and each regular file gets a fingerprint as soon as
 * it is written. The later check works the fingerprints out again and pairs them with the stored
 * ones by position, so both loops must list the files in the same order. The FIFO is checked by
 * its file type alone, and the text helpers stand apart from all this.
 */
#include "tests/editor/projects/ProjectTestSupport.h"

#include "editor/projects/ProjectFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string_view>
#include <sys/stat.h>

namespace velmoran::test
{
namespace
{
// A fingerprint of the file's bytes; quicker than SHA-256 on the 50 MB file in sanitizer builds.
juce::String fingerprintOf (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "unreadable";

    // The view carries the size, so zero bytes inside a file are hashed like the rest.
    const std::string_view view (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // The size goes in front of the hash, so files of different length never match. std::hash need
    // only agree with itself within one run, so fingerprints must not be stored for a later one.
    return juce::String (static_cast<juce::int64> (bytes.getSize())) + ":"
           + juce::String::toHexString (static_cast<juce::int64> (std::hash<std::string_view> {} (view)));
}
} // namespace

juce::String utf8 (const char* bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

bool isSavedAtText (const juce::String& text)
{
    // Only the shape is checked: a month of 99 would match too.
    static const std::regex pattern (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
    return std::regex_match (text.toStdString(), pattern);
}

juce::String rawText (const char* bytes, size_t numBytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + numBytes));
}

juce::File makeProjectFolder()
{
    const auto folder = getProjectDirectory();
    folder.createDirectory();
    return folder;
}

void writeFile (const juce::File& file, const juce::String& text)
{
    // A failed assertion leaves this function only; the calling test goes on.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
}

DamagedProjectFiles writeDamagedFiles (const juce::File& folder)
{
    DamagedProjectFiles files;
    files.damaged = folder.getChildFile ("damaged.json");
    files.empty = folder.getChildFile ("empty.json");
    files.binary = folder.getChildFile ("binary.json");
    files.huge = folder.getChildFile ("huge.json");
    files.array = folder.getChildFile ("array.json");
    files.numberName = folder.getChildFile ("numberName.json");
    files.pipe = folder.getChildFile ("pipe.json");

    writeFile (files.damaged, R"({"format": "tarvik-plugin-project", "version": 2, "name": "Dam)");
    files.empty.create();

    const unsigned char binary[] = { 0x7b, 0xff, 0xfe, 0x00, 0x80, 0x22, 0xc3, 0x28, 0x7d, 0x00, 0x01 };
    files.binary.replaceWithData (binary, sizeof (binary));

    {
        // The stream lives in its own block, so its buffered bytes are on disk before the
        // fingerprint is taken below.
        juce::FileOutputStream out (files.huge);
        out.writeText ("{\"name\": \"", false, false, nullptr);
        juce::MemoryBlock megabyte (1024 * 1024, false);
        std::memset (megabyte.getData(), 'a', megabyte.getSize());

        for (int i = 0; i < 50; ++i)
            out.write (megabyte.getData(), megabyte.getSize());
        out.writeText ("\"}", false, false, nullptr);
    }

    writeFile (files.array, R"([{"name": "In an array"}])");
    writeFile (files.numberName, R"({"name": 42})");
    ::mkfifo (files.pipe.getFullPathName().toRawUTF8(), 0600);

    for (const auto& file : { files.damaged, files.empty, files.binary, files.huge, files.array, files.numberName })
        files.fingerprints.add (fingerprintOf (file));

    return files;
}

void DamagedProjectFiles::expectUnchanged() const
{
    int i = 0;

    for (const auto& file : { damaged, empty, binary, huge, array, numberName })
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
        EXPECT_EQ (fingerprintOf (file), fingerprints[i++]) << file.getFileName();
    }

    struct stat info {};
    // stat reads the type without opening the pipe, so the check can't block.
    EXPECT_EQ (::stat (pipe.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}
} // namespace velmoran::test
