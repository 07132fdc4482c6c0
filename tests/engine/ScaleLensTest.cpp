/*
 * Covers the scale catalogue, the test of whether a chord fits a scale, and the chord suggestions
 * made for a scale. Scale names, note names and chord qualities are each looked up first, and they
 * fail differently: an unknown scale name falls back to Major, an unknown note gives -1, and an
 * unknown quality gives no intervals. Notes are spelled with sharps only, so a flat root such as
 * Db finds no scale and no suggestions.
 */
#include "engine/ScaleLens.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray labels (const std::vector<ScaleLens::ChordSuggestion>& suggestions)
{
    juce::StringArray result;

    for (const auto& suggestion : suggestions)
        result.add (suggestion.label);

    return result;
}

TEST (ScaleLens, Catalogue)
{
    const auto& catalogue = ScaleLens::definitions();
    // The size has to be asserted before index 7 is read. Positions 0, 7 and 19 then pin the
    // catalogue's order as well as its names.
    ASSERT_EQ (catalogue.size(), 20u);
    EXPECT_EQ (catalogue.front().name, "Major");
    EXPECT_EQ (catalogue[7].name, "Pent. Minor");
    EXPECT_EQ (catalogue.back().name, "Hungarian Min.");
    EXPECT_EQ (catalogue.back().intervals, (std::vector<int> { 0, 2, 3, 6, 7, 8, 11 }));

    for (const auto& definition : catalogue)
    {
        ASSERT_FALSE (definition.intervals.empty());
        EXPECT_EQ (definition.intervals.front(), 0) << definition.name;
        EXPECT_TRUE (std::is_sorted (definition.intervals.begin(), definition.intervals.end())) << definition.name;
        EXPECT_EQ (ScaleLens::normaliseScaleName (definition.name), definition.name);
    }

    EXPECT_EQ (ScaleLens::noteNames().joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
}

TEST (ScaleLens, NormaliseScaleName)
{
    struct Case { const char* name; const char* normalised; };

    // Major is both a real answer and the fallback, so Phrygian Dominant gets it merely for being
    // unknown. Long forms such as Natural Minor map to the catalogue's shorter name.
    for (const auto& c : { Case { "", "Major" }, Case { "  ", "Major" }, Case { "major", "Major" },
                           Case { "Natural Minor", "Minor" }, Case { "Dorian ", "Dorian" },
                           Case { "Phrygian Dominant", "Major" }, Case { "Pentatonic Major", "Pent. Major" },
                           Case { "Hungarian Minor", "Hungarian Min." }, Case { "lydian dominant", "Major" } })
        EXPECT_EQ (ScaleLens::normaliseScaleName (c.name), c.normalised) << c.name;
}

TEST (ScaleLens, PitchClassesAndScaleMembership)
{
    EXPECT_EQ (ScaleLens::pitchClassForNote ("C"), 0);
    EXPECT_EQ (ScaleLens::pitchClassForNote (" C# "), 1);
    EXPECT_EQ (ScaleLens::pitchClassForNote ("B"), 11);

    // Lower case and flats are refused here, although isChordNoteName accepts both c and Db.
    for (const auto* name : { "c", "Db", "Bb", "H", "" })
        EXPECT_EQ (ScaleLens::pitchClassForNote (name), -1) << name;

    EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("A", "Minor", 0));
    EXPECT_FALSE (ScaleLens::scaleContainsPitchClass ("A", "Minor", 1));
    EXPECT_FALSE (ScaleLens::scaleContainsPitchClass ("C", "Major", -11));   // counts as 1
    EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("C", "Major", -12));
    EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("A", "Minor", 24));
    // The remainder of -2147483648 by 12 is -8, and adding 12 gives 4, an E. Negating the value
    // first would overflow, which is why the extreme is tested.
    EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("C", "Major", std::numeric_limits<int>::min()));       // counts as 4
    EXPECT_FALSE (ScaleLens::scaleContainsPitchClass ("C", "Major", std::numeric_limits<int>::min() + 2));  // counts as 6
    EXPECT_TRUE (ScaleLens::scaleContainsPitchClass ("C", "Unknown scale", 11));

    for (int pc = 0; pc < 12; ++pc)
        EXPECT_FALSE (ScaleLens::scaleContainsPitchClass ("Db", "Major", pc));
}

