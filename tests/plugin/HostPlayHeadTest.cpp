// The position a host sends, as the processor's play head reports it: each host's way of
// describing the same moment gives the same quarter-note position and tempo.

#include "Lv2TestAtoms.h"

#include "plugin/HostPlayHead.h"

#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
using velmoran::lv2client::HostPlayHead;
using velmoran::lv2client::readTimePosition;
using velmoran::lv2client::TimeUrids;
using velmoran::test::AtomBuffer;
using velmoran::test::UridMap;

constexpr double kSampleRate = 48000.0;

// The fields of one time:Position object; absent ones are not written.
struct Fields
{
    std::optional<float> speed;
    std::optional<int64_t> frame;
    std::optional<int64_t> bar;
    std::optional<float> barBeat;
    std::optional<double> beat;
    std::optional<float> beatsPerBar;
    std::optional<int32_t> beatUnit;
    std::optional<float> beatsPerMinute;
};

const LV2_Atom& writePosition (AtomBuffer& buffer, UridMap& map, const Fields& fields)
{
    auto* forge = &buffer.forge;
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (forge, &frame, 0, map.map (LV2_TIME__Position));
    const auto key = [&] (const char* uri) { lv2_atom_forge_key (forge, map.map (uri)); };
    if (fields.frame)
    {
        key (LV2_TIME__frame);
        lv2_atom_forge_long (forge, *fields.frame);
    }
    if (fields.speed)
    {
        key (LV2_TIME__speed);
        lv2_atom_forge_float (forge, *fields.speed);
    }
    if (fields.bar)
    {
        key (LV2_TIME__bar);
        lv2_atom_forge_long (forge, *fields.bar);
    }
    if (fields.barBeat)
    {
        key (LV2_TIME__barBeat);
        lv2_atom_forge_float (forge, *fields.barBeat);
    }
    if (fields.beat)
    {
        key (LV2_TIME__beat);
        lv2_atom_forge_double (forge, *fields.beat);
    }
    if (fields.beatUnit)
    {
        key (LV2_TIME__beatUnit);
        lv2_atom_forge_int (forge, *fields.beatUnit);
    }
    if (fields.beatsPerBar)
    {
        key (LV2_TIME__beatsPerBar);
        lv2_atom_forge_float (forge, *fields.beatsPerBar);
    }
    if (fields.beatsPerMinute)
    {
        key (LV2_TIME__beatsPerMinute);
        lv2_atom_forge_float (forge, *fields.beatsPerMinute);
    }
    lv2_atom_forge_pop (forge, &frame);
    return buffer.atom();
}

struct PositionCase
{
    const char* habit;
    Fields fields;
    bool playing;
    std::optional<double> ppq;
    std::optional<double> bpm;
};

// Beat 9.5 of a 120 bpm timeline (frame 228000 at 48 kHz), as hosts describe it.
const PositionCase kCases[]{
    {"time:beat, as the test host sends it", {1.0f, 228000, 2, 1.5f, 9.5, 4.0f, 4, 120.0f}, true, 9.5, 120.0},
    {"bar and bar beat without time:beat (Ardour, jalv)",
     {1.0f, 228000, 2, 1.5f, {}, 4.0f, 4, 120.0f},
     true,
     9.5,
     120.0},
    {"frame only", {1.0f, 228000, {}, {}, {}, {}, {}, 120.0f}, true, 9.5, 120.0},
    {"frame without a tempo plays at 120", {1.0f, 228000, {}, {}, {}, {}, {}, {}}, true, 9.5, std::nullopt},
    {"bar without bar beat falls back to the frame", {1.0f, 228000, 7, {}, {}, 4.0f, 4, 120.0f}, true, 9.5, 120.0},
    {"3/4: bar 3 beat 1.5", {1.0f, 228000, 3, 0.5f, {}, 3.0f, 4, 120.0f}, true, 9.5, 120.0},
    // Meters counted in eighths: tempo and position in eighths become quarter notes.
    {"6/8: bar 3 beat 1", {1.0f, 228000, 3, 1.0f, {}, 6.0f, 8, 240.0f}, true, 9.5, 120.0},
    {"7/8: bar 2 beat 5", {1.0f, 228000, 2, 5.0f, {}, 7.0f, 8, 240.0f}, true, 9.5, 120.0},
    {"time:beat counted in eighths", {1.0f, {}, {}, {}, 19.0, 6.0f, 8, 240.0f}, true, 9.5, 120.0},
    {"stopped", {0.0f, 228000, 2, 1.5f, {}, 4.0f, 4, 120.0f}, false, 9.5, 120.0},
    {"no speed counts as stopped", {{}, 228000, 2, 1.5f, {}, 4.0f, 4, 120.0f}, false, 9.5, 120.0},
    {"nothing but the speed", {1.0f, {}, {}, {}, {}, {}, {}, {}}, true, std::nullopt, std::nullopt},
};
} // namespace

