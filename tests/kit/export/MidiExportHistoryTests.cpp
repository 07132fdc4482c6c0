// Remembered export folders: order, limit, what counts as usable, and where a dialog starts.

#include "kit/export/MidiExportHistory.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using tarvik::MidiExportHistory;
using tarvik::SettingsStore;
using velmoran::test::makeScratchFolder;

class MidiExportHistoryTest : public testing::Test
{
protected:
    juce::File root = makeScratchFolder ("history");
    SettingsStore store{"Tarvik/MidiExport", root.getChildFile ("config")};
    MidiExportHistory history{store};

    juce::File folder (const juce::String& name) const
    {
        auto result = root.getChildFile (name);
        result.createDirectory();
        return result;
    }

    void storeRaw (const juce::var& value) const
    {
        ASSERT_TRUE (store.setProperty ("midiExport", "recentDirectories", value));
    }

    juce::StringArray storedTexts() const
    {
        juce::StringArray texts;
        const auto stored = store.getProperty ("midiExport", "recentDirectories");

        if (const auto* entries = stored.getArray())
            for (const auto& entry : *entries)
                texts.add (entry.toString());

        return texts;
    }
};

TEST_F (MidiExportHistoryTest, NewestFolderFirstOnceAndAtMostFive)
{
    juce::Array<juce::File> folders;

    for (int i = 1; i <= 6; ++i)
        folders.add (folder ("take-" + juce::String (i)));

    for (const auto& f : folders)
        ASSERT_TRUE (history.recordSave (f.getChildFile ("clip.mid")));

    // Saving into the third again moves it to the front without a second entry.
    ASSERT_TRUE (history.recordSave (folders[2].getChildFile ("again.mid")));

    const juce::StringArray expected{folders[2].getFullPathName(), folders[5].getFullPathName(),
                                     folders[4].getFullPathName(), folders[3].getFullPathName(),
                                     folders[1].getFullPathName()};
    EXPECT_EQ (storedTexts(), expected);
    EXPECT_EQ (history.recentDirectories(),
               (juce::Array<juce::File>{folders[2], folders[5], folders[4], folders[3], folders[1]}));
    EXPECT_EQ (history.initialDirectory(), folders[2]);

    // Nothing but the list is kept in the section.
    const auto section = store.getSection ("midiExport");
    ASSERT_NE (section.getDynamicObject(), nullptr);
    EXPECT_EQ (section.getDynamicObject()->getProperties().size(), 1);
}

TEST_F (MidiExportHistoryTest, UnusableEntriesAreSkippedOnReadingAndDroppedAtTheNextSave)
{
    const auto kept = folder ("kept");
    const auto plainFile = root.getChildFile ("plain.mid");
    ASSERT_TRUE (plainFile.create().wasOk());

    juce::Array<juce::var> raw{42, "relative/folder", "~/Music", root.getChildFile ("missing").getFullPathName(),
                               plainFile.getFullPathName(), kept.getFullPathName(),
                               // Two texts of one folder: both stay stored, the folder is offered once.
                               kept.getFullPathName() + "/"};

    // Root enters any folder, so a folder without permissions only counts as unusable for others.
    const auto locked = folder ("locked");
    ::chmod (locked.getFullPathName().toRawUTF8(), 0);

    if (::geteuid() != 0)
        raw.insert (0, locked.getFullPathName());

    storeRaw (raw);
    EXPECT_EQ (history.recentDirectories(), juce::Array<juce::File>{kept});

    const auto newest = folder ("newest");
    ASSERT_TRUE (history.recordSave (newest.getChildFile ("x.mid")));
    EXPECT_EQ (storedTexts(),
               (juce::StringArray{newest.getFullPathName(), kept.getFullPathName(), kept.getFullPathName() + "/"}));

    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (MidiExportHistoryTest, InitialFolderFallsBackFromAGoneFolderToTheNextThenDocumentsThenHome)
{
    const velmoran::test::ScopedTestHome home;
    const MidiExportHistory homeHistory{SettingsStore ("Tarvik/MidiExport")};
    const auto documents = home.home().getChildFile ("Documents");

    // Nothing stored, no documents folder: the home folder.
    EXPECT_EQ (homeHistory.initialDirectory(), home.home());

    ASSERT_TRUE (documents.createDirectory().wasOk());
    EXPECT_EQ (homeHistory.initialDirectory(), documents);

    const auto older = folder ("older");
    const auto newer = folder ("newer");
    ASSERT_TRUE (homeHistory.recordSave (older.getChildFile ("a.mid")));
    ASSERT_TRUE (homeHistory.recordSave (newer.getChildFile ("b.mid")));
    EXPECT_EQ (homeHistory.initialDirectory(), newer);

    ASSERT_TRUE (newer.deleteRecursively());
    EXPECT_EQ (homeHistory.initialDirectory(), older);

    // The history lives in its own store, "Tarvik/MidiExport", below the configuration folder.
    EXPECT_TRUE (home.home().getChildFile (".config/Tarvik/MidiExport/settings.json").existsAsFile());
}

TEST_F (MidiExportHistoryTest, AnUnwritableSettingsFileLeavesTheHistoryAsItWas)
{
    const auto first = folder ("first");
    ASSERT_TRUE (history.recordSave (first.getChildFile ("a.mid")));

    // A regular file where the store's folder should be makes every write fail (even as root).
    const SettingsStore blocked{"Tarvik/MidiExport", root.getChildFile ("plain-file")};
    ASSERT_TRUE (root.getChildFile ("plain-file").replaceWithText ("not a folder"));
    const MidiExportHistory blockedHistory{blocked};
    EXPECT_FALSE (blockedHistory.recordSave (first.getChildFile ("b.mid")));
    EXPECT_TRUE (blockedHistory.recentDirectories().isEmpty());

    EXPECT_EQ (history.recentDirectories(), juce::Array<juce::File>{first});
}
} // namespace
