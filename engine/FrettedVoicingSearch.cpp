/*
 * Searches every string-and-fret combination that plays a chord on guitar or bass, and keeps the
 * one with the lowest penalty score. Each constructor reduces the chord to pitch classes and
 * lists, per string, the frets that sound one of them. findBest then walks the strings
 * recursively, with frets holding the current fingering and notes the stack of pitches it sounds,
 * and offers each complete fingering's score to best. The guitar search also carries running costs
 * down the recursion so it can drop branches that cannot beat the best score so far; the bass
 * search prunes on hard limits alone. Both score functions measure a fingering through
 * FingeringShape.
 */
#include "engine/FrettedVoicingSearch.h"

#include "engine/Voicings.h"

#include <algorithm>
#include <cmath>

namespace VoicingSearch
{
namespace
{
/** What a complete fingering looks like to the hand: its sounding notes (sorted) and the shape
    of the frets. */
template <std::size_t NumStrings>
struct FingeringShape
{
    // A negative fret is a muted string and 0 an open one; open strings sound but stay out of the
    // fret range. Frets {0, -1, 2, 4} give count 3, minFret 2, fretSpan 2 and one inner muted
    // string.
    FingeringShape (const std::array<int, NumStrings>& frets, const std::array<int, NumStrings>& openStrings) noexcept
    {
        int lowestFret = 0;
        int highestFret = 0;
        int frettedCount = 0;
        int lastSounding = -1;

        for (std::size_t s = 0; s < NumStrings; ++s)
        {
            const auto fret = frets[s];

            if (fret < 0)
                continue;

            const auto note = openStrings[s] + fret;
            notes[count++] = note;

            if (firstSounding < 0)
            {
                firstSounding = static_cast<int> (s);
                firstSoundingNote = note;
            }

            lastSounding = static_cast<int> (s);

            if (fret == 0)
            {
                anyOpen = true;
                continue;
            }

            lowestFret = frettedCount == 0 ? fret : std::min (lowestFret, fret);
            highestFret = frettedCount == 0 ? fret : std::max (highestFret, fret);
            ++frettedCount;
        }

        // With nothing fretted both values are 0, so an all-open fingering counts as the lowest
        // position with no stretch.
        minFret = frettedCount > 0 ? lowestFret : 0;
        fretSpan = frettedCount > 1 ? highestFret - lowestFret : 0;

        // Only mutes between the first and last sounding string count. With no string sounding
        // both ends are -1 and the loop does not run.
        for (int s = firstSounding + 1; s < lastSounding; ++s)
            if (frets[static_cast<std::size_t> (s)] < 0)
                ++innerMutedStrings;

        std::sort (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (count));
    }

    // Views this object's own array, so the span must not outlive the shape.
    std::span<const int> sortedNotes() const noexcept { return { notes.data(), count }; }

    // Relies on the constructor's sort, which puts equal notes next to each other.
    bool hasUnison() const noexcept
    {
        return std::adjacent_find (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (count)) != notes.begin() + static_cast<std::ptrdiff_t> (count);
    }