TEST (HostPlayHead, EveryHostsDescriptionOfAMomentGivesItsQuarterNotePosition)
{
    UridMap map;
    const TimeUrids urids (map.feature());

    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.habit);
        AtomBuffer buffer (map);
        const auto info = readTimePosition (writePosition (buffer, map, c.fields), urids, kSampleRate);
        ASSERT_TRUE (info.has_value());

        EXPECT_EQ (info->getIsPlaying(), c.playing);
        ASSERT_EQ (info->getPpqPosition().hasValue(), c.ppq.has_value());
        if (c.ppq)
        {
            EXPECT_NEAR (*info->getPpqPosition(), *c.ppq, 1.0e-9);
        }
        ASSERT_EQ (info->getBpm().hasValue(), c.bpm.has_value());
        if (c.bpm)
        {
            EXPECT_DOUBLE_EQ (*info->getBpm(), *c.bpm);
        }
    }
}

TEST (HostPlayHead, KeepsTheMeterAndTheHostsFrame)
{
    UridMap map;
    const TimeUrids urids (map.feature());
    AtomBuffer buffer (map);

    const auto info =
        readTimePosition (writePosition (buffer, map, {1.0f, 96000, 1, 2.0f, {}, 6.0f, 8, 180.0f}), urids, kSampleRate);
    ASSERT_TRUE (info.has_value());
    ASSERT_TRUE (info->getTimeSignature().hasValue());
    EXPECT_EQ (info->getTimeSignature()->numerator, 6);
    EXPECT_EQ (info->getTimeSignature()->denominator, 8);
    EXPECT_EQ (info->getTimeInSamples().orFallback (-1), 96000);
    EXPECT_DOUBLE_EQ (info->getTimeInSeconds().orFallback (-1.0), 2.0);
    EXPECT_EQ (info->getBarCount().orFallback (-1), 1);
    EXPECT_DOUBLE_EQ (info->getPpqPositionOfLastBarStart().orFallback (-1.0), 3.0);
}

TEST (HostPlayHead, KnowsAPositionOnlyInTheBlockThatBroughtOne)
{
    UridMap map;
    HostPlayHead head (map.feature(), kSampleRate);
    AtomBuffer first (map), second (map), midi (map);

    const auto& early = writePosition (first, map, {1.0f, {}, 0, 1.0f, {}, 4.0f, 4, 120.0f});
    const auto& late = writePosition (second, map, {1.0f, {}, 0, 3.0f, {}, 4.0f, 4, 120.0f});
    const uint8_t noteOn[]{0x90, 60, 100};
    lv2_atom_forge_atom (&midi.forge, sizeof (noteOn), map.map (LV2_MIDI__MidiEvent));
    lv2_atom_forge_write (&midi.forge, noteOn, sizeof (noteOn));

    head.beginBlock();
    head.read (early);
    head.read (midi.atom());
    head.read (late);
    ASSERT_TRUE (head.getPosition().hasValue());
    EXPECT_DOUBLE_EQ (*head.getPosition()->getPpqPosition(), 3.0); // the last one counts

    head.beginBlock();
    head.read (midi.atom());
    EXPECT_FALSE (head.getPosition().hasValue());
    EXPECT_FALSE (readTimePosition (midi.atom(), TimeUrids (map.feature()), kSampleRate).has_value());
}
