#pragma once

#include "editor/chord/ChordDraft.h"

#include <array>

/** Which roots, characters, colors and slash basses of the chord builder belong to the key
    and scale, and what its pads show for a draft. All music theory comes from ScaleLens.
*/
namespace ChordScaleFit
{
/** The note is one of the twelve sharp names and lies in the scale of the key. */
bool noteFits (const juce::String& key, const juce::String& scale, const juce::String& note);

/** Every tone of root plus quality lies in the scale of the key. */
bool characterFits (const juce::String& key, const juce::String& scale, const juce::String& root,
                    const juce::String& quality);

/** The quality of character and color fits; a color the character lacks counts as fitting. */
bool colorFits (const juce::String& key, const juce::String& scale, const juce::String& root,
                const juce::String& character, const juce::String& color);

/** The draft's chord and slash bass fit (a rest always fits). */
bool draftFits (const ChordDraft& draft, const juce::String& key, const juce::String& scale);

/** The twelve roots, those that fit first, each group in C-to-B order. */
juce::StringArray rootsInScaleOrder (const juce::String& key, const juce::String& scale);

/** The seven characters, those that fit on the root first, each group in table order. */
juce::StringArray charactersInScaleOrder (const juce::String& key, const juce::String& scale, const juce::String& root);

/** "F# is outside C Major", "Maj fits C Major". */
juce::String fitTooltip (const juce::String& name, bool fits, const juce::String& key, const juce::String& scale);

juce::String quickChordsButtonText (const juce::String& key, const juce::String& scale);
juce::String quickChordsTooltip (const juce::String& key, const juce::String& scale);

/** What one pad shows. */
struct PadState
{
    bool enabled = true;
    bool toggled = false;
    bool fits = true;
    juce::String tooltip;

    bool operator== (const PadState&) const = default;
};

/** Every pad of the Expert mode for a draft: the twelve roots, the seven characters, and
    the six common colors followed by "More". */
struct PadStates
{
    std::array<PadState, 12> roots;
    std::array<PadState, 7> characters;
    std::array<PadState, 7> colors;
};

PadStates padStatesFor (const ChordDraft& draft, const juce::String& key, const juce::String& scale);
} // namespace ChordScaleFit