TEST (ScaleLens, QualityFitsScale)
{
    struct Case { const char* root; const char* quality; bool fits; };

    // Each chord tone must lie in the scale, the root included. F with M7 gives 5, 9, 0 and 4, all
    // in C major; G with M7 gives 7, 11, 2 and 6, and the 6 (F#) rules it out.
    for (const auto& c : { Case { "G", "7", true }, Case { "B", "m7b5", true }, Case { "B", "m", false },
                           Case { "F#", "dim", false }, Case { "C", "1", false }, Case { "D", "m7(#11)", false },
                           Case { "C", "M7", true }, Case { "F", "M7", true }, Case { "G", "M7", false },
                           Case { "D", "m9", true }, Case { "Db", "m", false }, Case { "C", "", true }, Case { "C", "Major", true } })
        EXPECT_EQ (ScaleLens::qualityFitsScale ("C", "Major", c.root, c.quality), c.fits) << c.root << c.quality;

    EXPECT_FALSE (ScaleLens::qualityFitsScale ("Eb", "Major", "C", ""));
    // Intervals are folded into one octave but keep the formula's order, so the ninth and
    // thirteenth appear as 2 and 9 after the 10.
    EXPECT_EQ (ScaleLens::intervalsForQuality ("13"), (std::vector<int> { 0, 4, 7, 10, 2, 9 }));
    EXPECT_EQ (ScaleLens::intervalsForQuality ("7alt"), (std::vector<int> { 0, 4, 10, 1, 8 }));
    EXPECT_EQ (ScaleLens::intervalsForQuality ("major"), (std::vector<int> { 0, 4, 7 }));
    EXPECT_TRUE (ScaleLens::intervalsForQuality ("m9b5").empty());
    EXPECT_TRUE (ScaleLens::intervalsForQuality ("#11").empty());
    EXPECT_EQ (ScaleLens::canonicalQualityName (" M "), "major");
    EXPECT_EQ (ScaleLens::canonicalQualityName ("major"), "major");
    // An empty quality stays empty here, while M becomes major; canonicalChordQuality goes the
    // other way and turns M into an empty string.
    EXPECT_EQ (ScaleLens::canonicalQualityName (""), "");
    EXPECT_EQ (ScaleLens::canonicalQualityName ("mM7"), "m(maj7)");
}

TEST (ScaleLens, RomanNumerals)
{
    struct Case { int degree; const char* quality; const char* numeral; };

    // Degrees count from 0 and are clamped, so 9 reads as VII and -3 as I. Minor and diminished
    // qualities give lower case, and maj7 must not be taken for minor because of its m. Only plain
    // dim adds a suffix; dim7 and m7b5 don't.
    for (const auto& c : { Case { 0, "", "I" }, Case { 1, "m", "ii" }, Case { 6, "dim", "viidim" }, Case { 6, "m7b5", "vii" },
                           Case { 3, "dim7", "iv" }, Case { 4, "maj7", "V" }, Case { 2, "min", "iii" }, Case { 9, "", "VII" },
                           Case { -3, "m", "i" } })
        EXPECT_EQ (ScaleLens::romanNumeralForDegree (c.degree, c.quality), c.numeral) << c.degree << c.quality;
}

TEST (ScaleLens, ChordSuggestions)
{
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("C", "Major", 7)).joinIntoString (", "),
               "I C, ii Dm, iii Em, IV F, V G, vi Am, viidim Bdim");
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("C", "Harm. Minor", 7)).joinIntoString (", "),
               "i Cm, iidim Ddim, III D#aug, iv Fm, V G, VI G#, viidim Bdim");
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("C", "Whole Tone", 7)).joinIntoString (", "),
               "I Caug, II Daug, III Eaug, IV F#aug, V G#aug, VI A#aug");
    // Numerals follow the position in the scale, not in the result. The notes are C, D, E, G and
    // A; E gets no suggestion, yet G remains IV and A remains v. D and G have no third in this
    // scale, so they fall back to sus4.
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("C", "Pent. Major", 7)).joinIntoString (", "),
               "I C, II Dsus4, IV Gsus4, v Am");
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("C", "Hungarian Min.", 7)).joinIntoString (", "),
               "i Cm, III D#aug, V G, VI G#, vii Bm");
    EXPECT_EQ (labels (ScaleLens::makeChordSuggestions ("A", "Minor", 3)).joinIntoString (", "), "i Am, iidim Bdim, III C");

    // The root and quality are also held apart from the label, so callers needn't take it to
    // pieces.
    const auto dorian = ScaleLens::makeChordSuggestions ("D", "Dorian", 2);
    ASSERT_EQ (dorian.size(), 2u);
    EXPECT_EQ (dorian[1].root, "E");
    EXPECT_EQ (dorian[1].quality, "m");

    EXPECT_TRUE (ScaleLens::makeChordSuggestions ("C", "Major", 0).empty());
    EXPECT_TRUE (ScaleLens::makeChordSuggestions ("C", "Major", -1).empty());
    EXPECT_TRUE (ScaleLens::makeChordSuggestions ("Db", "Major", 7).empty());
}
} // namespace
