#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The host transport for one block, as playback uses it.

    Some plug-in clients report a position only in blocks where the host sent one (the LV2
    client clears it every block, and many hosts send a time position only when the
    transport changes). Reading that literally would stop playback in almost every block, so
    the last position the host gave is kept and carried forward by the length of each block
    at the host's tempo, until the host reports a new one (a relocation, a tempo change) or
    stops. A host that never reported a position has none.
*/
class TransportFollower
{
public:
    struct Position
    {
        bool isPlaying = false;
        std::optional<double> ppq; // quarter notes from the timeline's start
        std::optional<double> bpm;
    };

    /** The position at the start of this block; nothing when the host never gave one.
        Audio thread; allocation-free. */
    std::optional<Position> follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>& reported,
                                    int numSamples,
                                    double sampleRate) noexcept;

    /** Forgets the host's last position (a new activation of the plug-in). */
    void reset() noexcept;

    static constexpr double kDefaultBpm = 120.0;

    /** Beats in a block of this many samples. A sample rate of 1 or below counts as 1. */
    static double beatsInBlock (double numSamples, double bpm, double sampleRate) noexcept;

private:
    std::optional<Position> anchor;
    juce::int64 samplesSinceAnchor = 0;
};
