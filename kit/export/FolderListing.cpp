/*
 * Reads one folder piecemeal on a shared thread and publishes sorted snapshots of it. setFolder
 * stops the old reading, empties the snapshot and registers the listing with the thread, which
 * then calls useTimeSlice until the folder is exhausted. Each slice hands its batch to publish,
 * which merges it into a new vector and swaps the pointer under snapshotLock. folder and iterator
 * have no lock, so stopReading must come before the message thread changes them.
 */
#include "kit/export/FolderListing.h"

#include <algorithm>

namespace tarvik
{
namespace
{
// Short enough that stopping (which waits for the running slice) feels immediate, long enough
// that a large folder needs few merges.
constexpr double kSliceMilliseconds = 8.0;

// Sort and merge both need this one strict order. Take 2 comes before Take 10, and names that
// differ in case alone are settled by the exact comparison.
bool comesBefore (const FolderListing::Entry& a, const FolderListing::Entry& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;

    if (const auto order = a.name.compareNatural (b.name, false); order != 0)
        return order < 0;

    return a.name.compare (b.name) < 0;
}
} // namespace

FolderListing::FolderListing (const juce::FileFilter& fileFilter, juce::TimeSliceThread& sliceThread)
    : filter (fileFilter), thread (sliceThread), snapshot (std::make_shared<const Entries>())
{
}

FolderListing::~FolderListing()
{
    stopReading();
}

void FolderListing::setFolder (const juce::File& newFolder)
{
    stopReading();
    folder = newFolder;

    {
        const juce::ScopedLock lock (snapshotLock);
        snapshot = std::make_shared<const Entries>();
    }

    sendChangeMessage();

    if (folder == juce::File())
        return;

    // Reset before registering, since a slice that found shouldStop set would return -1 and end
    // the reading.
    shouldStop = false;
    loading = true;
    thread.addTimeSliceClient (this);
}

void FolderListing::refresh()
{
    setFolder (folder);
}

void FolderListing::clear()
{
    setFolder ({});
}

std::shared_ptr<const FolderListing::Entries> FolderListing::getEntries() const
{
    const juce::ScopedLock lock (snapshotLock);
    return snapshot;
}

void FolderListing::stopReading()
{
    // The flag makes a running slice leave its loop after the current entry; removal then waits
    // for it, and the iterator can go.
    shouldStop = true;
    thread.removeTimeSliceClient (this);
    iterator.reset();
    loading = false;
}

int FolderListing::useTimeSlice()
{
    if (iterator == nullptr)
    {
        int flags = juce::File::findFilesAndDirectories;

        if (!showHidden)
            flags |= juce::File::ignoreHiddenFiles;

        iterator = std::make_unique<juce::RangedDirectoryIterator> (folder, false, "*", flags);
    }

    const auto sliceStart = juce::Time::getMillisecondCounterHiRes();
    const juce::RangedDirectoryIterator end;
    Entries batch;
    bool finished = false;

    while (!shouldStop)
    {
        if (*iterator == end)
        {
            finished = true;
            break;
        }

        const auto& entry = **iterator;
        const auto file = entry.getFile();
        const bool isFolder = entry.isDirectory();

        if (isFolder ? filter.isDirectorySuitable (file) : filter.isFileSuitable (file))
            batch.push_back ({file.getFileName(), isFolder});

        ++(*iterator);

        if (juce::Time::getMillisecondCounterHiRes() - sliceStart > kSliceMilliseconds)
            break;
    }

    if (shouldStop)
        return -1;

    publish (std::move (batch));

    if (finished)
    {
        iterator.reset();
        loading = false;
    }

    sendChangeMessage();
    // A negative value takes the client off the thread; 0 asks for another slice at once.
    return finished ? -1 : 0;
}

void FolderListing::publish (Entries batch)
{
    if (batch.empty())
        return;

    std::sort (batch.begin(), batch.end(), comesBefore);
    const auto previous = getEntries();

    auto merged = std::make_shared<Entries>();
    merged->reserve (previous->size() + batch.size());
    std::merge (previous->begin(), previous->end(), batch.begin(), batch.end(), std::back_inserter (*merged),
                comesBefore);

    const juce::ScopedLock lock (snapshotLock);
    snapshot = std::move (merged);
}
} // namespace tarvik
