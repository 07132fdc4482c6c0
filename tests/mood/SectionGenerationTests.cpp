/*
 * Checks what AmbientGenerator::generateSection returns, both the preset fields and the
 * progression text. Preset expectations come from the text tables, while progressions are cut into
 * tokens and judged against the profile that the generator itself reports. Output is random, so
 * most progression tests generate many sections and assert what must hold for each one, or for the
 * totals. Roots are turned back into scale degrees with the key's pitch class, which has to match
 * the key passed to generateSection: 0 for C, 3 for D#, 4 for E.
 */
#include "mood/AmbientGenerator.h"
#include "tests/mood/GeneratedTokens.h"
#include "tests/mood/MoodTableRows.h"
#include "tests/mood/MoodTableText.h"

#include <gtest/gtest.h>

#include <set>

using namespace mood_tables;

namespace
{
constexpr HarmonicSurpriseSettings kNoOptions {};
// The switches are positional: {V/V}, {TT}, {CM}, then slash basses. The tests below fill them by
// position too, so reordering the struct's members would silently change what they enable.
constexpr HarmonicSurpriseSettings kAllOptions { true, true, true, true };

// The position is the voicingId, so the order must match the numbers in the main table, where 5 is
// Bassist and 6 is Jazz.
const juce::StringArray kVoicingNames { "None", "First Inversion", "Smooth", "Guitarist", "Pianist", "Bassist", "Jazz" };

float durationOf (const GeneratedToken& token)
{
    // Text that is not a number reads as 0, so a malformed duration shows up as a total that is
    // too short.
    return token.duration.getFloatValue();
}

float totalBarsOf (const std::vector<GeneratedToken>& tokens)
{
    auto total = 0.0f;

    for (const auto& token : tokens)
        total += durationOf (token);

    return total;
}

// Maps a switch name from the preset table to the member it controls. The pointer refers into the
// given section and is valid only as long as that section; an unknown name gives nullptr, which
// the caller must check before writing.
bool* flagNamed (SectionMode::SectionData& section, const juce::String& key)
{
    if (key == "bass_legato")       return &section.arrangeBassLegato;
    if (key == "body_legato")       return &section.arrangeBodyLegato;
    if (key == "shimmer_legato")    return &section.arrangeShimmerLegato;
    if (key == "bass_add_octave")   return &section.arrangeBassAddOctave;
    if (key == "bass_add_fifth")    return &section.arrangeBassAddFifth;
    if (key == "body_add_root")     return &section.arrangeBodyAddRoot;
    if (key == "body_add_fifth")    return &section.arrangeBodyAddFifth;
    if (key == "body_with_shimmer") return &section.arrangeBodyWithShimmer;
    return nullptr;
}

// GoogleTest builds a new fixture for every test, so each one starts from the same seed whatever
// ran before it. Within a test the sections share one generator, so an added call can change the
// sections generated after it.
class SectionGenerationTest : public ::testing::Test
{
protected:
    AmbientGenerator generator { MoodRandomEngine { 2024u } };
};
} // namespace

