/*
 * Turns the LV2 atoms a host sends into the play head position of the current block. An atom is
 * first checked to be a position object, then its fields are looked up by URID, read as finite
 * numbers and scaled from the host's beat unit to quarter notes. HostPlayHead keeps what it has
 * learnt about the host's beat fields across blocks, while beginBlock clears the position itself
 * and so must run before a block's events are read.
 */
#include "plugin/HostPlayHead.h"

#include "arrangement/TransportFollower.h"

#include <lv2/time/time.h>

#include <cmath>

namespace velmoran::lv2client
{
namespace
{
LV2_URID mapUri (const LV2_URID_Map& map, const char* uri)
{
    return map.map (map.handle, uri);
}

// A finite number of any numeric atom type.
std::optional<double> numberOf (const LV2_Atom* atom, const TimeUrids& urids) noexcept
{
    if (atom == nullptr)
        return std::nullopt;

    // The body lies directly behind the header in memory, so the atom must still be in its
    // original buffer; a copied LV2_Atom alone has no body.
    const auto* body = LV2_ATOM_BODY_CONST (atom);
    double value = 0.0;

    // The size is checked before each read, so a body shorter than its type needs gives no value
    // instead of a read past its end. Bool shares the int branch because LV2 stores it as 32 bits.
    if ((atom->type == urids.atomInt || atom->type == urids.atomBool) && atom->size >= sizeof (int32_t))
        value = *static_cast<const int32_t*> (body);
    else if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        value = static_cast<double> (*static_cast<const int64_t*> (body));
    else if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        value = *static_cast<const float*> (body);
    else if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        value = *static_cast<const double*> (body);
    else
        return std::nullopt;

    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<double> positiveNumberOf (const LV2_Atom* atom, const TimeUrids& urids) noexcept
{
    const auto value = numberOf (atom, urids);
    return value.has_value() && *value > 0.0 ? value : std::nullopt;
}

// Qtractor swaps time:beat and time:barBeat. In LV2's time vocabulary a bar beat lies in the bar
// (0 <= barBeat < beatsPerBar) and the running beat counts it and every earlier bar's beats:
// equal to it in bar 0, more than it from bar 1 on. Qtractor's bar beat is the whole number of
// beats before the bar (at least one a bar) and its beat lies in the bar from 1. A position
// that breaks LV2's meaning and fits Qtractor's reading is read Qtractor's way; one that fits
// both is read LV2's way unless the host has already sent one only Qtractor's reading explains.
// The tolerance covers hosts that round the bar beat to single precision.
constexpr double kBeatTolerance = 1.0e-3;

// One position's beat fields, tested against both readings. The second beat of bar 2 in 4/4 is bar
// beat 1, beat 9 as LV2 specifies, but bar beat 8, beat 2 in the swapped form: 8 exceeds the 4
// beats of a bar, so the LV2 test fails, and the swapped count gives 8 + 2 - 1 = 9.
struct BeatCount
{
    double bar, barBeat, beat, beatsPerBar;

    bool followsLv2() const noexcept
    {
        if (bar < 0.0)
            return true; // a count-in: nothing to check against
        if (barBeat < -kBeatTolerance || barBeat > beatsPerBar + kBeatTolerance)
            return false;
        // From bar 1 on the running beat must exceed the bar beat. Swapped fields in bar 1 of 4/4,
        // bar beat 4 and beat 2, pass the range test above and fail only here.
        return bar < 1.0 ? std::abs (beat - barBeat) <= kBeatTolerance : beat > barBeat + kBeatTolerance;
    }

    bool fitsSwapped() const noexcept
    {
        return std::abs (barBeat - std::round (barBeat)) <= kBeatTolerance && barBeat >= bar - kBeatTolerance &&
               bar >= 0.0 && beat >= 1.0 && beat < beatsPerBar + 1.0;
    }

    double swappedRunningBeat() const noexcept { return barBeat + beat - 1.0; }
};
} // namespace

TimeUrids::TimeUrids (const LV2_URID_Map& map)
    : atomObject (mapUri (map, LV2_ATOM__Object)), atomBlank (mapUri (map, LV2_ATOM__Blank)),
      atomBool (mapUri (map, LV2_ATOM__Bool)), atomInt (mapUri (map, LV2_ATOM__Int)),
      atomLong (mapUri (map, LV2_ATOM__Long)), atomFloat (mapUri (map, LV2_ATOM__Float)),
      atomDouble (mapUri (map, LV2_ATOM__Double)), position (mapUri (map, LV2_TIME__Position)),
      frame (mapUri (map, LV2_TIME__frame)), speed (mapUri (map, LV2_TIME__speed)), bar (mapUri (map, LV2_TIME__bar)),
      barBeat (mapUri (map, LV2_TIME__barBeat)), beat (mapUri (map, LV2_TIME__beat)),
      beatUnit (mapUri (map, LV2_TIME__beatUnit)), beatsPerBar (mapUri (map, LV2_TIME__beatsPerBar)),
      beatsPerMinute (mapUri (map, LV2_TIME__beatsPerMinute))
{
}

std::optional<juce::AudioPlayHead::PositionInfo> readTimePosition (const LV2_Atom& atom, const TimeUrids& urids,
                                                                   double sampleRate) noexcept
{
    auto unknownHost = BeatFields::asSpecified;
    return readTimePosition (atom, urids, sampleRate, unknownHost);
}

std::optional<juce::AudioPlayHead::PositionInfo>
readTimePosition (const LV2_Atom& atom, const TimeUrids& urids, double sampleRate, BeatFields& hostBeatFields) noexcept
{
    if ((atom.type != urids.atomObject && atom.type != urids.atomBlank) || atom.size < sizeof (LV2_Atom_Object_Body))
        return std::nullopt;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&atom);
    if (object->body.otype != urids.position)
        return std::nullopt;

