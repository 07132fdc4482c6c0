/*
 * Compares the mood catalogue with a second copy of its tables kept as text rows, then checks
 * rules that hold across the moods. A row is split into cells, the mood named in it is looked up
 * through the generator, and each cell is turned into the type of the field it is compared with. A
 * change to a mood therefore has to be made in both places. The later tests leave the rows mostly
 * aside and check that degrees, scales, keys and qualities fit together and are known to the chord
 * engine.
 */
#include "engine/ChordEngine.h"
#include "engine/ScaleLens.h"
#include "mood/AmbientGenerator.h"
#include "mood/MoodCatalogue.h"
#include "tests/mood/MoodTableRows.h"
#include "tests/mood/MoodTableText.h"

#include <gtest/gtest.h>

using namespace mood_tables;

namespace
{
// Lets a test use the result without a null check: a missing mood is reported here and an empty
// profile stands in for it.
const AmbientMoodProfile& profileNamed (const AmbientGenerator& generator, const juce::String& name)
{
    const auto* profile = generator.findProfile (name);

    if (profile == nullptr)
    {
        // ADD_FAILURE is used because the fatal assertions need a function that returns void.
        ADD_FAILURE() << "no profile " << name;
        // Static, so the reference handed back is still valid after the function returns.
        static const AmbientMoodProfile empty;
        return empty;
    }

    return *profile;
}

/** Reads one per-degree cell: "none" and "-" mean no entry; "-" also means the scale has
    no such degree. */
enum class DegreeCell
{
    entry,
    none,
    outsideScale
};

// The text is compared exactly, so any other cell, even a mistyped marker, counts as an entry.
DegreeCell kindOf (const juce::String& cell)
{
    if (cell == "-")
        return DegreeCell::outsideScale;

    return cell == "none" ? DegreeCell::none : DegreeCell::entry;
}

class MoodCatalogueTest : public ::testing::Test
{
protected:
    AmbientGenerator generator { MoodRandomEngine { 1u } };
};
} // namespace

TEST_F (MoodCatalogueTest, HoldsExactlyTheSixteenMoodsInCatalogueOrder)
{
    juce::StringArray expectedOrder;

    // The main table sets the order. Its name column is the second one and is quoted, while the
    // other tables start with the plain name.
    for (const auto& row : kMainRows)
        expectedOrder.add (unquoted (cellsOf (row)[1]));

    ASSERT_EQ (expectedOrder.size(), 16);
    ASSERT_EQ (generator.getProfiles().size(), 16u);

    const auto& catalogue = getMoodCatalogue();
    ASSERT_EQ (catalogue.size(), 16u);

    for (int i = 0; i < expectedOrder.size(); ++i)
    {
        // The catalogue is checked by position and the generator by name, and the two must hold
        // equal profiles. The null check comes first because the comparison dereferences the
        // pointer.
        EXPECT_EQ (catalogue[(size_t) i].name, expectedOrder[i]);
        ASSERT_NE (generator.findProfile (expectedOrder[i]), nullptr) << expectedOrder[i];
        EXPECT_EQ (*generator.findProfile (expectedOrder[i]), catalogue[(size_t) i]);
    }

    // The lookup is exact: another letter case or an empty name gives null and not some default
    // mood.
    EXPECT_EQ (generator.findProfile ("space"), nullptr);
    EXPECT_EQ (generator.findProfile (""), nullptr);
}

