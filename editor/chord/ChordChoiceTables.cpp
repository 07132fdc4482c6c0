/*
 * Supplies the fixed option lists for picking a chord and resolves a base quality plus a colour to
 * one row of a central table. That table drives the lookups: one finds the row for a character and
 * colour pair, another lists the colours a character has, and a third narrows that list to those
 * outside the common set. The lists built here are function-local statics, created on first call
 * and then shared by reference, while the filtered lists are fresh copies.
 */
#include "editor/chord/ChordChoiceTables.h"

#include "engine/ScaleLens.h"

namespace ChordChoiceTables
{
const std::vector<ChordQualityChoice>& chordQualityChoices()
{
    // clang-format off
    static const std::vector<ChordQualityChoice> choices {
        { "", "major", "None" },           { "5", "5", "None" },
        { "m", "m", "None" },              { "sus2", "sus2", "None" },
        { "sus4", "sus4", "None" },        { "aug", "aug", "None" },
        { "dim", "dim", "None" },          { "6", "major", "6" },
        { "m6", "m", "6" },                { "add9", "major", "add9" },
        { "m(add9)", "m", "add9" },        { "7", "major", "7" },
        { "m7", "m", "7" },                { "maj7", "major", "maj7" },
        { "m(maj7)", "m", "maj7" },        { "7sus4", "sus4", "7" },
        { "dim7", "dim", "7" },            { "m7b5", "m", "7b5" },
        { "6/9", "major", "6/9" },         { "m6/9", "m", "6/9" },
        { "9", "major", "9" },             { "m9", "m", "9" },
        { "maj9", "major", "maj9" },       { "m(maj9)", "m", "maj9" },
        { "9sus4", "sus4", "9" },          { "11", "major", "11" },
        { "m11", "m", "11" },              { "maj11", "major", "maj11" },
        { "m(maj11)", "m", "maj11" },      { "13", "major", "13" },
        { "m13", "m", "13" },              { "m13add11", "m", "13add11" },
        { "m13(#11)", "m", "13(#11)" },    { "maj13", "major", "maj13" },
        { "m(maj13)", "m", "maj13" },      { "13sus4", "sus4", "13" },
        { "maj7sus4", "sus4", "maj7" },    { "maj13sus4", "sus4", "maj13" },
        { "7b5", "major", "7b5" },         { "7#5", "major", "7#5" },
        { "7b9", "major", "7b9" },         { "7#9", "major", "7#9" },
        { "7#11", "major", "7#11" },       { "7alt", "major", "7alt" },
        { "9#11", "major", "9#11" },       { "13b9", "major", "13b9" },
        { "13#9", "major", "13#9" },       { "13#11", "major", "13#11" },
        { "9#5", "major", "9#5" },         { "maj7#5", "major", "maj7#5" },
        { "maj9#5", "major", "maj9#5" },   { "maj13(#5)", "major", "maj13(#5)" },
        { "maj7(#11)", "major", "maj7(#11)" }, { "maj9(#11)", "major", "maj9(#11)" },
        { "maj13(#11)", "major", "maj13(#11)" },
    };
    // clang-format on

    return choices;
}

const std::array<QualityPadChoice, 7>& qualityPadChoices()
{
    // The second string of each pad must match a character in the table exactly; these follow the
    // same order as baseQualityChoices().
    static const std::array<QualityPadChoice, 7> pads{{
        {"Maj", "major"},
        {"Power", "5"},
        {"Min", "m"},
        {"Sus 2", "sus2"},
        {"Sus 4", "sus4"},
        {"Aug", "aug"},
        {"Dim", "dim"},
    }};

    return pads;
}

const juce::StringArray& baseQualityChoices()
{
    static const juce::StringArray characters{"major", "5", "m", "sus2", "sus4", "aug", "dim"};
    return characters;
}

const juce::StringArray& commonExtensionChoices()
{
    // Not every character has all of these: "sus2" has only "None", so pairing it with "7" finds
    // no row.
    static const juce::StringArray colors{"None", "6", "add9", "7", "maj7", "9"};
    return colors;
}

const juce::StringArray& rootChoices()
{
    return ScaleLens::noteNames();
}

const std::array<DurationShortcut, 6>& durationShortcuts()
{
    static const std::array<DurationShortcut, 6> shortcuts{{
        {"0.25 bar", "0.25"},
        {"0.50 bar", "0.5"},
        {"1 bar", "1"},
        {"2 bars", "2"},
        {"4 bars", "4"},
        {"8 bars", "8"},
    }};

    return shortcuts;
}

const ChordQualityChoice* findQualityChoice (const juce::String& character, const juce::String& color)
{
    // Both strings must match exactly, including case. The returned pointer refers into the static
    // table, so callers don't own it, and they must handle null for a pair without a row.
    for (const auto& choice : chordQualityChoices())
        if (choice.character == character && choice.color == color)
            return &choice;

    return nullptr;
}

juce::StringArray colorsOfCharacter (const juce::String& character)
{
    juce::StringArray colors;

    // An unknown character yields an empty list, not an error.
    for (const auto& choice : chordQualityChoices())
        if (choice.character == character)
            colors.add (choice.color);

    return colors;
}

juce::StringArray moreColorsOfCharacter (const juce::String& character)
{
    juce::StringArray colors;

    // For "sus4", the colours None, 7, 9, 13, maj7 and maj13 shrink to 13 and maj13; for "dim",
    // nothing remains.
    for (const auto& color : colorsOfCharacter (character))
        if (!commonExtensionChoices().contains (color))
            colors.add (color);

    return colors;
}
} // namespace ChordChoiceTables
