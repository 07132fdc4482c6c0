/*
 * Turns progression text into editable tokens and back again. Each space-separated piece is peeled
 * from the outside in: the duration after the first colon, then a marker, then a slash bass, and
 * what remains is split into root and quality. A chord's text is then rebuilt from those parts, so
 * parsing already yields the form that serialising writes. Pieces that do not read as a chord or a
 * rest keep their trimmed text and pass through unchanged.
 */
#include "engine/ProgressionTokens.h"

#include "engine/ChordQualityAliases.h"
#include "engine/Utf8Text.h"

#include <array>

namespace
{
constexpr std::array<const char*, 3> kMarkers { "{V/V}", "{TT}", "{CM}" };

bool isNoteLetter (juce::juce_wchar c)
{
    const auto upper = juce::CharacterFunctions::toUpperCase (c);
    return upper >= 'A' && upper <= 'G';
}

juce::String withDuration (const juce::String& symbol, const EditableProgressionToken& token)
{
    return token.hasExplicitDuration ? symbol + ":" + token.duration : symbol;
}
} // namespace

bool isChordNoteName (const juce::String& name)
{
    const auto length = name.length();

    if (length < 1 || length > 2 || ! isNoteLetter (name[0]))
        return false;

    return length == 1 || name[1] == '#' || name[1] == 'b';
}

juce::String canonicalChordQuality (juce::String quality)
{
    quality = quality.trim();

    // The match is exact and case-sensitive, since "m" and "M" mean different qualities. A
    // spelling without an alias comes back trimmed but otherwise as given.
    for (const auto& alias : kChordQualityAliases)
        if (quality == juce::StringRef (alias.written.data()))
            return juce::String (alias.canonical.data());

    return quality;
}

EditableProgressionToken parseProgressionToken (const juce::String& tokenText)
{
    EditableProgressionToken token;
    token.text = tokenText.trim();
    auto working = token.text;

    if (const auto colon = working.indexOfChar (':'); colon >= 0)
    {
        token.hasExplicitDuration = true;
        token.duration = working.substring (colon + 1).trim();
        working = working.substring (0, colon).trim();

        // "C:" counts as an explicit duration of "1", so it is written back as "C:1".
        if (token.duration.isEmpty())
            token.duration = "1";
    }

    // Markers must go before the slash search, because "{V/V}" contains a slash itself.
    for (const auto* marker : kMarkers)
    {
        if (working.contains (marker))
        {
            token.marker = marker;
            working = working.replace (marker, "");
            break;
        }
    }

    if (working.equalsIgnoreCase ("R"))
    {
        token.isRest = true;
        token.root = "C";
        token.quality = {};
        token.text = withDuration ("R", token);
        return token;
    }

    // Only a note name after the last slash is a bass. "C6/9" keeps its slash as part of the
    // quality, while "C6/9/E" gives quality "6/9" over bass E.
    if (const auto slash = working.lastIndexOfChar ('/'); slash >= 0)
    {
        const auto bass = working.substring (slash + 1).trim();

        if (isChordNoteName (bass))
        {
            token.slashBass = bass;
            working = working.substring (0, slash).trim();
        }
    }

    if (working.isEmpty())
    {
        token.isStructured = false;
        return token;
    }

    const auto rootLength = (working.length() >= 2 && (working[1] == '#' || working[1] == 'b')) ? 2 : 1;
    const auto root = working.substring (0, rootLength);

    if (! isChordNoteName (root))
    {
        token.isStructured = false;
        return token;
    }

    token.root = root;
    token.quality = canonicalChordQuality (working.substring (rootLength));
    token.text = withDuration (chordSymbolForToken (token), token);
    return token;
}

std::vector<EditableProgressionToken> parseProgressionTokens (const juce::String& text)
{
    std::vector<EditableProgressionToken> tokens;

    for (const auto& piece : juce::StringArray::fromTokens (Utf8Text::repaired (text).trim(), " ", {}))
        if (piece.trim().isNotEmpty())
            tokens.push_back (parseProgressionToken (piece));

    return tokens;
}

juce::String chordSymbolForToken (const EditableProgressionToken& token)
{
    if (token.isRest)
        return "R";

    if (token.isStructured)
    {
        // Applied again here so that a quality set directly on the token is still written in its
        // canonical spelling.
        auto symbol = token.root + canonicalChordQuality (token.quality);

        if (token.slashBass.isNotEmpty())
            symbol << "/" << token.slashBass;

        return symbol + token.marker;
    }

    return token.text.upToFirstOccurrenceOf (":", false, false).trim();
}

juce::String serializeProgressionTokens (const std::vector<EditableProgressionToken>& tokens)
{
    juce::StringArray pieces;

    for (const auto& token : tokens)
    {
        // Raw text still contains its own ":" part, so adding the duration here would write it
        // twice.
        const auto piece = (token.isStructured || token.isRest) ? withDuration (chordSymbolForToken (token), token)
                                                                : token.text.trim();

        if (piece.isNotEmpty())
            pieces.add (piece);
    }

    return pieces.joinIntoString (" ");
}
