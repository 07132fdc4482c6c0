#pragma once

#include "engine/ProgressionTokens.h"
#include "mood/AmbientGenerator.h"

#include <span>

/** One suggested chord for the slot being edited: the button text ("ii Dm"), root,
    quality (canonical) and the reason shown beside it. */
struct ContextualChordSuggestion
{
    juce::String label;
    juce::String root;
    juce::String quality;
    juce::String reason;

    bool operator== (const ContextualChordSuggestion&) const = default;
};

/** Where the edited chord sits in its progression: the progression's tokens, the slot's
    position (negative for none) and whether the slot is an existing chord (which is then
    skipped as a neighbour) or a new one. */
struct ChordSlot
{
    std::span<const EditableProgressionToken> contextTokens;
    int contextIndex = 0;
    bool hasContext = false;

    /** Position of the token before the slot, -1 for none. */
    int previousPosition() const;

    /** Position of the token after the slot; past the end when there is none. */
    int nextPosition() const;

    const EditableProgressionToken* previousToken() const;
    const EditableProgressionToken* nextToken() const;
};

/** The chords the current mood suggests for a slot, written in the key: ranked scale
    degrees first (with reasons), then the key's other chords as "Also in key".
*/
namespace ContextualSuggestions
{
/** The scale degree of a chord token's root; -1 for rests, raw tokens, roots that are not
    sharp names and roots outside the scale. */
int scaleDegreeForToken (const juce::String& key, const juce::String& scale, const EditableProgressionToken& token);

/** The reason for the suggestion at a list position, by which neighbours the slot has. */
juce::String contextualSuggestionReason (const ChordSlot& slot, std::size_t position);

/** The suggestion list for the slot from the mood's ranking of its degrees (best first):
    qualities the builder cannot write become the key's triad on that degree, degrees
    without one are dropped, and the key's other chords follow. Empty when the key is not a
    sharp note name. */
std::vector<ContextualChordSuggestion>
suggestionsFromRanking (const std::vector<AmbientGenerator::RankedChordCandidate>& ranking, const ChordSlot& slot,
                        const juce::String& key, const juce::String& scale);

/** The mood's ranking for the slot, as suggestionsFromRanking turns it into suggestions. */
std::vector<ContextualChordSuggestion> makeSuggestions (const AmbientGenerator& generator, const ChordSlot& slot,
                                                        const juce::String& mood, const juce::String& key,
                                                        const juce::String& scale);
} // namespace ContextualSuggestions
