#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

/** A MIDI channel (1..16) and a note (0..127). */
struct ChannelNote
{
    int channel = 1;
    int note = 0;

    bool operator== (const ChannelNote&) const = default;
    auto operator<=> (const ChannelNote&) const = default;
};

/** An ordered set of (channel, note) pairs, ascending by channel and then by note.

    A fixed bit field of 16 x 128 entries: inserting, testing and walking it never
    allocate, so the audio thread keeps its sounding notes in one of these.
*/
class ChannelNoteSet
{
public:
    static constexpr int kNumChannels = 16;
    static constexpr int kNumNotes = 128;

    static constexpr bool isValid (int channel, int note) noexcept
    {
        return channel >= 1 && channel <= kNumChannels && note >= 0 && note < kNumNotes;
    }

    /** Adds the pair; pairs outside channel 1..16 or note 0..127 are ignored. */
    void insert (int channel, int note) noexcept
    {
        if (isValid (channel, note))
            words[wordOf (channel, note)] |= bitOf (note);
    }

    void erase (int channel, int note) noexcept
    {
        if (isValid (channel, note))
            words[wordOf (channel, note)] &= ~bitOf (note);
    }

    bool contains (int channel, int note) const noexcept
    {
        return isValid (channel, note) && (words[wordOf (channel, note)] & bitOf (note)) != 0;
    }

    void clear() noexcept { words = {}; }

    bool isEmpty() const noexcept
    {
        for (auto word : words)
            if (word != 0)
                return false;

        return true;
    }

    int size() const noexcept
    {
        int count = 0;
        for (auto word : words)
            count += std::popcount (word);

        return count;
    }

    /** Calls visit (channel, note) for every pair in ascending order. */
    template <typename Visitor>
    void forEach (Visitor&& visit) const
    {
        for (size_t index = 0; index < words.size(); ++index)
        {
            for (auto word = words[index]; word != 0; word &= word - 1)
            {
                const auto channel = static_cast<int> (index / kWordsPerChannel) + 1;
                const auto note = static_cast<int> ((index % kWordsPerChannel) * 64) + std::countr_zero (word);
                visit (channel, note);
            }
        }
    }

    bool operator== (const ChannelNoteSet&) const = default;

private:
    static constexpr size_t kWordsPerChannel = kNumNotes / 64;

    static constexpr size_t wordOf (int channel, int note) noexcept
    {
        return static_cast<size_t> (channel - 1) * kWordsPerChannel + static_cast<size_t> (note / 64);
    }

    static constexpr uint64_t bitOf (int note) noexcept { return uint64_t { 1 } << (note % 64); }

    std::array<uint64_t, kNumChannels * kWordsPerChannel> words {};
};

/** The note map of one chord: for every (channel, note) that should sound, whether it is held
    legato into the next chord. Ordered by channel and then note; never allocates.
*/
class ChannelNoteMap
{
public:
    /** Adds the pair, or when present already, makes it legato if this layer is. */
    void add (int channel, int note, bool legato) noexcept
    {
        keys.insert (channel, note);
        if (legato)
            legatoKeys.insert (channel, note);
    }

    bool contains (int channel, int note) const noexcept { return keys.contains (channel, note); }
    bool isLegato (int channel, int note) const noexcept { return legatoKeys.contains (channel, note); }
    bool isEmpty() const noexcept { return keys.isEmpty(); }
    int size() const noexcept { return keys.size(); }

    /** The (channel, note) pairs, without the legato flags. */
    const ChannelNoteSet& getKeys() const noexcept { return keys; }

    /** Calls visit (channel, note, legato) for every entry in ascending order. */
    template <typename Visitor>
    void forEach (Visitor&& visit) const
    {
        keys.forEach ([&] (int channel, int note) { visit (channel, note, legatoKeys.contains (channel, note)); });
    }

    bool operator== (const ChannelNoteMap&) const = default;

private:
    ChannelNoteSet keys;
    ChannelNoteSet legatoKeys; // a subset of keys
};