    // The query only fills in the keys it finds, so the others must start as null to count as
    // absent.
    const LV2_Atom* frame = nullptr;
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* barBeat = nullptr;
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatsPerMinute = nullptr;

    LV2_Atom_Object_Query query[]{{urids.frame, &frame},
                                  {urids.speed, &speed},
                                  {urids.bar, &bar},
                                  {urids.barBeat, &barBeat},
                                  {urids.beat, &beat},
                                  {urids.beatUnit, &beatUnit},
                                  {urids.beatsPerBar, &beatsPerBar},
                                  {urids.beatsPerMinute, &beatsPerMinute},
                                  LV2_ATOM_OBJECT_QUERY_END};
    lv2_atom_object_query (object, query);

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (numberOf (speed, urids).value_or (0.0) != 0.0);

    const auto unit = positiveNumberOf (beatUnit, urids);
    const auto perBar = positiveNumberOf (beatsPerBar, urids);
    // In 6/8 a beat is an eighth, so 4 / 8 = 0.5 quarters: a tempo of 120 becomes 60, and bar 2
    // starts at 2 * 6 * 0.5 = 6 quarters.
    const auto quartersPerBeat = unit.has_value() ? 4.0 / *unit : 1.0;

    if (unit.has_value() && perBar.has_value())
        info.setTimeSignature (
            juce::AudioPlayHead::TimeSignature{static_cast<int> (*perBar), static_cast<int> (*unit)});

    const auto tempo = positiveNumberOf (beatsPerMinute, urids);
    // The default only serves the frame-based position below; the reported tempo stays unset when
    // the host sends none.
    const auto quartersPerMinute = tempo.has_value() ? *tempo * quartersPerBeat : TransportFollower::kDefaultBpm;
    if (tempo.has_value())
        info.setBpm (quartersPerMinute);

    const auto frames = numberOf (frame, urids);
    if (frames.has_value())
    {
        info.setTimeInSamples (static_cast<juce::int64> (*frames));
        if (sampleRate > 0.0)
            info.setTimeInSeconds (*frames / sampleRate);
    }

    const auto bars = numberOf (bar, urids);
    if (bars.has_value())
    {
        info.setBarCount (static_cast<juce::int64> (*bars));
        info.setPpqPositionOfLastBarStart (*bars * perBar.value_or (4.0) * quartersPerBeat);
    }

    const auto beats = numberOf (beat, urids);
    const auto beatInBar = numberOf (barBeat, urids);

    if (beats.has_value() && beatInBar.has_value() && bars.has_value() && perBar.has_value())
    {
        const BeatCount count{*bars, *beatInBar, *beats, *perBar};
        // Nothing sets the flag back, so one such position marks the host for good. It is set
        // before the choice below so that this position is already read swapped.
        if (count.fitsSwapped() && !count.followsLv2())
            hostBeatFields = BeatFields::swapped;

        // Even a marked host's position is read as specified if it does not fit the swapped form.
        // Bar 1 of 4/4 with bar beat 4 and beat 4.5 fits both: it is 4.5 for an unmarked host and
        // 4 + 4.5 - 1 = 7.5 for a marked one.
        const auto swapped = hostBeatFields == BeatFields::swapped && count.fitsSwapped();
        info.setPpqPosition ((swapped ? count.swappedRunningBeat() : *beats) * quartersPerBeat);
    }
    else if (beats.has_value())
        info.setPpqPosition (*beats * quartersPerBeat);
    else if (beatInBar.has_value() && bars.has_value())
        info.setPpqPosition ((*bars * perBar.value_or (4.0) + *beatInBar) * quartersPerBeat);
    else if (frames.has_value() && sampleRate > 0.0)
        info.setPpqPosition (*frames / sampleRate * quartersPerMinute / 60.0);

    return info;
}

//==============================================================================
HostPlayHead::HostPlayHead (const LV2_URID_Map& map, double rate) : urids (map), sampleRate (rate) {}

void HostPlayHead::read (const LV2_Atom& atom) noexcept
{
    // Events that are not positions leave an earlier position of the block in place.
    if (auto position = readTimePosition (atom, urids, sampleRate, beatFields))
        info = *position;
}
} // namespace velmoran::lv2client
