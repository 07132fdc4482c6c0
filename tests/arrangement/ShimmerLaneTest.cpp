#include "arrangement/ShimmerLane.h"

#include <gtest/gtest.h>

using namespace ShimmerLane;

namespace
{
TEST (ShimmerLaneCandidates, SingleNoteScoresByOctaveDistance)
{
    // Window 48..71: 60 may sit at 48 or 60; the constrained note itself scores 0, each octave away 18.
    const auto candidates = generateShimmerLaneCandidates ({ 60 }, InversionType::smooth, -1, 48, 24);
    ASSERT_EQ (candidates.size(), 2u);
    EXPECT_EQ (candidates[0], (ShimmerLaneCandidate { { 60 }, 0.0 }));
    EXPECT_EQ (candidates[1], (ShimmerLaneCandidate { { 48 }, 18.0 }));

    // The centre adds its pull to every candidate.
    const auto pulled = generateShimmerLaneCandidates ({ 60 }, InversionType::smooth, 50, 48, 24);
    EXPECT_EQ (pulled[0], (ShimmerLaneCandidate { { 60 }, 0.35 * 10 }));
    EXPECT_EQ (pulled[1], (ShimmerLaneCandidate { { 48 }, 18.0 + 0.35 * 2 }));
}

TEST (ShimmerLaneCandidates, EmptyLaneAndInadmissibleClusters)
{
    EXPECT_EQ (generateShimmerLaneCandidates ({}, InversionType::smooth, -1, 48, 24),
               (std::vector<ShimmerLaneCandidate> { ShimmerLaneCandidate {} }));

    // More than four notes with a semitone inside: no shift can admit them, the lane itself stays.
    const NoteList cluster { 60, 61, 64, 67, 70 };
    const auto candidates = generateShimmerLaneCandidates (cluster, InversionType::pianist, -1, 48, 36);
    ASSERT_EQ (candidates.size(), 1u);
    EXPECT_EQ (candidates[0].notes, cluster);
    EXPECT_DOUBLE_EQ (candidates[0].score, scoreShimmerLaneCandidate (cluster, cluster, InversionType::pianist, -1));

    const auto path = planShimmerLanePath ({ cluster }, InversionType::pianist, -1, 48, 36);
    EXPECT_EQ (path, std::vector<NoteList> { cluster });
}

TEST (ShimmerLaneCandidates, EnumerationIsAscendingDistinctAndCapped)
{
    // Without a window three notes have seven placements each: far more than 64 combinations.
    const auto candidates = generateShimmerLaneCandidates ({ 60, 64, 67 }, InversionType::jazz, -1, -1, 24);
    ASSERT_EQ (candidates.size(), kMaxCandidatesPerChord);

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& notes = candidates[i].notes;
        ASSERT_EQ (notes.size(), 3u);
        EXPECT_GE (notes[1] - notes[0], 2);
        EXPECT_GE (notes[2] - notes[1], 2);

        if (i > 0)
        {
            const auto& before = candidates[i - 1];
            EXPECT_TRUE (before.score < candidates[i].score ||
                         (before.score == candidates[i].score && before.notes < notes));
        }
    }

    EXPECT_EQ (candidates.front().notes, (NoteList { 60, 64, 67 }));
}

TEST (ShimmerLaneScore, TermsByStrategy)
{
    // Two notes a ninth apart (span 14, limit 7) against a reference spanning 4.
    const NoteList candidate { 60, 74 };
    const NoteList reference { 60, 64 };
    const auto drift = 1.5 * 5;
    const auto octave = 10.0 * 2;

    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate (candidate, reference, InversionType::pianist, -1),
                      drift + octave + 2.0 * 7);
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate (candidate, reference, InversionType::guitarist, -1),
                      drift + octave + 4.0 * 7);
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate (candidate, reference, InversionType::smooth, -1),
                      drift + octave + 4.0 * 7 + (4.0 * 7 + 8.0 * 2) + 2.0 * 10);

    // A narrower candidate than its reference earns a bonus with Smooth and Jazz.
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate ({ 62, 65 }, { 60, 67 }, InversionType::jazz, -1), 0.0 - 1.25 * 4);

    // Whole-tone neighbours cost 18 each; a single note only drifts and is pulled.
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate ({ 60, 62, 64 }, { 60, 62, 64 }, InversionType::bassist, -1), 36.0);
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate ({ 72 }, { 60 }, InversionType::smooth, 70), 18.0 + 0.35 * 2);
    EXPECT_DOUBLE_EQ (scoreShimmerLaneCandidate ({}, { 60 }, InversionType::smooth, 70), 0.0);
}

TEST (ShimmerLanePath, ChoosesTheCheapestPathOverTheSection)
{
    EXPECT_TRUE (planShimmerLanePath ({}, InversionType::smooth, -1, 48, 24).empty());

    // 60 then 70: reaching 70 from 60 costs 128, reaching 58 costs 4 plus its score 18.
    EXPECT_EQ (planShimmerLanePath ({ { 60 }, { 70 } }, InversionType::guitarist, -1, 48, 24),
               (std::vector<NoteList> { { 60 }, { 58 } }));

    // An empty lane costs nothing to enter or leave and plans to no notes.
    EXPECT_EQ (planShimmerLanePath ({ { 60 }, {}, { 70 } }, InversionType::guitarist, -1, 48, 24),
               (std::vector<NoteList> { { 60 }, {}, { 70 } }));

    EXPECT_DOUBLE_EQ (shimmerLaneTransitionCost ({}, { 60 }), 0.0);
    EXPECT_DOUBLE_EQ (shimmerLaneTransitionCost ({ 60 }, { 70 }), 38.0 + 10.0 + 80.0);
    EXPECT_DOUBLE_EQ (shimmerLaneTransitionCost ({ 60 }, { 58 }), 2.0 + 2.0);

    // Common notes and pitch classes are rewarded.
    EXPECT_DOUBLE_EQ (shimmerLaneTransitionCost ({ 60, 64 }, { 60, 64 }), -96.0 - 48.0);
    EXPECT_DOUBLE_EQ (shimmerLaneTransitionCost ({ 60 }, { 72 }), 64.0 + 12.0 + 8.0 * 14 - 8.0);
}

TEST (ShimmerLaneCandidates, EqualScoresKeepLexicographicOrder)
{
    std::vector<NoteList> order;

    for (const auto& candidate : generateShimmerLaneCandidates ({ 60 }, InversionType::smooth, -1, -1, 24))
        order.push_back (candidate.notes);

    EXPECT_EQ (order, (std::vector<NoteList> { { 60 }, { 48 }, { 72 }, { 36 }, { 84 }, { 24 }, { 96 } }));
}
} // namespace
