/*
 * Pins down the building blocks of mood generation: reading keys and naming notes, writing
 * durations, filtering the degrees, drawing the next degree by weight and choosing surprise
 * chords. Random behaviour is checked by drawing many times and comparing the set of outcomes, so
 * a missing outcome and an extra one both fail. The draws use engines seeded with fixed numbers
 * and repeat from run to run; only the seeding test also builds generators without a seed.
 * Hand-built profiles reach the unusual cases, while named moods such as Space bring in the
 * catalogue's own values.
 */
#include "mood/AmbientGenerator.h"
#include "mood/SurpriseChords.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Semitone offsets above the root, indexed by scale degree. Degree 3 of Lydian is 6, so from A (9)
// it gives 15, which wraps to 3, D#.
const std::vector<int> kMinor { 0, 2, 3, 5, 7, 8, 10 };
const std::vector<int> kLydian { 0, 2, 4, 6, 7, 9, 11 };

/** A five-degree profile without templates, for the paths the shipped moods never take. */
AmbientMoodProfile makeHandBuiltProfile()
{
    AmbientMoodProfile profile;
    profile.name = "Hand";
    profile.scaleIntervals = { 0, 2, 4, 7, 9 };
    // One weight per interval, all equal, so a test that changes one weight or adds a successor
    // list sees only the effect of that change.
    profile.degreeWeights = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    profile.durations = { "1" };
    return profile;
}

/** Every result pickNextDegree gives over many draws. */
std::set<int> outcomesOf (AmbientGenerator& generator,
                          const AmbientMoodProfile& profile,
                          int current,
                          const std::vector<int>& history)
{
    std::set<int> outcomes;

    // With five equally weighted degrees the chance of missing one in 400 draws is negligible, so
    // the set can be compared exactly.
    for (int i = 0; i < 400; ++i)
        outcomes.insert (generator.pickNextDegree (profile, current, history));

    return outcomes;
}
} // namespace

TEST (MoodNotes, DegreeRootsReadTheKeyAndWrapPastTheScale)
{
    struct Case
    {
        const char* key;
        const std::vector<int>& intervals;
        int degree;
        const char* root;
    };

    // Results are spelled with sharps whatever the key uses: "bb" is 10, minor degree 2 adds 3,
    // and 13 wraps to C#. Cb, Fb and E# give C here, although noteIndexForKey reads them as 11, 4
    // and 5 in the next test, so the two ways of reading a key are not interchangeable.
    const Case cases[] {
        { "Db", kMinor, 0, "C#" },  { "Db", kLydian, 0, "C#" }, { "bb", kMinor, 2, "C#" },
        { "Cb", kMinor, 0, "C" },   { "Fb", kMinor, 0, "C" },   { "E#", kMinor, 0, "C" },
        { "H", kMinor, 1, "D" },    { "", kMinor, 0, "C" },     { "A", kLydian, 3, "D#" },
        { "f#", kLydian, 4, "C#" }, { "C", kMinor, 7, "C" },    { "D", kMinor, 9, "F" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AmbientGenerator::getDegreeRoot (c.key, c.intervals, c.degree), c.root)
            << c.key << " degree " << c.degree;

    // Degrees wrap by the scale size, 9 % 7 = 2, and the name carries no octave, so both calls
    // give the same text.
    EXPECT_EQ (AmbientGenerator::getDegreeRoot ("G", kMinor, 9), AmbientGenerator::getDegreeRoot ("G", kMinor, 2));
}

TEST (MoodNotes, KeyIndexAndSemitoneNames)
{
    // Letter case is ignored and accidentals wrap round the octave. Text that is no key, including
    // "C# " with its trailing space, gives 0, so the result alone cannot tell a bad key from C.
    const std::vector<std::pair<const char*, int>> keys {
        { "c#", 1 }, { "E#", 5 }, { "Cb", 11 }, { "B#", 0 }, { "db", 1 }, { "Fb", 4 },
        { "bb", 10 }, { "A", 9 }, { "H", 0 },   { "", 0 },   { "C# ", 0 },
    };

    for (const auto& [key, index] : keys)
        EXPECT_EQ (noteIndexForKey (key), index) << key;

    // Negative semitones wrap upwards: -13 is an octave and a semitone below C, hence B. A plain %
    // would leave -1 there, which is no index into the names.
    const std::vector<std::pair<int, const char*>> semitones {
        { 0, "C" }, { 11, "B" }, { 12, "C" }, { -1, "B" }, { -13, "B" }, { 14, "D" }, { -24, "C" },
    };

    for (const auto& [semitone, name] : semitones)
        EXPECT_EQ (noteNameAtSemitone (semitone), name) << semitone;
}

TEST (MoodNotes, SelectableDegreesDropOutOfRangeAndRepeatedEntries)
{
    auto profile = makeHandBuiltProfile();

    // The stored order survives and the first mention wins: { 4, 4, 1, 9, -1 } loses the second 4,
    // then 9 and -1, which lie outside 0 to 4. An empty list, or one with no valid entry, means
    // every degree.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases {
        { {}, { 0, 1, 2, 3, 4 } },
        { { 0, 1, 2, 4 }, { 0, 1, 2, 4 } },
        { { 4, 4, 1, 9, -1 }, { 4, 1 } },
        { { 7, 8 }, { 0, 1, 2, 3, 4 } },
    };

    for (const auto& [stored, selectable] : cases)
    {
        profile.selectableDegrees = stored;
        EXPECT_EQ (getSelectableDegrees (profile), selectable);
    }
}

