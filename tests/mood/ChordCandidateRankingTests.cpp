/*
 * Checks how chord suggestions for a place between two chords are scored, ordered and cut. A score
 * is a sum: ten times the degree's weight, a bonus for following the previous chord, a bonus for
 * leading to the next one, and penalties for repeating the previous chord and for recent use. Most
 * tests isolate one term by passing -1 for a missing neighbour or an empty history, and a later
 * one adds all the terms up. The expected numbers rest on the weights and successor lists of the
 * named moods, so a change to those in the catalogue has to be carried over here.
 */
#include "mood/AmbientGenerator.h"

#include <gtest/gtest.h>

namespace
{
using Candidate = AmbientGenerator::RankedChordCandidate;

std::vector<int> degreesOf (const std::vector<Candidate>& candidates)
{
    std::vector<int> degrees;

    for (const auto& candidate : candidates)
        degrees.push_back (candidate.degree);

    return degrees;
}

// Finds a score by degree and not by position, so a score check does not depend on the ranking
// order.
float scoreOf (const std::vector<Candidate>& candidates, int degree)
{
    for (const auto& candidate : candidates)
        if (candidate.degree == degree)
            return candidate.score;

    // Marks the test as failed without leaving it, and the 0.0f below lets the remaining
    // expectations run.
    ADD_FAILURE() << "degree " << degree << " not ranked";
    return 0.0f;
}

class ChordCandidateRankingTest : public ::testing::Test
{
protected:
    std::vector<Candidate> rank (const juce::String& mood, int previous, int next, const std::vector<int>& history = {})
    {
        // The first 7 is the scale size, which must equal the mood's own or the result is empty;
        // the second is the most results wanted. Moods with five or six degrees therefore call the
        // generator directly.
        return generator.rankChordCandidates (mood, previous, next, history, 7, 7);
    }

    // Const, so this fixture compiles only while rankChordCandidates stays a const method.
    const AmbientGenerator generator { MoodRandomEngine { 1u } };
};
} // namespace

TEST_F (ChordCandidateRankingTest, WithoutContextTheDegreesRankByWeight)
{
    const auto ranked = rank ("Space", -1, -1);

    // Weights 1.0 0.4 0.3 0.9 0.5 0.8 0.1.
    EXPECT_EQ (degreesOf (ranked), (std::vector<int> { 0, 3, 5, 4, 1, 2, 6 }));

    const std::vector<Candidate> expected {
        { 0, "maj9", 10.0f * 1.0f }, { 3, "m7b5", 10.0f * 0.9f }, { 5, "m7", 10.0f * 0.8f }, { 4, "maj9", 10.0f * 0.5f },
        { 1, "9", 10.0f * 0.4f },    { 2, "m7", 10.0f * 0.3f },   { 6, "m7", 10.0f * 0.1f },
    };

    // A size mismatch has to end the test here, because the loop indexes ranked up to
    // expected.size().
    ASSERT_EQ (ranked.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (ranked[i].degree, expected[i].degree);
        EXPECT_EQ (ranked[i].quality, expected[i].quality);
        EXPECT_FLOAT_EQ (ranked[i].score, expected[i].score);
    }
}

// Ties are settled by degree, which keeps the order the same on each call. In the second case
// degree 1 drops from 8 to 8 - 24 = -16 and goes last, while the others keep their order.
TEST_F (ChordCandidateRankingTest, EqualScoresPutTheLowerDegreeFirst)
{
    // Glass weighs 1.0 0.8 0.9 0.8 0.9 0.8.
    EXPECT_EQ (degreesOf (generator.rankChordCandidates ("Glass", -1, -1, {}, 6, 6)),
               (std::vector<int> { 0, 2, 4, 1, 3, 5 }));

    // A penalty on 1 leaves the ties between 2 and 4 and between 3 and 5 in place.
    EXPECT_EQ (degreesOf (generator.rankChordCandidates ("Glass", -1, -1, { 1 }, 6, 6)),
               (std::vector<int> { 0, 2, 4, 3, 5, 1 }));
}

TEST_F (ChordCandidateRankingTest, SuccessorsOfThePreviousChordGainByTheirPlace)
{
    // Space: 0 is followed by 3, 5, 4 in that order.
    const auto ranked = rank ("Space", 0, -1);

    // The bonus starts at 100 and falls by 8 for each later place in the successor list. Degree 3
    // reaches 109 and degree 4 reaches 89, while degree 0 itself ends at 10 - 60 = -50, below even
    // the lightest degree.
    EXPECT_FLOAT_EQ (scoreOf (ranked, 3), 10.0f * 0.9f + 100.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 5), 10.0f * 0.8f + 92.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 4), 10.0f * 0.5f + 84.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 0), 10.0f * 1.0f - 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 1), 10.0f * 0.4f);
    EXPECT_EQ (degreesOf (ranked), (std::vector<int> { 3, 5, 4, 1, 2, 6, 0 }));
}

TEST_F (ChordCandidateRankingTest, RepeatingThePreviousChordCostsOnTopOfItsBonus)
{
    // No shipped mood lists a degree as its own successor, so here the repeat only loses.
    const auto ranked = rank ("Space", 4, -1);

    EXPECT_FLOAT_EQ (scoreOf (ranked, 4), 10.0f * 0.5f - 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 0), 10.0f * 1.0f + 100.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 5), 10.0f * 0.8f + 92.0f);
}