TEST_F (SectionGenerationTest, EveryMoodGetsItsArrangementPreset)
{
    std::map<juce::String, juce::String> tempoTexts;

    for (const auto& row : kMainRows)
    {
        const auto cells = cellsOf (row);
        tempoTexts[unquoted (cells[1])] = cells[6] + "-" + cells[7] + " BPM";
    }

    for (const auto& row : kPresetRows)
    {
        const auto cells = cellsOf (row);
        const auto isOtherName = cells[0] == "any other name";

        // The catch-all row is tried with several names, among them "space" in lower case, which
        // must not be taken for "Space".
        for (const auto& mood : isOtherName ? juce::StringArray { "Mystery", "space", "" }
                                                   : juce::StringArray { unquoted (cells[0]) })
        {
            SCOPED_TRACE (mood.toStdString());
            const auto section = generator.generateSection (mood, "A", 16, kNoOptions);
            const auto& profile = *generator.findProfile (isOtherName ? juce::String ("Space") : mood);

            // The preset every section starts from, with the row's switched flags.
            SectionMode::SectionData expectedFlags;

            for (const auto& change : juce::StringArray::fromTokens (cells[2], ",", ""))
            {
                if (change.trim() == "none")
                    continue;

                // Cuts off the last word and the backticks: "`bass_add_octave` on" becomes
                // bass_add_octave. The cut word is read separately below to set the switch.
                const auto key = change.trim().upToLastOccurrenceOf (" ", false, false).unquoted().removeCharacters ("`");
                auto* flag = flagNamed (expectedFlags, key);
                // A fatal assertion, because the next statement writes through the pointer.
                ASSERT_NE (flag, nullptr) << key;
                *flag = change.trim().endsWith (" on");
            }

            EXPECT_EQ (section.name, mood);
            EXPECT_EQ (section.bassMotion, unquoted (cells[1]));
            EXPECT_EQ (section.arrangeBassLegato, expectedFlags.arrangeBassLegato);
            EXPECT_EQ (section.arrangeBodyLegato, expectedFlags.arrangeBodyLegato);
            EXPECT_EQ (section.arrangeShimmerLegato, expectedFlags.arrangeShimmerLegato);
            EXPECT_EQ (section.arrangeBassAddOctave, expectedFlags.arrangeBassAddOctave);
            EXPECT_EQ (section.arrangeBassAddFifth, expectedFlags.arrangeBassAddFifth);
            EXPECT_EQ (section.arrangeBodyAddRoot, expectedFlags.arrangeBodyAddRoot);
            EXPECT_EQ (section.arrangeBodyAddFifth, expectedFlags.arrangeBodyAddFifth);
            EXPECT_EQ (section.arrangeBodyWithShimmer, expectedFlags.arrangeBodyWithShimmer);
            EXPECT_EQ (SectionMode::shimmerModeText (section.getShimmerMode()), cells[3]);

            // The catch-all row carries a remark after its numbers; cutting at the bracket leaves
            // "0, 0, +1", which intListOf reads as 0, 0, 1. Rows without a bracket pass through
            // whole.
            const auto offsets = intListOf (cells[5].upToFirstOccurrenceOf ("(", false, false).trim());
            EXPECT_EQ ((std::vector<int> { section.bassOctave, section.bodyOctave, section.shimmerOctave }), offsets);
            // The base octave is the same for every mood, since a mood's register goes into the
            // three layer offsets.
            EXPECT_EQ (section.baseOctave, 3);

            const auto voicing = kVoicingNames[profile.voicingId];
            EXPECT_EQ (section.voicing, voicing);
            EXPECT_EQ (section.bassVoicing, voicing);
            EXPECT_EQ (section.bodyVoicing, voicing);
            EXPECT_EQ (section.shimmerVoicing, voicing);

            EXPECT_EQ (section.scale, profile.scaleName);
            EXPECT_EQ (section.rootKey, "A");
            // Other names borrow the scale and voicing of Space but not its tempo, which would be
            // 60-80 BPM.
            EXPECT_EQ (section.suggestedBpm, isOtherName ? juce::String ("70-90 BPM") : tempoTexts.at (mood));
        }
    }
}

// States the numbers outright instead of reading them from the tables, so a mistake in parsing a
// row cannot hide a wrong register.
TEST_F (SectionGenerationTest, NightInAKeepsItsLowRegisterOnTheLayers)
{
    const auto section = generator.generateSection ("Night", "A", 32, kNoOptions);

    EXPECT_EQ (section.baseOctave, 3);
    EXPECT_EQ (section.bassOctave, -2);
    EXPECT_EQ (section.bodyOctave, -1);
    EXPECT_EQ (section.shimmerOctave, 0);
    EXPECT_EQ (section.bassMotion, "Balanced");
    EXPECT_TRUE (section.arrangeBassAddOctave);
    EXPECT_EQ (section.getShimmerMode(), SectionMode::ShimmerMode::halo);
    EXPECT_EQ (section.scale, "Minor");
    EXPECT_EQ (section.rootKey, "A");
    EXPECT_EQ (section.suggestedBpm, "55-75 BPM");
}

