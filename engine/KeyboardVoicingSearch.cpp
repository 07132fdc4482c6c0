/*
 * Chooses the notes of a two-handed or a jazz voicing by depth-first search over a pool of allowed
 * notes near the octave of the first chord tone. The constructors turn the chord into role flags,
 * note limits and the ascending pool. findBest then starts the recursion, which pushes and pops
 * notes on one shared candidate and offers each large enough set, with its score, to the best
 * candidate. Scores are penalties, so bonuses are negative and the lowest total wins. The piano
 * search also carries a running cost that lets it drop branches early, so its pruning figures must
 * stay in step with its score.
 */
#include "engine/KeyboardVoicingSearch.h"

#include "engine/Voicings.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace VoicingSearch
{
namespace
{
// Takes a long long so that window arithmetic done near the int limits reaches the clamp without
// overflow; the narrowing happens once the value is within 0..127.
int clampToMidi (long long note)
{
    return static_cast<int> (std::clamp<long long> (note, 0, 127));
}

/** The C at or below the note (toward zero for negative notes), widened against overflow. */
long long octaveBase (int note)
{
    // Integer division drops the remainder, so 67 gives 60 and -5 gives 0.
    return (static_cast<long long> (note) / 12) * 12;
}

// Both ends are inclusive and the result ascends. The searches depend on that order: they stop at
// the first note out of reach, and treat the first note chosen as the lowest.
std::vector<int> notesWithPitchClasses (int low, int high, IntervalMask pitchClasses)
{
    std::vector<int> notes;

    for (int note = low; note <= high; ++note)
        if (maskHas (pitchClasses, pitchClassOf (note)))
            notes.push_back (note);

    return notes;
}

// Sets one bit per pitch class, so repeated entries collapse and the order of the list does not
// matter.
IntervalMask pitchClassMaskOf (const std::vector<int>& pitchClasses)
{
    IntervalMask mask = 0;

    for (const auto pitchClass : pitchClasses)
        mask = static_cast<IntervalMask> (mask | (1u << pitchClassOf (pitchClass)));

    return mask;
}

// What leaving out a chord tone costs the pianist, by its interval above the root. The
// perfect fifth (16) is cheaper when third and seventh already define the chord.
constexpr std::array<int, 12> kPianoMissingToneWeight { 34, 20, 20, 70, 70, 20, 42, 16, 42, 20, 56, 56 };
// Replaces the 16 in the table. Score also charges a missing perfect fifth directly, so the two
// add up: 4 + 4 = 8 beside a third and seventh, otherwise 18 + 16 = 34.
constexpr int kPianoMissingFifthBesideThirdAndSeventh = 4;

// Tones that muddy the bottom of a piano voicing.
constexpr IntervalMask kPianoStableTones = maskOf ({ 0, 3, 4, 7, 10, 11 });
// Used together with the stable tones, and both charges can hit one note: near the bottom a ninth
// (interval 2) pays 42 + 24 = 66, a third pays the 24 alone, and a root or fifth pays nothing.
constexpr IntervalMask kPianoLowClutterFree = maskOf ({ 0, 7 });

// Tensions that rub against the bottom of a jazz voicing, and the guide tones that may sit
// under a rootless one.
constexpr IntervalMask kJazzLowRub = maskOf ({ 1, 2, 5, 6, 8 });
constexpr IntervalMask kJazzRootlessBass = maskOf ({ 3, 4, 9, 10, 11 });
} // namespace

//==============================================================================
Piano::Piano (const std::vector<int>& chordTones, int rootPc, const std::vector<int>* previousVoicing)
    : rootPitchClass (pitchClassOf (rootPc)), previous (previousVoicing)
{
    // Leaving here keeps the pool empty, which findBest answers with an empty voicing. It also
    // protects the front() call below, which needs at least one tone.
    if (chordTones.empty())
        return;

    chordPitchClasses = Voicings::uniquePitchClassesForNotes (chordTones);

    if (chordPitchClasses.empty())
        return;

    // A first tone of 64 has base 60 and so a window of 48..84. Near the ends of the MIDI range
    // the window shrinks instead of moving: a first tone of 3 gives 0..24.
    const auto base = octaveBase (chordTones.front());
    windowLow = clampToMidi (base - 12);
    windowHigh = clampToMidi (base + 24);

    chordHasThird = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kThird));
    chordHasPerfectFifth = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kPerfectFifth));
    chordHasAlteredFifth = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kAlteredFifth));
    chordHasSeventh = Voicings::hasChordToneRole (chordPitchClasses, rootPitchClass, roleOf (kSeventh));

    pool = notesWithPitchClasses (windowLow, windowHigh, pitchClassMaskOf (chordPitchClasses));

    // A triad has minimum and target both 3, so a fourth note, which can only be a doubled root,
    // costs 24 for the count and 8 for the doubling. Chords with more than five pitch classes
    // still aim for five notes.
    const auto k = chordPitchClasses.size();
    minNotes = std::min<std::size_t> (k, 3);
    targetNotes = static_cast<int> (std::min<std::size_t> (k, 5));

    // A per-search copy, because the fifth's weight may be lowered for this chord.
    missingIntervalWeight = kPianoMissingToneWeight;

    if (chordHasThird && chordHasSeventh)
        missingIntervalWeight[7] = kPianoMissingFifthBesideThirdAndSeventh;

    // What the pruning needs, worked out once.
    for (const auto pitchClass : chordPitchClasses)
        chordIntervals.push_back (intervalAbove (pitchClass, rootPitchClass));

    // Cheapest first, so that canStillWin can assume the least costly tones are the ones left out.
    chordIntervalsByWeight = chordIntervals;
    std::stable_sort (chordIntervalsByWeight.begin(), chordIntervalsByWeight.end(), [this] (int a, int b)
                      { return missingIntervalWeight[static_cast<std::size_t> (a)] < missingIntervalWeight[static_cast<std::size_t> (b)]; });

    // The sum of the role bonuses score can grant this chord, for example 22 + 18 + 4 = 44 with
    // third, seventh and perfect fifth. If a bonus grows in score but not here, the bound becomes
    // too high and the best voicing may be cut.
    bestCaseRoleBonus = (chordHasThird ? 22 : 0) + (chordHasSeventh ? 18 : 0) + (chordHasAlteredFifth ? 14 : 0)
                        + (chordHasPerfectFifth ? 4 : 0);

    // Precomputes what each pool note costs regardless of its neighbours. The thresholds mirror
    // those in score, and the pruning needs the summed single-note costs never to exceed what
    // score charges the whole voicing.
    for (const auto note : pool)
    {
        const std::array<int, 1> single { note };
        const auto interval = intervalAbove (note, rootPitchClass);
        long long cost = previous.nearestNoteCost (single);

        if (! maskHas (kPianoStableTones, interval) && note < windowLow + 5)
            cost += 42;

        if (! maskHas (kPianoLowClutterFree, interval) && note <= windowLow + 3)
            cost += 24;

        poolNoteCost.push_back (cost);
    }
}

