/*
 * Checks how the chord suggestions for one slot of a progression are built: the neighbours become
 * scale degrees, the mood's ranking orders candidates by them, and the key's remaining chords fill
 * up the list. The first two tests take their expected chords from the generator and ScaleLens
 * directly, so they pin how the pieces are joined, not the scores. The third feeds hand-made
 * candidates to suggestionsFromRanking, and the last asks scaleDegreeForToken about single tokens.
 * No state is shared between tests.
 */
#include "editor/chord/ContextualSuggestions.h"
#include "engine/ScaleLens.h"

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay
// outside the unnamed namespace, next to the type's own scope.
void PrintTo (const ContextualChordSuggestion& s, std::ostream* os)
{
    *os << "{" << s.label << ", " << s.root << ", " << s.quality << ", " << s.reason << "}";
}

namespace
{
std::vector<ContextualChordSuggestion> suggest (const AmbientGenerator& generator, const char* progression,
                                                int contextIndex, bool hasContext, const char* mood = "Aurora",
                                                const char* key = "C", const char* scale = "Major")
{
    const auto tokens = parseProgressionTokens (progression);
    return ContextualSuggestions::makeSuggestions (generator, ChordSlot{tokens, contextIndex, hasContext}, mood, key,
                                                   scale);
}

// The slot's neighbours must reach the mood's ranking as degrees, and its reason texts must
// follow from which neighbours exist.
TEST (ContextualSuggestions, NeighboursDriveRankingAndReasons)
{
    const AmbientGenerator generator;
    const auto keyChords = ScaleLens::makeChordSuggestions ("C", "Major", 7);

    // previous, next and history are zero-based scale degrees, with -1 for a neighbour that is
    // missing or has no degree. history runs from the oldest chord to the one just before the
    // slot.
    struct Case
    {
        const char* progression;
        int contextIndex;
        bool hasContext;
        int previous;
        int next;
        std::vector<int> history;
        const char* firstReason;
        const char* secondReason;
    };

    // With hasContext true the index names a chord, so next is the token after it; with false it
    // names a gap, so next is the token at the index itself. Index -1 on "C G F" acts like chord
    // 0, which gives next = 4 (G). The reasons follow the neighbouring tokens, not their degrees:
    // beside "R" and "Xyz" both degrees are -1, yet the text is still "Best connection".
    const Case cases[]{
        {"C G F", 1, true, 0, 3, {0}, "Best connection", "Smooth alternative"},        // middle chord
        {"", 0, false, -1, -1, {}, "Strong starting point", "Gentle opening"},         // append to nothing
        {"C", 0, false, -1, 0, {}, "Best lead-in", "Gentle approach"},                 // insert before the first
        {"C G F", 2, true, 4, -1, {0, 4}, "Natural next step", "Keeps the flow"},      // last chord
        {"C G F", -1, true, -1, 4, {}, "Best lead-in", "Gentle approach"},             // no position
        {"C G F", 10, false, 3, -1, {0, 4, 3}, "Natural next step", "Keeps the flow"}, // append past the end
        {"R G Xyz", 1, true, -1, -1, {}, "Best connection", "Smooth alternative"},     // rest and raw neighbours
        {"Dm Db C Am", 3, true, 0, -1, {1, 0}, "Natural next step", "Keeps the flow"}, // flat root has no degree
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.progression) + " @" + juce::String (c.contextIndex));
        const auto suggestions = suggest (generator, c.progression, c.contextIndex, c.hasContext);
        const auto ranking = generator.rankChordCandidates ("Aurora", c.previous, c.next, c.history, 7, 7);

        ASSERT_FALSE (ranking.empty());
        // The list may be longer than the ranking because the key's unranked chords follow; this
        // also keeps the indexing below in range.
        ASSERT_GE (suggestions.size(), ranking.size());

        for (size_t i = 0; i < ranking.size(); ++i)
        {
            // A ranked degree indexes the key's chords directly. Qualities are left out, since the
            // ranking may choose another one than the key's triad.
            EXPECT_EQ (suggestions[i].root, keyChords[(size_t)ranking[i].degree].root) << i;
        }

        EXPECT_EQ (suggestions[0].reason, c.firstReason);
        EXPECT_EQ (suggestions[1].reason, c.secondReason);

        for (size_t i = 4; i < ranking.size(); ++i)
            EXPECT_EQ (suggestions[i].reason, "Wild card");
    }
}

