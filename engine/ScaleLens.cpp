/*
 * Tests notes and chords against a key and scale, and suggests a chord for the scale's degrees.
 * Everything is reduced to pitch classes: a note name becomes its index in the name table, a scale
 * a list of offsets from the key, a quality a list of offsets from its root. A chord fits when
 * each root-plus-offset sum is found in the scale. Unknown scale names fall back to Major, whereas
 * unknown keys, roots and qualities give false or an empty result.
 */
#include "engine/ScaleLens.h"

#include "engine/ChordEngine.h"
#include "engine/ProgressionTokens.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{
// Qualities the lens can test against a scale: their tones are the chord formula's,
// reduced to pitch classes. The major triad ("major" or "") uses "maj".
constexpr std::array<const char*, 63> kQualitiesWithSets {
    "5", "m", "dim", "aug", "sus2", "sus4", "add2", "add9", "add4", "m(add2)", "m(add9)", "m(add4)",
    "6", "m6", "6/9", "m6/9", "7", "maj7", "m7", "m(maj7)", "dim7", "m7b5", "9", "maj9", "m9",
    "m(maj9)", "11", "maj11", "m11", "m(maj11)", "13", "maj13", "m13", "m(maj13)", "m13add11",
    "7sus2", "7sus4", "9sus4", "13sus4", "maj7sus4", "maj13sus4", "7b5", "7#5", "7b9", "7#9",
    "7b13", "7alt", "9b5", "9#5", "13b9", "13#9", "7#11", "9#11", "13#11", "maj7(#11)",
    "maj9(#11)", "maj13(#11)", "m7#11", "m9#11", "m13(#11)", "maj7#5", "maj9#5", "maj13(#5)"
};

constexpr std::array<const char*, 7> kRomanNumerals { "I", "II", "III", "IV", "V", "VI", "VII" };

// The remainder in C++ keeps the sign of the dividend, so -9 % 12 is -9; adding 12 and reducing
// again gives 3.
int modulo12 (int value)
{
    return ((value % 12) + 12) % 12;
}

const std::map<juce::String, std::vector<int>>& qualityPitchClassSets()
{
    static const auto sets = []
    {
        std::map<juce::String, std::vector<int>> result;

        const auto reduced = [] (const char* formulaKey)
        {
            // Works on a copy, so the engine's formulas stay as they are. Each listed quality must
            // be a formula key, because at() throws for a missing one.
            auto offsets = ChordEngine::CHORD_FORMULAS.at (formulaKey);

            for (auto& offset : offsets)
                offset = modulo12 (offset);

            return offsets;
        };

        // Both keys are needed: canonicalQualityName turns the written major spellings into
        // "major" but does not do so for an empty quality.
        result["major"] = reduced ("maj");
        result[""] = reduced ("maj");

        for (const auto* quality : kQualitiesWithSets)
            result[quality] = reduced (quality);

        return result;
    }();

    return sets;
}

const ScaleLens::Definition& definitionFor (const juce::String& scale)
{
    const auto name = ScaleLens::normaliseScaleName (scale);
    const auto& catalogue = ScaleLens::definitions();

    // The name has already been normalised to a catalogue entry, so the loop finds it; the return
    // after it is only a guard.
    for (const auto& definition : catalogue)
        if (definition.name == name)
            return definition;

    return catalogue.front();
}

// The triad of a degree from its scale's content above it; empty optional when the
// degree has no fifth to build on.
std::optional<juce::String> qualityFromToneContent (const std::vector<int>& intervals, int degreeTone)
{
    // present[n] tells whether the scale has a tone n semitones above the degree, wrapping past
    // the octave.
    std::array<bool, 12> present {};

    for (const auto tone : intervals)
        present[(size_t) modulo12 (tone - degreeTone)] = true;

    // The order decides when several triads are possible: a major third with a perfect fifth wins
    // over a minor third. The augmented case must come before the test for a missing 7, since its
    // fifth is 8. With a perfect fifth but no third, the fourth is preferred to the second, and a
    // bare fifth is the last resort.
    if (present[4] && present[7]) return juce::String();
    if (present[4] && present[8]) return juce::String ("aug");
    if (! present[7])             return std::nullopt;
    if (present[3])               return juce::String ("m");
    if (present[5])               return juce::String ("sus4");
    if (present[2])               return juce::String ("sus2");
    return juce::String ("5");
}
} // namespace

