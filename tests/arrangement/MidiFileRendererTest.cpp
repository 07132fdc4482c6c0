// MIDI files of a compiled section: the exact bytes for the rendering rules, the file names,
// failures, and a file of a real section read back by an independent reader (midicsv).

#include "PlaybackTestSupport.h"

#include "arrangement/MidiFileRenderer.h"
#include "arrangement/SectionCompiler.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <tuple>

using namespace velmoran::test;

namespace
{
using Bytes = std::vector<int>;

// Wraps raw event bytes, each event led by its delta time, into a complete one-track file, so a
// test compares every byte written and not just the notes.
Bytes fileWithTrack (std::initializer_list<int> events)
{
    // The header chunk has six data bytes: format 1, one track and 128 ticks per quarter note, the
    // same scale that ticks() divides by.
    Bytes bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 128, 'M', 'T', 'r', 'k' };
    // The stored length also covers the four end-of-track bytes appended below, so without events
    // it is 4, written as 0, 0, 0, 4.
    const auto length = static_cast<int> (events.size()) + 4;
    for (auto shift : { 24, 16, 8, 0 })
        bytes.push_back ((length >> shift) & 0xff);
    bytes.insert (bytes.end(), events.begin(), events.end());
    for (auto b : { 0, 0xff, 0x2f, 0 })
        bytes.push_back (b);
    return bytes;
}

Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // A file that cannot be read leaves the block empty. The result then differs from what
    // fileWithTrack returns, which has at least 26 bytes.
    file.loadFileAsData (block);
    Bytes bytes;
    // Each char goes through uint8 first; where char is signed, the status byte 0x92 would
    // otherwise arrive as -110 and not as 146.
    for (size_t i = 0; i < block.getSize(); ++i)
        bytes.push_back (static_cast<juce::uint8> (block[i]));
    return bytes;
}

// Ticks are whole beats x 128 in makeSnapshot; these chords are given in ticks.
ChordSpec ticks (double start, double duration, NoteList bass, NoteList body, NoteList shimmer = {})
{
    // Dividing by 128, a power of two, is exact in a double, so tick 3 becomes 0.0234375 beats and
    // gives 3 again when multiplied.
    return { start / 128.0, duration / 128.0, std::move (bass), std::move (body), std::move (shimmer) };
}

class MidiFileRendererTest : public ::testing::Test
{
protected:
    juce::File folder = makeScratchFolder ("midi");
};
} // namespace

