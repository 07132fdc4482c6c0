/*
 * Proposes chords for one place in a progression. ChordSlot finds the neighbours of that place,
 * makeSuggestions turns them and the earlier chords into scale degrees for the generator to rank,
 * and suggestionsFromRanking turns the ranked degrees back into named chords. Chords of the key on
 * roots still absent are added at the end. Degrees count from 0 here, and -1 stands for no usable
 * degree. An unknown scale or key gives an empty list.
 */
#include "editor/chord/ContextualSuggestions.h"

#include "editor/chord/ChordChoiceTables.h"
#include "engine/ScaleLens.h"

#include <array>

// With four tokens, index 2 gives 1, and an index past the end, such as 9, gives 3, the last
// token. Index 0 gives -1, as nothing comes before it.
int ChordSlot::previousPosition() const
{
    if (contextIndex < 0)
        return -1;

    return std::min (contextIndex, (int)contextTokens.size()) - 1;
}

// With hasContext set, the token at the slot itself is stepped over: index 2 gives 3, otherwise 2.
// The result can equal or exceed the token count, so callers must compare it with the size before
// indexing.
int ChordSlot::nextPosition() const
{
    const auto slot = std::max (0, std::min (contextIndex, (int)contextTokens.size()));
    return slot + (hasContext ? 1 : 0);
}

// The pointer refers to an element of contextTokens and must not be kept once that list changes.
const EditableProgressionToken* ChordSlot::previousToken() const
{
    const auto position = previousPosition();
    return position >= 0 ? &contextTokens[(size_t)position] : nullptr;
}

const EditableProgressionToken* ChordSlot::nextToken() const
{
    const auto position = nextPosition();
    return position < (int)contextTokens.size() ? &contextTokens[(size_t)position] : nullptr;
}

