/*
 * Answers whether parts of a chord lie in the current scale and gathers those answers into the
 * state of the Expert pads. Notes are tested by pitch class and chords through ScaleLens, and the
 * ordering, tooltip and pad functions reuse these two tests. Nothing is stored between calls, so
 * pad states must be computed again after a change of draft, key or scale.
 */
#include "editor/chord/ChordScaleFit.h"

#include "editor/chord/ChordChoiceTables.h"
#include "engine/ScaleLens.h"

namespace ChordScaleFit
{
bool noteFits (const juce::String& key, const juce::String& scale, const juce::String& note)
{
    // Only sharp names have a pitch class here; -1 must not wrap round to B.
    const auto pitchClass = ScaleLens::pitchClassForNote (note);
    return pitchClass >= 0 && ScaleLens::scaleContainsPitchClass (key, scale, pitchClass);
}

bool characterFits (const juce::String& key, const juce::String& scale, const juce::String& root,
                    const juce::String& quality)
{
    return ScaleLens::qualityFitsScale (key, scale, root, quality);
}

// A pair without a quality has nothing to test, so it passes rather than being marked as off-key.
bool colorFits (const juce::String& key, const juce::String& scale, const juce::String& root,
                const juce::String& character, const juce::String& color)
{
    const auto* choice = ChordChoiceTables::findQualityChoice (character, color);
    return choice == nullptr || characterFits (key, scale, root, choice->symbol);
}

// An empty slash or "None" means no separate bass and passes. Another slash must be a note in the
// scale, so a name without a pitch class makes the whole draft count as outside.
bool draftFits (const ChordDraft& draft, const juce::String& key, const juce::String& scale)
{
    if (draft.rest)
        return true;

    const auto slash = draft.slash.trim();
    const auto slashFits = slash.isEmpty() || slash == "None" || noteFits (key, scale, slash);
    return slashFits && characterFits (key, scale, draft.root, draft.quality());
}

namespace
{
// Each name is tested once and both groups keep their incoming order. No name is dropped: if none
// fits, the list comes back unchanged.
juce::StringArray fittingFirst (const juce::StringArray& names, const std::function<bool (const juce::String&)>& fits)
{
    juce::StringArray fitting, others;

    for (const auto& name : names)
        (fits (name) ? fitting : others).add (name);

    fitting.addArray (others);
    return fitting;
}
} // namespace

juce::StringArray rootsInScaleOrder (const juce::String& key, const juce::String& scale)
{
    return fittingFirst (ChordChoiceTables::rootChoices(),
                         [&] (const juce::String& note) { return noteFits (key, scale, note); });
}

juce::StringArray charactersInScaleOrder (const juce::String& key, const juce::String& scale, const juce::String& root)
{
    return fittingFirst (ChordChoiceTables::baseQualityChoices(),
                         [&] (const juce::String& character) { return characterFits (key, scale, root, character); });
}

juce::String fitTooltip (const juce::String& name, bool fits, const juce::String& key, const juce::String& scale)
{
    return name + (fits ? " fits " : " is outside ") + key + " " + scale;
}

juce::String quickChordsButtonText (const juce::String& key, const juce::String& scale)
{
    return "Quick chords in " + key + " " + scale;
}

juce::String quickChordsTooltip (const juce::String& key, const juce::String& scale)
{
    return "Choose a chord from " + key + " " + scale;
}

PadStates padStatesFor (const ChordDraft& draft, const juce::String& key, const juce::String& scale)
{
    PadStates states;
    const auto enabled = !draft.rest;

    const auto& roots = ChordChoiceTables::rootChoices();

    // The position in rootChoices is also the pad index, so that list must hold twelve names in
    // the order of the pads.
    for (int k = 0; k < 12; ++k)
    {
        const auto& name = roots[k];
        const auto fits = noteFits (key, scale, name);
        states.roots[(size_t)k] = {enabled, name == draft.root, fits, fitTooltip (name, fits, key, scale)};
    }

    const auto& pads = ChordChoiceTables::qualityPadChoices();

    // Writes are not bounds-checked, so the table may have at most the seven entries that
    // states.characters can hold.
    for (size_t k = 0; k < pads.size(); ++k)
    {
        const auto fits = characterFits (key, scale, draft.root, pads[k].quality);
        states.characters[k] = {enabled, pads[k].quality == draft.character, fits,
                                fitTooltip (pads[k].label, fits, key, scale)};
    }

    const auto& common = ChordChoiceTables::commonExtensionChoices();

    // At most six common colors may be listed, since index 6 belongs to the "More" pad.
    for (int k = 0; k < common.size(); ++k)
    {
        const auto& color = common[k];
        auto& state = states.colors[(size_t)k];

        // A color the character lacks is disabled and untoggled, yet counts as fitting, in line
        // with colorFits, so it gets no off-key mark. The tooltip is left empty in both branches
        // and filled in below, once fits is known.
        if (const auto* choice = ChordChoiceTables::findQualityChoice (draft.character, color))
            state = {enabled, color == draft.color, characterFits (key, scale, draft.root, choice->symbol), {}};
        else
            state = {false, false, true, {}};

        state.tooltip = fitTooltip (color, state.fits, key, scale);
    }

    const auto hasMore = !ChordChoiceTables::moreColorsOfCharacter (draft.character).isEmpty();
    const auto commonColor = common.contains (draft.color);
    // Lit when the draft's color is not among the common ones, and the tooltip then names that
    // color, as no other color pad can show it. It is enabled only when the character has further
    // colors. fits stays true because the pad opens a choice rather than standing for one chord.
    states.colors[6] = {enabled && hasMore, !commonColor, true,
                        commonColor ? juce::String ("More colors") : "More colors; selected: " + draft.color};
    return states;
}
} // namespace ChordScaleFit
