#pragma once

#include "engine/ChordData.h"
#include "engine/VoicingTypes.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class ChordEngine;

/** The bass pass that runs over a parsed progression: every recognised chord gets a bass note
    of its slash bass or, when it has none, of its root, placed in a bass register below the
    progression's octave and moved from chord to chord according to the bass-motion mode.

    Rests and unrecognised chords are skipped without resetting the line. A chord whose bass
    name the engine doesn't know, or which has no candidate in the register, never stops the
    pass.
*/
class BassMotion
{
public:
    /** Sets `bassNote` of every chord of a parsed progression (octave o puts C at 12 * o + 24). */
    static void assignBassNotes (const ChordEngine& engine,
                                 std::vector<ChordData>& chords,
                                 int octave,
                                 BassMotionMode mode);

    //==============================================================================
    /** Every note of the name's pitch class inside the octave's bass window, ascending.
        Empty for a name the engine doesn't know. */
    static std::vector<int> collectBassCandidates (const ChordEngine& engine, const juce::String& noteName, int octave);

    /** The C an octave above the bottom of the octave's bass window (48 for octave 3). */
    static int getBassRegisterCenter (const ChordEngine& engine, int octave);

    /** The candidate nearest the target, the lower one on a tie. */
    static std::optional<int> chooseClosestBassCandidate (const std::vector<int>& candidates, int target);

    /** The candidate with the best motion score from the previous bass note; repeating the
        previous note costs more the more often it has already been repeated. */
    static std::optional<int> chooseBassCandidateWithMotion (const std::vector<int>& candidates,
                                                             int target,
                                                             std::optional<int> previousBass,
                                                             BassMotionMode mode,
                                                             int repeatCount);
};