TEST_F (MoodCatalogueTest, ScalarFieldsMatchTheMainTable)
{
    for (const auto& row : kMainRows)
    {
        // Cells are read by position, so a column inserted before the last one shifts each check
        // after it.
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, unquoted (cells[1]));
        SCOPED_TRACE (profile.name.toStdString());

        EXPECT_EQ (profile.scaleName, unquoted (cells[2]));
        EXPECT_EQ (profile.scaleIntervals, intListOf (cells[3]));
        EXPECT_EQ (profile.voicingId, cells[4].getIntValue());
        EXPECT_EQ (profile.baseOctave, cells[5].getIntValue());
        EXPECT_EQ (profile.bpmMin, cells[6].getIntValue());
        EXPECT_EQ (profile.bpmMax, cells[7].getIntValue());
        EXPECT_EQ (profile.keys, textListOf (cells[8]));
        EXPECT_EQ (profile.durations, textListOf (cells[9]));
        EXPECT_EQ (profile.selectableDegrees, intListOf (cells[10]));
    }
}

TEST_F (MoodCatalogueTest, DescriptionsMatch)
{
    for (const auto& row : kDescriptionRows)
    {
        const auto cells = cellsOf (row);
        EXPECT_EQ (profileNamed (generator, cells[0]).description, unquoted (cells[1])) << cells[0];
    }
}

TEST_F (MoodCatalogueTest, DegreeQualitiesMatchIncludingMissingAndEmptyEntries)
{
    for (const auto& row : kQualityRows)
    {
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, cells[0]);
        SCOPED_TRACE (profile.name.toStdString());
        const auto degreeCount = (int) profile.scaleIntervals.size();
        size_t entries = 0;

        // Runs over seven degrees for each mood because the table has seven degree columns. The
        // mood name takes cell 0, so degree d is in cell d + 1.
        for (int degree = 0; degree < 7; ++degree)
        {
            const auto cell = cells[degree + 1];
            const auto found = profile.degreeQualities.find (degree);

            // The dash must appear exactly where the scale has ended: in a five-degree mood the
            // cells for degrees 5 and 6 are dashes and the first five are not.
            EXPECT_EQ (kindOf (cell) == DegreeCell::outsideScale, degree >= degreeCount) << degree;

            if (kindOf (cell) != DegreeCell::entry)
            {
                // A degree without qualities must be absent from the map; an empty list stored for
                // it would fail.
                EXPECT_EQ (found, profile.degreeQualities.end()) << degree;
                continue;
            }

            ++entries;
            ASSERT_NE (found, profile.degreeQualities.end()) << degree;
            EXPECT_EQ (found->second, textListOf (cell)) << degree;
        }

        // Catches entries the loop does not look up, such as one stored under degree 7 or -1.
        EXPECT_EQ (profile.degreeQualities.size(), entries);
    }

    // The plain major triad is stored as the empty quality.
    EXPECT_EQ (profileNamed (generator, "Tribal").degreeQualities.at (1).front(), "");
    EXPECT_EQ (profileNamed (generator, "Meadow").degreeQualities.at (0).back(), "");
}

TEST_F (MoodCatalogueTest, DegreeWeightsMatchAndHoldOneWeightPerDegree)
{
    for (const auto& row : kWeightRows)
    {
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, cells[0]);
        SCOPED_TRACE (profile.name.toStdString());

        std::vector<float> expected;

        // Dashes add nothing, so the expected list is as long as the scale and its index is the
        // degree.
        for (int degree = 0; degree < 7; ++degree)
            if (cells[degree + 1] != "-")
                expected.push_back (cells[degree + 1].getFloatValue());

        EXPECT_EQ (profile.degreeWeights, expected);
        // Weights are matched to intervals by index, so the two lists must be equally long. The
        // tonic comes first and weighs 1.0 in each mood.
        EXPECT_EQ (profile.degreeWeights.size(), profile.scaleIntervals.size());
        EXPECT_EQ (profile.degreeWeights.front(), 1.0f);
    }
}

