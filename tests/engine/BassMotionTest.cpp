/*
 * Checks how a bass note is picked for each chord, first through the BassMotion helpers alone and
 * then through assignBassNotes over whole progressions. The helper tests follow the path of one
 * choice: the candidates for a note name and octave, the centre of the register, the nearest
 * candidate, and the score that weighs nearness against motion. The progression tests build
 * ChordData by hand instead of parsing text, so they can hold combinations such as a recognised
 * chord with an unknown root. In a progression the bass chosen for one chord influences the next,
 * so the order of the chords in a case matters.
 */
#include "engine/BassMotion.h"
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using Notes = std::vector<int>;
using Basses = std::vector<std::optional<int>>;

// Marks the chord as recognised without checking the names, so a case can pass "H" or "Ex" and
// test how the bass pass copes. An empty slashBass leaves the symbol as the root alone; "C" with
// "E" gives "C/E". The voicing goes into both notes and chordNotes.
ChordData chord (const char* root, Notes voicing, const char* slashBass = "")
{
    ChordData data;
    data.symbol = juce::String (root) + (*slashBass != 0 ? "/" + juce::String (slashBass) : juce::String());
    data.root = root;
    data.slashBass = slashBass;
    data.recognised = true;
    data.notes = voicing;
    data.chordNotes = voicing;
    return data;
}

// Sets the symbol and leaves every other field at its default, so there is no root or voicing to
// derive a bass from.
ChordData rest()
{
    ChordData data;
    data.symbol = "R";
    return data;
}

// Differs from rest() only in its symbol. The pass is expected to treat both alike: no bass for
// this chord, and the previous bass remembered for the next one.
ChordData unrecognised (const char* text)
{
    ChordData data;
    data.symbol = text;
    return data;
}

// The lowest notes of these three voicings, 60, 65 and 67, lie above 56, the top of the octave 3
// bass window. At that octave a bass can therefore never coincide with a voicing note; cases about
// such a clash write out their own voicing.
const Notes cMajor { 60, 64, 67 };
const Notes fMajor { 65, 69, 72 };
const Notes gMajor { 67, 71, 74 };