std::vector<int> Piano::findBest()
{
    if (pool.empty())
        return {};

    // The empty run has count 0, which extend takes as the sign that the next note is the lowest.
    enumerate (0, {});
    return best.toVoicing();
}

// Offers the current set before trying to enlarge it, so a voicing and its longer continuations
// compete. Each level resumes after the last pool index used, so the same set is not built twice
// in another order.
void Piano::enumerate (std::size_t start, const RunSoFar& run)
{
    if (candidate.size() >= minNotes)
        best.offer (score (candidate.view()), candidate.view());

    if (candidate.size() >= static_cast<std::size_t> (kMaxNotes))
        return;

    for (auto i = start; i < pool.size(); ++i)
    {
        const auto note = pool[i];

        // The pool ascends, so once one note is out of reach all later ones are too.
        if (! candidate.isEmpty() && note - candidate.front() > kMaxSpan)
            return;

        // The root may sound twice, other pitch classes once. The counts describe the notes now on
        // the candidate, so they must rise and fall with push and pop.
        const auto pitchClass = pitchClassOf (note);
        const auto limit = pitchClass == rootPitchClass ? 2 : 1;

        if (candidatePitchClassCount[static_cast<std::size_t> (pitchClass)] >= limit)
            continue;

        // Works on a copy and is judged before anything is pushed, so a rejected note needs no
        // undoing.
        const auto extended = extend (run, i);

        if (! canStillWin (extended))
            continue;

        // The candidate and the count are restored after the recursion; otherwise sibling branches
        // would see notes that are no longer part of their run.
        candidate.push (note);
        ++candidatePitchClassCount[static_cast<std::size_t> (pitchClass)];
        enumerate (i + 1, extended);
        --candidatePitchClassCount[static_cast<std::size_t> (pitchClass)];
        candidate.pop();
    }
}

