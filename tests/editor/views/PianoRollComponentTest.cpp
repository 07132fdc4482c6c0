// The piano roll's data rules: the pitch range and height, the chord texts, the length text,
// where layer notes come from and the add-chord column's place.

#include "editor/views/PianoRollComponent.h"
#include "tests/editor/views/ViewTestSupport.h"

#include <gtest/gtest.h>

using velmoran::test::makeChord;

namespace
{
// The tests share one processor, so whatever one of them compiles into it is still there for the
// next. Each test builds its own roll, which carries the state under test.
class PianoRollData : public testing::Test
{
protected:
    static void SetUpTestSuite() { processor = std::make_unique<VelmoranProcessor>(); }
    // Destroys the processor while the test run is still in progress, not during static
    // destruction at exit.
    static void TearDownTestSuite() { processor.reset(); }

    static std::unique_ptr<VelmoranProcessor> processor;
};

std::unique_ptr<VelmoranProcessor> PianoRollData::processor;

/** One chord per entry with draft notes in its body layer (recognised unless said). */
struct DraftChord
{
    NoteList bodyNotes;
    bool recognised = true;
    // These go to the chord itself, not to a draft layer.
    NoteList voicedNotes = {};
};
} // namespace

TEST_F (PianoRollData, PitchRangeAndHeightFollowTheNotesAndTheViewport)
{
    struct Case
    {
        const char* what;
        int viewportHeight;
        std::vector<DraftChord> chords;
        int mode;
        // Both pitches are inclusive, so 37 to 84 is 48 rows.
        int lowest, highest, height;
    };

    // The expected heights fit 8 px per row plus a fixed 78 px: 48 rows give 462, 75 rows give
    // 678. The range keeps 2 semitones beyond the notes, then widens evenly with an odd row going
    // to the top: 60..72 becomes 58..74, which is 17 rows, and the missing 31 split into 15 below
    // and 16 above, giving 43..90. A 600 px viewport holds 65 rows, or 598 px, close enough to be
    // stretched to 600.
    const Case cases[] = {
        { "no chord, 400 px viewport: widened to 40 rows, snapped", 400, {}, 0, 41, 80, 400 },
        { "no chord, no viewport", 0, {}, 0, 37, 84, 462 },
        { "notes 60..72, no viewport: widened to 48 rows", 0, { { { 60, 64 } }, { { 67, 72 } } }, 0, 43, 90, 462 },
        { "notes reaching 127 widen downwards only", 0, { { { 100, 127 } } }, 0, 80, 127, 462 },
        { "a wide range needs no widening", 0, { { { 30, 100 } } }, 0, 28, 102, 678 },
        { "598 px snaps to a 600 px viewport", 600, { { { 60, 72 } } }, 0, 34, 98, 600 },
        { "no snapping when far from the viewport", 300, { { { 30, 100 } } }, 0, 28, 102, 678 },
        { "a tiny viewport asks for one row", 50, {}, 0, 46, 74, 310 },
        { "voiced notes stand in for empty layers in All", 0, { { {}, true, { 50, 64 } } }, 0, 34, 81, 462 },
        { "but not in any other mode", 0, { { {}, true, { 50, 64 } } }, 1, 37, 84, 462 },
        { "unrecognised chords and non-notes are ignored", 0, { { { 20 }, false }, { { -5, 60, 128, 72 } } }, 0, 43, 90, 462 },
    };

    for (const auto& c : cases)
    {
        PianoRollComponent roll (*processor);
        // No case expects the starting height of 10, so each must cause a resize, while position
        // and width have to survive it.
        roll.setBounds (5, 7, 600, 10);
        roll.viewportHeight = c.viewportHeight;
        roll.outputLayerDisplayMode = c.mode;

        // The two lists run in parallel: a chord and its draft notes share an index. Only the
        // middle one of the three layers is filled.
        for (size_t i = 0; i < c.chords.size(); ++i)
        {
            auto chord = makeChord ("C", static_cast<double> (i), 1.0, c.chords[i].recognised);
            chord.notes = c.chords[i].voicedNotes;
            roll.chords.push_back (chord);
            roll.draftLayerNotes.push_back ({ NoteList {}, c.chords[i].bodyNotes, NoteList {} });
        }

        auto sizeChanges = 0;
        // Attached after the setup, so that the count covers recalculateSize() alone.
        roll.onSizeChanged = [&] { ++sizeChanges; };
        roll.recalculateSize();

        EXPECT_EQ (roll.lowestPitch, c.lowest) << c.what;
        EXPECT_EQ (roll.highestPitch, c.highest) << c.what;
        EXPECT_EQ (roll.getBounds(), juce::Rectangle<int> (5, 7, 600, c.height)) << c.what;
        EXPECT_EQ (sizeChanges, 1) << c.what;
    }
}

TEST (PianoRollText, FormatsBarsForDisplay)
{
    // Zero, negative and NaN lengths all read as zero. Others round to two decimals without
    // trailing zeros, and the singular is chosen after the rounding: 0.9995 becomes "1 bar", not
    // "1 bars".
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0 bars" },     { -1.0, "0 bars" },     { std::nan (""), "0 bars" }, { 1.0, "1 bar" },
        { 1.5, "1.5 bars" },   { 0.25, "0.25 bars" },  { 10.0, "10 bars" },         { 2.0005, "2 bars" },
        { 0.9995, "1 bar" },   { 1.0 / 3.0, "0.33 bars" }, { 0.5, "0.5 bars" },     { 3.1, "3.1 bars" },
    };

    for (const auto& [bars, text] : cases)
        EXPECT_EQ (PianoRollComponent::formatBarsForDisplay (bars), text) << bars;
}

