#pragma once

#include "engine/ProgressionTokens.h"

/** The chord being edited in the chord builder: the parts its controls write, and the
    token text composed from them. A plain value; the builder keeps its parts in its own
    controls and takes a ChordDraft of them whenever it needs the token.
*/
struct ChordDraft
{
    juce::String root{"C"};
    juce::String character{"major"}; // a base character, or a quality the tables don't know
    juce::String color{"None"};
    juce::String slash{"None"}; // "None" or empty for no slash bass
    bool rest = false;
    juce::String lengthField{"1 bar"}; // what the length field shows or holds as typed
    juce::String lengthText{"1"};      // the last valid length
    juce::String markerText;           // the loaded token's surprise marker, kept as loaded
    bool explicitDuration = false;     // the loaded token carried ":" and a length

    /** The quality symbol of the character and color; a color the character lacks is
        ignored and a character outside the tables is its own quality. */
    juce::String quality() const;

    /** The length the token carries (see ChordLength::currentValue). */
    juce::String durationValue() const;

    /** "R" or root, quality, slash and marker, then ":" and the length unless the length is
        one bar and the loaded token had none. */
    juce::String buildToken() const;

    /** The chord as the builder's summary shows it: "REST", or the token without length. */
    juce::String displayText() const;

    /** Character and color for a quality, aliases normalised ("min7" is m with 7). A quality
        the tables don't know becomes the character with color "None". */
    void setQuality (const juce::String& quality);

    /** The draft the builder loads for a token. */
    static ChordDraft fromToken (const EditableProgressionToken& token);

    bool operator== (const ChordDraft&) const = default;
};
