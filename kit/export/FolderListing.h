#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tarvik
{
/**
    The sub-folders and the files a filter accepts of one folder, read in short slices on a
    time-slice thread so that a huge or slow folder never blocks the message thread.

    Readers get immutable snapshots (folders first, then natural name order) that grow while the
    folder is read; a change message on the message thread announces each one. The framework's
    directory list re-sorts all entries for every file it adds, which takes minutes for a folder
    of ten thousand MIDI files; this one merges each slice's sorted batch instead.

    Control functions run on the message thread; stopping waits for at most one slice.
*/
class FolderListing : public juce::ChangeBroadcaster, private juce::TimeSliceClient
{
public:
    struct Entry
    {
        juce::String name;
        bool isFolder = false;
    };

    using Entries = std::vector<Entry>;

    /** The filter is consulted on the thread and must outlive the listing. */
    FolderListing (const juce::FileFilter& filter, juce::TimeSliceThread& thread);
    ~FolderListing() override;

    /** Forgets the shown entries and starts reading the folder. */
    void setFolder (const juce::File& folder);

    /** Reads the current folder again. */
    void refresh();

    /** Stops reading and forgets the folder and its entries. */
    void clear();

    /** Names beginning with "." are skipped unless shown; takes effect at the next refresh. */
    void setShowsHiddenFiles (bool shouldShow) { showHidden = shouldShow; }
    bool showsHiddenFiles() const { return showHidden; }

    const juce::File& getFolder() const { return folder; }
    std::shared_ptr<const Entries> getEntries() const;
    bool isStillLoading() const { return loading.load(); }

private:
    int useTimeSlice() override;
    void stopReading();
    void publish (Entries batch);

    const juce::FileFilter& filter;
    juce::TimeSliceThread& thread;
    juce::File folder;
    bool showHidden = false;

    // Used by the thread only while this is its client.
    std::unique_ptr<juce::RangedDirectoryIterator> iterator;

    std::atomic<bool> shouldStop{false};
    std::atomic<bool> loading{false};

    mutable juce::CriticalSection snapshotLock;
    std::shared_ptr<const Entries> snapshot;

    JUCE_DECLARE_NON_COPYABLE (FolderListing)
};
} // namespace tarvik