TEST_F (MidiFileRendererTest, RenderingRulesGiveTheseExactBytes)
{
    // Delta times in the expected bytes hold seven bits per byte, with the top bit set on all but
    // the last: 0x83 0x7c is 3 x 128 + 124 = 508, a 512-tick chord less 4 ticks, and 0x8c 0x00 is
    // 12 x 128 = 1536, three such chords held as one. Statuses 0x90 to 0x92 strike channels 1 to
    // 3, and 0x80 to 0x82 release them.
    const struct
    {
        const char* rule;
        std::vector<ChordSpec> chords;
        // In the order bass, body, shimmer; { false, true, false } lets only the body hold notes.
        LegatoSpec legato;
        int layer; // 0: every channel in mode All
        // An early end is clamped to the note's own start: a note from tick 0 whose chord ends at
        // tick 3 would end at -1, so it ends at 0 and the next note follows with delta 3.
        Bytes expected;
    } cases[] {
        { "a section without chords has only the end of the track", {}, {}, 0, fileWithTrack ({}) },
        { "a note without legato ends 4 ticks early and is struck again (running status)",
          { ticks (0, 512, {}, { 60, 64 }), ticks (512, 512, {}, { 60 }) },
          {},
          2,
          fileWithTrack ({ 0, 0x92, 60, 110, 0, 64, 110, 0x83, 0x7c, 0x82, 60, 0, 0, 64, 0, 4, 0x92, 60, 110, 0x83, 0x7c, 0x82, 60, 0 }) },
        { "a legato note held by three chords sounds once, to the first chord without it",
          { ticks (0, 512, {}, { 60 }), ticks (512, 512, {}, { 60 }), ticks (1024, 512, {}, { 60 }), ticks (1536, 512, {}, { 62 }) },
          { false, true, false },
          2,
          fileWithTrack ({ 0, 0x92, 60, 110, 0x8c, 0x00, 0x82, 60, 0, 0, 0x92, 62, 110, 0x84, 0x00, 0x82, 62, 0 }) },
        { "a legato note held to the last chord ends with it",
          { ticks (0, 512, {}, { 60 }), ticks (512, 256, {}, { 60 }) },
          { false, true, false },
          2,
          fileWithTrack ({ 0, 0x92, 60, 110, 0x86, 0x00, 0x82, 60, 0 }) },
        { "a legato note that the next chord holds without legato ends 4 ticks before it",
          { ticks (0, 512, {}, { 60 }), ticks (512, 512, { 60 }, {}) },
          { false, true, false },
          0,
          fileWithTrack ({ 0, 0x90, 60, 110, 0, 0x92, 60, 110, 0x83, 0x7c, 0x80, 60, 0, 4, 0x82, 60, 0, 0, 0x90, 60, 110,
                           0, 0x91, 60, 110, 0x83, 0x7c, 0x80, 60, 0, 0, 0x81, 60, 0 }) },
        { "a legato note that started less than 4 ticks earlier ends at its own start",
          { ticks (0, 2, {}, { 60 }), ticks (2, 510, { 60 }, {}) },
          { false, true, false },
          0,
          fileWithTrack ({ 0, 0x90, 60, 110, 0, 0x80, 60, 0, 0, 0x92, 60, 110, 2, 0x82, 60, 0, 0, 0x90, 60, 110, 0, 0x91, 60,
                           110, 0x83, 0x7a, 0x80, 60, 0, 0, 0x81, 60, 0 }) },
        { "a chord shorter than 4 ticks gives its notes zero length",
          { ticks (0, 3, {}, { 60 }), ticks (3, 509, {}, { 62 }) },
          {},
          2,
          fileWithTrack ({ 0, 0x92, 60, 110, 0, 0x82, 60, 0, 3, 0x92, 62, 110, 0x83, 0x79, 0x82, 62, 0 }) },
        { "a layer without notes gives an empty track", { ticks (0, 512, { 36 }, { 60 }) }, {}, 3, fileWithTrack ({}) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rule);
        const auto snapshot = makeSnapshot (c.chords, c.legato);
        // Layers 1 to 3 are written alone, without the channel 1 mix, so layer 2 gives only 0x92
        // and 0x82. Cases of the same layer reuse one file name and replace the earlier file.
        const auto file = c.layer == 0 ? MidiFileRenderer::createMidiFile (snapshot.get(), 0, "Case", folder)
                                       : MidiFileRenderer::createMidiFileForChannel (snapshot.get(), c.layer, "Case", folder);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (bytesOf (file), c.expected);
    }
}