TEST_F (PianoRollData, ChordInfoFillsEmptyTextsFromTheChord)
{
    PianoRollComponent roll (*processor);
    // The second entry has a scale fit but no texts: case 1 must take its texts from the chord and
    // still keep the 2. Indices from 2 upwards and -1 have no entry at all.
    roll.chordInfos = { { "Cmaj7", "I", "4 beats", 1 }, { {}, {}, {}, 2 } };

    struct Case
    {
        int index;
        ChordData chord;
        juce::String symbol, marker, length;
        int scaleFit;
    };

    // The last argument of makeChord() decides the marker: 1, 2 and 3 give "V/V", "TT" and "CM",
    // while 7 gives none. Of the unrecognised chords, "r" reads as a rest and "X7" keeps its own
    // text.
    const Case cases[] = {
        { 0, makeChord ("C", 0, 1), "Cmaj7", "I", "4 beats", 1 },
        { 1, makeChord ("Dm7", 1, 0.5, true, 1), "Dm7", "V/V", "0.5 bars", 2 },
        { 2, makeChord ("G7", 2, 2, true, 2), "G7", "TT", "2 bars", 0 },
        { 3, makeChord ("Ab", 4, 1, true, 3), "Ab", "CM", "1 bar", 0 },
        { 4, makeChord ("r", 5, 1, false), "Rest", "", "1 bar", 0 },
        { 5, makeChord ("X7", 6, 1, false), "X7", "", "1 bar", 0 },
        { -1, makeChord ("F", 0, 1, true, 7), "F", "", "1 bar", 0 },
    };

    for (const auto& c : cases)
    {
        const auto info = roll.getChordInfoForIndex (c.index, c.chord);
        EXPECT_EQ (info.symbol, c.symbol) << c.index;
        EXPECT_EQ (info.marker, c.marker) << c.index;
        EXPECT_EQ (info.lengthText, c.length) << c.index;
        EXPECT_EQ (info.scaleFit, c.scaleFit) << c.index;
    }
}

TEST_F (PianoRollData, LayerNotesComeFromTheDraftElseTheActiveSnapshot)
{
    auto section = processor->captureCurrentState();
    section.progression = "C F G Am";
    ASSERT_TRUE (velmoran::test::compileEditedSection (*processor, section));

    PianoRollComponent roll (*processor);
    roll.chords = processor->getChords();
    // Fatal on failure, because the checks below rely on index 2 existing and on 4 being the first
    // index past the end.
    ASSERT_EQ (roll.chords.size(), 4u);
    // Only chord 0 has a draft, so chord 2 has to fall back to the notes the processor compiled.
    // Layers are numbered from 1: layer 1 is the first list here, layer 3 the last.
    roll.draftLayerNotes = { { NoteList { 40 }, NoteList { 52, 55 }, NoteList { 79 } } };

    EXPECT_EQ (roll.getArrangementChannelNotesForChord (0, 1), NoteList { 40 });
    EXPECT_EQ (roll.getArrangementChannelNotesForChord (0, 2), (NoteList { 52, 55 }));
    EXPECT_EQ (roll.getArrangementChannelNotesForChord (0, 3), NoteList { 79 });

    for (auto layer = 1; layer <= 3; ++layer)
    {
        const auto compiled = processor->getArrangementChannelNotesForChord (2, layer);
        EXPECT_EQ (roll.getArrangementChannelNotesForChord (2, layer), compiled) << layer;
    }

    // Without this, the comparison above would also pass if both sides were empty for every layer.
    EXPECT_FALSE (roll.getArrangementChannelNotesForChord (2, 2).empty());
    // A chord index or a layer outside its range gives an empty list, even for chord 0, which has
    // a draft.
    EXPECT_TRUE (roll.getArrangementChannelNotesForChord (4, 2).empty());
    EXPECT_TRUE (roll.getArrangementChannelNotesForChord (-1, 2).empty());
    EXPECT_TRUE (roll.getArrangementChannelNotesForChord (2, 0).empty());
    EXPECT_TRUE (roll.getArrangementChannelNotesForChord (0, 4).empty());
}

TEST_F (PianoRollData, AddChordColumnBounds)
{
    struct Case
    {
        const char* what;
        bool shown;
        int chordCount, width, height;
        juce::Rectangle<float> bounds;
    };

    // The header takes 36 px and the margin 10. Without chords, 600 x 400 leaves 600 - 20 = 580 by
    // 400 - 46 - 10 = 344; at 15 x 50 both results would be negative and are held at 0. With
    // chords, the column is 40 px or the roll's width if that is less, and a zero width gives a
    // wholly empty rectangle, not one at y = 36.
    const Case cases[] = {
        { "hidden", false, 2, 600, 400, {} },
        { "no chord: the roll less the header and a margin", true, 0, 600, 400, { 10, 46, 580, 344 } },
        { "no chord, tiny roll", true, 0, 15, 50, { 10, 46, 0, 0 } },
        { "chords: a 40 px column at the right", true, 2, 600, 400, { 560, 36, 40, 364 } },
        { "chords, narrow roll: the whole width", true, 2, 30, 400, { 0, 36, 30, 364 } },
        { "chords, zero width", true, 2, 0, 400, {} },
    };

    for (const auto& c : cases)
    {
        PianoRollComponent roll (*processor);
        roll.setSize (c.width, c.height);
        roll.showAddChordColumn = c.shown;

        // The loop adds chords without draft notes, as the expected bounds vary only with the
        // flag, the size and whether any chord exists.
        for (auto i = 0; i < c.chordCount; ++i)
            roll.chords.push_back (makeChord ("C", i, 1));

        EXPECT_EQ (roll.getAddChordColumnBounds(), c.bounds) << c.what;
    }
}
