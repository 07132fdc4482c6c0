// The file clipboard for real on the X display: another X client asks it for the clipboard's
// targets and gets the offered file, and it copes with another client taking the clipboard.

#include "kit/export/FileClipboard.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/kit/export/X11Peer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
using tarvik::FileClipboard;
using velmoran::test::askPeer;
using velmoran::test::waitUntil;

// Collects the clipboard's log lines, written on its own thread.
class LogRecorder : public juce::Logger
{
public:
    // The logger is global and JUCE does not own it, so the destructor unregisters this object
    // before it goes away. Declare it ahead of the copies whose lines it should catch.
    LogRecorder() { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }

    // Returns a copy made under the lock, so the caller can search it while the clipboard's thread
    // goes on logging.
    juce::StringArray lines() const
    {
        const juce::ScopedLock lock (linesLock);
        return recorded;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock lock (linesLock);
        recorded.add (message);
    }

    juce::CriticalSection linesLock;
    juce::StringArray recorded;
};

struct ClipboardFixture : testing::Test
{
    // A skip in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (!velmoran::test::hasXDisplay())
            GTEST_SKIP() << "no X display (the test command starts Xvfb)";
    }

    // The text makes the file non-empty, which a copy requires: an empty file is refused as
    // invalid.
    juce::File clip (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText ("MThd " + name);
        return file;
    }

    // Returns at once. The callback adds to both lists together, so the entry at one index in tags
    // names the result at the same index in results.
    void copy (const juce::File& file, const juce::String& tag = {})
    {
        FileClipboard::copyFile (file, nullptr,
                                 [this, tag] (FileClipboard::Result result)
                                 {
                                     results.push_back (result);
                                     tags.add (tag);
                                 });
    }

    // The count is the total since the test began, not the number of new results; the fourth copy
    // of a test is awaited with receive (4).
    bool receive (size_t count)
    {
        return waitUntil ([&] { return results.size() >= count; }, 5000);
    }

    juce::File folder = velmoran::test::makeScratchFolder ("clipboard");
    std::vector<FileClipboard::Result> results;
    juce::StringArray tags;
};

TEST_F (ClipboardFixture, AnotherClientGetsTheTargetsTheFileAndRefusals)
{
    const LogRecorder log;
    // The accented letter is two bytes in UTF-8, c3 a9, and has to arrive as %C3%A9, with each
    // blank as %20.
    const auto file = clip (juce::String::fromUTF8 ("Verse \xc3\xa9 - Bass.mid"));
    const auto uri = FileClipboard::fileUri (file);
    ASSERT_TRUE (uri.contains ("Verse%20%C3%A9%20-%20Bass.mid")) << uri;

    copy (file);
    ASSERT_TRUE (receive (1));
    EXPECT_TRUE (results[0].ok) << results[0].detail;
    EXPECT_EQ (results[0].stage, "X11");
    EXPECT_EQ (results[0].message ("Bass"), "Bass MIDI file copied to clipboard.");
    EXPECT_TRUE (log.lines().contains ("MIDI file clipboard [X11]: file published"))
        << log.lines().joinIntoString ("|");

    // The peer prints one line per target in the order asked, so answers[n] belongs to the n-th
    // name. A line holds the target, the property, its type, the item size in bits and the value.
    const auto answers =
        askPeer ({"convert", "TARGETS", "text/uri-list", "x-special/gnome-copied-files", "TIMESTAMP", "UTF8_STRING"});
    ASSERT_EQ (answers.size(), 5) << answers.joinIntoString ("\n");
    EXPECT_EQ (
        answers[0],
        "TARGETS -> VELMORAN_ANSWER ATOM 32 TARGETS,TIMESTAMP,MULTIPLE,text/uri-list,x-special/gnome-copied-files");
    // The peer prints line breaks as visible escapes, so the doubled backslashes match the CR LF
    // that ends the URI.
    EXPECT_EQ (answers[1], "text/uri-list -> VELMORAN_ANSWER text/uri-list 8 " + uri + "\\r\\n");
    // This format starts with the word copy and a line feed, and unlike the URI list it has no
    // line break at the end.
    EXPECT_EQ (answers[2],
               "x-special/gnome-copied-files -> VELMORAN_ANSWER x-special/gnome-copied-files 8 copy\\n" + uri);
    EXPECT_TRUE (answers[3].startsWith ("TIMESTAMP -> VELMORAN_ANSWER INTEGER 32 ")) << answers[3];
    EXPECT_GT (answers[3].fromLastOccurrenceOf (" ", false, false).getLargeIntValue(), 0) << "the claim's server time";
    EXPECT_EQ (answers[4], "UTF8_STRING -> None");

    // An old client that names no property gets the data in a property named like the target.
    EXPECT_EQ (askPeer ({"convert-unnamed", "text/uri-list"}),
               juce::StringArray{"text/uri-list -> text/uri-list text/uri-list 8 " + uri + "\\r\\n"});
    // A MULTIPLE request keeps its list of pairs in the named property, so without one there is
    // nothing to work on and it is refused.
    EXPECT_EQ (askPeer ({"convert-unnamed", "MULTIPLE"}), juce::StringArray{"MULTIPLE -> None"});

    // MULTIPLE: the unsupported pair comes back as None, the others are written.
    const auto multiple = askPeer ({"multiple", "TARGETS", "UTF8_STRING", "text/uri-list"});
    ASSERT_EQ (multiple.size(), 4) << multiple.joinIntoString ("\n");
    // Each target is followed by its property. The refused one sits at position 1, so
    // VELMORAN_PAIR_1 is replaced by None while the third keeps VELMORAN_PAIR_2.
    EXPECT_EQ (multiple[0], "MULTIPLE -> VELMORAN_MULTIPLE ATOM_PAIR 32 "
                            "TARGETS,VELMORAN_PAIR_0,UTF8_STRING,None,text/uri-list,VELMORAN_PAIR_2");
    EXPECT_EQ (multiple[1],
               "pair TARGETS -> ATOM 32 TARGETS,TIMESTAMP,MULTIPLE,text/uri-list,x-special/gnome-copied-files");
    EXPECT_EQ (multiple[2], "pair UTF8_STRING -> missing");
    EXPECT_EQ (multiple[3], "pair text/uri-list -> text/uri-list 8 " + uri + "\\r\\n");
}