TEST_F (SectionGenerationTest, UnknownMoodWritesInTheSpaceStyle)
{
    const auto& space = *generator.findProfile ("Space");

    for (int i = 0; i < 20; ++i)
    {
        const auto section = generator.generateSection ("space", "C", 32, kNoOptions);
        EXPECT_EQ (section.name, "space");
        EXPECT_EQ (section.scale, "Lydian");

        for (const auto& token : splitGeneratedProgression (section.progression))
        {
            // The 0 is the pitch class of the key C. A negative result means the root is outside
            // the scale, and the assertion stops before it is used as a key.
            const auto degree = degreeOfRoot (token.root, 0, space.scaleIntervals);
            ASSERT_GE (degree, 0) << token.root;
            const auto& qualities = space.degreeQualities.at (degree);
            EXPECT_NE (std::find (qualities.begin(), qualities.end(), token.quality), qualities.end());
        }
    }
}

TEST_F (SectionGenerationTest, NoBarsGiveAnEmptyProgressionButAFullPreset)
{
    for (const auto bars : { 0, -4 })
    {
        const auto section = generator.generateSection ("Glass", "D", bars, kAllOptions);
        EXPECT_TRUE (section.progression.isEmpty());
        EXPECT_EQ (section.scale, "Whole Tone");
        EXPECT_EQ (section.suggestedBpm, "55-75 BPM");
        // Glass has a shimmer offset of +1 and a register one octave up, so the preset is filled
        // in even when there are no bars to write.
        EXPECT_EQ (section.shimmerOctave, 2);
    }
}

TEST_F (SectionGenerationTest, SectionsFollowOneTemplateRepeatedFromItsStart)
{
    for (const auto& [mood, profile] : generator.getProfiles())
    {
        SCOPED_TRACE (mood.toStdString());

        for (int i = 0; i < 10; ++i)
        {
            const auto tokens = splitGeneratedProgression (generator.generateSection (mood, "E", 64, kNoOptions).progression);
            // The longest template has four degrees, so more than four chords guarantee that at
            // least one template has started over.
            ASSERT_GT (tokens.size(), 4u);

            std::vector<int> degrees;

            for (const auto& token : tokens)
            {
                const auto degree = degreeOfRoot (token.root, 4, profile.scaleIntervals);
                ASSERT_GE (degree, 0) << token.root;
                degrees.push_back (degree);

                const auto found = profile.degreeQualities.find (degree);
                // A degree without a quality list accepts only a bare root with no suffix.
                const auto qualities = found != profile.degreeQualities.end() ? found->second
                                                                               : std::vector<juce::String> { "" };
                EXPECT_NE (std::find (qualities.begin(), qualities.end(), token.quality), qualities.end())
                    << token.quality;
            }

            // Compares chord k with template entry k modulo the template's length, so 0, 1, 4 must
            // continue 0, 1, 4. The section may stop partway through a repeat.
            const auto followsTemplate = [&] (const std::vector<int>& degreeTemplate)
            {
                for (size_t k = 0; k < degrees.size(); ++k)
                    if (degrees[k] != degreeTemplate[k % degreeTemplate.size()])
                        return false;

                return true;
            };

            // One template has to explain the whole section; switching between templates halfway
            // fails.
            EXPECT_TRUE (std::any_of (profile.degreeTemplates.begin(), profile.degreeTemplates.end(), followsTemplate));
        }
    }
}

