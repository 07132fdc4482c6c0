#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The framework's copies of the LV2 headers trip our warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <optional>

namespace velmoran::lv2client
{
/** The URIDs a host's time:Position object is read with, mapped once off the audio thread. */
struct TimeUrids
{
    explicit TimeUrids (const LV2_URID_Map& map);

    LV2_URID atomObject, atomBlank, atomBool, atomInt, atomLong, atomFloat, atomDouble;
    LV2_URID position, frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute;
};

/** What a host means by time:beat and time:barBeat. */
enum class BeatFields
{
    asSpecified, // time:barBeat the beat within the bar from 0, time:beat the running beat count
    swapped      // Qtractor: time:barBeat the running count at the bar's start, time:beat the beat in the bar from 1
};

/** A host's time:Position object as the play head information the processor reads.

    Hosts describe the position in different ways: some send time:beat, Ardour and jalv send
    time:bar and time:barBeat in their meter, and some only time:frame. The quarter-note
    position is time:beat when present, else bar and bar beat with the host's beats per bar,
    else the frame at the host's tempo (120 beats per minute when it names none). Positions
    and tempi counted in the host's beat unit (an eighth in 6/8) become quarter notes.

    A position whose beat fields only make sense swapped is read swapped, and marks the host
    in hostBeatFields; a host so marked has its positions that fit either way read swapped too.

    Nothing when the atom is not a time:Position object. Allocation-free.
*/
std::optional<juce::AudioPlayHead::PositionInfo>
readTimePosition (const LV2_Atom& atom, const TimeUrids& urids, double sampleRate, BeatFields& hostBeatFields) noexcept;

/** The same for a host nothing is known of: one position on its own. */
std::optional<juce::AudioPlayHead::PositionInfo> readTimePosition (const LV2_Atom& atom, const TimeUrids& urids,
                                                                   double sampleRate) noexcept;

/** The processor's play head in an LV2 host: what the host sent in the current block.

    Like hosts, it knows a position only in blocks that carry a time:Position; playback
    carries the last one forward between them. It remembers whether its host swaps the beat
    fields. Audio thread only, apart from construction.
*/
class HostPlayHead : public juce::AudioPlayHead
{
public:
    HostPlayHead (const LV2_URID_Map& map, double sampleRate);

    /** A new block: no position until the block's events bring one. */
    void beginBlock() noexcept { info = {}; }

    /** One event of the block; the last time:Position of a block counts. */
    void read (const LV2_Atom& atom) noexcept;

    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    const TimeUrids urids;
    const double sampleRate;
    BeatFields beatFields = BeatFields::asSpecified;
    juce::Optional<PositionInfo> info;
};
} // namespace velmoran::lv2client