const std::vector<ScaleLens::Definition>& ScaleLens::definitions()
{
    // Major must stay first, as definitionFor falls back to the front entry. Intervals must ascend
    // from 0, because makeChordSuggestions uses their index as the degree.
    static const std::vector<Definition> catalogue {
        { "Major",          { 0, 2, 4, 5, 7, 9, 11 } },
        { "Minor",          { 0, 2, 3, 5, 7, 8, 10 } },
        { "Dorian",         { 0, 2, 3, 5, 7, 9, 10 } },
        { "Mixolydian",     { 0, 2, 4, 5, 7, 9, 10 } },
        { "Lydian",         { 0, 2, 4, 6, 7, 9, 11 } },
        { "Phrygian",       { 0, 1, 3, 5, 7, 8, 10 } },
        { "Hirajoshi",      { 0, 2, 3, 7, 8 } },
        { "Pent. Minor",    { 0, 3, 5, 7, 10 } },
        { "Pent. Major",    { 0, 2, 4, 7, 9 } },
        { "Blues",          { 0, 3, 5, 6, 7, 10 } },
        { "Egyptian",       { 0, 2, 5, 7, 10 } },
        { "Lydian Ext.",    { 0, 2, 4, 6, 7, 9, 11 } },
        { "Dorian Ext.",    { 0, 2, 3, 5, 7, 9, 10 } },
        { "Ionian Sus",     { 0, 2, 4, 5, 7, 9, 11 } },
        { "Harm. Minor",    { 0, 2, 3, 5, 7, 8, 11 } },
        { "Melodic Min.",   { 0, 2, 3, 5, 7, 9, 11 } },
        { "Lydian Dom.",    { 0, 2, 4, 6, 7, 9, 10 } },
        { "Locrian",        { 0, 1, 3, 5, 6, 8, 10 } },
        { "Whole Tone",     { 0, 2, 4, 6, 8, 10 } },
        { "Hungarian Min.", { 0, 2, 3, 6, 7, 8, 11 } },
    };

    return catalogue;
}

const juce::StringArray& ScaleLens::noteNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

juce::String ScaleLens::normaliseScaleName (const juce::String& name)
{
    static const std::array<std::pair<const char*, const char*>, 7> longNames { {
        { "Natural Minor", "Minor" },
        { "Pentatonic Minor", "Pent. Minor" },
        { "Pentatonic Major", "Pent. Major" },
        { "Harmonic Minor", "Harm. Minor" },
        { "Melodic Minor", "Melodic Min." },
        { "Lydian Dominant", "Lydian Dom." },
        { "Hungarian Minor", "Hungarian Min." },
    } };

    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "Major";

    // Names match exactly, including case, so "harmonic minor" is unknown and ends up as Major.
    for (const auto& [longName, catalogueName] : longNames)
        if (trimmed == longName)
            return catalogueName;

    for (const auto& definition : definitions())
        if (definition.name == trimmed)
            return trimmed;

    return "Major";
}

int ScaleLens::pitchClassForNote (const juce::String& note)
{
    // Case matters and flats are not in the table, so both "c" and "Bb" give -1.
    return noteNames().indexOf (note.trim(), false);
}

bool ScaleLens::scaleContainsPitchClass (const juce::String& key, const juce::String& scale, int pitchClass)
{
    const auto keyPitchClass = pitchClassForNote (key);

    if (keyPitchClass < 0)
        return false;

    const auto& intervals = definitionFor (scale).intervals;
    // The inner reduction accepts sums above 11, which qualityFitsScale passes in; the outer one
    // handles a note below the key. For key A (9) and pitch class 12, this gives 0 - 9 = -9, then
    // 3.
    const auto interval = modulo12 (modulo12 (pitchClass) - keyPitchClass);
    return std::find (intervals.begin(), intervals.end(), interval) != intervals.end();
}