TEST_F (MoodCatalogueTest, DegreeTemplatesMatchAndStartOnTheTonic)
{
    for (const auto& row : kTemplateRows)
    {
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, cells[0]);
        SCOPED_TRACE (profile.name.toStdString());

        std::vector<std::vector<int>> expected;

        // Templates are separated by semicolons, and each part is trimmed because a space may
        // follow the separator.
        for (const auto& part : juce::StringArray::fromTokens (cells[1], ";", ""))
            expected.push_back (intListOf (part.trim()));

        EXPECT_EQ (profile.degreeTemplates, expected);

        for (const auto& degreeTemplate : profile.degreeTemplates)
            EXPECT_EQ (degreeTemplate.front(), 0);
    }
}

TEST_F (MoodCatalogueTest, NextDegreesMatchIncludingMissingEntries)
{
    for (const auto& row : kNextDegreeRows)
    {
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, cells[0]);
        SCOPED_TRACE (profile.name.toStdString());
        size_t entries = 0;

        for (int degree = 0; degree < 7; ++degree)
        {
            const auto cell = cells[degree + 1];
            const auto found = profile.nextDegrees.find (degree);

            if (kindOf (cell) != DegreeCell::entry)
            {
                // A missing entry has a meaning of its own: without successors, any other
                // selectable degree may follow.
                EXPECT_EQ (found, profile.nextDegrees.end()) << degree;
                continue;
            }

            ++entries;
            ASSERT_NE (found, profile.nextDegrees.end()) << degree;
            // The order is compared as well, because rankChordCandidates gives earlier successors
            // a larger bonus.
            EXPECT_EQ (found->second, intListOf (cell)) << degree;
        }

        EXPECT_EQ (profile.nextDegrees.size(), entries);
    }
}

TEST_F (MoodCatalogueTest, SlashBassRulesMatchWithOneRulePerDegree)
{
    for (const auto& row : kSlashBassRows)
    {
        const auto cells = cellsOf (row);
        const auto& profile = profileNamed (generator, cells[0]);
        SCOPED_TRACE (profile.name.toStdString());

        std::map<int, std::vector<SlashBassRule>> expected;

        // "1: 0 with 0.3; 3: 0 with 0.35"
        for (const auto& part : juce::StringArray::fromTokens (cells[1], ";", ""))
        {
            // For "3: 0 with 0.35" the text before the colon gives degree 3, the part before
            // "with" gives bass degree 0, and the rest gives 0.35. Trimming removes the space left
            // after the semicolon.
            const auto degree = part.upToFirstOccurrenceOf (":", false, false).trim().getIntValue();
            const auto rule = part.fromFirstOccurrenceOf (":", false, false);
            // A degree named twice in a row would get two rules in its list, which the one-rule
            // check in EveryStoredDegreeLiesInsideTheScale does not allow in the catalogue.
            expected[degree].push_back ({ rule.upToFirstOccurrenceOf ("with", false, false).trim().getIntValue(),
                                          rule.fromFirstOccurrenceOf ("with", false, false).trim().getFloatValue() });
        }

        EXPECT_EQ (profile.slashBassRules, expected);
    }
}

TEST_F (MoodCatalogueTest, EveryStoredDegreeLiesInsideTheScale)
{
    for (const auto& [name, profile] : generator.getProfiles())
    {
        SCOPED_TRACE (name.toStdString());
        const auto n = (int) profile.scaleIntervals.size();
        // Degrees count from 0, so the last valid one is n - 1: a five-note scale takes 0 to 4.
        const auto inScale = [n] (int degree) { return degree >= 0 && degree < n; };

        // Seven is the upper limit because the tests above look up degrees 0 to 6 only.
        EXPECT_TRUE (n == 5 || n == 6 || n == 7);
        EXPECT_EQ (profile.durations.size(), 4u);
        EXPECT_EQ (profile.keys.size(), 4u);

        for (const auto& [degree, qualities] : profile.degreeQualities)
            EXPECT_TRUE (inScale (degree));

        for (const auto& [degree, successors] : profile.nextDegrees)
        {
            EXPECT_TRUE (inScale (degree));

            for (const auto next : successors)
                EXPECT_TRUE (inScale (next));
        }

        for (const auto& [degree, rules] : profile.slashBassRules)
        {
            EXPECT_TRUE (inScale (degree));
            // Must hold before front() is used, which is undefined on an empty list.
            ASSERT_EQ (rules.size(), 1u);
            EXPECT_TRUE (inScale (rules.front().bassDegree));
        }

        for (const auto& degreeTemplate : profile.degreeTemplates)
            for (const auto degree : degreeTemplate)
                EXPECT_TRUE (inScale (degree));

        for (const auto degree : profile.selectableDegrees)
            EXPECT_TRUE (inScale (degree));

        // Keys are stored as text, so each must be a note name that resolves to a pitch class.
        for (const auto& key : profile.keys)
            EXPECT_GE (ScaleLens::pitchClassForNote (key), 0) << key;
    }
}