TEST_F (ChordCandidateRankingTest, CandidatesLeadingToTheNextChordGainByItsPlace)
{
    // Space successors: 1 {4, 0}, 3 {0, 4, 5}, 4 {0, 5}, 5 {3, 4, 0}, 6 {0, 5}.
    const auto ranked = rank ("Space", -1, 0);

    // The place is counted in the candidate's own successor list, from 60 down by 5. Degree 1 has
    // 0 in second place and gains 55, degree 5 has it third and gains 50. Degrees 0 and 2 do not
    // lead to 0 and keep their weight score.
    EXPECT_FLOAT_EQ (scoreOf (ranked, 3), 10.0f * 0.9f + 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 4), 10.0f * 0.5f + 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 6), 10.0f * 0.1f + 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 1), 10.0f * 0.4f + 55.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 5), 10.0f * 0.8f + 50.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 0), 10.0f * 1.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 2), 10.0f * 0.3f);
    EXPECT_EQ (degreesOf (ranked), (std::vector<int> { 3, 4, 6, 1, 5, 0, 2 }));
}

TEST_F (ChordCandidateRankingTest, RecentDegreesArePenalised)
{
    // The newest entry, at the end of the history, costs 24 and the one before it 12. Anything
    // older, here 6, costs nothing.
    const auto twoDifferent = rank ("Space", -1, -1, { 6, 5, 3 });
    EXPECT_FLOAT_EQ (scoreOf (twoDifferent, 3), 10.0f * 0.9f - 24.0f);
    EXPECT_FLOAT_EQ (scoreOf (twoDifferent, 5), 10.0f * 0.8f - 12.0f);
    EXPECT_FLOAT_EQ (scoreOf (twoDifferent, 6), 10.0f * 0.1f);

    // Penalties for the same degree add up: 24 + 12 = 36, which takes degree 3 from 9 to -27.
    const auto twice = rank ("Space", -1, -1, { 3, 3 });
    EXPECT_FLOAT_EQ (scoreOf (twice, 3), 10.0f * 0.9f - 36.0f);

    const auto once = rank ("Space", -1, -1, { 5 });
    EXPECT_FLOAT_EQ (scoreOf (once, 5), 10.0f * 0.8f - 24.0f);
}

TEST_F (ChordCandidateRankingTest, AllTermsAddUp)
{
    // Space, previous 0 (followed by 3, 5, 4), next 0, history ending 5, 3.
    const auto ranked = rank ("Space", 0, 0, { 5, 3 });

    // Degree 4 comes to 149 and degree 3 to 145: without the 24 for recent use, 3 would lead with
    // 169.
    EXPECT_FLOAT_EQ (scoreOf (ranked, 4), 10.0f * 0.5f + 84.0f + 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 3), 10.0f * 0.9f + 100.0f + 60.0f - 24.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 5), 10.0f * 0.8f + 92.0f + 50.0f - 12.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 6), 10.0f * 0.1f + 60.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 1), 10.0f * 0.4f + 55.0f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 2), 10.0f * 0.3f);
    EXPECT_FLOAT_EQ (scoreOf (ranked, 0), 10.0f * 1.0f - 60.0f);
    EXPECT_EQ (degreesOf (ranked), (std::vector<int> { 4, 3, 5, 6, 1, 2, 0 }));
}

TEST_F (ChordCandidateRankingTest, OnlySelectableDegreesAreRanked)
{
    // The order comes from the scores and not from the stored list, which for Fog runs 0, 3, 4.
    EXPECT_EQ (degreesOf (generator.rankChordCandidates ("Fog", -1, -1, {}, 5, 5)), (std::vector<int> { 0, 4, 3 }));

    // Tribal's degree 1 leads with the plain major triad, stored as the empty quality.
    const auto tribal = generator.rankChordCandidates ("Tribal", -1, -1, {}, 5, 5);
    // Four of Tribal's five degrees are selectable. The assertion also guards the back() calls,
    // which are undefined on an empty vector.
    ASSERT_EQ (tribal.size(), 4u);
    EXPECT_EQ (tribal.back().degree, 1);
    EXPECT_EQ (tribal.back().quality, "");
}

TEST_F (ChordCandidateRankingTest, ResultsAreCutToTheRequestedCount)
{
    // The cut comes after sorting, so these are the three best of the full ranking. The count is
    // an upper limit: 50 still gives seven, and zero or less gives none.
    EXPECT_EQ (degreesOf (generator.rankChordCandidates ("Space", -1, -1, {}, 7, 3)), (std::vector<int> { 0, 3, 5 }));
    EXPECT_TRUE (generator.rankChordCandidates ("Space", -1, -1, {}, 7, 0).empty());
    EXPECT_TRUE (generator.rankChordCandidates ("Space", -1, -1, {}, 7, -2).empty());
    EXPECT_EQ (generator.rankChordCandidates ("Space", -1, -1, {}, 7, 50).size(), 7u);
}

TEST_F (ChordCandidateRankingTest, UnknownMoodOrAnotherScaleSizeGivesNothing)
{
    // Space has seven degrees and Glass six, so a size of 5, 0 or 7 does not fit them. Mood names
    // are matched with their case, which makes "space" unknown.
    EXPECT_TRUE (generator.rankChordCandidates ("Space", -1, -1, {}, 5, 7).empty());
    EXPECT_TRUE (generator.rankChordCandidates ("Space", -1, -1, {}, 0, 7).empty());
    EXPECT_TRUE (generator.rankChordCandidates ("space", -1, -1, {}, 7, 7).empty());
    EXPECT_TRUE (generator.rankChordCandidates ("Glass", -1, -1, {}, 7, 7).empty());
}