// Adds one higher note to a copy of the run. Costs between neighbours can be settled at once
// because later notes lie above, so no note will come between these two.
Piano::RunSoFar Piano::extend (const RunSoFar& run, std::size_t poolIndex) const noexcept
{
    const auto note = pool[poolIndex];
    const auto interval = intervalAbove (note, rootPitchClass);
    auto extended = run;

    if (run.count == 0)
    {
        extended.lowest = note;
    }
    else
    {
        const auto lower = run.highest;
        const auto step = static_cast<long long> (note) - lower;

        // The same step costs as in score. With windowLow 48, a semitone above 60 costs 48 but
        // above 65 only 22; a whole tone above 59 costs 24 and above 60 nothing; a step of 20
        // costs 5 * 4 = 20.
        if (step == 1)
            extended.placedCost += lower <= windowLow + 16 ? 48 : 22;
        else if (step == 2)
            extended.placedCost += lower <= windowLow + 11 ? 24 : 0;
        else if (step > 16)
            extended.placedCost += 5 * (step - 16);

        // Kept because the gap between the two lowest notes is judged separately and no longer
        // changes.
        if (run.count == 1)
            extended.second = note;
    }

    extended.placedCost += poolNoteCost[poolIndex];
    extended.highest = note;
    extended.sum += note;
    ++extended.count;
    extended.intervals = static_cast<IntervalMask> (extended.intervals | (1u << interval));

    if (interval == 0)
        ++extended.rootCount;

    return extended;
}

