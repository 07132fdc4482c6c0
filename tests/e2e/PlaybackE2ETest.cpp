// Playback in a real LV2 host (lilv): a document of two sections restored through the LV2
// state interface, played with the host transport at 120 bpm. Channels 2, 3 and 4 sound the
// compiled layers of every chord from its start, channel 1 the layers of the output-layer
// setting; incoming MIDI comes out unchanged; Auto-Advance walks the chain; and a host that
// sends its position only at the start, a relocation and the stop plays exactly like one
// that sends it in every block, and so does Qtractor's once-a-beat position with time:beat and
// time:barBeat swapped.

#include "DemoDocument.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"

#include "arrangement/SectionCompiler.h"
#include "tests/support/TestTime.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr double kBpm = 120.0;
constexpr double kBlockBeats = kBlock * kBpm / (60.0 * kSampleRate);

using velmoran::lv2host::stateRootOf;
using velmoran::lv2host::withStateRoot;

SectionMode::SectionData makeSection (const juce::String& name, const juce::String& progression)
{
    SectionMode::SectionData section;
    section.name = name;
    section.progression = progression;
    section.rootKey = "C";
    section.scale = "Major";
    section.suggestedBpm = "120 BPM";
    section.arrangeShimmerTopNoteEnabled = true;
    section.arrangeBassAddFifth = true;
    return section;
}

void addSectionElement (juce::XmlElement& chain, const SectionMode::SectionData& s)
{
    auto* e = chain.createNewChildElement ("Section");
    e->setAttribute ("name", s.name);
    e->setAttribute ("progression", s.progression);
    e->setAttribute ("voicing", s.bodyVoicing);
    e->setAttribute ("bassVoicing", s.bassVoicing);
    e->setAttribute ("bodyVoicing", s.bodyVoicing);
    e->setAttribute ("shimmerVoicing", s.shimmerVoicing);
    e->setAttribute ("bassMotion", s.bassMotion);
    e->setAttribute ("baseOctave", s.baseOctave);
    e->setAttribute ("arrangeBassLegato", s.arrangeBassLegato);
    e->setAttribute ("arrangeBodyLegato", s.arrangeBodyLegato);
    e->setAttribute ("arrangeShimmerLegato", s.arrangeShimmerLegato);
    e->setAttribute ("arrangeBassAddOctave", s.arrangeBassAddOctave);
    e->setAttribute ("arrangeBassAddFifth", s.arrangeBassAddFifth);
    e->setAttribute ("arrangeBodyAddRoot", s.arrangeBodyAddRoot);
    e->setAttribute ("arrangeBodyAddFifth", s.arrangeBodyAddFifth);
    e->setAttribute ("arrangeBodyWithShimmer", s.arrangeBodyWithShimmer);
    e->setAttribute ("arrangeShimmerTopNoteEnabled", s.arrangeShimmerTopNoteEnabled);
    e->setAttribute ("arrangeShimmerColorNotesEnabled", s.arrangeShimmerColorNotesEnabled);
    e->setAttribute ("bassOctave", s.bassOctave);
    e->setAttribute ("bodyOctave", s.bodyOctave);
    e->setAttribute ("shimmerOctave", s.shimmerOctave);
    e->setAttribute ("scale", s.scale);
    e->setAttribute ("rootKey", s.rootKey);
    e->setAttribute ("suggestedBpm", s.suggestedBpm);
}

//==============================================================================
std::vector<int> unionOf (std::initializer_list<const NoteList*> layers)
{
    std::set<int> all;
    for (const auto* layer : layers)
        all.insert (layer->begin(), layer->end());
    return { all.begin(), all.end() };
}

bool isGenerated (const MidiEvent& event)
{
    const auto kind = event.bytes.empty() ? 0 : event.bytes[0] & 0xf0;
    const auto channel = event.bytes.empty() ? 0 : (event.bytes[0] & 0x0f) + 1;
    return (kind == 0x80 || kind == 0x90) && channel <= 4 && event.frame <= 1;
}

TransportPosition positionAt (double beat, bool playing = true)
{
    return positionAtBeat (beat, kBpm, kSampleRate, playing);
}