TEST_F (ClipboardFixture, TheNewestCopyIsOfferedAndAnotherOwnerIsSurvived)
{
    const auto first = clip ("first.mid");
    const auto second = clip ("second.mid");

    // All three are requested without waiting in between, so the later ones arrive while earlier
    // work may still be running.
    copy (first, "first");
    copy (second, "second");
    copy (folder.getChildFile ("missing.mid"), "missing");
    ASSERT_TRUE (receive (3));

    // Queued copies report in order; the missing file is refused before it is queued.
    EXPECT_LT (tags.indexOf ("first"), tags.indexOf ("second"));
    // The refusal may be reported before or after the queued copies, so results are looked up by
    // tag and not by a fixed index.
    const auto& refused = results[static_cast<size_t> (tags.indexOf ("missing"))];
    EXPECT_EQ (refused.stage, "validation");
    EXPECT_EQ (refused.message ("Body"),
               "Could not copy Body MIDI file. The MIDI file is missing or empty. Use Save to Disk.");
    EXPECT_TRUE (results[static_cast<size_t> (tags.indexOf ("first"))].ok);
    EXPECT_TRUE (results[static_cast<size_t> (tags.indexOf ("second"))].ok);
    // The second file is on offer although the missing one was requested last: a refused copy
    // leaves the clipboard as it was.
    EXPECT_EQ (askPeer ({"convert", "text/uri-list"}),
               juce::StringArray{"text/uri-list -> VELMORAN_ANSWER text/uri-list 8 " + FileClipboard::fileUri (second) +
                                 "\\r\\n"});

    // Another client takes the clipboard (and lets it go when it exits); the next copy takes it back.
    EXPECT_EQ (askPeer ({"claim"}), juce::StringArray{"claimed"});
    // No owner at all shows that the clipboard does not claim the selection back by itself; only
    // the next copy does.
    EXPECT_EQ (askPeer ({"owner"}), juce::StringArray{"unowned"});

    copy (first);
    // Three results came in earlier, so the fourth, at index 3, belongs to this copy.
    ASSERT_TRUE (receive (4));
    EXPECT_TRUE (results[3].ok) << results[3].detail;
    EXPECT_EQ (askPeer ({"convert", "text/uri-list"}),
               juce::StringArray{"text/uri-list -> VELMORAN_ANSWER text/uri-list 8 " + FileClipboard::fileUri (first) +
                                 "\\r\\n"});
}
} // namespace
