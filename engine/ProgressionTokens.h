#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One token of progression text as the editor edits it. A token that is neither a rest
    nor a root with a quality is kept as raw text (isStructured false).
*/
struct EditableProgressionToken
{
    juce::String text;                  // normalised token for chords and rests; trimmed raw text otherwise
    juce::String root { "C" };          // as typed
    juce::String quality;               // canonical; empty for a major triad
    juce::String slashBass;             // as typed; empty for none
    juce::String duration { "1" };      // text after ":", never evaluated here
    juce::String marker;                // "{V/V}", "{TT}", "{CM}" or empty
    bool isRest = false;
    bool isStructured = true;
    bool hasExplicitDuration = false;

    bool operator== (const EditableProgressionToken&) const = default;
};

/** The tokens of a progression text, split at spaces only; empty pieces are skipped. */
std::vector<EditableProgressionToken> parseProgressionTokens (const juce::String& text);

/** Reads one token; never fails (unreadable text becomes an unstructured token). */
EditableProgressionToken parseProgressionToken (const juce::String& token);

/** The normalised progression text of the tokens, single spaces between them. */
juce::String serializeProgressionTokens (const std::vector<EditableProgressionToken>& tokens);

/** The token's symbol without its duration: root, canonical quality, "/" bass, marker. */
juce::String chordSymbolForToken (const EditableProgressionToken& token);

/** The one spelling the editor writes for a quality (empty for a major triad). */
juce::String canonicalChordQuality (juce::String quality);

/** A letter A..G in either case, optionally followed by "#" or a lower-case "b". */
bool isChordNoteName (const juce::String& name);