    // Only the first count entries are real notes; the rest stay 0 and must not be read as
    // pitches.
    std::array<int, NumStrings> notes {};
    std::size_t count = 0;
    int minFret = 0;
    int fretSpan = 0;
    int innerMutedStrings = 0;
    int firstSounding = -1;
    // First in string order, not in pitch: a later string can sound lower, so this may differ from
    // the first sorted note.
    int firstSoundingNote = -1;
    bool anyOpen = false;
};

// Gives each string its muted choice followed by the matching frets in ascending order. For an
// open string at 40 and pitch classes 0, 4 and 7, the first frets listed are 0 (note 40), 3 (43)
// and 8 (48).
template <std::size_t NumStrings>
std::array<std::vector<StringChoice>, NumStrings> buildChoices (const std::array<int, NumStrings>& openStrings,
                                                                 int highestFret,
                                                                 const std::vector<int>& chordPitchClasses)
{
    std::array<std::vector<StringChoice>, NumStrings> choices;

    for (std::size_t s = 0; s < NumStrings; ++s)
    {
        choices[s].push_back ({});

        for (int fret = 0; fret <= highestFret; ++fret)
        {
            const auto note = openStrings[s] + fret;

            if (Voicings::pitchClassMatchesAny (pitchClassOf (note), chordPitchClasses))
                choices[s].push_back ({ fret, note });
        }
    }

    return choices;
}

// Reads only strings 0 to upToString, so entries for strings not yet chosen have no influence.
// Open and muted strings are ignored: frets 0, 3 and 8 span 5.
template <std::size_t NumStrings>
bool fretSpanFits (const std::array<int, NumStrings>& frets, int upToString, int maxSpan) noexcept
{
    int lowest = INT_MAX;
    int highest = 0;

    for (int s = 0; s <= upToString; ++s)
    {
        const auto fret = frets[static_cast<std::size_t> (s)];

        if (fret > 0)
        {
            lowest = std::min (lowest, fret);
            highest = std::max (highest, fret);
        }
    }

    return lowest == INT_MAX || highest - lowest <= maxSpan;
}

/** Sounding count per pitch class, by interval above the root. */
std::array<int, 12> countIntervals (std::span<const int> notes, int rootPitchClass) noexcept
{
    std::array<int, 12> counts {};

    for (const auto note : notes)
        ++counts[static_cast<std::size_t> (intervalAbove (note, rootPitchClass))];

    return counts;
}

// Chord tones whose absence a guitarist notices beyond root, third, fifth and seventh.
constexpr IntervalMask kGuitarOtherTones = maskOf ({ 1, 2, 5, 8, 9, 10, 11 });

// Tones that blur a bass line.
constexpr IntervalMask kBassColourTones = maskOf ({ 1, 2, 5, 9 });
} // namespace

//==============================================================================
Guitar::Guitar (const std::vector<int>& chordTones, int rootPc, const std::vector<int>* previousVoicing)
    : rootPitchClass (pitchClassOf (rootPc)), previous (previousVoicing)
{
    // An early return here leaves chordPitchClasses empty, which is what findBest tests before
    // searching.
    if (chordTones.empty())
        return;

    chordPitchClasses = Voicings::uniquePitchClassesForNotes (chordTones);

    if (chordPitchClasses.empty())
        return;

    chordHasRoot = Voicings::pitchClassMatchesAny (rootPitchClass, chordPitchClasses);
    chordHasThird = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kThird));
    chordHasAnyFifth = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kAnyFifth));
    chordHasSeventh = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kSeventh));

    choices = buildChoices (kOpenStrings, kHighestFret, chordPitchClasses);
    // A chord of two pitch classes needs two sounding notes; one of five still needs only three.
    minNotes = std::min<std::size_t> (chordPitchClasses.size(), 3);
    frets.fill (-1);

    for (std::size_t s = 0; s < choices.size(); ++s)
    {
        // One entry is stored per choice, the muted one included, so the same index addresses
        // choices and choiceTraits in enumerate.
        for (const auto& choice : choices[s])
        {
            ChoiceTraits traits;

            if (choice.sounds())
            {
                traits.interval = intervalAbove (choice.note, rootPitchClass);
                // Each note is priced alone so extend can add the prices up. The bound in
                // canStillWin needs that sum to be no more than what score charges for the whole
                // voicing.
                traits.nearestNoteCost = previous.nearestNoteCost (std::span<const int> (&choice.note, 1));
            }

            choiceTraits[s].push_back (traits);
        }
    }
}

std::vector<int> Guitar::findBest()
{
    if (chordPitchClasses.empty())
        return {};

    enumerate (0, {});
    return best.toVoicing();
}

// Depth-first over the strings. The notes stack must be back to its entry state on return, so each
// push below is matched by a pop after the recursion.
void Guitar::enumerate (int stringIndex, const PartialFingering& partial)
{
    if (stringIndex == kNumStrings)
    {
        best.offer (score (frets), notes.view());
        return;
    }

    const auto s = static_cast<std::size_t> (stringIndex);
    const auto stringsAfter = static_cast<std::size_t> (kNumStrings - 1 - stringIndex);

    for (std::size_t c = 0; c < choices[s].size(); ++c)
    {
        const auto& choice = choices[s][c];

        if (choice.sounds() && notes.contains (choice.note))
            continue; // two strings never sound the same MIDI note

        const auto extended = extend (partial, stringIndex, choice, choiceTraits[s][c]);

        // Adding strings can only widen the span, so no completion could bring it back within the
        // limit. Leaving before the push means there is nothing to undo.
        if (extended.fretSpan() > kMaxFretSpan)
            continue;

        if (choice.sounds())
            notes.push (choice.note);

        frets[s] = choice.fret;

        // The first test drops branches too short of strings: with no note sounding, two strings
        // left and minNotes 3, the minimum is out of reach. It counts the note just pushed, so the
        // push has to come first.
        if (notes.size() + stringsAfter >= minNotes && canStillWin (extended, stringIndex))
            enumerate (stringIndex + 1, extended);

        if (choice.sounds())
            notes.pop();
    }

    frets[s] = -1;
}