TEST (MoodNotes, BarDurationsAreShortDecimalTexts)
{
    // At most two decimals are kept and trailing zeros go, so 2.333 becomes 2.33 and 4.0004
    // becomes 4. 16.1 has no exact float form, so it shows that the stored error stays out of the
    // text.
    const std::vector<std::pair<float, const char*>> cases {
        { 4.0f, "4" },      { 1.0f, "1" },     { 0.5f, "0.5" },   { 0.25f, "0.25" }, { 0.75f, "0.75" },
        { 1.5f, "1.5" },    { 1.25f, "1.25" }, { 2.5f, "2.5" },   { 3.75f, "3.75" }, { 4.0004f, "4" },
        { 0.2504f, "0.25" }, { 2.333f, "2.33" }, { 16.1f, "16.1" }, { 31.75f, "31.75" },
    };

    for (const auto& [bars, text] : cases)
        EXPECT_EQ (formatBarDuration (bars), text) << bars;
}

TEST (AmbientGeneratorState, SeededGeneratorsRepeatAndUnseededOnesDiffer)
{
    const HarmonicSurpriseSettings everything { true, true, true, true };

    // Takes the generator by reference so that its engine moves on through the eight sections.
    // Comparing eight long progressions makes a chance match between different seeds very
    // unlikely.
    const auto sequenceOf = [&] (AmbientGenerator& generator)
    {
        juce::StringArray progressions;

        for (int i = 0; i < 8; ++i)
            progressions.add (generator.generateSection ("Space", "C", 64, everything).progression);

        return progressions;
    };

    AmbientGenerator first { MoodRandomEngine { 42u } };
    AmbientGenerator same { MoodRandomEngine { 42u } };
    AmbientGenerator other { MoodRandomEngine { 43u } };
    const auto reference = sequenceOf (first);

    // Running the first generator to the end must not move this one: each holds its own random
    // state.
    EXPECT_EQ (sequenceOf (same), reference);
    EXPECT_NE (sequenceOf (other), reference);

    // Two generators built one after the other draw their own seeds.
    AmbientGenerator a;
    AmbientGenerator b;
    EXPECT_NE (sequenceOf (a), sequenceOf (b));
}