// The least the run so far, or any run that continues it upward, can score: what the notes
// already placed cost for sure, less every bonus still within reach, plus the chord tones that
// can no longer all fit. Only a strictly lower score can replace the best candidate, so
// skipping a run that can't get below it changes nothing.
bool Piano::canStillWin (const RunSoFar& run) const noexcept
{
    // Without a scored candidate there is nothing to beat.
    if (! best.isFound())
        return true;

    // Every role bonus is subtracted, even those this run has not earned, which keeps the figure a
    // true minimum.
    long long bound = run.placedCost - bestCaseRoleBonus;

    // The final count lies between this one (or the minimum) and five.
    const auto smallestFinalCount = std::max (run.count, static_cast<int> (minNotes));

    // Only an excess over the target is certain. A shortage is not charged, since later notes may
    // still fill it.
    if (smallestFinalCount > targetNotes)
        bound += 24LL * (smallestFinalCount - targetNotes);

    if (intervalAbove (run.lowest, rootPitchClass) == 0)
        bound -= 8;

    if (run.rootCount > 1)
        bound += 8 * (run.rootCount - 1);

    // Each note still to come adds at most one pitch class; the cheapest of the rest stay missing.
    auto mustStayMissing = -(kMaxNotes - run.count);

    // The counter starts at minus the number of free places, so it ends as the tones left over
    // once each place is used well. With two places free and three tones absent, -2 + 3 = 1 tone
    // must be charged.
    for (const auto interval : chordIntervals)
        if (! maskHas (run.intervals, interval))
            ++mustStayMissing;

    for (std::size_t i = 0; mustStayMissing > 0 && i < chordIntervalsByWeight.size(); ++i)
    {
        const auto interval = chordIntervalsByWeight[i];

        if (! maskHas (run.intervals, interval))
        {
            bound += missingIntervalWeight[static_cast<std::size_t> (interval)];
            --mustStayMissing;
        }
    }

    // The span can only grow, so this excess is final. Score's preferred spans of 10, 16 and 21
    // are left out here, because a higher note could still reach them.
    const auto span = static_cast<long long> (run.highest) - run.lowest;

    if (span > 26)
        bound += 8 * (span - 26);

    // The bottom interval is fixed once two notes are placed.
    if (run.count >= 2)
    {
        // Score grants the 12 from four notes on; the bound grants it already, as the run may grow
        // that far. A narrow gap is certain cost: 3 semitones low down gives (5 - 3) * 18 = 36.
        const auto gap = static_cast<long long> (run.second) - run.lowest;

        if (gap >= 7 && gap <= 14)
            bound -= 12;
        else if (gap <= 4)
            bound += (5 - gap) * (run.lowest > windowLow + 11 ? 8 : 18);
    }
    else
    {
        // The second note is still open, so the wide-gap bonus is assumed.
        bound -= 12;
    }

    // Later notes only raise the top and the mean.
    const auto mean = static_cast<double> (run.sum) / run.count;

    // The lowest note is settled, so its distance is charged in full. The top and the mean are
    // charged only when already above their goal, because below it later notes could still close
    // the distance.
    if (previous.isPresent())
    {
        bound += 2 * absDifference (run.lowest, previous.first);

        if (run.highest > previous.last)
            bound += 3LL * (run.highest - previous.last);

        if (mean > previous.mean)
            bound += static_cast<long long> (mean - previous.mean);
    }
    else if (mean > windowLow + 15)
    {
        // With windowLow 48 the goal is 63, so a mean of 65 adds 4. Score truncates the same way,
        // so rounding cannot lift the bound above the real score.
        bound += static_cast<long long> (2.0 * (mean - (windowLow + 15)));
    }

    return bound < best.getScore();
}