// Returns an updated copy, so the caller's partial stays valid for the next choice on the same
// string.
Guitar::PartialFingering Guitar::extend (const PartialFingering& partial,
                                         int stringIndex,
                                         const StringChoice& choice,
                                         const ChoiceTraits& traits) const noexcept
{
    auto extended = partial;

    if (! choice.sounds())
        return extended;

    const auto interval = traits.interval;

    if (extended.firstSounding < 0)
    {
        extended.firstSounding = stringIndex;
        extended.firstSoundingIsRoot = interval == 0;
    }
    else
    {
        // Mutes are charged only once a later string sounds, since until then they may turn out to
        // be trailing. Sounding strings 1 and 4 add two.
        extended.innerMutedStrings += stringIndex - extended.lastSounding - 1;
    }

    extended.lastSounding = stringIndex;

    if (choice.fret > 0)
    {
        extended.lowestFret = std::min (extended.lowestFret, choice.fret);
        extended.highestFret = std::max (extended.highestFret, choice.fret);
    }

    // The first note of an interval is free and each repeat pays. These weights must match the
    // doubling penalties in score, or the bound no longer fits the real score.
    if (extended.intervalCounts[static_cast<std::size_t> (interval)]++ > 0)
        extended.doublingCost += interval == 0 ? 2 : maskHas (kAnyFifth, interval) ? 5 : 14;

    extended.nearestNoteCost += traits.nearestNoteCost;
    return extended;
}

// The least any completion of the strings chosen so far can score: the terms that only grow
// as strings are added, less every bonus still within reach. Only a strictly lower score can
// replace the best fingering, so skipping a subtree that can't get below it changes nothing.
bool Guitar::canStillWin (const PartialFingering& partial, int upToString) const noexcept
{
    // Until a fingering has been accepted there is no score to compare with, so nothing may be
    // cut.
    if (! best.isFound())
        return true;

    long long bound = 14LL * partial.innerMutedStrings + partial.doublingCost + partial.nearestNoteCost;

    // A lower fret later costs 12 per step of span for 2 saved on the position.
    if (partial.lowestFret != PartialFingering::kNoFret)
    {
        const auto span = partial.fretSpan();
        bound += 12LL * span + 2LL * partial.lowestFret + (span == kMaxFretSpan ? 24 : 0);
    }

    // Each bonus that score can subtract has to be subtracted here too; a new one added there
    // alone would make this cut winning branches. Penalties left out, such as those for missing
    // tones, only make the bound lower, which costs time but not correctness.
    bound -= 14 + 4; // root in the bass, open position

    // Once a string sounds, this bonus is settled. Before that it is open only while string 2 or a
    // lower index is still to come.
    if (partial.firstSounding >= 0 ? (partial.firstSounding <= 2 && partial.firstSoundingIsRoot) : upToString < 2)
        bound -= 8; // root on a low string

    return bound < best.getScore();
}

