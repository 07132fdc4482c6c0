/*
 * Checks the searches that turn a chord into playable notes for piano, rootless jazz piano, guitar
 * and bass. They share one signature: the chord tones, the pitch class of the root and a pointer
 * to the voicing before, where null means there is none. Fixed chords pin exact results and
 * scores, a slow exhaustive search confirms the winner of the fast piano search, and a sweep over
 * the chord vocabulary checks range, order and allowed notes. In that sweep each voicing is fed
 * into the next search, so the order of the chords affects the results.
 */
#include "engine/ChordEngine.h"
#include "engine/KeyboardVoicingSearch.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <string>

namespace
{
using Notes = std::vector<int>;
using Search = Notes (*) (const Notes&, int, const Notes*);

// The % operator keeps the sign of its left side, so 12 is added before the second remainder: -13
// gives -1, then 11, the same class as -1 and 23.
int pitchClass (int note)
{
    return ((note % 12) + 12) % 12;
}

// Formulas needn't list their offsets in rising order, so the notes are sorted before they go to a
// search.
Notes chordTones (int rootNote, const Notes& offsets)
{
    Notes tones;

    for (const auto offset : offsets)
        tones.push_back (rootNote + offset);

    std::sort (tones.begin(), tones.end());
    return tones;
}

std::set<int> pitchClassesOf (const Notes& notes)
{
    std::set<int> pitchClasses;

    for (const auto note : notes)
        pitchClasses.insert (pitchClass (note));

    return pitchClasses;
}

// Looks for a neighbouring pair that doesn't rise. Equal notes count as such a pair, so a doubled
// note fails; empty and single-note voicings pass.
bool isStrictlyAscending (const Notes& notes)
{
    return std::adjacent_find (notes.begin(), notes.end(), [] (int a, int b) { return a >= b; }) == notes.end();
}

//==============================================================================
TEST (VoicingRoutines, UniquePitchClassesKeepFirstOccurrenceOrder)
{
    // The result follows the order of the input and isn't sorted: 67 60 55 48 has the classes 7 0
    // 7 0 and gives 7, 0. Negative notes wrap upwards, so all four notes of the -1 case are class
    // 11.
    const struct
    {
        Notes notes;
        Notes expected;
    } cases[] {
        { {}, {} },
        { { 60, 64, 67, 72, 76 }, { 0, 4, 7 } },
        { { 67, 60, 55, 48 }, { 7, 0 } },
        { { -1, 11, 23, -13 }, { 11 } },
        { { -12, 0, 127 }, { 0, 7 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Voicings::uniquePitchClassesForNotes (c.notes), c.expected);
}

// The predicate receives the distance upwards from the root, wrapped into one octave. For the
// classes 9, 0, 4 over root 9 the distances are 0, 3 and 7, so 0 counts as the third although it
// is the smaller number.
TEST (VoicingRoutines, ChordToneRolesAreIntervalsAboveTheRoot)
{
    const auto isThird = [] (int interval) { return interval == 3 || interval == 4; };
    const auto isSeventh = [] (int interval) { return interval == 10 || interval == 11; };

    EXPECT_TRUE (Voicings::hasChordToneRole ({ 0, 3, 7 }, 0, isThird));
    EXPECT_FALSE (Voicings::hasChordToneRole ({ 0, 3, 7 }, 0, isSeventh));
    // A minor over root A: C is a minor third above A, not the root.
    EXPECT_TRUE (Voicings::hasChordToneRole ({ 9, 0, 4 }, 9, isThird));
    EXPECT_FALSE (Voicings::hasChordToneRole ({ 9, 0, 4 }, 0, isSeventh));
    EXPECT_TRUE (Voicings::hasChordToneRole ({ 9, 0, 4 }, 10, isSeventh)); // A is the major 7th of A#
    EXPECT_FALSE (Voicings::hasChordToneRole ({}, 0, isThird));

    EXPECT_TRUE (Voicings::pitchClassMatchesAny (7, { 0, 4, 7 }));
    EXPECT_FALSE (Voicings::pitchClassMatchesAny (8, { 0, 4, 7 }));
    EXPECT_FALSE (Voicings::pitchClassMatchesAny (0, {}));
}

//==============================================================================
struct SearchCase
{
    const char* name;
    Notes chordTones;
    int rootPitchClass;
    // No value is passed as a null pointer, while an empty Notes is passed as a pointer to an
    // empty voicing. Both mean that there is nothing to follow and must lead to the same choice.
    std::optional<Notes> previous;
    Notes expected;
};

void expectSearchResults (Search search, std::initializer_list<SearchCase> cases)
{
    for (const auto& c : cases)
    {
        // Points into the case itself, which stays alive for the whole call.
        const auto* previous = c.previous.has_value() ? &*c.previous : nullptr;
        EXPECT_EQ (search (c.chordTones, c.rootPitchClass, previous), c.expected) << c.name;
    }
}

TEST (PianoVoicing, ChoosesTheLowestScoringCandidate)
{
    // The voicing before can outweigh the usual shape. After 60 64 67, F major becomes 60 65 69:
    // one note stays and the others move by 1 and 2 semitones, with the fifth in the bass.
    expectSearchResults (&Voicings::choosePlayablePianoVoicing, {
        // Root 60: window 48..84. Root, fifth and the third an octave up score
        // -8 (root in bass) -22 (third) -4 (fifth) + 9 (register, mean 67.7 vs 63) = -25.
        { "C major", { 60, 64, 67 }, 0, std::nullopt, { 60, 67, 76 } },
        { "C major after an empty voicing", { 60, 64, 67 }, 0, Notes {}, { 60, 67, 76 } },
        { "F major after C major", { 65, 69, 72 }, 5, Notes { 60, 64, 67 }, { 60, 65, 69 } },
        { "G7 spread from the octave below", { 55, 59, 62, 65 }, 7, std::nullopt, { 43, 50, 59, 65 } },
        { "Dm9 in five notes", { 62, 65, 69, 72, 76 }, 2, std::nullopt, { 53, 60, 64, 69, 74 } },
        // One pitch class: one note or the root doubled.
        { "bare root", { 60, 72 }, 0, std::nullopt, { 60 } },
        // The window is cut at 127.
        { "C major near the top", { 120, 124, 127 }, 0, std::nullopt, { 108, 124, 127 } },
        { "no chord", {}, 0, std::nullopt, {} },
    });
}

TEST (PianoVoicing, CandidateSpaceFollowsTheRootWindow)
{
    // The window runs from an octave below the root to two octaves above it: 60 - 12 = 48 and 60 +
    // 24 = 84.
    const VoicingSearch::Piano search ({ 60, 64, 67 }, 0, nullptr);
    EXPECT_EQ (search.getWindowLow(), 48);
    EXPECT_EQ (search.getWindowHigh(), 84);
    // C occurs four times in the window (48, 60, 72, 84), E and G three times each.
    EXPECT_EQ (search.getPool().size(), 10u); // C E G in 48..84

    // The root 120 would put the upper end at 144, so the limit of MIDI notes takes over. 127 is a
    // G and thus still in the pool.
    const VoicingSearch::Piano high ({ 120, 124, 127 }, 0, nullptr);
    EXPECT_EQ (high.getWindowHigh(), 127);
    EXPECT_EQ (high.getPool().back(), 127);

    // A triad can't use a fourth pitch class, only a second root.
    EXPECT_LT (search.score (Notes { 48, 60, 64, 67 }), VoicingSearch::kUnsetScore);
    EXPECT_EQ (search.score (Notes { 48, 60 }), VoicingSearch::kUnsetScore);            // below three notes
    EXPECT_EQ (search.score (Notes { 48, 52, 55, 60, 64, 67 }), VoicingSearch::kUnsetScore); // above five
    EXPECT_EQ (search.score (Notes { 48, 64, 81 }), VoicingSearch::kUnsetScore);        // 33 semitones
}

// Repeating a chord must not move the hand. The two voicings lie at the top and bottom of the
// window 48..84, so holding still has to beat even the best register and the shape 60 67 76 chosen
// without a past.
TEST (PianoVoicing, RepeatedChordKeepsThePreviousVoicing)
{
    for (const auto& previous : { Notes { 76, 79, 84 }, Notes { 48, 52, 55 } })
        EXPECT_EQ (Voicings::choosePlayablePianoVoicing ({ 60, 64, 67 }, 0, &previous), previous);
}

/** Every ascending run of pool notes (the root at most twice, other pitch classes once, at
    most five notes within 32 semitones), scored in order without any cutting. */
void visitEveryRun (const VoicingSearch::Piano& search, int rootPitchClass, std::size_t start, Notes& run, int& bestScore, Notes& bestRun)
{
    // Only a strictly lower score replaces the best, so the first of several equal runs wins. A
    // run is scored before its extensions, and lower notes come first. findBest has to settle ties
    // the same way for the results to agree.
    if (const auto score = run.empty() ? VoicingSearch::kUnsetScore : search.score (run); score < bestScore)
    {
        bestScore = score;
        bestRun = run;
    }

    const auto& pool = search.getPool();

    for (auto i = start; run.size() < 5 && i < pool.size(); ++i)
    {
        const auto note = pool[i];
        const auto sameClass = std::count_if (run.begin(), run.end(), [note] (int n) { return pitchClass (n) == pitchClass (note); });

        // The pool rises, so once one note is out of reach all later ones are too and the loop can
        // end. A pitch class that is used up only skips its note, because the next one may belong
        // to another class.
        if (! run.empty() && note - run.front() > 32)
            break;

        if (sameClass >= (pitchClass (note) == rootPitchClass ? 2 : 1))
            continue;

        run.push_back (note);
        // Continuing at i + 1 keeps the run ascending and visits each set of notes once. The pop
        // afterwards restores the run for the next note of this loop.
        visitEveryRun (search, rootPitchClass, i + 1, run, bestScore, bestRun);
        run.pop_back();
    }
}

TEST (PianoVoicing, CuttingHopelessRunsKeepsTheWinner)
{
    // The cases include chords of one to seven pitch classes and a past that is absent, empty, a
    // single note, out of order or above the chord.
    const struct
    {
        Notes chordTones;
        int rootPitchClass;
        std::optional<Notes> previous;
    } cases[] {
        { { 60, 64, 67 }, 0, std::nullopt },
        { { 60, 72 }, 0, Notes { 55 } },
        { { 58, 62, 65, 69, 72, 79 }, 10, std::nullopt },                // Bb13
        { { 61, 65, 67, 68, 72, 75, 82 }, 1, Notes { 48, 55, 60, 64 } }, // Dbmaj13(#11)
        { { 63, 66, 70, 73, 77, 80, 84 }, 3, Notes { 84, 40 } },         // Ebm13add11, previous unsorted
        { { 57, 61, 65, 67, 70 }, 9, Notes {} },                         // A7alt
        { { 64, 67, 70, 73 }, 4, Notes { 90, 100 } },                    // Edim7
    };

    for (const auto& c : cases)
    {
        const auto* previous = c.previous.has_value() ? &*c.previous : nullptr;
        const VoicingSearch::Piano search (c.chordTones, c.rootPitchClass, previous);
        Notes run;
        Notes bestRun;
        auto bestScore = VoicingSearch::kUnsetScore;
        visitEveryRun (search, c.rootPitchClass, 0, run, bestScore, bestRun);

        // If no run had been scored, an empty result from both sides would match and prove
        // nothing.
        ASSERT_FALSE (bestRun.empty());
        // Uses a fresh search, so nothing left over from the scoring above can influence findBest.
        EXPECT_EQ (VoicingSearch::Piano (c.chordTones, c.rootPitchClass, previous).findBest(), bestRun);
    }
}

//==============================================================================
TEST (JazzVoicing, PrefersGuideTonesAndTensionsOverTheRoot)
{
    // The previous voicing can lie outside the window. 59 64 65 69 reaches above the top of 57 for
    // this G7, and the choice is the same four notes an octave lower: 47 52 53 57.
    expectSearchResults (&Voicings::chooseRootlessJazzVoicing, {
        // Dominant: the borrowed ninth (A) and thirteenth (E) join third and seventh.
        { "G7", { 55, 59, 62, 65 }, 7, std::nullopt, { 40, 47, 53, 57 } },
        { "G7 after Dm7", { 55, 59, 62, 65 }, 7, Notes { 59, 64, 65, 69 }, { 47, 52, 53, 57 } },
        { "Cmaj7", { 60, 64, 67, 71 }, 0, std::nullopt, { 52, 59, 62, 67 } },
        { "Dm7", { 62, 65, 69, 72 }, 2, std::nullopt, { 53, 60, 64, 69 } },
        { "Dm7 after an earlier voicing", { 62, 65, 69, 72 }, 2, Notes { 59, 64, 65, 69 }, { 53, 60, 64, 69 } },
        // A plain triad keeps its root (-20) rather than lose it (+90).
        { "C major", { 60, 64, 67 }, 0, std::nullopt, { 52, 60, 62, 67 } },
        { "Am11", { 57, 60, 64, 67, 74, 81 }, 9, std::nullopt, { 40, 43, 48, 50, 57 } },
        { "no chord", {}, 0, std::nullopt, {} },
    });
}

TEST (JazzVoicing, CandidateSpaceOfDominantAndMinorChords)
{
    const VoicingSearch::Jazz g7 ({ 55, 59, 62, 65 }, 7, nullptr);
    EXPECT_EQ (g7.getWindowLow(), 38);
    EXPECT_EQ (g7.getWindowHigh(), 57);
    // The chord itself has the classes 7, 11, 2 and 5. The two borrowed ones lie 2 and 9 semitones
    // above the root: 7 + 2 = 9, and 7 + 9 = 16, which wraps to 4.
    const auto g7Pitches = pitchClassesOf (g7.getPool());
    EXPECT_EQ (g7Pitches, (std::set<int> { 7, 11, 2, 5, 9, 4 })); // + A (9th) and E (13th)
    EXPECT_EQ (g7.getMaxNotes(), 4u);

    // An altered fifth keeps the thirteenth out; the flat five is a tension of a dominant.
    const VoicingSearch::Jazz g7b5 ({ 55, 59, 61, 65 }, 7, nullptr);
    EXPECT_EQ (pitchClassesOf (g7b5.getPool()).count (4), 0u);
    EXPECT_EQ (g7b5.getTensionPitchClasses(), (Notes { 1 }));

    // Minor seventh: no tensions; m9 one, 13 two (so five notes are allowed).
    EXPECT_TRUE (VoicingSearch::Jazz ({ 62, 65, 69, 72 }, 2, nullptr).getTensionPitchClasses().empty());
    EXPECT_EQ (VoicingSearch::Jazz ({ 62, 65, 69, 72, 76 }, 2, nullptr).getMaxNotes(), 4u);
    EXPECT_EQ (VoicingSearch::Jazz ({ 55, 59, 62, 65, 69, 76 }, 7, nullptr).getMaxNotes(), 5u);

    // Rich chords need three notes; a power chord may stand with two.
    EXPECT_EQ (VoicingSearch::Jazz ({ 60, 64, 67, 71 }, 0, nullptr).getMinNotes(), 3u);
    EXPECT_EQ (VoicingSearch::Jazz ({ 60, 67 }, 0, nullptr).getMinNotes(), 2u);
}

TEST (JazzVoicing, RootCostsARichChord)
{
    // Cmaj7: E B D with and without the root on top of them.
    const VoicingSearch::Jazz search ({ 60, 64, 67, 71 }, 0, nullptr);
    const auto without = search.score (Notes { 52, 59, 62 });
    const auto with = search.score (Notes { 52, 59, 60, 62 });
    // A rejected run scores kUnsetScore, and a difference taken from that would say nothing about
    // the root. Both runs span 10 semitones, so the miss grows from 4 to 9 when the ideal rises to
    // 19. In total the root makes this voicing 59 points worse.
    ASSERT_LT (with, VoicingSearch::kUnsetScore);
    // +34 against -22 for the root, -18 for reaching four notes, +10 for the span (ideal 19
    // instead of 14), +12 for the B-C semitone, -1 register (mean 58.25 instead of 57.67).
    EXPECT_EQ (with - without, 56 - 18 + 10 + 12 - 1);
}

//==============================================================================
/** Runs the check on every chord of the vocabulary on every root, each chord following the
    voicing the same search gave the chord before. */
template <typename Check>
void forEveryChord (int octave, Search search, Check&& check)
{
    // Names that share a formula are tested once. The set also fixes the order of the chords,
    // which matters because each search starts from the result before it.
    std::set<Notes> formulas;

    for (const auto& entry : ChordEngine::CHORD_FORMULAS)
        if (entry.second.size() >= 2)
            formulas.insert (entry.second);

    Notes previous;

    for (const auto& formula : formulas)
    {
        for (int root = 0; root < 12; ++root)
        {
            // Octave 1 puts the roots at 36 to 47, octave 3 at 60 to 71 and octave 6 at 96 to 107.
            // In the highest one a wide chord can pass 127 (107 + 21 = 128), while the voicing may
            // not.
            const auto tones = chordTones (root + 12 * octave + 24, formula);
            auto label = "root " + std::to_string (root) + ", offsets";

            for (const auto offset : formula)
                label += " " + std::to_string (offset);

            // Every chord is tried with and without a past. For the very first chord previous is
            // still empty, which counts as no past.
            const Notes* const beforeChoices[] { nullptr, &previous };

            for (const auto* before : beforeChoices)
            {
                const auto voicing = search (tones, root, before);
                // The trace covers the check passed in as well, so a failure inside it also names
                // the root and the offsets.
                SCOPED_TRACE (label + (before != nullptr ? " after the previous voicing" : ""));

                // Must stop here on failure, because front and back of an empty vector are
                // undefined. ASSERT leaves the function with a plain return, which is why
                // forEveryChord returns void.
                ASSERT_FALSE (voicing.empty());
                EXPECT_TRUE (isStrictlyAscending (voicing));
                EXPECT_GE (voicing.front(), 0);
                EXPECT_LE (voicing.back(), 127);
                check (voicing, pitchClassesOf (tones), root);
            }

            // Updated only after both variants have run, so they see the same chord under the same
            // conditions. The search returns a new vector before the assignment, so reading
            // previous while replacing it does no harm.
            previous = search (tones, root, &previous);
        }
    }
}

// std::includes needs both ranges sorted, which the sets provide. Octaves are ignored, so a note
// may lie anywhere as long as its class is allowed.
bool containsOnly (const std::set<int>& allowed, const Notes& voicing)
{
    const auto pitches = pitchClassesOf (voicing);
    return std::includes (allowed.begin(), allowed.end(), pitches.begin(), pitches.end());
}

// The parameter is the octave handed to forEveryChord; the values are listed below the tests.
class KeyboardSearchesOnTheVocabulary : public ::testing::TestWithParam<int> {};

TEST_P (KeyboardSearchesOnTheVocabulary, PianoPlaysChordTonesWithinReach)
{
    forEveryChord (GetParam(), &Voicings::choosePlayablePianoVoicing, [] (const Notes& voicing, const std::set<int>& chord, int)
    {
        EXPECT_TRUE (containsOnly (chord, voicing));
        // A chord with two pitch classes may be played with two notes, but larger chords need at
        // least three.
        EXPECT_GE (voicing.size(), std::min<std::size_t> (chord.size(), 3));
        EXPECT_LE (voicing.size(), pitchClassesOf (voicing).size() + 1); // only the root twice
        EXPECT_LE (voicing.back() - voicing.front(), 32);
    });
}

TEST_P (KeyboardSearchesOnTheVocabulary, JazzPlaysEachPitchClassOnce)
{
    forEveryChord (GetParam(), &Voicings::chooseRootlessJazzVoicing, [] (const Notes& voicing, const std::set<int>& chord, int root)
    {
        auto allowed = chord;
        // Borrowed ninths and thirteenths are no chord tones, so they are added here. They are
        // admitted for every chord, although the search adds them only to some; the candidate
        // space test above checks that more closely.
        allowed.insert ({ (root + 2) % 12, (root + 9) % 12 });
        EXPECT_TRUE (containsOnly (allowed, voicing));
        // Equal sizes mean that no pitch class is doubled, not even the root.
        EXPECT_EQ (pitchClassesOf (voicing).size(), voicing.size());
        EXPECT_LE (voicing.size(), 5u);
        EXPECT_LE (voicing.back() - voicing.front(), 30);
    });
}

INSTANTIATE_TEST_SUITE_P (Octaves, KeyboardSearchesOnTheVocabulary, ::testing::Values (1, 3, 6));

// The fretted searches see only pitch classes, so one octave covers them.
TEST (FrettedSearchesOnTheVocabulary, GuitarStaysOnTheNeck)
{
    forEveryChord (3, &Voicings::choosePlayableGuitarVoicing, [] (const Notes& voicing, const std::set<int>& chord, int)
    {
        EXPECT_TRUE (containsOnly (chord, voicing));
        // forEveryChord has already checked that the notes rise, so the first and last one bound
        // all the others.
        EXPECT_GE (voicing.front(), 40);
        EXPECT_LE (voicing.back(), 76);
        EXPECT_LE (voicing.size(), 6u);
    });
}

TEST (FrettedSearchesOnTheVocabulary, BassStaysOnTheNeck)
{
    forEveryChord (3, &Voicings::choosePlayableBassVoicing, [] (const Notes& voicing, const std::set<int>& chord, int)
    {
        EXPECT_TRUE (containsOnly (chord, voicing));
        EXPECT_GE (voicing.front(), 28);
        EXPECT_LE (voicing.back(), 60);
        // There is no lower limit beyond the check for an empty voicing in forEveryChord, so a
        // single bass note is enough.
        EXPECT_LE (voicing.size(), 3u);
    });
}

TEST (VoicingSearches, AreRepeatableAndTreatAnEmptyPreviousVoicingAsNone)
{
    const Search searches[] { &Voicings::choosePlayablePianoVoicing, &Voicings::chooseRootlessJazzVoicing,
                              &Voicings::choosePlayableGuitarVoicing, &Voicings::choosePlayableBassVoicing };
    const Notes empty;
    const Notes previous { 50, 57, 62, 65 };
    const Notes tones { 57, 60, 64, 67, 74 }; // Am7add9 shape

    for (const auto search : searches)
    {
        const auto fresh = search (tones, 9, nullptr);
        EXPECT_EQ (search (tones, 9, &empty), fresh);
        // Calls the same search twice with the same input, which would expose a result that
        // depends on state kept between calls.
        EXPECT_EQ (search (tones, 9, &previous), search (tones, 9, &previous));
    }
}

TEST (VoicingSearches, SurviveNotesFarOutsideTheMidiRange)
{
    const Search searches[] { &Voicings::choosePlayablePianoVoicing, &Voicings::chooseRootlessJazzVoicing,
                              &Voicings::choosePlayableGuitarVoicing, &Voicings::choosePlayableBassVoicing };
    // Plain int distances to these notes overflow: 60 - (INT_MIN + 1) is 60 more than the largest
    // int.
    const Notes far { INT_MIN + 1, INT_MAX - 30, INT_MAX };
    // A major triad below note 0, one above 127 and one ending at the largest int, where even
    // adding two octaves to the root would overflow.
    const Notes extremes[] { { -36, -32, -29 }, { 400, 404, 407 }, { INT_MAX - 7, INT_MAX - 3, INT_MAX } };

    for (const auto search : searches)
    {
        for (const auto& tones : extremes)
        {
            // The cast gives both entries the same type; a bare nullptr next to a pointer would
            // keep the list type from being deduced.
            for (const auto* previous : { static_cast<const Notes*> (nullptr), &far })
            {
                const auto voicing = search (tones, pitchClass (tones.front()), previous);
                EXPECT_TRUE (isStrictlyAscending (voicing));

                // An empty result is accepted here, since such a chord may leave nothing to play.
                // Any notes that are returned must still be valid MIDI notes.
                if (! voicing.empty())
                {
                    EXPECT_GE (voicing.front(), 0);
                    EXPECT_LE (voicing.back(), 127);
                }
            }
        }
    }
}
} // namespace