TEST_F (SectionGenerationTest, NoChordIsLongerThanAQuarterOfTheSection)
{
    // Space lasts 2, 4 or 8 bars a chord; in four bars each chord is cut to one.
    for (int i = 0; i < 10; ++i)
    {
        const auto tokens = splitGeneratedProgression (generator.generateSection ("Space", "C", 4, kNoOptions).progression);
        ASSERT_EQ (tokens.size(), 4u);

        // Durations are compared as text, so a whole bar must be written "1" and not "1.0".
        for (const auto& token : tokens)
            EXPECT_EQ (token.duration, "1");
    }

    // Fog's chords of 4 and 8 bars become 1.5 in six bars.
    for (int i = 0; i < 10; ++i)
    {
        const auto tokens = splitGeneratedProgression (generator.generateSection ("Fog", "C", 6, kNoOptions).progression);
        ASSERT_EQ (tokens.size(), 4u);

        for (const auto& token : tokens)
            EXPECT_EQ (token.duration, "1.5");
    }
}

TEST_F (SectionGenerationTest, TheLastChordTakesWhatIsLeft)
{
    // Tribal's chords of 1 and 2 bars are cut to 1.5 in six bars, so a section may end
    // on the half bar that is left.
    std::set<juce::String> lastDurations;

    // The endings depend on the draws: four chords of 1.5 fill the six bars, 1.5, 1.5, 1, 1, 1
    // ends on 1, and 1.5, 1.5, 1.5, 1 leaves 0.5. Many runs are needed because the final check
    // wants all three endings to occur.
    for (int i = 0; i < 200; ++i)
    {
        const auto tokens = splitGeneratedProgression (generator.generateSection ("Tribal", "A", 6, kNoOptions).progression);
        EXPECT_FLOAT_EQ (totalBarsOf (tokens), 6.0f);

        for (const auto& token : tokens)
            EXPECT_TRUE (token.duration == "1" || token.duration == "1.5" || token.duration == "0.5") << token.duration;

        lastDurations.insert (tokens.back().duration);
    }

    EXPECT_EQ (lastDurations, (std::set<juce::String> { "0.5", "1", "1.5" }));
}

TEST_F (SectionGenerationTest, EnabledSurprisesAreForcedInOrderAfterTheFirstChord)
{
    struct Case
    {
        HarmonicSurpriseSettings settings;
        std::vector<juce::String> forced;
    };

    // The fourth switch adds no forced chord, so the third case expects {CM} alone even with slash
    // basses enabled.
    const Case cases[] {
        { { true, true, true, false }, { "{V/V}", "{TT}", "{CM}" } },
        { { false, true, true, false }, { "{TT}", "{CM}" } },
        { { false, false, true, true }, { "{CM}" } },
        { { true, false, false, false }, { "{V/V}" } },
    };

    for (const auto& c : cases)
    {
        for (int i = 0; i < 20; ++i)
        {
            const auto tokens = splitGeneratedProgression (generator.generateSection ("Velvet", "C", 32, c.settings).progression);
            // Keeps tokens[k + 1] in range below, as the first chord is never a forced one.
            ASSERT_GT (tokens.size(), c.forced.size());

            EXPECT_TRUE (tokens[0].marker.isEmpty());

            for (size_t k = 0; k < c.forced.size(); ++k)
            {
                const auto& token = tokens[k + 1];
                EXPECT_EQ (token.marker, c.forced[k]);
                EXPECT_TRUE (token.bass.isEmpty());

                // The roots are counted from the key C, not from the mood's scale: D is two
                // semitones up, C# one, and the last group lies a minor or major third above or
                // below.
                const auto expectedRoots = token.marker == "{V/V}" ? juce::StringArray { "D" }
                                           : token.marker == "{TT}" ? juce::StringArray { "C#" }
                                                                    : juce::StringArray { "D#", "E", "G#", "A" };
                EXPECT_TRUE (expectedRoots.contains (token.root)) << token.root;
            }
        }
    }
}