namespace ContextualSuggestions
{
namespace
{
// The pointer leads into the list that ScaleLens::definitions() hands out and is not owned here.
// Null means that no definition has the normalised name.
const ScaleLens::Definition* findScale (const juce::String& scale)
{
    const auto name = ScaleLens::normaliseScaleName (scale);

    for (const auto& definition : ScaleLens::definitions())
        if (definition.name == name)
            return &definition;

    return nullptr;
}

// An empty canonical name is read as major, so both sides of the comparison in builderCanWrite
// treat it alike.
juce::String canonicalOrMajor (const juce::String& quality)
{
    const auto canonical = ScaleLens::canonicalQualityName (quality);
    return canonical.isEmpty() ? juce::String ("major") : canonical;
}

bool builderCanWrite (const juce::String& quality)
{
    const auto wanted = canonicalOrMajor (quality);
    const auto& choices = ChordChoiceTables::chordQualityChoices();
    return std::any_of (choices.begin(), choices.end(),
                        [&] (const ChordQualityChoice& choice) { return canonicalOrMajor (choice.symbol) == wanted; });
}
} // namespace

int scaleDegreeForToken (const juce::String& key, const juce::String& scale, const EditableProgressionToken& token)
{
    if (token.isRest || !token.isStructured)
        return -1;

    const auto keyPitchClass = ScaleLens::pitchClassForNote (key);
    const auto rootPitchClass = ScaleLens::pitchClassForNote (token.root);
    const auto* definition = findScale (scale);

    if (keyPitchClass < 0 || rootPitchClass < 0 || definition == nullptr)
        return -1;

    // The remainder can be negative in C++, so 12 is added before the second one. For key A (9)
    // and root C (0), -9 becomes 3, which in a scale of 0, 2, 3, 5, 7, 8, 10 is degree 2. A root
    // outside the scale is not found and gives -1.
    const auto interval = ((rootPitchClass - keyPitchClass) % 12 + 12) % 12;
    const auto& intervals = definition->intervals;
    const auto found = std::find (intervals.begin(), intervals.end(), interval);
    return found != intervals.end() ? (int)std::distance (intervals.begin(), found) : -1;
}

juce::String contextualSuggestionReason (const ChordSlot& slot, std::size_t position)
{
    using Reasons = std::array<const char*, 5>;
    static const Reasons both{"Best connection", "Smooth alternative", "More colour", "Stronger turn", "Wild card"};
    static const Reasons previousOnly{"Natural next step", "Keeps the flow", "More contrast", "Fresh direction",
                                      "Wild card"};
    static const Reasons nextOnly{"Best lead-in", "Gentle approach", "More tension", "Fresh approach", "Wild card"};
    static const Reasons neither{"Strong starting point", "Gentle opening", "More colour", "Fresh direction",
                                 "Wild card"};

    // By position alone: a rest or an unreadable token still counts as a neighbour.
    const auto hasPrevious = slot.previousPosition() >= 0;
    const auto hasNext = slot.nextPosition() < (int)slot.contextTokens.size();
    const auto& reasons = hasPrevious ? (hasNext ? both : previousOnly) : (hasNext ? nextOnly : neither);
    // Positions past the fifth all share the last wording, which also keeps the index inside the
    // array.
    return reasons[std::min<std::size_t> (position, 4)];
}

std::vector<ContextualChordSuggestion> makeSuggestions (const AmbientGenerator& generator, const ChordSlot& slot,
                                                        const juce::String& mood, const juce::String& key,
                                                        const juce::String& scale)
{
    const auto* definition = findScale (scale);

    if (definition == nullptr || ScaleLens::pitchClassForNote (key) < 0)
        return {};

    const auto degreeOf = [&] (const EditableProgressionToken* token)
    { return token != nullptr ? scaleDegreeForToken (key, scale, *token) : -1; };

    std::vector<int> history;

    // Runs up to and including the previous chord, oldest first, and not at all when there is
    // none. Rests and chords off the scale are left out, so history can be shorter than the number
    // of tokens before the slot.
    for (int i = 0; i <= slot.previousPosition(); ++i)
        if (const auto degree = scaleDegreeForToken (key, scale, slot.contextTokens[(size_t)i]); degree >= 0)
            history.push_back (degree);

    const auto scaleSize = (int)definition->intervals.size();
    return suggestionsFromRanking (generator.rankChordCandidates (mood, degreeOf (slot.previousToken()),
                                                                  degreeOf (slot.nextToken()), history, scaleSize,
                                                                  scaleSize),
                                   slot, key, scale);
}

// Usable without makeSuggestions, so it checks key and scale itself. Ranked chords keep their
// order and come first, and an empty ranking still yields the key's own chords.
std::vector<ContextualChordSuggestion>
suggestionsFromRanking (const std::vector<AmbientGenerator::RankedChordCandidate>& ranking, const ChordSlot& slot,
                        const juce::String& key, const juce::String& scale)
{
    std::vector<ContextualChordSuggestion> suggestions;
    const auto* definition = findScale (scale);
    const auto keyPitchClass = ScaleLens::pitchClassForNote (key);

    if (definition == nullptr || keyPitchClass < 0)
        return suggestions;

    const auto& intervals = definition->intervals;
    const auto scaleSize = (int)intervals.size();

    // The key's own chords: the triad fallback for ranked qualities the builder can't write,
    // and the top-up after the ranked entries.
    const auto keyChords = ScaleLens::makeChordSuggestions (key, scale, scaleSize);

    // The result points into keyChords, so it is valid only within this call.
    const auto keyChordOn = [&] (const juce::String& root) -> const ScaleLens::ChordSuggestion*
    {
        for (const auto& chord : keyChords)
            if (chord.root == root)
                return &chord;

        return nullptr;
    };

    for (const auto& candidate : ranking)
    {
        // Must come before the lookup below, which uses the degree as an index into intervals.
        if (candidate.degree < 0 || candidate.degree >= scaleSize)
            continue;

        const auto root = ScaleLens::noteNames()[(keyPitchClass + intervals[(size_t)candidate.degree]) % 12];
        auto quality = canonicalChordQuality (candidate.quality);

        // The root stays and only the quality changes to that of the key's chord there. The
        // numeral and label are built afterwards, so they describe the replacement. Without a key
        // chord on that root the candidate is dropped.
        if (!builderCanWrite (quality))
        {
            const auto* triad = keyChordOn (root);

            if (triad == nullptr)
                continue;

            quality = triad->quality;
        }

        // The size before the push is the position of the new entry. Since dropped candidates are
        // not counted, the first one kept gets the top reason even if it was ranked second.
        suggestions.push_back ({ScaleLens::romanNumeralForDegree (candidate.degree, quality) + " " + root + quality,
                                root, quality, contextualSuggestionReason (slot, suggestions.size())});
    }

    // Only roots are compared, so a ranked chord keeps out the key's chord on the same root even
    // when their qualities differ.
    for (const auto& chord : keyChords)
    {
        const auto taken = std::any_of (suggestions.begin(), suggestions.end(),
                                        [&] (const ContextualChordSuggestion& s) { return s.root == chord.root; });

        if (!taken)
            suggestions.push_back ({chord.label, chord.root, chord.quality, "Also in key"});
    }

    return suggestions;
}
} // namespace ContextualSuggestions