//==============================================================================
TEST (NextDegree, FallsBackToTheSelectableDegreesWhenNoSuccessorIsSelectable)
{
    AmbientGenerator generator { MoodRandomEngine { 7u } };
    auto profile = makeHandBuiltProfile();
    profile.selectableDegrees = { 0, 2, 4 };
    profile.nextDegrees = { { 0, { 1, 3 } } };

    // Both successors of 0 lie outside { 0, 2, 4 }, so the draw turns to the selectable list and
    // leaves out 0, the current degree.
    EXPECT_EQ (outcomesOf (generator, profile, 0, { 0 }), (std::set<int> { 2, 4 }));

    // Weights still steer the fallback: a zero weight is never drawn.
    profile.degreeWeights[4] = 0.0f;
    EXPECT_EQ (outcomesOf (generator, profile, 0, { 0 }), (std::set<int> { 2 }));
}

TEST (NextDegree, WithoutSuccessorsAnyOtherSelectableDegreeMayFollow)
{
    AmbientGenerator generator { MoodRandomEngine { 7u } };
    auto profile = makeHandBuiltProfile();

    EXPECT_EQ (outcomesOf (generator, profile, 2, { 2 }), (std::set<int> { 0, 1, 3, 4 }));

    // The two most recent degrees are avoided while something else is left.
    EXPECT_EQ (outcomesOf (generator, profile, 2, { 1, 0, 2 }), (std::set<int> { 1, 3, 4 }));
    // History is read from its end. In { 1, 0, 2 } above, 0 and 2 count as recent and 1 may
    // return; here 3 and 2 are the recent pair.
    EXPECT_EQ (outcomesOf (generator, profile, 2, { 3, 2 }), (std::set<int> { 0, 1, 4 }));
}

TEST (NextDegree, FreshnessGivesWayWhenItWouldLeaveNothing)
{
    AmbientGenerator generator { MoodRandomEngine { 7u } };
    auto profile = makeHandBuiltProfile();
    profile.selectableDegrees = { 2, 4 };
    profile.nextDegrees = { { 2, { 4 } } };

    // Degree 4 is the sole successor but also recent. Dropping it would leave no candidate, so the
    // recency rule yields, while the current degree 2 still stays out.
    EXPECT_EQ (outcomesOf (generator, profile, 2, { 4, 2 }), (std::set<int> { 4 }));
}

TEST (NextDegree, NothingLeftGivesTheTonic)
{
    AmbientGenerator generator { MoodRandomEngine { 7u } };
    auto profile = makeHandBuiltProfile();
    profile.selectableDegrees = { 3 };

    // Leaving out the current degree empties the list, and the answer is 0 even though 0 is not
    // selectable. Callers must be ready for that.
    EXPECT_EQ (outcomesOf (generator, profile, 3, { 3 }), (std::set<int> { 0 }));
}

TEST (NextDegree, SuccessorsOutsideTheScaleKeepTheirOwnValue)
{
    AmbientGenerator generator { MoodRandomEngine { 7u } };
    auto profile = makeHandBuiltProfile();
    profile.selectableDegrees = { 0, 2 };
    profile.nextDegrees = { { 0, { 7, 8 } } }; // 7 reduces to the selectable 2, 8 to 3

    // Only the selectable check reduces the value, 7 % 5 = 2. The degree comes back as 7, so
    // whoever uses it as an index has to wrap it first.
    EXPECT_EQ (outcomesOf (generator, profile, 0, { 0 }), (std::set<int> { 7 }));
}

TEST (NextDegree, PreferredSuccessorsAreDrawnByWeight)
{
    AmbientGenerator generator { MoodRandomEngine { 11u } };
    auto profile = makeHandBuiltProfile();
    profile.nextDegrees = { { 0, { 1, 3 } } };
    // The two successors weigh 0.9 and 0.1, so degree 1 should take 0.9 of the draws. The full
    // weights on the other degrees would show at once if they entered the draw.
    profile.degreeWeights = { 1.0f, 0.9f, 1.0f, 0.1f, 1.0f };

    std::map<int, int> counts;

    for (int i = 0; i < 4000; ++i)
        ++counts[generator.pickNextDegree (profile, 0, { 0 })];

    // Checked before counts[1] is read, because operator[] would insert a missing key and change
    // the size. The standard deviation of the share is about 0.005 over 4000 draws, so a tolerance
    // of 0.03 is about six of them.
    EXPECT_EQ (counts.size(), 2u);
    EXPECT_NEAR (counts[1] / 4000.0, 0.9, 0.03);
}