//==============================================================================
class PlaybackE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (host.load (kUri, error)) << error;
        ASSERT_TRUE (host.instantiate (kSampleRate, kBlock, error)) << error;
        host.run (kBlock);
    }

    /** Restores a document holding these sections, then waits until the plug-in plays them. */
    void restoreDocument (const std::vector<SectionMode::SectionData>& sections, bool autoAdvance, int selected, int outputLayerMode)
    {
        const auto saved = host.saveState();
        auto root = stateRootOf (saved);
        ASSERT_NE (root, nullptr);
        auto* document = root->getChildByName ("PersistentState");
        ASSERT_NE (document, nullptr);

        document->setAttribute ("sectionPlaybackMode", autoAdvance ? "advanceSections" : "loopSection");
        document->setAttribute ("selectedSectionViewIndex", selected);
        document->setAttribute ("outputLayerMode", outputLayerMode);
        auto* chain = document->getChildByName ("Sections")->getChildByName ("SectionChain");
        chain->deleteAllChildElements();
        for (const auto& section : sections)
            addSectionElement (*chain, section);

        std::string error;
        ASSERT_TRUE (host.restoreState (withStateRoot (saved, *root), error)) << error;

        ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock)) << "the restored document never played";
    }

    static SectionCompiler::Result compiled (const SectionMode::SectionData& section)
    {
        return SectionCompiler::compileSnapshot (section, "1", 1, nullptr);
    }

    TestHost host { VELMORAN_BUNDLE_DIR };
};
} // namespace

TEST_F (PlaybackE2ETest, EightBarsOfAutoAdvanceSoundEveryChordsCompiledLayers)
{
    const auto intro = makeSection ("Intro", "C Am");
    const auto verse = makeSection ("Verse", "F G Em7");
    restoreDocument ({ intro, verse }, true, 0, 4); // channel 1: Bass + Body

    const auto introSnapshot = compiled (intro).first;
    const auto verseSnapshot = compiled (verse).first;
    ASSERT_EQ (introSnapshot->chords.size(), 2u);
    ASSERT_EQ (verseSnapshot->chords.size(), 3u);

    // The chain is laid over the timeline from beat 0: Intro 0-8, Verse 8-20, Intro 20-28, Verse 28-.
    struct ChordStart
    {
        double beat;
        const CompiledChord* chord;
    };
    std::vector<ChordStart> starts;
    for (double offset = 0.0; offset < 32.0; offset += 20.0)
    {
        for (const auto& chord : introSnapshot->chords)
            starts.push_back ({ offset + chord.chord.startTick / 128.0, &chord });
        for (const auto& chord : verseSnapshot->chords)
            starts.push_back ({ offset + 8.0 + chord.chord.startTick / 128.0, &chord });
    }
    std::erase_if (starts, [] (const ChordStart& s) { return s.beat >= 32.0; });
    ASSERT_EQ (starts.size(), 8u);

    SoundingNotes sounding;
    size_t nextStart = 0;
    int checked = 0;
    double beat = 0.0;

    const auto blocks = static_cast<int> (32.0 / kBlockBeats);
    for (int block = 0; block < blocks; ++block)
    {
        host.queuePosition (positionAt (beat));

        // Incoming MIDI on other channels and offsets, every tenth block.
        std::vector<MidiEvent> incoming;
        if (block % 10 == 0)
            incoming = { { 0, noteOn (10, 36, 99) }, { 37, { 0xB0, 64, 127 } }, { 300, noteOff (10, 36, 12) }, { 511, { 0xE5, 0x10, 0x40 } } };
        for (const auto& e : incoming)
            host.queueMidi (e.frame, e.bytes);

        const auto output = host.run (kBlock);

        std::vector<MidiEvent> passedThrough;
        for (const auto& e : output.midi)
        {
            if (isGenerated (e))
                sounding.apply (e.bytes);
            else
                passedThrough.push_back (e);
        }

        ASSERT_EQ (passedThrough.size(), incoming.size()) << "block " << block;
        for (size_t i = 0; i < incoming.size(); ++i)
        {
            EXPECT_EQ (passedThrough[i].frame, incoming[i].frame);
            EXPECT_EQ (passedThrough[i].bytes, incoming[i].bytes);
        }

        // The block in which a chord starts (its first block at or after the chord's beat).
        while (nextStart < starts.size() && starts[nextStart].beat <= beat + 1.0e-9)
        {
            const auto& layers = starts[nextStart].chord->layerNotes;
            SCOPED_TRACE (testing::Message() << "chord at beat " << starts[nextStart].beat << " (block " << block << ")");
            EXPECT_LT (beat - starts[nextStart].beat, kBlockBeats);
            EXPECT_EQ (sounding.on (2), unionOf ({ &layers[0] }));
            EXPECT_EQ (sounding.on (3), unionOf ({ &layers[1] }));
            EXPECT_EQ (sounding.on (4), unionOf ({ &layers[2] }));
            EXPECT_EQ (sounding.on (1), unionOf ({ &layers[0], &layers[1] }));
            ++nextStart;
            ++checked;
        }

        beat += kBlockBeats;
    }

    EXPECT_EQ (checked, 8);

    host.queuePosition (positionAt (beat, false));
    const auto stop = host.run (kBlock);
    for (const auto& e : stop.midi)
        sounding.apply (e.bytes);
    for (int channel = 1; channel <= 4; ++channel)
        EXPECT_TRUE (sounding.on (channel).empty()) << "channel " << channel;
}