// Works from the given notes alone, not from the search state, and returns kUnsetScore when the
// count or span breaks a limit. The notes may come in any order, since the gaps are measured on a
// sorted copy.
int Piano::score (std::span<const int> candidateNotes) const
{
    const auto n = candidateNotes.size();

    if (n == 0 || n < minNotes || n > static_cast<std::size_t> (kMaxNotes))
        return kUnsetScore;

    const SortedNotes<kMaxNotes> sorted (candidateNotes);
    const auto notes = sorted.view();
    const auto lowest = sorted.lowest();
    const auto highest = sorted.highest();
    const long long span = static_cast<long long> (highest) - lowest;

    if (span > kMaxSpan)
        return kUnsetScore;

    const auto count = static_cast<long long> (n);
    // Charges 24 for each note above or below the target count.
    long long score = 24 * absDifference (count, targetNotes);

    const auto intervals = intervalMaskOf (notes, rootPitchClass);
    const auto hasRoot = maskHas (intervals, 0);
    int rootCount = 0;

    for (const auto note : notes)
        if (intervalAbove (note, rootPitchClass) == 0)
            ++rootCount;

    if (hasRoot && intervalAbove (lowest, rootPitchClass) == 0)
        score -= 8;

    // If the chord contains its root, the table further down adds another 34, so a rootless
    // voicing then pays 68.
    if (! hasRoot)
        score += 34;

    // A missing third is also charged twice, 70 here and 70 from the table, on top of the lost
    // bonus.
    if (chordHasThird)
        score += masksMeet (intervals, kThird) ? -22 : 70;

    if (chordHasSeventh)
        score += masksMeet (intervals, kSeventh) ? -18 : 56;

    if (chordHasAlteredFifth)
        score += masksMeet (intervals, kAlteredFifth) ? -14 : 42;

    if (chordHasPerfectFifth)
    {
        if (masksMeet (intervals, kPerfectFifth))
            score -= 4;
        else
            score += chordHasThird && chordHasSeventh ? 4 : 18;
    }

    for (const auto pitchClass : chordPitchClasses)
    {
        const auto interval = intervalAbove (pitchClass, rootPitchClass);

        if (! maskHas (intervals, interval))
            score += missingIntervalWeight[static_cast<std::size_t> (interval)];
    }

    if (rootCount > 1)
        score += 8 * (rootCount - 1);

    // The ideal span widens with the number of notes. Four notes spanning 12 pay 2 * 9 = 18 plus
    // 10 for being cramped.
    if (n <= 2)
        score += 2 * absDifference (span, 10);
    else if (n == 3)
        score += 2 * absDifference (span, 16);
    else
        score += 2 * absDifference (span, 21) + (span <= 12 ? 10 * (13 - span) : 0);

    if (span > 26)
        score += 8 * (span - 26);

    if (n >= 2)
    {
        // Rewards an open bottom and penalises a tight one, more heavily in the low part of the
        // window. Gaps of 5 or 6 semitones are neutral.
        const auto gap = static_cast<long long> (notes[1]) - lowest;

        if (n >= 4 && gap >= 7 && gap <= 14)
            score -= 12;
        else if (gap <= 4)
            score += (5 - gap) * (lowest > windowLow + 11 ? 8 : 18);
    }

    for (std::size_t i = 1; i < n; ++i)
    {
        const auto lower = notes[i - 1];
        const auto step = static_cast<long long> (notes[i]) - lower;

        if (step == 1)
            score += lower <= windowLow + 16 ? 48 : 22;
        else if (step == 2)
            score += lower <= windowLow + 11 ? 24 : 0;
        else if (step > 16)
            score += 5 * (step - 16);
    }

    // These two charges are also built into poolNoteCost; a change here belongs there too.
    for (const auto note : notes)
    {
        const auto interval = intervalAbove (note, rootPitchClass);

        if (! maskHas (kPianoStableTones, interval) && note < windowLow + 5)
            score += 42;

        if (! maskHas (kPianoLowClutterFree, interval) && note <= windowLow + 3)
            score += 24;
    }

    const auto mean = meanOf (notes);

    // Staying close to the previous voicing replaces the fixed register goal, with the top note
    // weighted more than the bottom. The mean's distance is cut to a whole number.
    if (previous.isPresent())
    {
        score += previous.nearestNoteCost (notes);
        score += 2 * absDifference (lowest, previous.first) + 3 * absDifference (highest, previous.last);
        score += static_cast<long long> (std::abs (mean - previous.mean));
    }
    else
    {
        score += static_cast<long long> (2.0 * std::abs (mean - (windowLow + 15)));
    }

    return finishScore (score);
}

