// The position a host sends, as the processor's play head reports it: each host's way of
// describing the same moment gives the same quarter-note position and tempo.

#include "Lv2TestAtoms.h"

#include "plugin/HostPlayHead.h"

#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <array>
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

// Beat 9.5 of a 120 bpm timeline (frame 228000 at 48 kHz), as hosts describe it, then other
// moments of hosts that send all three of time:bar, time:barBeat and time:beat.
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
    // An LV2-conforming host after a change from 3/4 to 4/4 at bar 1: time:beat is no longer bar times
    // beats per bar plus bar beat, and a position may fit Qtractor's reading as well.
    {"3/4 then 4/4: bar 2 beat 1.5", {1.0f, 204000, 2, 1.5f, 8.5, 4.0f, 4, 120.0f}, true, 8.5, 120.0},
    {"3/4: bar 0 beat 2, LV2's reading wins", {1.0f, 48000, 0, 2.0f, 2.0, 3.0f, 4, 120.0f}, true, 2.0, 120.0},
    // Qtractor sends whole beats, time:barBeat counting the beats before the bar and time:beat
    // the beat within the bar from 1.
    {"Qtractor, bar 0 beat 1", {1.0f, 0, 0, 0.0f, 1.0, 4.0f, 4, 120.0f}, true, 0.0, 120.0},
    {"Qtractor, bar 0 beat 2", {1.0f, 24000, 0, 0.0f, 2.0, 4.0f, 4, 120.0f}, true, 1.0, 120.0},
    {"Qtractor, bar 1 beat 1", {1.0f, 96000, 1, 4.0f, 1.0, 4.0f, 4, 120.0f}, true, 4.0, 120.0},
    {"Qtractor, the last beat of bar 1", {1.0f, 168000, 1, 4.0f, 4.0, 4.0f, 4, 120.0f}, true, 7.0, 120.0},
    {"Qtractor, bar 4 beat 1", {1.0f, 384000, 4, 16.0f, 1.0, 4.0f, 4, 120.0f}, true, 16.0, 120.0},
    {"Qtractor, 3/4 then 4/4: bar 1 beat 2", {1.0f, 96000, 1, 3.0f, 2.0, 4.0f, 4, 120.0f}, true, 4.0, 120.0},
    {"Qtractor, 6/8: bar 1 beat 2", {1.0f, 84000, 1, 6.0f, 2.0, 6.0f, 8, 240.0f}, true, 3.5, 120.0},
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

TEST (HostPlayHead, OnceAHostHasSwappedTheBeatFieldsItsPositionsThatFitEitherWayReadItsWay)
{
    // One position a beat through a change from 3/4 to 4/4 at bar 1: bar, bar beat, beat.
    struct Host
    {
        const char* name;
        std::array<std::array<float, 3>, 8> beats;
    };
    const Host hosts[]{
        // Bar 1, bar beat 3, beat 4 fits LV2's meaning too, as beat 4 after a bar 0 of one beat.
        {"Qtractor", {{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {1, 3, 1}, {1, 3, 2}, {1, 3, 3}, {1, 3, 4}, {2, 7, 1}}}},
        // Bar 0, bar beat 2, beat 2 would be beat 3 read Qtractor's way.
        {"a conforming host", {{{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 3}, {1, 1, 4}, {1, 2, 5}, {1, 3, 6}, {2, 0, 7}}}},
    };

    UridMap map;
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        HostPlayHead head (map.feature(), kSampleRate);
        for (size_t beat = 0; beat < host.beats.size(); ++beat)
        {
            const auto [bar, barBeat, hostBeat] = host.beats[beat];
            AtomBuffer buffer (map);
            head.beginBlock();
            head.read (writePosition (buffer, map,
                                      {1.0f, static_cast<int64_t> (beat) * 24000, static_cast<int64_t> (bar), barBeat,
                                       hostBeat, bar < 1 ? 3.0f : 4.0f, 4, 120.0f}));
            ASSERT_TRUE (head.getPosition().hasValue());
            EXPECT_DOUBLE_EQ (*head.getPosition()->getPpqPosition(), static_cast<double> (beat)) << "beat " << beat;
        }
    }
}