//==============================================================================
TEST (SurpriseChords, QualitiesComeFromTheMoodsOwnVocabulary)
{
    AmbientGenerator generator { MoodRandomEngine { 3u } };
    MoodRandomEngine engine { 5u };
    // findProfile gives null for an unknown name, so these dereferences rely on both moods being
    // in the catalogue.
    const auto& space = *generator.findProfile ("Space");
    const auto& glass = *generator.findProfile ("Glass");

    std::set<juce::String> spaceDominants, glassDominants, spaceMediants;

    for (int i = 0; i < 200; ++i)
    {
        spaceDominants.insert (pickMoodQuality (space, kDominantQualities, "7", engine));
        glassDominants.insert (pickMoodQuality (glass, kDominantQualities, "7", engine));
        spaceMediants.insert (pickMoodQuality (space, kChromaticMediantQualities, "maj7", engine));
    }

    // The choice is limited to listed qualities the mood itself uses, so Space gives "9" and not
    // the fallback "7" passed to the call.
    EXPECT_EQ (spaceDominants, (std::set<juce::String> { "9" }));
    EXPECT_EQ (glassDominants, (std::set<juce::String> { "7#5", "9#5" }));
    EXPECT_EQ (spaceMediants, (std::set<juce::String> { "maj9", "maj7", "m7", "m9" }));

    auto plain = makeHandBuiltProfile();
    plain.degreeQualities = { { 0, { "", "sus2" } } };
    // Nothing in this profile's vocabulary is in either list, so each call returns its own
    // fallback argument.
    EXPECT_EQ (pickMoodQuality (plain, kDominantQualities, "7", engine), "7");
    EXPECT_EQ (pickMoodQuality (plain, kChromaticMediantQualities, "maj7", engine), "maj7");
}

TEST (SurpriseChords, RootsSitAboveTheKeyAndMediantsAvoidThePreviousRoot)
{
    AmbientGenerator generator { MoodRandomEngine { 3u } };
    MoodRandomEngine engine { 9u };
    const auto& profile = *generator.findProfile ("Night");

    // The fifth of the fifth sits 2 semitones above the key and the tritone substitute 1 above.
    // Both wrap at the octave: Bb is 10, and 10 + 2 gives C.
    EXPECT_EQ (makeSurpriseChordOverride (SurpriseType::fifthOfFifth, profile, "C", "", engine).root, "D");
    EXPECT_EQ (makeSurpriseChordOverride (SurpriseType::tritoneSubstitute, profile, "C", "", engine).root, "C#");
    EXPECT_EQ (makeSurpriseChordOverride (SurpriseType::fifthOfFifth, profile, "Bb", "", engine).root, "C");
    EXPECT_EQ (makeSurpriseChordOverride (SurpriseType::tritoneSubstitute, profile, "B", "", engine).root, "C");

    std::set<juce::String> anyRoot, afterE, afterEb;

    for (int i = 0; i < 300; ++i)
    {
        anyRoot.insert (makeSurpriseChordOverride (SurpriseType::chromaticMediant, profile, "C", "", engine).root);
        afterE.insert (makeSurpriseChordOverride (SurpriseType::chromaticMediant, profile, "C", "E", engine).root);
        afterEb.insert (makeSurpriseChordOverride (SurpriseType::chromaticMediant, profile, "C", "Eb", engine).root);
    }

    // The mediants lie 3, 4, 8 and 9 semitones above the key. A previous root is compared by pitch
    // and not by spelling, so "Eb" removes D#, and an empty one removes nothing.
    EXPECT_EQ (anyRoot, (std::set<juce::String> { "D#", "E", "G#", "A" }));
    EXPECT_EQ (afterE, (std::set<juce::String> { "D#", "G#", "A" }));
    EXPECT_EQ (afterEb, (std::set<juce::String> { "E", "G#", "A" }));
}
