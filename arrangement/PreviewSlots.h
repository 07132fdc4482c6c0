#pragma once

#include "arrangement/ChannelNoteSet.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

/** One preview command: notes to sound now (replacing the previous preview's), or stop. */
struct PreviewCommand
{
    static constexpr int kMaxEntries = 32;

    std::array<int, kMaxEntries> channels {}; // 1..16
    std::array<int, kMaxEntries> notes {};    // 0..127
    int count = 0;
    int velocity = 100;
    bool stop = true;
    juce::uint64 sequence = 0; // a new number means a new command
};

/** The editor's preview channel to the audio thread: a two-slot buffer with one publisher
    (the message thread) and one reader (the audio thread), neither of which ever waits.

    The publisher writes the slot that is not published and then publishes its index. Each
    slot also carries a version that is odd while the slot is being written, so a reader
    whose copy overlapped a write (two commands published during one copy) notices and
    copies again instead of acting on a mixed command.
*/
class PreviewSlots
{
public:
    PreviewSlots() noexcept;

    /** Publishes the pairs (channel 1..16, note 0..127; others are dropped, duplicates
        vanish, at most the first 32 in ascending order) to sound at the next block, or only
        a stop. Message thread. */
    void publish (const std::vector<ChannelNote>& pairs, int velocity, bool stop);

    /** Publishes an empty command with stop set: the preview notes are released. */
    void stop();

    /** Copies the published command whole. False when no consistent copy could be made
        right now (a publisher kept rewriting the slot); the next block tries again.
        Audio thread; lock-free and allocation-free. */
    bool readPublished (PreviewCommand& out) const noexcept;

private:
    struct Slot
    {
        std::atomic<juce::uint64> version { 0 }; // odd while being written
        std::array<std::atomic<int>, PreviewCommand::kMaxEntries> channels {};
        std::array<std::atomic<int>, PreviewCommand::kMaxEntries> notes {};
        std::atomic<int> count { 0 };
        std::atomic<int> velocity { 100 };
        std::atomic<bool> stop { true };
        std::atomic<juce::uint64> sequence { 0 };
    };

    void write (Slot& slot, const PreviewCommand& command) noexcept;

    std::array<Slot, 2> slots;
    std::atomic<int> publishedSlot { 0 };
    std::atomic<juce::uint64> sequenceCounter { 0 };
};
