// Channel routing shared by playback, previews and MIDI files, and what the editor reads
// about the playing section.

#include "PlaybackTestSupport.h"

#include "arrangement/OutputLayerRouting.h"
#include "arrangement/PlaybackQueries.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
// The position in layerNotes is the layer: 0 bass, 1 body, 2 shimmer. Each list is stored as
// given, without sorting or merging, which the order checks below rely on.
CompiledChord chordWith (NoteList bass, NoteList body, NoteList shimmer)
{
    CompiledChord chord;
    chord.layerNotes = { std::move (bass), std::move (body), std::move (shimmer) };
    return chord;
}

// Flattens the map in the order forEach visits it, so comparing with a vector checks order as well
// as content. With legatoOnly set, just the pairs flagged legato are kept, which shows which notes
// carry the flag.
std::vector<ChannelNote> pairsOf (const ChannelNoteMap& map, bool legatoOnly = false)
{
    std::vector<ChannelNote> pairs;
    map.forEach ([&] (int channel, int note, bool legato) {
        if (legato || ! legatoOnly)
            pairs.push_back ({ channel, note });
    });
    return pairs;
}
} // namespace

// Runs the note map and the note list over the same chord and modes, since the two builders agree
// for modes 0 to 6 and differ outside that range.
TEST (PlaybackRouting, ChannelOneCarriesTheModesLayersAndTwoToFourOneLayerEach)
{
    const auto chord = chordWith ({ 36, 43 }, { 60, 64 }, { 79 });
    SectionMode::SectionData section;
    // Body is the one legato layer, so a flag taken from the wrong layer shows up as a wrong
    // legato subset.
    section.arrangeBassLegato = false;
    section.arrangeBodyLegato = true;
    section.arrangeShimmerLegato = false;

    // Channels 2, 3 and 4 carry bass, body and shimmer whatever the mode is, so this tail is
    // appended to every expectation.
    const std::vector<ChannelNote> fixed { { 2, 36 }, { 2, 43 }, { 3, 60 }, { 3, 64 }, { 4, 79 } };
    const struct
    {
        int mode;
        std::vector<int> channelOne; // ascending, as the map holds them
        std::vector<int> listOrder;  // as the list builder gives them
    } cases[] {
        { 0, { 36, 43, 60, 64, 79 }, { 36, 43, 60, 64, 79 } },
        { 1, { 36, 43 }, { 36, 43 } },
        { 2, { 60, 64 }, { 60, 64 } },
        { 3, { 79 }, { 79 } },
        { 4, { 36, 43, 60, 64 }, { 36, 43, 60, 64 } },
        { 5, { 36, 43, 79 }, { 36, 43, 79 } },
        { 6, { 60, 64, 79 }, { 60, 64, 79 } },
        { 7, {}, { 36, 43, 60, 64, 79 } },  // the map: channels 2 to 4 only; the list: All
        { -1, {}, { 36, 43, 60, 64, 79 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto expected = std::vector<ChannelNote> {};
        for (auto note : c.channelOne)
            expected.push_back ({ 1, note });
        expected.insert (expected.end(), fixed.begin(), fixed.end());
        const auto map = OutputLayerRouting::makeOutputLayerNoteLegatoMap (chord, c.mode, section);
        EXPECT_EQ (pairsOf (map), expected);

        std::vector<ChannelNote> legato;
        // The legato flag follows the layer and not the channel: body notes 60 and 64 carry it on
        // channel 3 and again on channel 1 when the mode puts body there. Mode 2 gives four legato
        // pairs, mode 1 only the two on channel 3.
        for (const auto& pair : expected)
            if ((pair.channel == 1 || pair.channel == 3) && (pair.note == 60 || pair.note == 64))
                legato.push_back (pair);
        EXPECT_EQ (pairsOf (map, true), legato);

        std::vector<ChannelNote> list;
        for (auto note : c.listOrder)
            list.push_back ({ 1, note });
        list.insert (list.end(), fixed.begin(), fixed.end());
        EXPECT_EQ (OutputLayerRouting::makeOutputLayerNoteList (chord, c.mode), list);
    }
}

// Mode 4 puts bass and then body on channel 1, giving 48, 64, 48 unsorted. Channels 2 and 3 follow
// with their own layers, and the empty shimmer adds nothing for channel 4.
TEST (PlaybackRouting, ListsKeepStoredOrderAndDuplicates)
{
    // A note both bass and body play appears twice on channel 1.
    EXPECT_EQ (OutputLayerRouting::previewArrangementChannelNotes ({ 48 }, { 64, 48 }, {}, 4),
               (std::vector<ChannelNote> { { 1, 48 }, { 1, 64 }, { 1, 48 }, { 2, 48 }, { 3, 64 }, { 3, 48 } }));
}

// Each row fixes one rung of the fallback: the playing section, then the parameter's step, then
// the editor's selection, and -1 when none of them yields a section.
TEST (PlaybackQueries, ActiveSectionFollowsPlaybackThenParameterThenSelection)
{
    const struct
    {
        const char* why;
        bool playing;
        int current;
        int selected;
        int count;
        // Either 0, for no usable parameter, or count + 1, where the extra last step is
        // Auto-Advance and names no section.
        int steps;
        // Normalised from 0 to 1 over the steps, so the step is value * (steps - 1): 0.5 with 5
        // steps is step 2, and 1.0 with 4 steps is step 3, which is Auto-Advance when there are 3
        // sections.
        float value;
        int expected;
    } cases[] {
        { "playing section", true, 2, 0, 4, 5, 0.0f, 2 },
        { "stopped: parameter step", false, 2, 0, 4, 5, 0.5f, 2 },
        { "playing but none scheduled", true, -1, 1, 4, 5, 0.25f, 1 },
        { "no sections", false, -1, 3, 0, 1, 0.0f, -1 },
        { "selection clamped", false, -1, 9, 3, 0, 0.0f, 2 },
        { "no parameter steps", false, -1, 1, 3, 0, 1.0f, 1 },
        { "Auto-Advance step shows the selection", false, -1, 1, 3, 4, 1.0f, 1 },
        { "no selection and step 0", false, -1, -1, 3, 4, 0.0f, -1 },
        { "no selection and a later step", false, -1, -1, 3, 4, 1.0f / 3.0f, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PlaybackQueries::activeSectionIndex (c.playing, c.current, c.selected, c.count, c.steps, c.value), c.expected)
            << c.why;
}

// The bank holds one scheduled section plus the edited one, so index 0 is the only index that
// reaches the list. Everything else shows whether a read falls back or comes back empty.
TEST (PlaybackQueries, ReadsFallBackToTheEditedSectionOrNothing)
{
    const auto first = makeSimpleSection ({ 60, 62 }, 4.0);
    const auto edited = makeSimpleSection ({ 50 }, 4.0);
    // The const is cast away so that the test can plant feedback. The two statuses differ, so the
    // checks below can tell which entry was read.
    auto bank = std::const_pointer_cast<CompiledSectionBank> (makeBank ({ first }, edited));
    bank->sectionFeedback[0].status = CompileFeedback::kUnrecognisedTokens;
    bank->editedFeedback.status = CompileFeedback::kKeptPrevious;

    EXPECT_EQ (PlaybackQueries::activeSnapshot (bank, 0), first);
    // Index 1 is one past the single section and -1 means none; both give the edited section. A
    // missing bank has nothing to fall back to and gives null.
    EXPECT_EQ (PlaybackQueries::activeSnapshot (bank, 1), edited);
    EXPECT_EQ (PlaybackQueries::activeSnapshot (bank, -1), edited);
    EXPECT_EQ (PlaybackQueries::activeSnapshot (nullptr, 0), nullptr);

    EXPECT_EQ (PlaybackQueries::chordsOf (first).size(), 2u);
    EXPECT_TRUE (PlaybackQueries::chordsOf (nullptr).empty());

    // The chord index counts from 0 but the layer number from 1: layer 2 of chord 1 is the body
    // triad on 62, and layer 1 of chord 0 is the bass an octave below 60.
    EXPECT_EQ (PlaybackQueries::layerNotesOf (first, 1, 2), (NoteList { 62, 66, 69 }));
    EXPECT_EQ (PlaybackQueries::layerNotesOf (first, 0, 1), (NoteList { 48 }));
    // Chord 2 is one past the two chords. Unlike the section index, a chord index out of range has
    // no fallback and yields an empty list.
    EXPECT_TRUE (PlaybackQueries::layerNotesOf (first, 2, 1).empty());
    EXPECT_TRUE (PlaybackQueries::layerNotesOf (first, -1, 1).empty());
    EXPECT_TRUE (PlaybackQueries::layerNotesOf (nullptr, 0, 1).empty());

    EXPECT_EQ (PlaybackQueries::feedbackFor (bank, 0).status, CompileFeedback::kUnrecognisedTokens);
    EXPECT_EQ (PlaybackQueries::feedbackFor (bank, 5).status, CompileFeedback::kKeptPrevious);
    EXPECT_EQ (PlaybackQueries::feedbackFor (nullptr, 0), CompileFeedback {});
}