// Lower is better, and bonuses can take the total below zero. kUnsetScore marks a fingering that
// breaks a hard limit.
int Guitar::score (const Frets& fingering) const
{
    const FingeringShape<kNumStrings> shape (fingering, kOpenStrings);
    const auto n = shape.count;

    if (n == 0 || n < minNotes || shape.hasUnison() || shape.fretSpan > kMaxFretSpan)
        return kUnsetScore;

    const auto sorted = shape.sortedNotes();
    const auto k = chordPitchClasses.size();
    // A span of 3 starting at fret 5 costs 36 + 10 = 46, so stretch weighs far more than position.
    long long score = 12 * shape.fretSpan + 2 * shape.minFret;

    if (shape.fretSpan == kMaxFretSpan)
        score += 24;

    score += 14 * shape.innerMutedStrings;

    if (n >= 6)
        score += 22 * (static_cast<long long> (n) - 5);

    if (n <= 2 && k >= 3)
        score += 30;

    const auto intervals = intervalMaskOf (sorted, rootPitchClass);
    const auto hasRoot = maskHas (intervals, 0);

    if (chordHasRoot && ! hasRoot)
        score += 45;

    if (chordHasThird && ! masksMeet (intervals, kThird))
        score += 55;

    if (chordHasSeventh && ! masksMeet (intervals, kSeventh))
        score += 28;

    // A missing fifth matters less when the chord has a third to define it.
    if (chordHasAnyFifth && ! masksMeet (intervals, kAnyFifth))
        score += chordHasThird ? 8 : 18;

    // Intervals 10 and 11 are in the mask as well, so a missing tone there pays this 10 on top of
    // any seventh penalty above.
    for (const auto pitchClass : chordPitchClasses)
    {
        const auto interval = intervalAbove (pitchClass, rootPitchClass);

        if (! maskHas (intervals, interval) && maskHas (kGuitarOtherTones, interval))
            score += 10;
    }

    const auto counts = countIntervals (sorted, rootPitchClass);

    // Three roots and two fifths cost 2 * 2 + 5 = 9, the same total extend reaches note by note.
    for (std::size_t interval = 0; interval < counts.size(); ++interval)
    {
        const auto extra = counts[interval] - 1;

        if (extra <= 0)
            continue;

        if (interval == 0)
            score += 2 * extra;
        else if (maskHas (kAnyFifth, static_cast<int> (interval)))
            score += 5 * extra;
        else
            score += 14 * extra;
    }

    // A root that sounds above the lowest note costs 8; a fingering without the root gets neither
    // adjustment.
    if (intervalAbove (sorted.front(), rootPitchClass) == 0)
        score -= 14;
    else if (hasRoot)
        score += 8;

    if (shape.firstSounding <= 2 && intervalAbove (shape.firstSoundingNote, rootPitchClass) == 0)
        score -= 8;

    // Position is free up to fret 7, then costs 6 per fret: a lowest fret of 9 adds 12.
    if (shape.anyOpen && shape.minFret <= 3)
        score -= 4;
    else if (shape.minFret > 7)
        score += 6 * (shape.minFret - 7);

    if (previous.isPresent())
    {
        score += previous.nearestNoteCost (sorted);
        score += absDifference (sorted.front(), previous.first);
    }
    else
    {
        // With no earlier voicing to follow, the mean is drawn toward note 55. The cast drops the
        // fraction, so a mean of 58.7 costs 3.
        score += static_cast<long long> (std::abs (meanOf (sorted) - 55.0));
    }

    return finishScore (score);
}

//==============================================================================
BassGuitar::BassGuitar (const std::vector<int>& chordTones, int rootPc, const std::vector<int>* previousVoicing)
    : rootPitchClass (pitchClassOf (rootPc)), previous (previousVoicing)
{
    if (chordTones.empty())
        return;

    const auto chordPitchClasses = Voicings::uniquePitchClassesForNotes (chordTones);

    if (chordPitchClasses.empty())
        return;

    hasChord = true;
    chordHasThird = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kThird));
    chordHasPerfectFifth = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kPerfectFifth));
    chordHasAlteredFifth = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kAlteredFifth));
    chordHasSeventh = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kSeventh));

    choices = buildChoices (kOpenStrings, kHighestFret, chordPitchClasses);
    frets.fill (-1);
}

// hasChord stays false when the constructor received no usable tones, and the result is then
// empty.
std::vector<int> BassGuitar::findBest()
{
    if (! hasChord)
        return {};

    enumerate (0);
    return best.toVoicing();
}

// Call it only after frets has been written for upToString, since that entry is part of the check.
bool BassGuitar::handSpanFits (int upToString) const noexcept
{
    return fretSpanFits (frets, upToString, kMaxFretSpan);
}

// Unlike the guitar search this has no score bound, so each combination within the hard limits
// reaches score, including the all-muted one, which is rejected there.
void BassGuitar::enumerate (int stringIndex)
{
    if (stringIndex == kNumStrings)
    {
        best.offer (score (frets), notes.view());
        return;
    }

    const auto s = static_cast<std::size_t> (stringIndex);

    for (const auto& choice : choices[s])
    {
        frets[s] = choice.fret;

        // Every combination counts, but one that already breaks a hard limit (a unison, a
        // fourth note, a stretch beyond five frets) can only score kUnsetScore, so its
        // completions are not worth visiting.
        if (choice.sounds())
        {
            if (notes.contains (choice.note) || notes.size() >= kMaxNotes)
                continue;

            notes.push (choice.note);

            if (handSpanFits (stringIndex))
                enumerate (stringIndex + 1);

            notes.pop();
        }
        else
        {
            enumerate (stringIndex + 1);
        }
    }

    frets[s] = -1;
}