juce::String ScaleLens::canonicalQualityName (juce::String quality)
{
    quality = quality.trim();

    if (quality == "major" || quality == "Major" || quality == "maj" || quality == "M")
        return "major";

    return canonicalChordQuality (quality);
}

std::vector<int> ScaleLens::intervalsForQuality (const juce::String& quality)
{
    const auto& sets = qualityPitchClassSets();
    const auto it = sets.find (canonicalQualityName (quality));
    return it != sets.end() ? it->second : std::vector<int>();
}

bool ScaleLens::qualityFitsScale (const juce::String& key,
                                  const juce::String& scale,
                                  const juce::String& root,
                                  const juce::String& quality)
{
    const auto rootPitchClass = pitchClassForNote (root);

    if (rootPitchClass < 0)
        return false;

    const auto tones = intervalsForQuality (quality);

    // This check has to come first: all_of is true for an empty range, so an unknown quality would
    // otherwise fit every scale.
    if (tones.empty())
        return false;

    // D minor in C Major tests 2, 5 and 9, which all belong to the scale; D major fails at 2 + 4 =
    // 6.
    return std::all_of (tones.begin(), tones.end(), [&] (int tone)
    {
        return scaleContainsPitchClass (key, scale, rootPitchClass + tone);
    });
}

juce::String ScaleLens::romanNumeralForDegree (int degree, const juce::String& quality)
{
    juce::String numeral (kRomanNumerals[(size_t) juce::jlimit (0, 6, degree)]);

    // "maj7" also starts with "m", hence the exclusion. "dim7" gets a lower-case numeral as well,
    // but only the plain "dim" triad adds the suffix below.
    const bool minorLike = quality.startsWith ("m") && ! quality.startsWith ("maj");

    if (minorLike || quality.contains ("dim"))
        numeral = numeral.toLowerCase();

    if (quality == "dim")
        numeral << "dim";

    return numeral;
}

std::vector<ScaleLens::ChordSuggestion> ScaleLens::makeChordSuggestions (const juce::String& key,
                                                                         const juce::String& scale,
                                                                         int count)
{
    std::vector<ChordSuggestion> suggestions;
    const auto keyPitchClass = pitchClassForNote (key);

    if (keyPitchClass < 0)
        return suggestions;

    const auto& intervals = definitionFor (scale).intervals;
    const auto numTones = static_cast<int> (intervals.size());
    // The count limits the degrees looked at, so a skipped degree is not replaced by a later one.
    // Zero or less yields an empty list.
    const auto numDegrees = std::min (count, numTones);

    for (int i = 0; i < numDegrees; ++i)
    {
        const auto tone = intervals[(size_t) i];
        const auto root = noteNames()[modulo12 (keyPitchClass + tone)];
        std::optional<juce::String> quality;

        // Seven-tone scales stack thirds by taking every other tone, wrapping at the end. For B in
        // C Major (tone 11), the third is 2 - 11 = -9, so 3, and the fifth is 5 - 11 = -6, so 6:
        // diminished.
        if (numTones == 7)
        {
            const auto third = modulo12 (intervals[(size_t) ((i + 2) % 7)] - tone);
            const auto fifth = modulo12 (intervals[(size_t) ((i + 4) % 7)] - tone);

            if (third == 4 && fifth == 7)      quality = juce::String();
            else if (third == 3 && fifth == 7) quality = juce::String ("m");
            else if (third == 3 && fifth == 6) quality = juce::String ("dim");
            else if (third == 4 && fifth == 8) quality = juce::String ("aug");
        }

        // Scales of other sizes, and stacks matching none of the four triads, are judged by all
        // their tones. C Hirajoshi gives Cm, Gsus4 and G# this way; its second and third degrees
        // have no usable fifth and are skipped.
        if (! quality.has_value())
            quality = qualityFromToneContent (intervals, tone);

        if (! quality.has_value())
            continue;

        // The numeral follows the position in the scale, not the place in the result, so gaps stay
        // visible: Hirajoshi's Gsus4 is labelled IV.
        suggestions.push_back ({ romanNumeralForDegree (i, *quality) + " " + root + *quality, root, *quality });
    }

    return suggestions;
}
