#pragma once

#include "engine/ChordData.h"
#include "engine/VoicingTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

/** The compile-side reader of progression text: note names, the chord formula table,
    the progression parser and the chord role analysis behind the arrangement layers.

    An engine's only state is the list of tokens its last parse did not recognise, so
    every caller (and thread) makes its own. Nothing here throws: a note name the engine
    doesn't know is an empty optional, never an exception.
*/
class ChordEngine
{
public:
    /** Twelve sharp note names, index = pitch class. */
    static constexpr std::array<const char*, 12> NOTES { "C", "C#", "D", "D#", "E", "F",
                                                         "F#", "G", "G#", "A", "A#", "B" };

    /** Quality text (case-sensitive, e.g. "m7", "maj9(#11)") -> semitones above the root,
        in the table's stored order (not sorted). */
    static const std::map<juce::String, std::vector<int>> CHORD_FORMULAS;

    /** Pitch class 0..11 of a note name. Accepts any case, the flats Db Eb Fb Gb Ab Bb
        (flat sign "b" or "B") and E#, B#; rejects Cb, blanks and double accidentals.
        Returns nothing for a name it rejects.
    */
    static std::optional<int> getNoteIndex (const juce::String& name) noexcept;

    /** The failure message of a rejected note name: "Invalid note name: " + name as passed. */
    static juce::String invalidNoteNameMessage (const juce::String& name);

    //==============================================================================
    /** Asked by a long piece of work between its steps; true gives it up. A progression
        can hold many thousands of chords, each with its own voicing search, so a caller
        that is waiting for newer input (or for shut-down) must not have to wait for the end.
    */
    using StopCheck = std::function<bool()>;

    /** Reads a whole progression into timed, voiced chords (one per non-empty token) and
        assigns bass notes. Clears and refills unrecognisedTokens.
        @param octave           octave o puts C at MIDI note 12 * o + 24
        @param defaultDuration  duration text for tokens without ":"
        @param shouldStop       asked before each token; once it says true the parse ends at
                                once and its result is incomplete (the caller discards it)
    */
    std::vector<ChordData> parseProgression (const juce::String& text,
                                             int octave,
                                             InversionType strategy,
                                             const juce::String& defaultDuration,
                                             BassMotionMode bassMotion,
                                             const StopCheck& shouldStop = {});

    /** Moves the notes by whole octaves toward octave's C when their mean is more than a
        tritone away, unless that would leave 0..127; always returns them sorted. */
    static std::vector<int> adjustVoicingToTargetOctave (const std::vector<int>& notes, int octave);

    /** Chord texts of the tokens the last parse did not recognise, in token order. */
    juce::StringArray unrecognisedTokens;

    //==============================================================================
    /** Core and extension tones of a chord's formula, with its root and acting fifth. */
    struct ChordRoleAnalysis
    {
        bool valid = false;
        int rootNote = 0;
        int rootPitchClass = 0;
        int fifthInterval = 7;
        std::vector<int> formulaIntervals;
        std::vector<int> coreIntervals;
        std::vector<int> extensionIntervals;
    };

    ChordRoleAnalysis analyzeChordRoles (const ChordData& chord, int octave, bool addExtensionsToCore) const;

    /** MIDI notes of the extensions the chord symbol names, ascending, within 0..127. */
    std::vector<int> getExplicitExtensionNotesForChord (const ChordData& chord, int octave) const;

    /** Candidate notes of one arrangement layer: 1 bass (also any other value), 2 body,
        3 shimmer top. Ascending, distinct, within 0..127. */
    std::vector<int> getArrangementNotesForChord (const ChordData& chord,
                                                  int layer,
                                                  int octave,
                                                  bool bassAddsFifth,
                                                  bool bodyAddsRoot,
                                                  bool bodyAddsFifth,
                                                  bool bodyWithShimmer) const;
};