TEST_F (MidiFileRendererTest, ChannelOneFollowsTheOutputLayerMode)
{
    // One different note per layer, so the note number alone tells which layer reached channel 1.
    const auto snapshot = makeSnapshot ({ ticks (0, 128, { 36 }, { 60 }, { 84 }) });

    const struct
    {
        // Modes 1 to 3 pick one layer, 4 to 6 a pair, and 0 all three; 9 is out of range and plays
        // like 0.
        int mode;
        std::vector<int> channelOneNotes;
    } cases[] { { 0, { 36, 60, 84 } }, { 1, { 36 } }, { 2, { 60 } }, { 3, { 84 } }, { 4, { 36, 60 } }, { 5, { 36, 84 } }, { 6, { 60, 84 } }, { 9, { 36, 60, 84 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        const auto track = MidiFileRenderer::renderAllChannels (*snapshot, c.mode);
        std::vector<int> channelOne;
        std::map<int, int> others;
        for (const auto* event : track)
        {
            if (! event->message.isNoteOn())
                continue;
            if (event->message.getChannel() == 1)
                channelOne.push_back (event->message.getNoteNumber());
            else
                others[event->message.getChannel()] = event->message.getNoteNumber();
        }
        EXPECT_EQ (channelOne, c.channelOneNotes);
        // The mode filters channel 1 alone; the layer channels stay the same in each case.
        EXPECT_EQ (others, (std::map<int, int> { { 2, 36 }, { 3, 60 }, { 4, 84 } }));
    }
}

TEST_F (MidiFileRendererTest, FileNamesFollowTheSectionName)
{
    SectionMode::SectionChain chain;
    for (const auto* name : { "  Verse/2 ", "Chorus", "   ", "a:b*c?" })
    {
        SectionMode::SectionData section;
        section.name = name;
        chain.sections.push_back (section);
    }

    // A blank name, like an index past the end, falls back to the one-based position: index 2
    // gives "Section 3". A negative index counts as 0 for that number, yet does not take the name
    // of section 0, so -7 gives "Section 1" and not "Verse2".
    const struct
    {
        int index;
        const char* expected;
    } cases[] { { 0, "Verse2" }, { 1, "Chorus" }, { 2, "Section 3" }, { 3, "abc" }, { 4, "Section 5" }, { -1, "Section 1" }, { -7, "Section 1" } };

    for (const auto& c : cases)
        EXPECT_EQ (makeSectionMidiExportBaseName (chain, c.index), juce::String (c.expected)) << c.index;

    const auto snapshot = makeSnapshot ({ ticks (0, 128, { 36 }, { 60 }, { 84 }) });
    EXPECT_EQ (MidiFileRenderer::createMidiFile (snapshot.get(), 0, "Verse2", folder).getFileName(), "Verse2.mid");
    const char* layers[] { "Bass", "Body", "Shimmer" };
    for (int layer = 1; layer <= 3; ++layer)
        EXPECT_EQ (MidiFileRenderer::createMidiFileForChannel (snapshot.get(), layer, "Verse2", folder).getFileName(),
                   juce::String ("Verse2 - ") + layers[layer - 1] + ".mid");
}

TEST_F (MidiFileRendererTest, FailuresGiveAnEmptyFileAndAnOlderFileIsReplacedWhole)
{
    const auto snapshot = makeSnapshot ({ ticks (0, 128, { 36 }, {}) });

    EXPECT_EQ (MidiFileRenderer::createMidiFile (nullptr, 0, "None", folder), juce::File());
    EXPECT_EQ (MidiFileRenderer::createMidiFile (snapshot.get(), 0, "Lost", folder.getChildFile ("missing/deeper")), juce::File());

    const auto blocked = folder.getChildFile ("Taken.mid");
    ASSERT_TRUE (blocked.createDirectory()); // a folder where the file should go
    EXPECT_EQ (MidiFileRenderer::createMidiFile (snapshot.get(), 0, "Taken", folder), juce::File());

    const auto older = folder.getChildFile ("Again.mid");
    // The older file is far longer than the new one, 5000 bytes against 42, so writing over its
    // start without cutting it would leave trailing x characters and fail the comparison.
    ASSERT_TRUE (older.replaceWithText (juce::String::repeatedString ("x", 5000)));
    const auto written = MidiFileRenderer::createMidiFile (snapshot.get(), 1, "Again", folder);
    EXPECT_EQ (written, older);
    EXPECT_EQ (bytesOf (written),
               fileWithTrack ({ 0, 0x90, 36, 110, 0, 0x91, 36, 110, 0x7c, 0x80, 36, 0, 0, 0x81, 36, 0 }));
}

TEST_F (MidiFileRendererTest, AnIndependentReaderHearsTheCompiledSection)
{
    SectionMode::SectionData section;
    section.name = "Verse";
    section.progression = "Am7 Dm7:0.5 G7:0.5 Cmaj7:2 R Fmaj7/A";
    section.rootKey = "C";
    section.scale = "Major";
    // The last loop expects each layer note to be struck at its chord's start; with legato, a note
    // shared with the chord before would be held and missing there.
    section.arrangeBodyLegato = false;
    section.arrangeShimmerLegato = false;
    section.arrangeShimmerTopNoteEnabled = true;
    const auto [snapshot, feedback] = SectionCompiler::compileSnapshot (section, "1", 1, nullptr);
    ASSERT_NE (snapshot, nullptr);
    ASSERT_EQ (feedback.status, 0);

    const auto file = MidiFileRenderer::createMidiFile (snapshot.get(), 0, "Verse", folder);
    ASSERT_TRUE (file.existsAsFile());

    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (juce::StringArray { "midicsv", file.getFullPathName() }))
        << "midicsv is needed (Debian package midicsv)";
    // Output is read to its end before the exit code is asked for, because the code means nothing
    // while the program still runs.
    const auto csv = reader.readAllProcessOutput();
    ASSERT_EQ (reader.getExitCode(), 0u) << csv;

    // (tick, on, channel 1..16, note) as midicsv reads them; a note-on with velocity 0 would be
    // a note-off, but this writer never writes one.
    using Note = std::tuple<int, bool, int, int>;
    std::vector<Note> heard;
    int tracks = 0;
    for (const auto& line : juce::StringArray::fromLines (csv))
    {
        // The quote character keeps commas inside quoted text from splitting a field. Field 0 is
        // the track, 1 the absolute tick and 2 the record type.
        const auto fields = juce::StringArray::fromTokens (line, ",", "\"");
        if (fields.size() < 3)
            continue;
        const auto type = fields[2].trim();
        if (type == "Start_track")
            ++tracks;
        if (type == "Header")
        {
            EXPECT_EQ (fields[3].trim(), "1");
            EXPECT_EQ (fields[5].trim(), "128");
        }
        if (type == "Note_on_c" || type == "Note_off_c")
        {
            // Fields 3 to 5 hold channel, note and velocity. midicsv counts channels from 0, hence
            // the + 1 below.
            EXPECT_EQ (fields[5].trim().getIntValue(), type == "Note_on_c" ? 110 : 0);
            heard.emplace_back (fields[1].trim().getIntValue(), type == "Note_on_c", fields[3].trim().getIntValue() + 1,
                                fields[4].trim().getIntValue());
        }
    }
    EXPECT_EQ (tracks, 1);

    std::vector<Note> rendered;
    // Nothing is filtered here, so the rendered sequence must hold note events only; any other
    // event would count as a note-off and break the equality.
    for (const auto* event : MidiFileRenderer::renderAllChannels (*snapshot, 0))
        rendered.emplace_back (juce::roundToInt (event->message.getTimeStamp()), event->message.isNoteOn(), event->message.getChannel(),
                               event->message.getNoteNumber());
    EXPECT_EQ (heard, rendered);

    // Every chord strikes its compiled layers on channels 2, 3 and 4 at its start.
    for (const auto& chord : snapshot->chords)
    {
        for (int layer = 0; layer < kNumArrangementLayers; ++layer)
        {
            std::vector<int> struck;
            for (const auto& [tick, isOn, channel, note] : heard)
                if (isOn && channel == layer + 2 && tick == juce::roundToInt (chord.chord.startTick))
                    struck.push_back (note);
            EXPECT_EQ (struck, chord.layerNotes[static_cast<size_t> (layer)]) << chord.chord.symbol << " layer " << layer;
        }
    }
    // Keeps the comparisons above from passing on an almost empty file.
    EXPECT_GT (heard.size(), 40u);
}
