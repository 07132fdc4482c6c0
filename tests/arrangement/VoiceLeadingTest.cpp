#include "arrangement/VoiceLeading.h"

#include <gtest/gtest.h>

using namespace VoiceLeading;

namespace
{
TEST (NoteLists, CleaningAndFoldingIntoAnOctave)
{
    EXPECT_EQ (uniqueSortedNoteList ({ 67, -1, 60, 128, 64, 60 }), (NoteList { 60, 64, 67 }));

    const struct
    {
        NoteList notes;
        int low;
        NoteList expected;
    } cases[] {
        { { 36, 43, 48 }, 60, { 60, 67 } },
        { { 8, 9, 10, 11 }, 120, { 127 } }, // pitch classes past 127 merge on it
        { { 71, 200, -3, 61 }, 48, { 49, 59 } },
        { { 71, 61, 61 }, -1, { 61, 71 } }, // no window: only cleaned
    };

    for (const auto& c : cases)
        EXPECT_EQ (rebaseNotesToOctaveWindow (c.notes, c.low), c.expected) << "low " << c.low;
}

TEST (NoteLists, WindowMembership)
{
    EXPECT_TRUE (noteClusterIsInVoicingWindow ({ 1, 200 }, -1, 12));
    EXPECT_TRUE (noteClusterIsInVoicingWindow ({}, 60, 12));
    EXPECT_TRUE (noteClusterIsInVoicingWindow ({ 60, 71 }, 60, 12));
    EXPECT_FALSE (noteClusterIsInVoicingWindow ({ 60, 72 }, 60, 12));
    EXPECT_FALSE (noteClusterIsInVoicingWindow ({ 59 }, 60, 12));
    EXPECT_TRUE (noteClusterIsInVoicingWindow ({ 60 }, 60, 0)); // a width below 1 still admits the low note
}

TEST (NoteLists, ConstrainMovesEachNoteIntoTheWindowByOctaves)
{
    const struct
    {
        NoteList notes;
        int low, width;
        NoteList expected;
    } cases[] {
        { { 10 }, 100, 24, { 106 } },
        { { 127 }, 48, 24, { 67 } },
        { { 10 }, 120, 24, { 127 } }, // raising stops below the window: placed on its pitch class, capped
        { { 30, 50, 90 }, 48, 24, { 54, 66, 50 } },
        { { 61, 47 }, 48, 12, { 49, 59 } }, // width 12 is the octave fold
        { { 61, 61, 300 }, -1, 24, { 61 } },
    };

    for (const auto& c : cases)
    {
        auto expected = c.expected;
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (constrainNotesToVoicingWindow (c.notes, c.low, c.width), expected)
            << "low " << c.low << " width " << c.width;
    }
}

TEST (NoteLists, ShiftKeepsOrderOrGivesNothing)
{
    EXPECT_EQ (shiftNoteClusterByOctaves ({ 60, 64 }, 1, 60, 12), NoteList {});
    EXPECT_EQ (shiftNoteClusterByOctaves ({ 60, 64 }, 1, -1, 12), (NoteList { 72, 76 }));
    EXPECT_EQ (shiftNoteClusterByOctaves ({ 64, 60 }, -1, 48, 24), (NoteList { 52, 48 }));
    EXPECT_EQ (shiftNoteClusterByOctaves ({ 120 }, 1, -1, 12), NoteList {});
    EXPECT_EQ (shiftNoteClusterByOctaves ({}, 2, -1, 12), NoteList {});
}

TEST (VoiceLeading, BassStaysInItsOctave)
{
    EXPECT_EQ (voiceLeadBassNotes ({ 36, 43, 48 }, 60), (NoteList { 60, 67 }));
    EXPECT_EQ (voiceLeadBassNotes ({}, 60), NoteList {});
}

TEST (VoiceLeading, SmoothBodyIsTheFoldedCluster)
{
    const NoteList notes { 52, 67, 84 };
    const auto folded = rebaseNotesToOctaveWindow (notes, 60);

    for (const auto& previous : { NoteList {}, NoteList { 40, 90 } })
        for (const auto centre : { -1, 30, 100 })
            EXPECT_EQ (voiceLeadBodyNotes (notes, previous, InversionType::smooth, centre, 60, 12), folded);

    EXPECT_EQ (voiceLeadBodyNotes ({}, { 60 }, InversionType::bassist, 60, 60, 24), NoteList {});
}

TEST (VoiceLeading, BassistSpreadsOverTwoOctaves)
{
    // A single note stays unless the centre pulls it up: the octave above costs 24.6 more.
    EXPECT_EQ (voiceLeadBodyNotes ({ 64 }, {}, InversionType::bassist, -1, 60, 24), (NoteList { 64 }));
    EXPECT_EQ (voiceLeadBodyNotes ({ 64 }, {}, InversionType::bassist, 76, 60, 24), (NoteList { 76 }));

    // A triad folds to 60 64 67 (span 7); opening one note an octave is cheaper than staying narrow.
    const auto spread = voiceLeadBodyNotes ({ 60, 64, 67 }, {}, InversionType::bassist, -1, 60, 24);
    ASSERT_EQ (spread.size(), 3u);
    EXPECT_GE (spread.back() - spread.front(), 12);

    for (const auto note : spread)
    {
        EXPECT_GE (note, 60);
        EXPECT_LT (note, 84);
    }

    // Following the previous body pulls the result towards it.
    const auto high = voiceLeadBodyNotes ({ 60, 64, 67 }, { 76, 79, 84 }, InversionType::bassist, -1, 60, 24);
    const auto low = voiceLeadBodyNotes ({ 60, 64, 67 }, { 60, 64, 72 }, InversionType::bassist, -1, 60, 24);
    EXPECT_GT (meanOf (high), meanOf (low));
}

TEST (VoiceLeading, CloseIntervalsOpenUp)
{
    // Penalty 2 to 0; raising 60 and lowering 61 both score 44, the earlier candidate wins.
    EXPECT_EQ (resolveSameLineCloseIntervals ({ 60, 61 }, {}, -1, 12, -1), (NoteList { 61, 72 }));
    EXPECT_EQ (resolveSameLineCloseIntervals ({ 60, 64, 67 }, {}, -1, 12, -1), (NoteList { 60, 64, 67 }));

    // A one-octave window admits no move.
    EXPECT_EQ (resolveSameLineCloseIntervals ({ 60, 61, 62 }, {}, 60, 12, 60), (NoteList { 60, 61, 62 }));

    // A two-octave window lets a cluster open inside it and never leaves it.
    const auto opened = resolveSameLineCloseIntervals ({ 60, 61, 62 }, {}, 60, 24, -1);
    EXPECT_EQ (opened.size(), 3u);
    EXPECT_TRUE (noteClusterIsInVoicingWindow (opened, 60, 24));
    EXPECT_NE (opened, (NoteList { 60, 61, 62 }));

    EXPECT_EQ (resolveSameLineCloseIntervals ({ 61 }, { 50 }, -1, 12, -1), (NoteList { 61 }));
}

TEST (VoiceLeading, LaneContinuityCost)
{
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 60, 64, 67 }, { 60, 64, 67 }, false), -144.0);
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 60 }, { 72 }, false), 64.0);
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({}, { 72 }, true), 0.0);
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 200 }, { 72 }, true), 0.0);

    // Sizes differ: the single note slides along the pair (best offset 0: 18 + 0), one common tone.
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 60 }, { 60, 70 }, false), 18.0 - 48.0);

    // Held top 72 with a new note 62 below it: with more notes than before all gaps cost.
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 62, 72 }, { 72 }, false), 18.0 - 48.0);
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 62, 72 }, { 72 }, true), 18.0 + 14.0 * 10 - 48.0);

    // Same sizes: all but the smallest gap cost (new notes 61 and 66 under the held 72).
    EXPECT_DOUBLE_EQ (scoreSmoothLaneContinuity ({ 61, 66, 72 }, { 60, 64, 72 }, true), 1 + 2 + 0 + 14.0 * 11 - 48.0);
}
} // namespace
