/*
 * Passes preview commands from the message thread to the audio thread without locks. The publisher
 * builds a complete command, writes it into the idle slot and then switches the published index;
 * the reader copies the published slot and accepts the copy only if the slot's version did not
 * move meanwhile. All slot fields are atomics, so an overlapping copy is merely discarded and is
 * never a data race.
 */
#include "arrangement/PreviewSlots.h"

namespace
{
// A copy overlaps a write only while commands arrive faster than a block copies 70 integers;
// after this many tries the reader leaves the command for the next block.
constexpr int kMaxReadAttempts = 8;
} // namespace

PreviewSlots::PreviewSlots() noexcept = default;

void PreviewSlots::publish (const std::vector<ChannelNote>& pairs, int velocity, bool stop)
{
    PreviewCommand command;
    // Adding 1 makes the first number 1, distinct from the 0 of a slot that was never written.
    // Even an identical command gets a new number, so it sounds again.
    command.sequence = sequenceCounter.fetch_add (1) + 1;
    command.velocity = velocity;
    command.stop = stop;

    if (! stop)
    {
        ChannelNoteSet unique;
        for (const auto& pair : pairs)
            unique.insert (pair.channel, pair.note);

        unique.forEach ([&command] (int channel, int note) {
            // forEach offers no early exit, so once 32 entries are stored the remaining notes are
            // passed over one by one.
            if (command.count == PreviewCommand::kMaxEntries)
                return;

            const auto index = static_cast<size_t> (command.count++);
            command.channels[index] = channel;
            command.notes[index] = note;
        });
    }

    const auto target = 1 - publishedSlot.load (std::memory_order_relaxed);
    write (slots[static_cast<size_t> (target)], command);
    publishedSlot.store (target, std::memory_order_release);
}

void PreviewSlots::stop()
{
    publish ({}, 100, true);
}

void PreviewSlots::write (Slot& slot, const PreviewCommand& command) noexcept
{
    const auto version = slot.version.load (std::memory_order_relaxed);
    slot.version.store (version + 1, std::memory_order_relaxed);
    // Keeps the field writes below from becoming visible ahead of the odd version. Without it a
    // reader could see new notes under the old even number and accept a mixed copy.
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < slot.channels.size(); ++i)
    {
        slot.channels[i].store (command.channels[i], std::memory_order_relaxed);
        slot.notes[i].store (command.notes[i], std::memory_order_relaxed);
    }

    slot.count.store (command.count, std::memory_order_relaxed);
    slot.velocity.store (command.velocity, std::memory_order_relaxed);
    slot.stop.store (command.stop, std::memory_order_relaxed);
    slot.sequence.store (command.sequence, std::memory_order_relaxed);
    slot.version.store (version + 2, std::memory_order_release);
}

bool PreviewSlots::readPublished (PreviewCommand& out) const noexcept
{
    for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt)
    {
        // The index is read anew on each attempt, so a retry moves to the newer slot if one has
        // been published.
        const auto& slot = slots[static_cast<size_t> (publishedSlot.load (std::memory_order_acquire))];
        const auto before = slot.version.load (std::memory_order_acquire);

        if ((before & 1) != 0)
            continue;

        for (size_t i = 0; i < out.channels.size(); ++i)
        {
            out.channels[i] = slot.channels[i].load (std::memory_order_relaxed);
            out.notes[i] = slot.notes[i].load (std::memory_order_relaxed);
        }

        out.count = slot.count.load (std::memory_order_relaxed);
        out.velocity = slot.velocity.load (std::memory_order_relaxed);
        out.stop = slot.stop.load (std::memory_order_relaxed);
        out.sequence = slot.sequence.load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);

        // If the copy began at version 4 and a write ran meanwhile, this reads 5 or 6 and the copy
        // is tried again. After a final failure, out may hold mixed values and must not be used.
        if (slot.version.load (std::memory_order_relaxed) == before)
            return true;
    }

    return false;
}