TEST_F (PlaybackE2ETest, LoopingTheSelectedSectionStartsItWherePlaybackStarts)
{
    const auto intro = makeSection ("Intro", "C Am");
    const auto verse = makeSection ("Verse", "F G Em7");
    restoreDocument ({ intro, verse }, false, 1, 0);
    const auto verseSnapshot = compiled (verse).first;

    // Started at beat 6, the Verse plays from its first chord and loops every 12 beats.
    SoundingNotes sounding;
    int checked = 0;
    double beat = 6.0;
    for (int block = 0; beat < 6.0 + 24.0; ++block, beat += kBlockBeats)
    {
        host.queuePosition (positionAt (beat));
        for (const auto& e : host.run (kBlock).midi)
            sounding.apply (e.bytes);

        const auto into = std::fmod (beat - 6.0, 12.0);
        for (const auto& chord : verseSnapshot->chords)
        {
            const auto start = chord.chord.startTick / 128.0;
            if (into >= start && into - start < kBlockBeats)
            {
                EXPECT_EQ (sounding.on (2), chord.layerNotes[0]) << "beat " << beat;
                ++checked;
            }
        }
    }
    EXPECT_EQ (checked, 6);
}

TEST_F (PlaybackE2ETest, OutputLayerParameterSwitchesChannelOneOnly)
{
    const auto pad = makeSection ("Pad", "Cmaj7:8");
    restoreDocument ({ pad }, false, 0, 0);
    const auto layers = compiled (pad).first->chords.at (0).layerNotes;

    SoundingNotes sounding;
    double beat = 0.0;
    const auto play = [&] {
        host.queuePosition (positionAt (beat));
        const auto output = host.run (kBlock);
        for (const auto& e : output.midi)
            sounding.apply (e.bytes);
        beat += kBlockBeats;
        return output;
    };

    play();
    EXPECT_EQ (sounding.on (1), unionOf ({ &layers[0], &layers[1], &layers[2] }));

    // Host parameter changes reach playback through the plug-in's message thread. Each attempt
    // plays a block: few enough that the eight-bar chord never starts again, with pauses that
    // take longer on a slower build or machine.
    host.queuePatchSet (std::string (kUri) + ":outputLayerMode", 3.0f); // Shimmer
    constexpr int kAttempts = 300;
    bool switched = false;
    for (int attempt = 0; attempt < kAttempts && ! switched; ++attempt)
    {
        for (const auto& e : play().midi)
            EXPECT_EQ ((e.bytes[0] & 0x0f) + 1, 1) << "only channel 1 changes";
        switched = sounding.on (1) == unionOf ({ &layers[2] });
        std::this_thread::sleep_for (std::chrono::milliseconds (velmoran::test::waitLimitMs (500) / kAttempts));
    }
    EXPECT_TRUE (switched);
    EXPECT_EQ (sounding.on (2), layers[0]);
    EXPECT_EQ (sounding.on (3), layers[1]);
    EXPECT_EQ (sounding.on (4), layers[2]);
}

