#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The harmonic-surprise marker a progression token may carry. */
enum class SurpriseType : int
{
    none = 0,
    fifthOfFifth = 1,      // "{V/V}"
    tritoneSubstitute = 2, // "{TT}"
    chromaticMediant = 3   // "{CM}"
};

/** One parsed token of a progression: a chord, a rest or an unrecognised token, with its
    place on the timeline (512 ticks per bar) and its voiced MIDI notes.
*/
struct ChordData
{
    juce::String symbol;            // chord text before the first ":", marker removed; "R" for a rest
    double startTick = 0.0;
    double durationTicks = 0.0;
    std::vector<int> notes;         // voiced notes, ascending; empty for rests and unrecognised chords
    std::vector<int> chordNotes;    // the same voicing; the bass pass and the layer notes read this copy
    juce::String root;              // root as written; empty for rests and texts without a note letter
    bool recognised = false;
    std::optional<int> bassNote;    // set by the bass pass
    juce::String slashBass;         // note name after "/" as written; empty when there is none
    int surprise = static_cast<int> (SurpriseType::none);

    bool operator== (const ChordData&) const = default;
};