//==============================================================================
TEST (BassMotionHelpers, CandidatesLieInTheOctavesBassWindow)
{
    // In these rows the window starts at 12 times the octave and spans 20 semitones, which leaves
    // room for one or two notes of a pitch class. Octaves below 1 give the octave 1 result. No
    // candidate goes above the pitch class + 96: B at octave 8 gives 11 + 96 = 107, while C at
    // octave 9 would need at least 108 and gets nothing. A name that isn't known gives an empty
    // list, not an error.
    const ChordEngine engine;
    const struct
    {
        const char* name;
        int octave;
        Notes expected;
    } cases[] {
        { "C", 3, { 36, 48 } },  // window 36..56
        { "E", 3, { 40, 52 } },
        { "Ab", 3, { 44, 56 } }, // the window's top is inside
        { "C", 1, { 12, 24 } },  // window 12..32
        { "C", -7, { 12, 24 } },
        { "B", 8, { 107 } },     // window 96..116
        { "C", 9, {} },          // window 108..127, above every pitch class + 96
        { "C", INT_MAX, {} },
        { "C", INT_MIN, { 12, 24 } },
        { "Cb", 3, {} },
        { "Ex", 3, {} },
        { "", 3, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BassMotion::collectBassCandidates (engine, c.name, c.octave), c.expected) << c.name << " " << c.octave;
}

TEST (BassMotionHelpers, RegisterCentreFollowsTheClampedOctave)
{
    const ChordEngine engine;

    // The expected centre is 12 x (octave + 1) with the octave held to 1..9: 3 gives 48,
    // everything below 1 gives 24 and everything above 9 gives 120. INT_MIN checks that the clamp
    // comes before any arithmetic that could overflow.
    for (const auto& [octave, centre] : { std::pair { 3, 48 }, { 1, 24 }, { 0, 24 }, { -4, 24 }, { 9, 120 }, { 40, 120 }, { INT_MIN, 24 } })
        EXPECT_EQ (BassMotion::getBassRegisterCenter (engine, octave), centre) << octave;
}

TEST (BassMotionHelpers, ClosestCandidateTakesTheLowerOnATie)
{
    EXPECT_EQ (BassMotion::chooseClosestBassCandidate ({ 40, 52 }, 48), 52);
    // Both candidates are 6 away from 48, so the tie rule decides. The scored choice further down
    // relies on the same rule when two scores are equal.
    EXPECT_EQ (BassMotion::chooseClosestBassCandidate ({ 42, 54 }, 48), 42);
    EXPECT_EQ (BassMotion::chooseClosestBassCandidate ({ 36 }, INT_MAX), 36);
    EXPECT_EQ (BassMotion::chooseClosestBassCandidate ({}, 48), std::nullopt);
}

TEST (BassMotionHelpers, MotionScoresStepsLeapsAndRepeats)
{
    // The sums in the names add twice the distance to the target, the distance to the previous
    // note, and the mode's own bonuses and penalties. When target and previous are both 48 the
    // distances merge into three times one number: 41 costs 3 x 7 = 21, 53 costs 3 x 5 - 2 = 13
    // under balanced. Staying costs 12 x (repeatCount + 1) under balanced and 18 x (repeatCount +
    // 1) under moving, so the octave leap at 36 draws level after two repeats or one.
    const struct
    {
        const char* name;
        Notes candidates;
        int target;
        std::optional<int> previous;
        BassMotionMode mode;
        int repeatCount;
        std::optional<int> expected;
    } cases[] {
        { "strict takes the nearest", { 43, 55 }, 48, 48, BassMotionMode::strict, 0, 43 },
        { "balanced: 3 x 7 against 3 x 5 - 2", { 41, 53 }, 48, 48, BassMotionMode::balanced, 0, 53 },
        { "moving: 3 x 7 - 3 against 3 x 5 - 6", { 41, 53 }, 48, 48, BassMotionMode::moving, 0, 53 },
        { "balanced stays: 12 against 36", { 36, 48 }, 48, 48, BassMotionMode::balanced, 0, 48 },
        { "balanced stays once more: 24 against 36", { 36, 48 }, 48, 48, BassMotionMode::balanced, 1, 48 },
        { "balanced leaves: 36 against 36, lower wins", { 36, 48 }, 48, 48, BassMotionMode::balanced, 2, 36 },
        { "moving stays: 18 against 36", { 36, 48 }, 48, 48, BassMotionMode::moving, 0, 48 },
        { "moving leaves: 36 against 36, lower wins", { 36, 48 }, 48, 48, BassMotionMode::moving, 1, 36 },
        { "strict never tires", { 36, 48 }, 48, 48, BassMotionMode::strict, 5, 48 },
        // A leap of 16 onto the target against a step of 10 that misses it by 6:
        // Balanced 0 + 16 + 8 = 24 against 12 + 10 = 22, Moving 0 + 16 + 4 = 20.
        { "balanced avoids the leap", { 58, 64 }, 64, 48, BassMotionMode::balanced, 0, 58 },
        { "moving takes the leap", { 58, 64 }, 64, 48, BassMotionMode::moving, 0, 64 },
        { "nothing to choose", {}, 48, 48, BassMotionMode::moving, 0, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BassMotion::chooseBassCandidateWithMotion (c.candidates, c.target, c.previous, c.mode, c.repeatCount), c.expected)
            << c.name;

    // Without a previous note every mode takes the candidate nearest the target.
    for (const auto mode : { BassMotionMode::strict, BassMotionMode::balanced, BassMotionMode::moving })
        EXPECT_EQ (BassMotion::chooseBassCandidateWithMotion ({ 43, 55 }, 50, std::nullopt, mode, 3), 55);
}

//==============================================================================
struct PassCase
{
    const char* name;
    std::vector<ChordData> chords;
    int octave;
    BassMotionMode mode;
    // Holds one entry per chord, in order, with none where the chord must end up without a bass.
    Basses expected;
};

class BassPass : public ::testing::TestWithParam<PassCase> {};

TEST_P (BassPass, AssignsTheBassLine)
{
    const auto& c = GetParam();
    const ChordEngine engine;
    // The pass writes into the vector it is given, so it works on a copy and the case's own chords
    // stay available for the comparison below.
    auto chords = c.chords;

    BassMotion::assignBassNotes (engine, chords, c.octave, c.mode);

    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ (chords.size(), c.expected.size());

    for (std::size_t i = 0; i < chords.size(); ++i)
    {
        EXPECT_EQ (chords[i].bassNote, c.expected[i]) << "chord " << i;

        // The pass only ever writes the bass note.
        auto unchanged = chords[i];
        // Putting the original bass back makes the two chords equal unless the pass touched some
        // other field.
        unchanged.bassNote = c.chords[i].bassNote;
        EXPECT_EQ (unchanged, c.chords[i]) << "chord " << i;
    }
}

constexpr auto kStrict = BassMotionMode::strict;
constexpr auto kBalanced = BassMotionMode::balanced;
constexpr auto kMoving = BassMotionMode::moving;
// An empty optional, equal to a bassNote that was never set.
const std::optional<int> none;

// Two contrasts matter most here. A rest, an unrecognised chord or one without notes keeps the
// last bass, so G follows 48 with 43; a recognised chord whose name yields no candidates forgets
// it, and G starts afresh at 55. A held root stays at 48 in both modes that penalise repeats, but
// a repeated slash bass wears out: balanced leaves 48 on the fourth chord and moving on the third,
// the same 36 against 36 ties as in the helper table.
INSTANTIATE_TEST_SUITE_P (Progressions, BassPass, ::testing::Values (
    PassCase { "root at the register centre", { chord ("C", cMajor) }, 3, kBalanced, { 48 } },
    PassCase { "root below a voicing that takes the centre", { chord ("C", { 48, 52, 55 }) }, 3, kBalanced, { 36 } },
    PassCase { "no free lower candidate keeps the pick", { chord ("C", cMajor), chord ("C", { 36, 48, 52, 55 }) }, 3, kStrict, { 48, 48 } },
    PassCase { "slash an octave below the voicing", { chord ("C", cMajor, "E") }, 3, kBalanced, { 52 } },
    PassCase { "slash tie goes down", { chord ("C", cMajor, "F#") }, 3, kBalanced, { 42 } },
    PassCase { "strict step", { chord ("C", cMajor), chord ("G", gMajor) }, 3, kStrict, { 48, 43 } },
    PassCase { "a rest keeps the line", { chord ("C", cMajor), rest(), chord ("G", gMajor) }, 3, kStrict, { 48, none, 43 } },
    PassCase { "an unknown chord keeps the line", { chord ("C", cMajor), unrecognised ("Cxyz"), chord ("G", gMajor) }, 3, kStrict, { 48, none, 43 } },
    PassCase { "a chord without candidates breaks the line", { chord ("C", cMajor), chord ("H", gMajor), chord ("G", gMajor) }, 3, kStrict, { 48, none, 55 } },
    PassCase { "a chord without notes is skipped", { chord ("C", cMajor), chord ("D", {}), chord ("G", gMajor) }, 3, kStrict, { 48, none, 43 } },
    PassCase { "held root under balanced", { chord ("C", cMajor), chord ("C", cMajor), chord ("C", cMajor), chord ("C", cMajor) }, 3, kBalanced, { 48, 48, 48, 48 } },
    PassCase { "held root under moving", { chord ("C", cMajor), chord ("C", cMajor), chord ("C", cMajor), chord ("C", cMajor) }, 3, kMoving, { 48, 48, 48, 48 } },
    PassCase { "repeated slash under strict", { chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C") }, 3, kStrict, { 48, 48, 48, 48 } },
    PassCase { "repeated slash under balanced", { chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C") }, 3, kBalanced, { 48, 48, 48, 36 } },
    PassCase { "repeated slash under moving", { chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C"), chord ("F", fMajor, "C") }, 3, kMoving, { 48, 48, 36, 36 } },
    PassCase { "unknown slash names fall back to the root", { chord ("C", cMajor, "Ex"), chord ("C", cMajor, "Cb"), chord ("G", gMajor, "H") }, 3, kStrict, { 48, 48, 43 } },
    PassCase { "octave 1", { chord ("C", { 36, 40, 43 }) }, 1, kBalanced, { 24 } },
    PassCase { "octave 0 aims below the centre", { chord ("C", { 24, 28, 31 }) }, 0, kBalanced, { 12 } },
    PassCase { "octave 9 has no bass register", { chord ("C", { 132, 136, 139 }), chord ("C", { 132, 136, 139 }, "E") }, 9, kBalanced, { none, none } },
    PassCase { "absurd octaves", { chord ("C", cMajor), chord ("G", gMajor, "B") }, INT_MIN, kMoving, { 12, 23 } },
    PassCase { "absurd high octave", { chord ("C", cMajor) }, INT_MAX, kMoving, { none } }));
} // namespace
