// What the file clipboard hands to other programs: export folders, file URIs and status texts.

#include "kit/export/FileClipboard.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
using tarvik::FileClipboard;

TEST (FileClipboardText, EveryExportGetsAFreshFolderUnderTheTemporaryFolder)
{
    const velmoran::test::ScopedTestHome home; // TMPDIR points into it
    const auto temporary = home.home().getChildFile ("tmp");

    const auto first = FileClipboard::createExportDirectory ("Velmoran");
    const auto second = FileClipboard::createExportDirectory ("Velmoran");

    ASSERT_TRUE (first.isDirectory());
    ASSERT_TRUE (second.isDirectory());
    EXPECT_NE (first, second);
    EXPECT_EQ (first.getParentDirectory(), temporary.getChildFile ("Tarvik MIDI Exports/Velmoran"));
    EXPECT_TRUE (first.getFileName().containsOnly ("0123456789abcdef"));
    EXPECT_EQ (first.getFileName().length(), 32);

    // A subject is made a legal name and stays inside the exports folder.
    const auto odd = FileClipboard::createExportDirectory ("~a/b");
    EXPECT_EQ (odd.getParentDirectory(), temporary.getChildFile ("Tarvik MIDI Exports/~ab"));

    // An unusable temporary folder gives no folder.
    ASSERT_TRUE (temporary.getChildFile ("blocked").replaceWithText ("file"));
    ::setenv ("TMPDIR", temporary.getChildFile ("blocked").getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (FileClipboard::createExportDirectory ("Velmoran"), juce::File());
}

TEST (FileClipboardText, UrisEscapeEveryByteButLettersDigitsAndAFewMarks)
{
    const struct
    {
        const char* path;
        const char* uri;
    } cases[] = {
        {"/tmp/Tarvik MIDI Exports/Velmoran/x.mid", "file:///tmp/Tarvik%20MIDI%20Exports/Velmoran/x.mid"},
        {"/a/,$_-.*!'()/b.mid", "file:///a/,$_-.*!'()/b.mid"},
        {"/a/#?%&+=~;@:/c.mid", "file:///a/%23%3F%25%26%2B%3D%7E%3B%40%3A/c.mid"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileClipboard::fileUri (juce::File (c.path)), c.uri) << c.path;

    // Non-ASCII letters: every byte of their UTF-8 form.
    EXPECT_EQ (FileClipboard::fileUri (juce::File (juce::String::fromUTF8 ("/tmp/Caf\xc3\xa9 \xe2\x99\xaa.mid"))),
               "file:///tmp/Caf%C3%A9%20%E2%99%AA.mid");
}

TEST (FileClipboardText, StatusSentences)
{
    EXPECT_EQ ((FileClipboard::Result{true, "X11", {}}).message ("Bass"), "Bass MIDI file copied to clipboard.");
    EXPECT_EQ (
        (FileClipboard::Result{false, "Linux", "Cannot connect to the X11 clipboard (DISPLAY)."}).message ("Bass"),
        "Could not copy Bass MIDI file. Cannot connect to the X11 clipboard (DISPLAY). Use Save to Disk.");
}
} // namespace