//==============================================================================
Jazz::Jazz (const std::vector<int>& chordTones, int rootPc, const std::vector<int>* previousVoicing)
    : rootPitchClass (pitchClassOf (rootPc)), previous (previousVoicing)
{
    if (chordTones.empty())
        return;

    // A narrower window than the piano's: a first tone of 64 gives base 60 and notes 50..69.
    const auto first = chordTones.front();
    base = octaveBase (first);
    windowLow = clampToMidi (base - 10);
    windowHigh = clampToMidi (base + 9);

    const auto chordPitchClasses = Voicings::uniquePitchClassesForNotes (chordTones);

    if (chordPitchClasses.empty())
        return;

    // The chord's own roles are read from its intervals above its first tone.
    std::vector<long long> intervals;
    std::vector<int> reducedIntervals;

    // The raw interval is kept beside the reduced one because only it shows a tone more than an
    // octave up: 14 reduces to 2. Adding 12 before the second remainder turns -3 into 9.
    for (const auto tone : chordTones)
    {
        const auto interval = static_cast<long long> (tone) - first;
        intervals.push_back (interval);
        reducedIntervals.push_back (static_cast<int> (((interval % 12) + 12) % 12));
    }

    // The root passed is 0 because the intervals are already relative.
    const auto hasRole = [&reducedIntervals] (IntervalMask role)
    { return Voicings::hasChordToneRole (reducedIntervals, 0, roleOf (role)); };

    const auto chordHasMinorThird = hasRole (kMinorThird);
    chordHasMajorThird = hasRole (kMajorThird);
    chordHasThird = chordHasMinorThird || chordHasMajorThird;
    chordHasSixth = hasRole (kSixth);
    chordHasSeventh = hasRole (kSeventh);
    const auto chordHasMinorSeventh = hasRole (kMinorSeventh);
    chordHasPerfectFifth = hasRole (kPerfectFifth);
    chordHasAlteredFifth = hasRole (kAlteredFifth);
    chordHasLowTension = hasRole (kLowTension);
    dominant = chordHasMajorThird && chordHasMinorSeventh;
    rich = chordHasThird && (chordHasSeventh || chordHasSixth);

    auto available = chordPitchClasses;
    // Keeps the lists free of duplicates. That matters for the tensions, whose number sets the
    // note limit and each of which is scored once.
    const auto addIfAbsent = [] (std::vector<int>& list, int pitchClass)
    {
        if (! Voicings::pitchClassMatchesAny (pitchClass, list))
            list.push_back (pitchClass);
    };

    // The ninth is offered for every chord, even when it was not asked for. The line below adds
    // the thirteenth to dominant chords without an altered fifth.
    addIfAbsent (available, (rootPitchClass + 2) % 12);

    if (dominant && ! chordHasAlteredFifth)
        addIfAbsent (available, (rootPitchClass + 9) % 12);

    constexpr auto kDominantTensions = maskOf ({ 1, 3, 6, 8 });

    // A tone counts as a tension when it lies more than 11 semitones above the first one, or when
    // a dominant chord carries interval 1, 3, 6 or 8 in any octave. An interval of 15 is stored as
    // the root plus 3.
    for (std::size_t i = 0; i < intervals.size(); ++i)
    {
        const auto reduced = reducedIntervals[i];

        if (intervals[i] > 11 || (dominant && maskHas (kDominantTensions, reduced)))
            addIfAbsent (tensionPitchClasses, (rootPitchClass + reduced) % 12);
    }

    pool = notesWithPitchClasses (windowLow, windowHigh, pitchClassMaskOf (available));

    // Two or more tensions raise the limit to five notes, making room for them beside the third
    // and seventh.
    minNotes = rich ? 3 : std::min<std::size_t> (chordPitchClasses.size(), 3);
    maxNotes = tensionPitchClasses.size() > 1 ? 5 : 4;
}

std::vector<int> Jazz::findBest()
{
    if (pool.empty())
        return {};

    enumerate (0);
    return best.toVoicing();
}

// Runs without a score bound; the small window, the span limit and the note limit keep it short. A
// bit mask is enough here, because no pitch class, the root included, is used twice.
void Jazz::enumerate (std::size_t start)
{
    if (candidate.size() >= minNotes)
        best.offer (score (candidate.view()), candidate.view());

    if (candidate.size() >= maxNotes)
        return;

    for (auto i = start; i < pool.size(); ++i)
    {
        const auto note = pool[i];

        if (! candidate.isEmpty() && note - candidate.front() > kMaxSpan)
            return;

        const auto pitchClass = pitchClassOf (note);

        if (maskHas (candidatePitchClasses, pitchClass))
            continue;

        candidate.push (note);
        // Clearing the bit afterwards is correct because the check above made sure it was not set
        // before.
        candidatePitchClasses = static_cast<IntervalMask> (candidatePitchClasses | (1u << pitchClass));
        enumerate (i + 1);
        candidatePitchClasses = static_cast<IntervalMask> (candidatePitchClasses & ~(1u << pitchClass));
        candidate.pop();
    }
}

