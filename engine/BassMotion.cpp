/*
 * Picks one bass note per recognised chord in a single pass from first to last. assignBassNotes
 * carries the previous bass and a repeat count along; for each chord, collectBassCandidates lists
 * the notes of the wanted name in the register, and a chooser picks one by distance or by motion
 * score. Root basses also step away from notes the voicing already holds, which slash basses do
 * not.
 */
#include "engine/BassMotion.h"

#include "engine/ChordEngine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
constexpr int kLowestMidiNote = 0;
constexpr int kHighestMidiNote = 127;

// Takes long long so that callers can compute wide values and clamp them before narrowing to int.
int clampToMidi (long long value)
{
    return static_cast<int> (std::clamp<long long> (value, kLowestMidiNote, kHighestMidiNote));
}

// Octaves 1 and below share the lowest register, 9 and above the highest (which holds no
// candidate at all). Widened so that absurd octave values can't overflow.
int registerStep (int octave)
{
    return static_cast<int> (std::clamp<long long> (static_cast<long long> (octave) - 1, 0, 8));
}

// Both ends belong to the window.
struct BassWindow
{
    int low = 0;
    int high = 0;
};

// Octave 3 gives k = 2 and the window 36 to 56. That is 21 notes, so C to G# have two candidates
// (C: 36 and 48) and A to B only one (A: 45).
BassWindow bassWindow (int octave)
{
    const auto k = registerStep (octave);
    return { clampToMidi (12LL * k + 12), clampToMidi (12LL * k + 32) };
}

bool isChordNote (const ChordData& chord, int note)
{
    return std::find (chord.chordNotes.begin(), chord.chordNotes.end(), note) != chord.chordNotes.end();
}

// A root bass that doubles a voiced note moves down to the next candidate that doesn't.
int avoidChordNotes (const ChordData& chord, const std::vector<int>& candidates, int pick)
{
    if (! isChordNote (chord, pick))
        return pick;

    // Candidates ascend, so the reverse walk finds the nearest free one below the pick. With 36
    // and 48 available and 48 voiced, the bass becomes 36; if no lower one is free, the doubling
    // is accepted.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (*it < pick && ! isChordNote (chord, *it))
            return *it;

    return pick;
}

std::optional<int> chooseRootBass (const ChordEngine& engine,
                                   const ChordData& chord,
                                   int octave,
                                   BassMotionMode mode,
                                   std::optional<int> previousBass)
{
    const auto candidates = BassMotion::collectBassCandidates (engine, chord.root, octave);

    if (candidates.empty())
        return std::nullopt;

    std::optional<int> pick;

    if (previousBass.has_value())
    {
        // Root chords never build up a repeat penalty: a held root is a pedal, not a rut.
        pick = BassMotion::chooseBassCandidateWithMotion (candidates, *previousBass, previousBass, mode, 0);
    }
    else
    {
        // The first bass aims at the root's own note in the register, held within centre - 12 to
        // centre + 8. At octave 3 the centre is 48: C aims at 48 and gets it, while A aims at 57,
        // is held to 56 and gets 45.
        const auto centre = BassMotion::getBassRegisterCenter (engine, octave);
        const auto low = clampToMidi (centre - 12LL);
        const auto high = clampToMidi (centre + 8LL);
        const auto rootPitchClass = ChordEngine::getNoteIndex (chord.root).value_or (0);
        const auto rootNote = rootPitchClass + 12LL * octave + 12;
        const auto target = rootNote < low ? low : static_cast<int> (std::min<long long> (rootNote, high));
        pick = BassMotion::chooseClosestBassCandidate (candidates, target);
    }

    if (! pick.has_value())
        return std::nullopt;

    return avoidChordNotes (chord, candidates, *pick);
}

// Requires a chord with voiced notes, because the lowest one is dereferenced below;
// assignBassNotes skips chords without any.
std::optional<int> chooseSlashBass (const ChordEngine& engine,
                                    const ChordData& chord,
                                    int octave,
                                    BassMotionMode mode,
                                    std::optional<int> previousBass,
                                    int repeatCount)
{
    const auto candidates = BassMotion::collectBassCandidates (engine, chord.slashBass, octave);

    if (candidates.empty())
        return std::nullopt;

    if (previousBass.has_value())
        return BassMotion::chooseBassCandidateWithMotion (candidates, *previousBass, previousBass, mode, repeatCount);

    // Nothing to move from yet: sit an octave below the voicing.
    const auto lowestVoiced = *std::min_element (chord.chordNotes.begin(), chord.chordNotes.end());
    const auto target = static_cast<int> (std::clamp<long long> (lowestVoiced - 12LL, INT_MIN, INT_MAX));
    return BassMotion::chooseClosestBassCandidate (candidates, target);
}
} // namespace