TEST_F (MoodCatalogueTest, ScalesAndQualitiesAreOnesTheChordEngineKnows)
{
    for (const auto& [name, profile] : generator.getProfiles())
    {
        SCOPED_TRACE (name.toStdString());

        const auto& scales = ScaleLens::definitions();
        const auto scale = std::find_if (scales.begin(), scales.end(),
                                         [&] (const auto& definition) { return definition.name == profile.scaleName; });
        // Stops before the iterator is dereferenced when no scale has that name.
        ASSERT_NE (scale, scales.end());
        // Equal intervals make degree i the same note for the mood and for the chord engine's
        // scale of that name.
        EXPECT_EQ (scale->intervals, profile.scaleIntervals);

        // The empty quality is let through without a formula because it stands for the plain major
        // triad. Any other text needs an entry in CHORD_FORMULAS.
        for (const auto& [degree, qualities] : profile.degreeQualities)
            for (const auto& quality : qualities)
                EXPECT_TRUE (quality.isEmpty() || ChordEngine::CHORD_FORMULAS.count (quality) == 1) << quality;
    }
}

TEST_F (MoodCatalogueTest, SuggestedBarsFollowTheMeanChordLength)
{
    // Runs parallel to kMainRows, so a mood that is added or moved there needs the same change
    // here.
    const std::vector<int> expected { 32, 16, 16, 32, 32, 16, 12, 16, 48, 16, 24, 12, 48, 48, 48, 32 };

    for (size_t i = 0; i < kMainRows.size(); ++i)
    {
        const auto mood = unquoted (cellsOf (kMainRows[i])[1]);
        EXPECT_EQ (generator.getSuggestedBars (mood), expected[i]) << mood;
    }

    // An unknown mood gets 16, which several real moods also get, so the value does not tell a
    // caller that the name was wrong.
    EXPECT_EQ (generator.getSuggestedBars ("space"), 16);
    EXPECT_EQ (generator.getSuggestedBars (""), 16);
}

TEST_F (MoodCatalogueTest, SelectableDegreesAreEitherAllOrTheStoredList)
{
    // These six moods leave some degrees out of selection. Ember, for example, drops 1 and 3 of
    // its seven, though other tables may still refer to them.
    const std::map<juce::String, std::vector<int>> restricted {
        { "Tribal", { 0, 1, 2, 4 } }, { "Meadow", { 0, 1, 3, 4 } }, { "Fog", { 0, 3, 4 } },
        { "Smoke", { 0, 1, 2, 5 } },  { "Sands", { 0, 2, 3, 4 } },  { "Ember", { 0, 2, 4, 5, 6 } },
    };

    for (const auto& [name, profile] : generator.getProfiles())
    {
        std::vector<int> all;

        // Builds 0 to n - 1, the answer expected for a mood that is not in the map above.
        for (int d = 0; d < (int) profile.scaleIntervals.size(); ++d)
            all.push_back (d);

        const auto it = restricted.find (name);
        EXPECT_EQ (getSelectableDegrees (profile), it != restricted.end() ? it->second : all) << name;
    }
}
