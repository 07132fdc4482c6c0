// Reading folders for the save dialog off the message thread: a huge folder arrives in growing,
// ordered snapshots, and stopping in the middle of one is prompt.

#include "kit/export/FolderListing.h"
#include "tests/kit/export/FilePrinting.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

namespace
{
using tarvik::FolderListing;

constexpr int kHugeFolderFiles = 10000;

// One folder of ten thousand MIDI files, some folders, other files and hidden entries, made
// once for the whole executable.
const juce::File& hugeFolder()
{
    static const juce::File folder = []
    {
        auto made = velmoran::test::makeScratchFolder ("huge");

        for (int i = 0; i < kHugeFolderFiles; ++i)
            made.getChildFile ("take-" + juce::String (i) + ".mid").create();

        for (const auto* name : {"Drafts", "archive", ".git"})
            made.getChildFile (name).createDirectory();

        for (const auto* name : {"notes.txt", "render.wav", "old.midi", ".hidden.mid"})
            made.getChildFile (name).create();

        return made;
    }();

    return folder;
}

struct ListingFixture : testing::Test
{
    ListingFixture() { thread.startThread(); }
    ~ListingFixture() override { thread.stopThread (2000); }

    // Polls the published snapshots until reading ends; returns the distinct sizes seen.
    std::vector<size_t> waitUntilRead()
    {
        std::vector<size_t> sizes;
        const auto giveUp =
            juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (velmoran::test::waitLimitMs (15000));

        while (listing.isStillLoading() && juce::Time::getMillisecondCounter() < giveUp)
        {
            const auto size = listing.getEntries()->size();

            if (sizes.empty() || sizes.back() != size)
                sizes.push_back (size);

            juce::Thread::sleep (1);
        }

        sizes.push_back (listing.getEntries()->size());
        return sizes;
    }

    juce::TimeSliceThread thread{"MIDI export folders"};
    juce::WildcardFileFilter filter{"*.mid;*.midi", "*", "MIDI files"};
    FolderListing listing{filter, thread};
};

TEST_F (ListingFixture, AHugeFolderArrivesInGrowingSnapshotsFoldersFirstInNaturalOrder)
{
    listing.setFolder (hugeFolder());
    const auto sizes = waitUntilRead();

    ASSERT_FALSE (listing.isStillLoading());
    const auto entries = listing.getEntries();
    ASSERT_EQ (entries->size(), static_cast<size_t> (kHugeFolderFiles + 3));
    EXPECT_GT (sizes.size(), 2u) << "the list is published while the folder is still being read";

    EXPECT_EQ ((*entries)[0].name, "archive");
    EXPECT_EQ ((*entries)[1].name, "Drafts");
    EXPECT_TRUE ((*entries)[0].isFolder && (*entries)[1].isFolder && !(*entries)[2].isFolder);
    EXPECT_EQ ((*entries)[2].name, "old.midi");
    EXPECT_EQ ((*entries)[3].name, "take-0.mid");
    EXPECT_EQ ((*entries)[4].name, "take-1.mid");
    EXPECT_EQ ((*entries)[5].name, "take-2.mid");
    EXPECT_EQ (entries->back().name, "take-" + juce::String (kHugeFolderFiles - 1) + ".mid");

    for (size_t i = 3; i + 1 < entries->size(); ++i)
        ASSERT_LT ((*entries)[i].name.compareNatural ((*entries)[i + 1].name), 0) << i;

    // Hidden entries appear once asked for, at the next reading.
    listing.setShowsHiddenFiles (true);
    listing.refresh();
    waitUntilRead();
    const auto withHidden = listing.getEntries();
    EXPECT_EQ (withHidden->size(), static_cast<size_t> (kHugeFolderFiles + 5));
    EXPECT_EQ ((*withHidden)[0].name, ".git");
}

TEST_F (ListingFixture, StoppingInTheMiddleOfAHugeFolderIsPromptAndNeedsNoForce)
{
    // Stopped by another folder, by clearing, and by destruction, each right after starting.
    const auto small = velmoran::test::makeScratchFolder ("small");
    small.getChildFile ("one.mid").create();

    listing.setFolder (hugeFolder());
    listing.setFolder (small);
    waitUntilRead();
    ASSERT_EQ (listing.getEntries()->size(), 1u);

    listing.setFolder (hugeFolder());
    listing.clear();
    EXPECT_FALSE (listing.isStillLoading());
    EXPECT_TRUE (listing.getEntries()->empty());

    auto doomed = std::make_unique<FolderListing> (filter, thread);
    doomed->setFolder (hugeFolder());
    ASSERT_TRUE (doomed->isStillLoading());
    doomed.reset();

    listing.setFolder (hugeFolder());
    ASSERT_TRUE (listing.isStillLoading());

    // The thread leaves within its timeout by itself; a forced stop returns false.
    EXPECT_TRUE (thread.stopThread (2000));
}
} // namespace