//==============================================================================
void BassMotion::assignBassNotes (const ChordEngine& engine,
                                  std::vector<ChordData>& chords,
                                  int octave,
                                  BassMotionMode mode)
{
    std::optional<int> previousBass;
    int repeatCount = 0;

    for (auto& chord : chords)
    {
        if (! chord.recognised || chord.chordNotes.empty())
            continue;

        // A slash name the engine doesn't know is ignored: the chord takes its root bass.
        const auto slashIsKnown = chord.slashBass.isNotEmpty() && engine.getNoteIndex (chord.slashBass).has_value();

        chord.bassNote = slashIsKnown ? chooseSlashBass (engine, chord, octave, mode, previousBass, repeatCount)
                                      : chooseRootBass (engine, chord, octave, mode, previousBass);

        // The count covers repeats already made, so the first repeat is scored with 0 and the
        // second with 1.
        const auto repeated = chord.bassNote.has_value() && previousBass.has_value() && *chord.bassNote == *previousBass;
        repeatCount = repeated ? repeatCount + 1 : 0;
        // A chord that found no candidate clears the previous bass, so the next chord chooses as
        // if it were the first.
        previousBass = chord.bassNote;
    }
}

std::vector<int> BassMotion::collectBassCandidates (const ChordEngine& engine, const juce::String& noteName, int octave)
{
    std::vector<int> candidates;
    const auto pitchClass = engine.getNoteIndex (noteName);

    if (! pitchClass.has_value())
        return candidates;

    const auto window = bassWindow (octave);

    // The highest note reachable here is 11 + 96 = 107, below the top register's window, which
    // starts at 108.
    for (int j = 0; j <= 96; j += 12)
    {
        const auto note = *pitchClass + j;

        if (note >= window.low && note <= window.high)
            candidates.push_back (note);
    }

    return candidates;
}

int BassMotion::getBassRegisterCenter (const ChordEngine&, int octave)
{
    return 12 * registerStep (octave) + 24;
}

std::optional<int> BassMotion::chooseClosestBassCandidate (const std::vector<int>& candidates, int target)
{
    std::optional<int> best;
    long long bestDistance = 0;

    for (const auto candidate : candidates)
    {
        const auto distance = std::llabs (static_cast<long long> (candidate) - target);

        // The strict comparison keeps the earlier candidate on a tie, which is the lower one only
        // because candidates ascend: target 42 between 36 and 48 gives 36.
        if (! best.has_value() || distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return best;
}

// The lowest score wins. Both callers here pass the previous bass as the target, so the base score
// is three times the step. Outside moving mode, with the bass held at 48 and candidates 36 and 48,
// staying costs 12, 24, then 36 as repeatCount goes 0, 1, 2, while 36 costs 2 * 12 + 12 = 36. The
// tie at the third repeat goes to 36, which comes first.
std::optional<int> BassMotion::chooseBassCandidateWithMotion (const std::vector<int>& candidates,
                                                              int target,
                                                              std::optional<int> previousBass,
                                                              BassMotionMode mode,
                                                              int repeatCount)
{
    if (candidates.empty())
        return std::nullopt;

    if (mode == BassMotionMode::strict || ! previousBass.has_value())
        return chooseClosestBassCandidate (candidates, target);

    const auto moving = mode == BassMotionMode::moving;
    const auto penalty = (static_cast<long long> (std::max (repeatCount, 0)) + 1) * (moving ? 18 : 12);

    std::optional<int> best;
    long long bestScore = 0;

    for (const auto candidate : candidates)
    {
        const auto dt = std::llabs (static_cast<long long> (candidate) - target);
        const auto dp = std::llabs (static_cast<long long> (candidate) - *previousBass);
        auto score = 2 * dt + dp;

        // Small steps are favoured, leaps beyond an octave and standing still are not.
        if (candidate == *previousBass)
            score += penalty;
        else if (dp <= 5)
            score += moving ? -6 : -2;
        else if (dp <= 8)
            score += moving ? -3 : 0;
        else if (dp > 12)
            score += moving ? dp - 12 : 2 * dp - 24;

        if (! best.has_value() || score < bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }

    return best;
}
