#pragma once

#include <functional>
#include <vector>

/** Exhaustive searches that turn the tones of one chord into a playable set of MIDI notes:
    a pianist's two-handed voicing, a rootless jazz voicing, a guitar fingering and a
    bass-guitar fingering.

    Every search enumerates its whole candidate space, scores each candidate with integer
    penalties and keeps the first candidate with the lowest score, so the enumeration order
    decides ties. They are pure: nothing survives a call and the same inputs always give the
    same notes.

    The chord tones are MIDI notes, ascending, root note first (root note plus each offset of
    the chord formula). The previous voicing, when given, is the voicing chosen for the chord
    before; its first and last elements count as its lowest and highest notes. Each search
    returns the chosen notes ascending and without duplicates, or an empty list when nothing
    is playable (the caller then falls back to a simpler voicing).
*/
class Voicings
{
public:
    /** Three to five notes for two hands within 32 semitones around the chord's octave,
        every pitch class once except the root, which may sound twice. */
    static std::vector<int> choosePlayablePianoVoicing (const std::vector<int>& chordTones,
                                                        int rootPitchClass,
                                                        const std::vector<int>* previousVoicing);

    /** A compact left-hand jazz voicing that prefers third, seventh and tensions over the root;
        dominant chords may borrow the ninth and the thirteenth. */
    static std::vector<int> chooseRootlessJazzVoicing (const std::vector<int>& chordTones,
                                                       int rootPitchClass,
                                                       const std::vector<int>* previousVoicing);

    /** A six-string guitar fingering (standard tuning, frets 0..12, a hand span of five frets). */
    static std::vector<int> choosePlayableGuitarVoicing (const std::vector<int>& chordTones,
                                                         int rootPitchClass,
                                                         const std::vector<int>* previousVoicing);

    /** One to three notes on a four-string bass (E A D G, frets 0..17). */
    static std::vector<int> choosePlayableBassVoicing (const std::vector<int>& chordTones,
                                                       int rootPitchClass,
                                                       const std::vector<int>* previousVoicing);

    //==============================================================================
    /** The distinct pitch classes (0..11, C = 0) of the notes, in order of first occurrence. */
    static std::vector<int> uniquePitchClassesForNotes (const std::vector<int>& notes);

    /** True when the role holds for the interval above the root (0..11) of at least one of the
        pitch classes. */
    static bool hasChordToneRole (const std::vector<int>& pitchClasses,
                                  int rootPitchClass,
                                  const std::function<bool (int)>& isRoleInterval);

    static bool pitchClassMatchesAny (int pitchClass, const std::vector<int>& pitchClasses);
};
