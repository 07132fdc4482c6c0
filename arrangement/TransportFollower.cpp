/*
 * Turns sporadic host reports into a position for each block: a report becomes the new anchor, and
 * blocks without one extrapolate from it by the samples counted since. follow must therefore run
 * once per block, in order.
 */
#include "arrangement/TransportFollower.h"

double TransportFollower::beatsInBlock (double numSamples, double bpm, double sampleRate) noexcept
{
    return sampleRate > 1.0 ? numSamples * bpm / (60.0 * sampleRate) : numSamples * bpm / 60.0;
}

std::optional<TransportFollower::Position> TransportFollower::follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>& reported,
                                                                      int numSamples,
                                                                      double sampleRate) noexcept
{
    std::optional<Position> result;

    if (reported.hasValue())
    {
        Position position;
        position.isPlaying = reported->getIsPlaying();

        if (const auto ppq = reported->getPpqPosition(); ppq.hasValue())
            position.ppq = *ppq;

        if (const auto bpm = reported->getBpm(); bpm.hasValue())
            position.bpm = *bpm;

        // The whole anchor is replaced, so a report without a beat position leaves nothing to
        // carry forward.
        anchor = position;
        samplesSinceAnchor = 0;
        result = position;
    }
    else if (anchor.has_value())
    {
        result = anchor;

        // Counted from the host's own position rather than summed block by block, so the
        // carried position drifts by no more than one rounding.
        if (anchor->isPlaying && anchor->ppq.has_value())
            result->ppq = *anchor->ppq
                          + beatsInBlock (static_cast<double> (samplesSinceAnchor), anchor->bpm.value_or (kDefaultBpm), sampleRate);
    }

    // Added last, so the result describes the block's start. At 120 bpm and 48000 Hz, 24000
    // counted samples put the next unreported block one beat on.
    samplesSinceAnchor += numSamples;
    return result;
}

void TransportFollower::reset() noexcept
{
    anchor.reset();
    samplesSinceAnchor = 0;
}