int Jazz::score (std::span<const int> candidateNotes) const
{
    const auto n = candidateNotes.size();

    if (n == 0 || n < minNotes || n > maxNotes || n > static_cast<std::size_t> (kCapacity))
        return kUnsetScore;

    const SortedNotes<kCapacity> sorted (candidateNotes);
    const auto notes = sorted.view();
    const auto lowest = sorted.lowest();
    const auto highest = sorted.highest();
    const long long span = static_cast<long long> (highest) - lowest;

    if (span > kMaxSpan)
        return kUnsetScore;

    const auto count = static_cast<long long> (n);
    // Larger counts were already rejected, so this charges 18 for each note below the limit and
    // favours fuller voicings.
    long long score = 18 * absDifference (count, static_cast<long long> (maxNotes));

    const auto intervals = intervalMaskOf (notes, rootPitchClass);
    const auto hasRoot = maskHas (intervals, 0);
    const auto hasLowTension = masksMeet (intervals, kLowTension);

    // With a third and a seventh or sixth to define the chord, the root is unwanted and makes a
    // difference of 56. Simpler chords need it, and its absence costs 90.
    if (rich)
        score += hasRoot ? 34 : -22;
    else
        score += hasRoot ? -20 : 90;

    // If a chord has both thirds, the major one is required and the minor one alone counts as
    // missing.
    if (chordHasThird)
        score += maskHas (intervals, chordHasMajorThird ? 4 : 3) ? -34 : 90;

    // The seventh takes precedence; the sixth is judged only in chords without one.
    if (chordHasSeventh)
        score += masksMeet (intervals, kSeventh) ? -32 : 84;
    else if (chordHasSixth)
        score += maskHas (intervals, 9) ? -22 : 48;

    if (dominant)
    {
        score += hasLowTension ? -18 : 26;

        if (maskHas (intervals, 9))
            score -= 22;
        else if (! chordHasAlteredFifth)
            score += 34;
    }
    else
    {
        // Outside dominants, a missing low tension costs 22 if the chord names one and 8 if it
        // does not.
        score += hasLowTension ? -16 : (chordHasLowTension ? 22 : 8);
    }

    if (chordHasAlteredFifth)
        score += masksMeet (intervals, kAlteredFifth) ? -24 : 56;

    // Once a tension is present, the plain fifth adds little and takes up a place.
    if (rich && chordHasPerfectFifth && hasLowTension && maskHas (intervals, 7))
        score += 10;

    for (const auto tension : tensionPitchClasses)
        score += maskHas (intervals, intervalAbove (tension, rootPitchClass)) ? -18 : 38;

    if (n <= 3)
        score += 2 * absDifference (span, 14);
    else
        score += 2 * absDifference (span, 19) + (span <= 8 ? 10 * (9 - span) : 0);

    if (span > 24)
        score += 7 * (span - 24);

    for (std::size_t i = 1; i < n; ++i)
    {
        const auto lower = notes[i - 1];
        const auto step = static_cast<long long> (notes[i]) - lower;

        if (step == 1)
            score += lower <= windowLow + 7 ? 36 : 12;
        else if (step == 2)
            score += lower <= windowLow + 5 ? 20 : 0;
        else if (step > 12)
            score += 4 * (step - 12);
    }

    for (const auto note : notes)
        if (maskHas (kJazzLowRub, intervalAbove (note, rootPitchClass)) && note <= windowLow + 4)
            score += 34;

    // A rootless voicing should rest on a third, sixth or seventh. With the root present, the
    // bottom note is not judged here.
    if (! hasRoot && ! maskHas (kJazzRootlessBass, intervalAbove (lowest, rootPitchClass)))
        score += 8;

    // Pulls the centre of the voicing toward the base: a mean of 63.5 over base 60 costs 7.
    score += static_cast<long long> (2.0 * std::abs (meanOf (notes) - static_cast<double> (base)));

    if (previous.isPresent())
    {
        score += previous.nearestNoteCost (notes);
        score += 2 * absDifference (lowest, previous.first) + 3 * absDifference (highest, previous.last);

        // Collected as a mask so that a pitch class kept from the previous voicing is rewarded
        // once, whatever its octave. Two in common lower the score by 12.
        IntervalMask voicingPitchClasses = 0;

        for (const auto note : notes)
            voicingPitchClasses = static_cast<IntervalMask> (voicingPitchClasses | (1u << pitchClassOf (note)));

        score -= 6 * std::popcount (static_cast<unsigned> (voicingPitchClasses & previous.pitchClasses));
    }

    return finishScore (score);
}
} // namespace VoicingSearch