int BassGuitar::score (const Frets& fingering) const
{
    const FingeringShape<kNumStrings> shape (fingering, kOpenStrings);
    const auto n = shape.count;

    if (n == 0 || n > kMaxNotes || shape.hasUnison() || shape.fretSpan > kMaxFretSpan)
        return kUnsetScore;

    const auto sorted = shape.sortedNotes();
    const auto lowest = sorted.front();
    long long score = 10 * shape.fretSpan;

    if (shape.fretSpan == kMaxFretSpan)
        score += 24;

    score += 10 * shape.innerMutedStrings;

    if (shape.minFret > 12)
        score += 5 * (shape.minFret - 12);

    if (n == 1)
        score += 10;

    // Three notes are tolerated only when the lowest is at 48 or above; below that they cost 55.
    if (n == 3)
        score += lowest >= 48 ? 14 : 55;

    const auto intervals = intervalMaskOf (sorted, rootPitchClass);
    const auto lowestIsRoot = intervalAbove (lowest, rootPitchClass) == 0;

    // With the lowest note at 42 or below, a second note 7 semitones up is free over the root but
    // costs 24 over another tone; at 6 or less it costs 45 either way.
    if (n >= 2 && lowest <= 42)
    {
        const auto gap = sorted[1] - lowest;

        // Close intervals in the low register turn to mud.
        if (gap <= 6)
            score += 45;
        else if (gap <= 11 && ! lowestIsRoot)
            score += 24;
    }

    // Root terms dominate: a root that is lowest and on string 0 or 1 earns 22 + 24 + 18 = 64,
    // while a fingering without it pays 85 + 30 = 115. The charge applies even if the chord tones
    // lack the root.
    score += maskHas (intervals, 0) ? -22 : 85;
    score += lowestIsRoot ? -24 : 30;

    if (shape.firstSounding <= 1 && intervalAbove (shape.firstSoundingNote, rootPitchClass) == 0)
        score -= 18;

    const auto hasPerfectFifth = masksMeet (intervals, kPerfectFifth);
    const auto hasThird = masksMeet (intervals, kThird);
    const auto hasSeventh = masksMeet (intervals, kSeventh);

    // An absent fifth is forgiven when two or more notes sound and one is a third or seventh.
    if (hasPerfectFifth)
        score -= 12;
    else if (chordHasPerfectFifth && (n == 1 || (! hasThird && ! hasSeventh)))
        score += 10;

    if (chordHasThird)
    {
        if (hasThird)
        {
            score -= 12;

            // A third close above the bottom note is heavy on a bass.
            for (const auto note : sorted)
                if (maskHas (kThird, intervalAbove (note, rootPitchClass)) && note - lowest <= 11)
                    score += 18;
        }
        else if (! (hasPerfectFifth && ! chordHasSeventh))
        {
            // Reached unless a perfect fifth sounds in a chord without a seventh, so root and
            // fifth alone can stand for a plain triad at no charge.
            score += 20;
        }
    }

    if (chordHasSeventh)
        score += hasSeventh ? -10 : 18;

    if (chordHasAlteredFifth)
        score += masksMeet (intervals, kAlteredFifth) ? -18 : 24;

    const auto counts = countIntervals (sorted, rootPitchClass);

    for (std::size_t interval = 0; interval < counts.size(); ++interval)
    {
        const auto extra = counts[interval] - 1;

        if (extra <= 0)
            continue;

        // Only the perfect fifth gets the middle rate; a doubled altered fifth pays 18 like other
        // tones.
        if (interval == 0)
            score += 2 * extra;
        else if (interval == 7)
            score += 8 * extra;
        else
            score += 18 * extra;
    }

    // Charged per sounding note: the same colour tone in two octaves costs 36 here plus 18 for the
    // doubling.
    for (const auto note : sorted)
        if (maskHas (kBassColourTones, intervalAbove (note, rootPitchClass)))
            score += 18;

    if (previous.isPresent())
    {
        score += previous.nearestNoteCost (sorted);
        const auto distance = absDifference (lowest, previous.first);
        // Bass movement costs 2 per semitone, and 4 more for each one past an octave: a leap of 15
        // costs 30 + 12 = 42.
        score += 2 * distance + (distance > 12 ? 4 * (distance - 12) : 0);
    }
    else
    {
        score += static_cast<long long> (std::abs (meanOf (sorted) - 43.0));
    }

    return finishScore (score);
}
} // namespace VoicingSearch
