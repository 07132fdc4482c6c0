/*
 * Composes token text from a chord's separate parts and splits a token back into them. quality()
 * and setQuality() are the two directions between a symbol and a character with a color, both
 * working from the choice tables. buildToken() adds the length to displayText(), and fromToken()
 * replaces an empty root, slash or length with its default.
 */
#include "editor/chord/ChordDraft.h"

#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordLength.h"
#include "engine/ScaleLens.h"

namespace
{
// Canonical spelling with the major triad as "major", so "" and "maj" compare equal.
juce::String canonicalOrMajor (const juce::String& quality)
{
    const auto canonical = ScaleLens::canonicalQualityName (quality);
    return canonical.isEmpty() ? juce::String ("major") : canonical;
}

bool hasSlash (const juce::String& slash)
{
    const auto trimmed = slash.trim();
    return trimmed.isNotEmpty() && trimmed != "None";
}
} // namespace

juce::String ChordDraft::quality() const
{
    if (const auto* choice = ChordChoiceTables::findQualityChoice (character, color))
        return choice->symbol;

    return character == "major" ? juce::String() : character;
}

juce::String ChordDraft::durationValue() const
{
    return ChordLength::currentValue (lengthField, lengthText);
}

juce::String ChordDraft::displayText() const
{
    if (rest)
        return "REST";

    auto text = root + quality();

    if (hasSlash (slash))
        text << "/" << slash.trim();

    return text + markerText;
}

juce::String ChordDraft::buildToken() const
{
    const auto length = durationValue();
    auto text = rest ? juce::String ("R") : displayText();

    // One bar stays "C" and two bars give "C:2", while a chord loaded as "C:1" keeps its ":1".
    if (!explicitDuration && length == "1")
        return text;

    return text + ":" + length;
}

void ChordDraft::setQuality (const juce::String& newQuality)
{
    const auto wanted = canonicalOrMajor (newQuality);

    // Both sides are compared in canonical spelling, so an alias finds its row; the first match in
    // table order wins.
    for (const auto& choice : ChordChoiceTables::chordQualityChoices())
    {
        if (canonicalOrMajor (choice.symbol) == wanted)
        {
            character = choice.character;
            color = choice.color;
            return;
        }
    }

    // quality() will find no row for this character and return it as it stands, so the canonical
    // spelling survives.
    character = wanted;
    color = "None";
}

ChordDraft ChordDraft::fromToken (const EditableProgressionToken& token)
{
    ChordDraft draft;
    draft.explicitDuration = token.hasExplicitDuration;
    draft.markerText = token.marker;
    draft.rest = token.isRest;
    draft.root = token.root.trim().isEmpty() ? juce::String ("C") : token.root.trim();
    draft.setQuality (token.quality);
    draft.slash = token.slashBass.isEmpty() ? juce::String ("None") : token.slashBass;
    draft.lengthText = token.duration.isEmpty() ? juce::String ("1") : token.duration;
    draft.lengthField = ChordLength::displayText (draft.lengthText);
    return draft;
}