TEST (ContextualSuggestions, RankedFirstThenTheKeysOtherChordsOnce)
{
    const AmbientGenerator generator;
    const auto keyChords = ScaleLens::makeChordSuggestions ("C", "Major", 7);

    // A mood of another scale size ranks nothing: only the key's chords remain.
    for (const auto* mood : {"Tribal", "No such mood"})
    {
        const auto suggestions = suggest (generator, "C G F", 1, true, mood);
        ASSERT_EQ (suggestions.size(), keyChords.size()) << mood;

        for (size_t i = 0; i < keyChords.size(); ++i)
            EXPECT_EQ (suggestions[i], (ContextualChordSuggestion{keyChords[i].label, keyChords[i].root,
                                                                  keyChords[i].quality, "Also in key"}));
    }

    // The mood's own scale size: every root of the key once, ranked ones first.
    const auto suggestions = suggest (generator, "C G F", 1, true, "Tribal", "A", "Pent. Minor");
    juce::StringArray roots;
    bool sawTopUp = false;

    for (const auto& suggestion : suggestions)
    {
        EXPECT_FALSE (roots.contains (suggestion.root)) << suggestion.root;
        roots.add (suggestion.root);

        if (suggestion.reason == "Also in key")
            sawTopUp = true;
        else
            EXPECT_FALSE (sawTopUp) << "ranked entry after the top-up: " << suggestion.label;

        // The label is rebuilt from the root and quality: numeral, space, root, quality, as in "i
        // Cm7".
        EXPECT_EQ (suggestion.label,
                   ScaleLens::romanNumeralForDegree (ContextualSuggestions::scaleDegreeForToken (
                                                         "A", "Pent. Minor", parseProgressionToken (suggestion.root)),
                                                     suggestion.quality) +
                       " " + suggestion.root + suggestion.quality);
    }

    // Every root belongs to the scale, and the key's own chords are all there.
    for (const auto& root : roots)
        EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("A", "Pent. Minor", ScaleLens::pitchClassForNote (root)))
            << root;

    for (const auto& chord : ScaleLens::makeChordSuggestions ("A", "Pent. Minor", 5))
        EXPECT_TRUE (roots.contains (chord.root)) << chord.label;

    // Without a ranked entry in front, the order check in the loop above would pass on a list of
    // nothing but top-ups.
    EXPECT_NE (suggestions.front().reason, "Also in key");

    // A key spelled with a flat is not recognised, so even the top-up stays empty.
    EXPECT_TRUE (suggest (generator, "C G F", 1, true, "Aurora", "Db").empty());
}

TEST (ContextualSuggestions, QualitiesTheBuilderCannotWriteBecomeTheKeysTriad)
{
    const auto tokens = parseProgressionTokens ("C G F");
    const ChordSlot slot{tokens, 1, true};
    using Candidate = AmbientGenerator::RankedChordCandidate;

    // "m9b5" falls back to the key's triad on B, "mM7" is respelled "m(maj7)", and the empty
    // quality stays a major chord on D. Degree 9 lies outside a seven-note scale. Three ranked
    // chords plus E, F, G and A make the seven entries.
    const auto major = ContextualSuggestions::suggestionsFromRanking (
        {Candidate{6, "m9b5", 50.0f}, Candidate{0, "mM7", 40.0f}, Candidate{1, "", 30.0f}, Candidate{9, "m", 20.0f}},
        slot, "C", "Major");

    ASSERT_EQ (major.size(), 7u);
    EXPECT_EQ (major[0], (ContextualChordSuggestion{"viidim Bdim", "B", "dim", "Best connection"}));
    EXPECT_EQ (major[1], (ContextualChordSuggestion{"i Cm(maj7)", "C", "m(maj7)", "Smooth alternative"}));
    EXPECT_EQ (major[2], (ContextualChordSuggestion{"II D", "D", "", "More colour"}));
    EXPECT_EQ (major[3].label, "iii Em"); // degree 9 passed over; the top-up follows
    EXPECT_EQ (major[3].reason, "Also in key");

    // In Blues the degree on the flat fifth has no triad: dropped from both parts of the list.
    const auto blues = ContextualSuggestions::suggestionsFromRanking (
        {Candidate{3, "m9b5", 50.0f}, Candidate{0, "m7", 40.0f}}, slot, "C", "Blues");
    for (const auto& suggestion : blues)
        EXPECT_NE (suggestion.root, "F#");

    ASSERT_FALSE (blues.empty());
    // The dropped first candidate uses up no reason: the second one moves to the front and gets
    // "Best connection".
    EXPECT_EQ (blues[0], (ContextualChordSuggestion{"i Cm7", "C", "m7", "Best connection"}));
}

TEST (ContextualSuggestions, ScaleDegreeForToken)
{
    struct Case
    {
        const char* token;
        const char* key;
        const char* scale;
        int degree;
    };

    // The quality plays no part in the degree (G7 is 4 in C major). Roots match by their sharp
    // spelling: in C minor A# is 6 while Bb has no degree. An unknown scale name still gives D in
    // C degree 1.
    for (const auto& c : {Case{"G7", "C", "Major", 4}, Case{"F#m", "C", "Major", -1}, Case{"R", "C", "Major", -1},
                          Case{"Bb", "C", "Minor", -1}, Case{"A#", "C", "Minor", 6}, Case{"C", "A", "Minor", 2},
                          Case{"xyz", "C", "Major", -1}, Case{"C", "Db", "Major", -1}, Case{"D", "C", "Unknown", 1}})
        EXPECT_EQ (ContextualSuggestions::scaleDegreeForToken (c.key, c.scale, parseProgressionToken (c.token)),
                   c.degree)
            << c.token;
}
} // namespace