TEST_F (SectionGenerationTest, AfterTheForcedOnesAboutSixPercentOfChordsAreSurprises)
{
    std::map<juce::String, int> markers;
    auto chords = 0;

    for (int i = 0; i < 600; ++i)
    {
        const auto tokens = splitGeneratedProgression (generator.generateSection ("Velvet", "F", 64, kAllOptions).progression);

        // Skips the plain first chord and the three forced ones, which would raise the measured
        // rate.
        for (size_t k = 4; k < tokens.size(); ++k)
        {
            ++chords;

            if (tokens[k].marker.isNotEmpty())
            {
                ++markers[tokens[k].marker];
                EXPECT_TRUE (tokens[k].bass.isEmpty());
            }
        }
    }

    const auto surprises = markers["{V/V}"] + markers["{TT}"] + markers["{CM}"];
    // Velvet's chords last 1 or 2 bars, so 64 bars give 32 to 64 chords, of which 28 to 60 are
    // counted. Over 600 sections the limit needs about 34 per section, enough to keep the ratios
    // below steady.
    ASSERT_GT (chords, 20000);
    EXPECT_NEAR ((double) surprises / chords, 0.06, 0.01);
    // The three shares are fractions of the surprises, not of all chords, and add up to 1. At
    // 20000 chords, 6 percent is about 1200 surprises.
    EXPECT_NEAR ((double) markers["{V/V}"] / surprises, 0.6, 0.05);
    EXPECT_NEAR ((double) markers["{TT}"] / surprises, 0.25, 0.05);
    EXPECT_NEAR ((double) markers["{CM}"] / surprises, 0.15, 0.05);
}

TEST_F (SectionGenerationTest, DisabledOptionsNeverAppear)
{
    for (const auto& [mood, profile] : generator.getProfiles())
    {
        for (int i = 0; i < 30; ++i)
        {
            const auto onlyTritone = generator.generateSection (mood, "G", 64, { false, true, false, false });
            const auto none = generator.generateSection (mood, "G", 64, kNoOptions);

            // Searches the raw text, so it does not depend on the token splitter. It holds only
            // while no chord quality contains a slash or a brace.
            EXPECT_FALSE (none.progression.containsAnyOf ("{}/")) << none.progression;

            for (const auto& token : splitGeneratedProgression (onlyTritone.progression))
            {
                EXPECT_TRUE (token.marker.isEmpty() || token.marker == "{TT}") << token.marker;
                EXPECT_TRUE (token.bass.isEmpty());
            }
        }
    }
}

TEST_F (SectionGenerationTest, SlashBassesFollowTheMoodsRules)
{
    const HarmonicSurpriseSettings slashesOnly { false, false, false, true };

    for (const auto& [mood, profile] : generator.getProfiles())
    {
        SCOPED_TRACE (mood.toStdString());
        std::set<int> degreesWithSlash;

        for (int i = 0; i < 60; ++i)
        {
            for (const auto& token : splitGeneratedProgression (generator.generateSection (mood, "D#", 64, slashesOnly).progression))
            {
                if (token.bass.isEmpty())
                    continue;

                const auto degree = degreeOfRoot (token.root, 3, profile.scaleIntervals);
                // Must come before the lookup, since at throws for a degree without a rule. Only
                // the first rule of a degree is compared.
                ASSERT_EQ (profile.slashBassRules.count (degree), 1u) << token.root;

                const auto& rule = profile.slashBassRules.at (degree).front();
                EXPECT_EQ (token.bass, AmbientGenerator::getDegreeRoot ("D#", profile.scaleIntervals, rule.bassDegree));
                EXPECT_NE (token.bass, token.root);
                degreesWithSlash.insert (degree);
            }
        }

        // Every rule on a degree the mood's templates visit shows up somewhere.
        std::set<int> reachable;

        // Rules on unvisited degrees are left out: Space has rules for 1, 3 and 5, but its
        // templates use only 0, 1, 4 and 5, which leaves 1 and 5.
        for (const auto& degreeTemplate : profile.degreeTemplates)
            for (const auto degree : degreeTemplate)
                if (profile.slashBassRules.count (degree) == 1)
                    reachable.insert (degree);

        // Equality works both ways: a reachable rule that never fires fails, and so does a slash
        // on a degree outside the templates. Too few sections per mood could miss a rarely used
        // rule.
        EXPECT_EQ (degreesWithSlash, reachable);
    }
}
