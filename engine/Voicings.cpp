/*
 * Runs the voicing search for one playing style per call and offers small pitch-class helpers.
 * Each choose method builds a search from the chord tones, the root pitch class and the optional
 * previous voicing, then returns its best candidate. The class keeps no state, so a caller that
 * wants smooth movement between chords must pass the last result back in.
 */
#include "engine/Voicings.h"

#include "engine/FrettedVoicingSearch.h"
#include "engine/KeyboardVoicingSearch.h"

#include <algorithm>

std::vector<int> Voicings::choosePlayablePianoVoicing (const std::vector<int>& chordTones,
                                                       int rootPitchClass,
                                                       const std::vector<int>* previousVoicing)
{
    // The search object is a temporary that ends with this statement; the pointer is handed on
    // unchecked.
    return VoicingSearch::Piano (chordTones, rootPitchClass, previousVoicing).findBest();
}

std::vector<int> Voicings::chooseRootlessJazzVoicing (const std::vector<int>& chordTones,
                                                      int rootPitchClass,
                                                      const std::vector<int>* previousVoicing)
{
    return VoicingSearch::Jazz (chordTones, rootPitchClass, previousVoicing).findBest();
}

std::vector<int> Voicings::choosePlayableGuitarVoicing (const std::vector<int>& chordTones,
                                                        int rootPitchClass,
                                                        const std::vector<int>* previousVoicing)
{
    return VoicingSearch::Guitar (chordTones, rootPitchClass, previousVoicing).findBest();
}

std::vector<int> Voicings::choosePlayableBassVoicing (const std::vector<int>& chordTones,
                                                      int rootPitchClass,
                                                      const std::vector<int>* previousVoicing)
{
    return VoicingSearch::BassGuitar (chordTones, rootPitchClass, previousVoicing).findBest();
}

//==============================================================================
std::vector<int> Voicings::uniquePitchClassesForNotes (const std::vector<int>& notes)
{
    std::vector<int> pitchClasses;

    for (const auto note : notes)
    {
        // Folding copes with negative notes too: -1 becomes 11, where a plain remainder would stay
        // -1.
        const auto pitchClass = VoicingSearch::pitchClassOf (note);

        // Notes 60, 64, 67, 72 give 0, 4, 7. The list can't grow past twelve entries, so a linear
        // search is enough.
        if (! pitchClassMatchesAny (pitchClass, pitchClasses))
            pitchClasses.push_back (pitchClass);
    }

    return pitchClasses;
}

bool Voicings::hasChordToneRole (const std::vector<int>& pitchClasses,
                                 int rootPitchClass,
                                 const std::function<bool (int)>& isRoleInterval)
{
    // Calling an empty std::function would throw, so a missing predicate counts as no match.
    if (! isRoleInterval)
        return false;

    // The predicate sees intervals, not pitch classes: with root 2, pitch class 0 is tested as 10.
    // An empty list gives false.
    return std::any_of (pitchClasses.begin(), pitchClasses.end(), [&] (int pitchClass)
                        { return isRoleInterval (VoicingSearch::intervalAbove (pitchClass, rootPitchClass)); });
}

bool Voicings::pitchClassMatchesAny (int pitchClass, const std::vector<int>& pitchClasses)
{
    // Compares values exactly, so both sides must already be folded to 0..11; 12 does not match 0.
    return std::find (pitchClasses.begin(), pitchClasses.end(), pitchClass) != pitchClasses.end();
}