TEST_F (PlaybackE2ETest, EveryHostsWayOfSendingThePositionPlaysTheSameNotesAtTheSameTimes)
{
    const auto intro = makeSection ("Intro", "C:0.5 Am:0.5 Dm7:0.25 G7:0.75");
    const auto verse = makeSection ("Verse", "F G Em7");
    restoreDocument ({ intro, verse }, true, 0, 0);

    // How hosts describe the transport: what they put into time:Position, in which meter, and
    // whether in every block or only when the transport changes (a start, a relocation, a stop).
    struct Habit
    {
        const char* name;
        bool everyBlock;
        bool beat;
        bool barBeat;
        bool meterAndTempo;
        int beatsPerBar;
        int beatUnit;
    };
    const Habit reference { "time:beat in every block", true, true, true, true, 4, 4 };
    const Habit habits[] {
        { "time:beat at changes only", false, true, true, true, 4, 4 },
        { "bar and bar beat without time:beat, at changes only (Ardour, jalv)", false, false, true, true, 4, 4 },
        { "bar and bar beat without time:beat, in every block", true, false, true, true, 4, 4 },
        { "frame and tempo only", false, false, false, true, 4, 4 },
        { "frame only (no tempo: 120 bpm)", false, false, false, false, 4, 4 },
        { "3/4 without time:beat", false, false, true, true, 3, 4 },
        { "6/8 without time:beat, tempo in eighths", false, false, true, true, 6, 8 },
        { "7/8 without time:beat, tempo in eighths", false, false, true, true, 7, 8 },
    };

    // Eight bars with a relocation back to beat 4 after bar five and a stop at the end; a host
    // that reports every block adds up block lengths as hosts do.
    constexpr int relocateAt = 950;
    constexpr int stopAt = 1500;
    const auto playWithHost = [&] (const Habit& habit) {
        std::vector<std::tuple<int, int64_t, std::vector<uint8_t>>> heard;
        double beat = 0.0;
        for (int block = 0; block < stopAt + 20; ++block)
        {
            if (block == relocateAt)
                beat = 4.0;

            if (habit.everyBlock || block == 0 || block == relocateAt || block == stopAt)
            {
                auto position = positionInMeter (beat, kBpm, kSampleRate, habit.beatsPerBar, habit.beatUnit, block < stopAt);
                position.sendsBeat = habit.beat;
                position.sendsBarBeat = habit.barBeat;
                position.sendsMeterAndTempo = habit.meterAndTempo;
                host.queuePosition (position);
            }

            for (const auto& e : host.run (kBlock).midi)
                heard.emplace_back (block, e.frame, e.bytes);

            if (block < stopAt)
                beat += kBlockBeats;
        }
        return heard;
    };

    const auto expected = playWithHost (reference);
    EXPECT_GT (expected.size(), 100u);

    for (const auto& habit : habits)
    {
        SCOPED_TRACE (habit.name);
        EXPECT_EQ (playWithHost (habit), expected);
    }
}

TEST_F (PlaybackE2ETest, QtractorsOnceABeatPositionsPlayTheDemoChordsOnTheirBars)
{
    const auto demo = withDemoDocument (host.saveState());
    ASSERT_FALSE (demo.empty());
    std::string error;
    ASSERT_TRUE (host.restoreState (demo, error)) << error;
    ASSERT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock)) << "the demo document never played";

    // Four bars of 4/4, then a stop; the position is given at the start of a block.
    constexpr double kBeatFrames = 60.0 * kSampleRate / kBpm;
    constexpr int kBars = 4;
    const auto blocks = static_cast<int> (std::ceil (kBars * 4 * kBeatFrames / kBlock));
    using Heard = std::vector<std::tuple<int, int64_t, std::vector<uint8_t>>>;
    const auto play = [&] (auto&& positionOfBlock)
    {
        Heard heard;
        for (int block = 0; block <= blocks; ++block)
        {
            if (auto position = positionOfBlock (block))
            {
                position->playing = block < blocks;
                host.queuePosition (*position);
            }
            for (const auto& e : host.run (kBlock).midi)
                heard.emplace_back (block, e.frame, e.bytes);
        }
        return heard;
    };

    // The test host's position (all three fields, as LV2's time vocabulary means them) in every block.
    const auto expected = play ([] (int block) { return std::optional (positionAt (block * kBlockBeats)); });

    // Qtractor's: whole numbers, sent only when they change, so in the first block of every
    // beat. Its time:barBeat is the running beat count at the bar's start, its time:beat the
    // beat within the bar from 1.
    int sentBeat = -1;
    const auto qtractorPosition = [&] (int block) -> std::optional<TransportPosition>
    {
        const auto beat = static_cast<int> (std::floor (block * kBlockBeats));
        if (beat == sentBeat && block < blocks)
            return std::nullopt;

        sentBeat = beat;
        auto position = positionAt (block * kBlockBeats);
        position.bar = beat / 4;
        position.barBeat = beat / 4 * 4;
        position.beat = beat % 4 + 1;
        return position;
    };
    const auto heard = play (qtractorPosition);

    // The Verse's C, Am, F and G (the bass plays root and fifth), each struck in the first
    // block of its bar and nowhere else, with every note on every channel as the test host's
    // position plays it.
    std::map<int, std::set<int>> bassOfBlock;
    for (const auto& [block, frame, bytes] : heard)
    {
        if ((bytes[0] & 0xf0) != 0x90 || (bytes[0] & 0x0f) > 3 || bytes[2] == 0)
            continue;
        auto& bass = bassOfBlock[block];
        if ((bytes[0] & 0x0f) == 1)
            bass.insert (bytes[1] % 12);
    }
    const std::set<int> rootsAndFifths[kBars]{{0, 7}, {9, 4}, {5, 0}, {7, 2}};
    std::map<int, std::set<int>> expectedBass;
    for (int bar = 0; bar < kBars; ++bar)
        expectedBass[static_cast<int> (std::ceil (bar * 4 * kBeatFrames / kBlock))] = rootsAndFifths[bar];
    EXPECT_EQ (bassOfBlock, expectedBass);
    EXPECT_EQ (heard, expected);
}
