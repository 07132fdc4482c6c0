/*
 * Turns progression text into timed, voiced chords and derives the notes of the arrangement layers
 * from them. parseProgression reads each token's marker, duration and symbol, looks up the
 * formula, voices it against the chord before, and finally hands the whole list to BassMotion.
 * analyzeChordRoles later reads a chord's symbol again to split its formula into core and
 * extension tones, which the two note getters build on. unrecognisedTokens is emptied at the start
 * of each parse, so it describes the latest text only.
 */
#include "engine/ChordEngine.h"

#include "engine/BassMotion.h"
#include "engine/Utf8Text.h"
#include "engine/Voicings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// The result is a position in NOTES and is used everywhere as semitones above C, so the order of
// that table matters. Case is ignored: "eb" and "Eb" both look up "D#". An unknown name gives no
// value.
std::optional<int> ChordEngine::getNoteIndex (const juce::String& name) noexcept
{
    if (name.isEmpty())
        return std::nullopt;

    juce::String lookup;

    if (name.length() == 2)
    {
        const auto first = juce::CharacterFunctions::toUpperCase (name[0]);
        const auto second = name[1];

        // Flats map to their sharp spelling; Cb is deliberately not one of them.
        if (second == 'b' || second == 'B')
        {
            switch (first)
            {
                case 'A': lookup = "G#"; break;
                case 'B': lookup = "A#"; break;
                case 'D': lookup = "C#"; break;
                case 'E': lookup = "D#"; break;
                case 'F': lookup = "E"; break;
                case 'G': lookup = "F#"; break;
                default: break;
            }
        }
        else if (second == '#')
        {
            // E# and B# are the naturals a semitone higher; other sharps are looked up as written.
            if (first == 'E')
                lookup = "F";
            else if (first == 'B')
                lookup = "C";
        }
    }

    if (lookup.isEmpty())
        lookup = name.toUpperCase();

    for (size_t i = 0; i < NOTES.size(); ++i)
        if (lookup == NOTES[i])
            return static_cast<int> (i);

    return std::nullopt;
}

juce::String ChordEngine::invalidNoteNameMessage (const juce::String& name)
{
    return "Invalid note name: " + name;
}

//==============================================================================
namespace
{
constexpr double kTicksPerBar = 512.0;
constexpr int kHighestMidiNote = 127;
// The starting best cost in smoothVoicing: a candidate has to cost less than this to be taken at
// all.
constexpr auto kUnsetScore = std::numeric_limits<int>::max();

// Looked for in this order; only the first kind found is taken out of the chord text.
constexpr std::array<std::pair<const char*, SurpriseType>, 3> kSurpriseMarkers { {
    { "{V/V}", SurpriseType::fifthOfFifth },
    { "{TT}", SurpriseType::tritoneSubstitute },
    { "{CM}", SurpriseType::chromaticMediant },
} };

// The second modulo handles negative notes, for which % gives a negative remainder: -1 becomes 11,
// not -1.
int pitchClassOf (int note)
{
    return ((note % 12) + 12) % 12;
}

int octaveBaseNote (int octave)
{
    return 12 * octave + 24;
}

bool isLineTerminator (juce::juce_wchar c)
{
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

struct SymbolMatch
{
    juce::String root;
    juce::String rest;
};

// The chord-symbol pattern ^([A-G][#b]?)(.*)$, case-insensitive: a note letter, an optional
// accidental ("#", "b" or "B"), then anything on one line.
std::optional<SymbolMatch> matchChordSymbol (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return std::nullopt;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isLineTerminator (*p))
            return std::nullopt;

    // A "b" right after the letter is taken as a flat, whatever follows: "Ab5" is root "Ab" with
    // quality "5", not A with a flat fifth.
    const auto second = text.length() > 1 ? text[1] : 0;
    const auto rootLength = (second == '#' || second == 'b' || second == 'B') ? 2 : 1;
    return SymbolMatch { text.substring (0, rootLength), text.substring (rootLength) };
}

struct QualitySplit
{
    juce::String quality;
    juce::String slashSuffix;
};

// A quality that is not a formula key may end in "/" and a bass note ("6/9/E" -> "6/9", "E").
QualitySplit splitSlashFromQuality (const juce::String& quality)
{
    // Tested first, so that a slash inside a formula key is not mistaken for the start of a bass
    // note.
    if (ChordEngine::CHORD_FORMULAS.count (quality) > 0)
        return { quality, {} };

    const auto slash = quality.lastIndexOfChar ('/');

    if (slash >= 0)
    {
        const auto suffix = quality.substring (slash + 1);

        if (suffix.isNotEmpty())
        {
            const auto first = juce::CharacterFunctions::toUpperCase (suffix[0]);

            // Only the first letter is checked here. A suffix such as "Ex" is still split off, and
            // parseProgression then rejects it as a note name.
            if (first >= 'A' && first <= 'G')
                return { quality.substring (0, slash), suffix };
        }
    }

    return { quality, {} };
}

// An empty quality means a major chord. The pointer refers into the CHORD_FORMULAS table, so
// nothing is copied; it is null for an unknown quality.
const std::vector<int>* findFormula (const juce::String& quality)
{
    const auto it = ChordEngine::CHORD_FORMULAS.find (quality.isEmpty() ? juce::String ("maj") : quality);
    return it != ChordEngine::CHORD_FORMULAS.end() ? &it->second : nullptr;
}

double meanOf (const std::vector<int>& notes)
{
    double sum = 0.0;

    for (const auto note : notes)
        sum += static_cast<double> (note);

    return notes.empty() ? 0.0 : sum / static_cast<double> (notes.size());
}

std::vector<int> sorted (std::vector<int> notes)
{
    std::sort (notes.begin(), notes.end());
    return notes;
}

//==============================================================================
struct DurationReading
{
    double ticks = kTicksPerBar;
    bool finite = true;
};

// Bars ("2", "0.5") or ticks ("T256"); anything unreadable or not positive is one bar,
// except tick counts, which are used as written. The framework's number reader accepts
// "inf" and "nan", so a reading that is not a finite number is flagged.
DurationReading readDuration (const juce::String& durationText)
{
    const auto text = durationText.trim();

    if (text.isEmpty())
        return {};

    auto p = text.getCharPointer();
    const auto bars = juce::CharacterFunctions::readDoubleValue (p);

    if (! std::isfinite (bars))
        return { kTicksPerBar, false };

    if (bars > 0.0)
    {
        // Even a finite bar count can overflow when turned into ticks, so the product is checked
        // again.
        const auto ticks = bars * kTicksPerBar;
        return { ticks, std::isfinite (ticks) };
    }

    // Reached when the number reader gave zero or less, which it does for text that starts with a
    // letter like "T". "T256" is then read again after the letter and gives 256 ticks, half a bar;
    // "T0" gives zero, while a plain "0" falls through to one bar.
    if (text[0] == 'T' || text[0] == 't')
    {
        auto afterLetter = text.getCharPointer();
        ++afterLetter;
        const auto ticks = juce::CharacterFunctions::readDoubleValue (afterLetter);
        return { ticks, std::isfinite (ticks) };
    }

    return {};
}

//==============================================================================
int smoothStepCost (int d)
{
    // Three straight pieces that meet at 5 and 9, each steeper than the last: a step of 5 costs 5,
    // one of 9 costs 33 and one of 12 costs 84. Several small steps therefore beat one large leap.
    if (d <= 5)
        return d;

    return d <= 9 ? 7 * d - 30 : 17 * d - 120;
}

// Pairs the two voicings note by note by position; lower is better. Each note without a partner
// costs 10. From {60, 64, 67} to {60, 65, 69} the steps cost 0 + 1 + 2, and the top voice adds 2 *
// 2, for a total of 7.
juce::int64 smoothCost (const std::vector<int>& previous, const std::vector<int>& candidate)
{
    const auto a = previous.size();
    const auto b = candidate.size();
    const auto s = std::min (a, b);
    juce::int64 cost = 10 * static_cast<juce::int64> (std::max (a, b) - s);

    for (size_t i = 0; i < s; ++i)
        cost += smoothStepCost (std::abs (previous[i] - candidate[i]));

    if (s > 0)
    {
        // The first and last pairs are charged again on top of their step cost. A first pair 10
        // apart adds 10 + 15 = 25, and a last pair 6 apart adds 12 + 18 = 30. With unequal sizes
        // the last pair is the highest position both voicings have, not necessarily the top note.
        const auto d0 = std::abs (previous[0] - candidate[0]);
        cost += d0;

        if (d0 > 7)
            cost += 5 * d0 - 35;

        const auto dt = std::abs (previous[s - 1] - candidate[s - 1]);
        cost += 2 * dt;

        if (dt > 4)
            cost += 9 * dt - 36;
    }

    for (size_t i = 1; i < b; ++i)
    {
        const auto lower = candidate[i - 1];
        const auto gap = candidate[i] - lower;

        // Spacing within the candidate itself: semitone clashes below 48 cost extra, and so does
        // each semitone of a gap beyond 14.
        if (gap == 1 && lower < 48)
            cost += 15;

        if (gap > 14)
            cost += 4 * gap - 56;
    }

    const auto mean = meanOf (candidate);

    for (const auto note : candidate)
    {
        const auto distance = std::abs (static_cast<double> (note) - mean);

        // A flat charge for each note far from the candidate's mean, so that widely spread
        // voicings lose.
        if (distance > 18.0)
            cost += 120;
        else if (distance > 12.0)
            cost += 50;
    }

    return cost;
}

// The inversion and octave nearest the previous chord. Candidates are the rotations of the
// chord, each tried an octave below, at and above the previous chord's register.
std::vector<int> smoothVoicing (const std::vector<int>& chordTones, const std::vector<int>& previousVoicing)
{
    // smoothCost pairs notes by position, so the previous voicing has to be in ascending order.
    const auto previous = sorted (previousVoicing);
    const auto previousMean = meanOf (previous);

    auto rotation = sorted (chordTones);
    std::vector<int> best;
    juce::int64 bestCost = kUnsetScore;

    for (size_t i = 0; i < chordTones.size(); ++i)
    {
        // The number of whole octaves that brings the rotation's mean closest to the previous one.
        // A rotation with mean 76 after a chord with mean 64 gives k = -1, so the offsets tried
        // are -24, -12 and 0.
        const auto k = static_cast<int> (std::round ((previousMean - meanOf (rotation)) / 12.0));

        for (const auto offset : { 12 * k - 12, 12 * k, 12 * k + 12 })
        {
            auto candidate = rotation;

            for (auto& note : candidate)
                note += offset;

            // On equal cost the earlier candidate stays, which favours fewer rotations and then
            // the lower octave.
            if (const auto cost = smoothCost (previous, candidate); cost < bestCost)
            {
                bestCost = cost;
                best = std::move (candidate);
            }
        }

        // The next inversion: the first note moves to the end an octave up, so {60, 64, 67}
        // becomes {64, 67, 72}. The caller guarantees at least two tones, so front() is valid.
        const auto lowest = rotation.front();
        rotation.erase (rotation.begin());
        rotation.push_back (lowest + 12);
    }

    return best;
}

// Folds every note by whole octaves into [low, high], then thins the middle out until at
// most maxNotes remain.
std::vector<int> frettedFallback (std::vector<int> notes, int low, int high, size_t maxNotes)
{
    for (auto& note : notes)
    {
        // Adding 11 rounds the division up to the number of octaves needed. For a low limit of 40,
        // note 28 needs one octave and becomes 40, and 27 needs two and becomes 51. The range must
        // span at least 12 notes, or a fold could overshoot the other end; both callers pass far
        // more.
        if (note < low)
            note += 12 * ((low - note + 11) / 12);
        else if (note > high)
            note -= 12 * ((note - high + 11) / 12);
    }

    // Folding can change the order and land two tones on the same note, and std::unique only
    // removes neighbours, so the sort comes first.
    notes = sorted (std::move (notes));
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());

    while (notes.size() > maxNotes)
        notes.erase (notes.begin() + static_cast<std::ptrdiff_t> (notes.size() / 2));

    return notes;
}

// Expects the chord tones in ascending order, as several cases treat the front as the lowest tone.
// The guitar, piano, bass and jazz cases ask Voicings first and use their own fallback when that
// returns nothing. Single tones are returned as they are by most cases, which also protects the
// indexing below. previous is empty for the first chord and after a rest or an unrecognised token.
std::vector<int> voiceChord (const std::vector<int>& chordTones,
                             int rootNote,
                             InversionType strategy,
                             int octave,
                             const std::optional<std::vector<int>>& previous)
{
    const auto n = chordTones.size();
    const auto rootPitchClass = pitchClassOf (rootNote);
    const auto* previousPointer = previous.has_value() ? &*previous : nullptr;
    const auto adjust = [octave] (const std::vector<int>& notes)
    {
        return ChordEngine::adjustVoicingToTargetOctave (notes, octave);
    };

    switch (strategy)
    {
        case InversionType::none:
            return adjust (chordTones);

        case InversionType::firstInversion:
        {
            if (n <= 1)
                return chordTones;

            // The sort matters for chords wider than an octave: {60, 64, 67, 74} becomes {64, 67,
            // 74, 72}, where the raised note is not the highest. The result is not moved towards
            // the target octave.
            auto notes = chordTones;
            const auto lowest = notes.front();
            notes.erase (notes.begin());
            notes.push_back (lowest + 12);
            return sorted (std::move (notes));
        }

        case InversionType::guitarist:
        {
            if (n <= 1)
                return chordTones;

            auto notes = Voicings::choosePlayableGuitarVoicing (chordTones, rootPitchClass, previousPointer);
            return notes.empty() ? frettedFallback (chordTones, 40, 76, 6) : notes;
        }

        case InversionType::pianist:
        {
            if (n <= 1)
                return chordTones;

            auto notes = Voicings::choosePlayablePianoVoicing (chordTones, rootPitchClass, previousPointer);

            if (! notes.empty())
                return notes;

            // The fallback lowers the second-highest tone by an octave to open the chord up: {60,
            // 64, 67, 71} becomes {55, 60, 64, 71} once adjust has sorted it.
            notes = chordTones;
            notes[notes.size() - 2] -= 12;
            return adjust (notes);
        }

        case InversionType::bassist:
        {
            if (n <= 1)
                return chordTones;

            auto notes = Voicings::choosePlayableBassVoicing (chordTones, rootPitchClass, previousPointer);
            return notes.empty() ? frettedFallback (chordTones, 28, 60, 3) : notes;
        }

        case InversionType::jazz:
        {
            if (n <= 1)
                return chordTones;

            auto notes = Voicings::chooseRootlessJazzVoicing (chordTones, rootPitchClass, previousPointer);

            if (! notes.empty())
                return notes;

            notes = chordTones;
            // The fallback adds a ninth, 14 semitones above the root, unless its pitch class is
            // already there in some octave; a second in the chord counts as well.
            const auto ninth = rootNote + 14;
            const auto hasNinth = std::any_of (notes.begin(), notes.end(), [ninth] (int note)
            {
                return pitchClassOf (note) == pitchClassOf (ninth);
            });

            if (! hasNinth)
                notes.push_back (ninth);

            return adjust (notes);
        }

        case InversionType::smooth:
        default:
        {
            // With nothing to lead from, the chord goes to the target octave; later chords follow
            // their predecessor instead and may drift away from that octave.
            if (n <= 1 || ! previous.has_value())
                return adjust (chordTones);

            auto notes = smoothVoicing (chordTones, *previous);
            return notes.empty() ? adjust (chordTones) : sorted (std::move (notes));
        }
    }
}
} // namespace

//==============================================================================
std::vector<int> ChordEngine::adjustVoicingToTargetOctave (const std::vector<int>& notes, int octave)
{
    if (notes.empty())
        return {};

    const auto target = static_cast<double> (octaveBaseNote (octave));
    const auto mean = meanOf (notes);

    // Moves the voicing by whole octaves only, and only if its mean is more than 6 semitones from
    // the target. At octave 3 the target is 60: {72, 76, 79} has a mean of about 75.7, which gives
    // a shift of 1 and {60, 64, 67}.
    if (std::abs (mean - target) > 6.0)
    {
        // Halves round away from zero here, unlike the framework's roundToInt.
        const auto shift = static_cast<juce::int64> (std::round ((mean - target) / 12.0));

        if (shift != 0)
        {
            std::vector<int> shifted;
            shifted.reserve (notes.size());
            bool inRange = true;

            for (const auto note : notes)
            {
                const auto moved = static_cast<juce::int64> (note) - 12 * shift;
                inRange = inRange && moved >= 0 && moved <= kHighestMidiNote;
                shifted.push_back (static_cast<int> (moved));
            }

            // All or nothing: if one note would leave 0 to 127, the whole voicing keeps its
            // register, so its intervals stay intact.
            if (inRange)
                return sorted (std::move (shifted));
        }
    }

    return sorted (notes);
}

// Appends one ChordData for each token and moves the position on by its duration, also for rests
// and unrecognised tokens, so later chords keep their place on the timeline. Those two also clear
// the previous voicing, so the chord after them is voiced afresh.
std::vector<ChordData> ChordEngine::parseProgression (const juce::String& text,
                                                      int octave,
                                                      InversionType strategy,
                                                      const juce::String& defaultDuration,
                                                      BassMotionMode bassMotion,
                                                      const StopCheck& shouldStop)
{
    unrecognisedTokens.clear();
    std::vector<ChordData> chords;

    const auto trimmed = Utf8Text::repaired (text).trim();

    if (trimmed.isEmpty())
        return chords;

    double position = 0.0;
    std::optional<std::vector<int>> previousVoicing;

    for (const auto& token : juce::StringArray::fromTokens (trimmed, " ", {}))
    {
        if (token.isEmpty())
            continue;

        // A stopped parse returns the chords read so far, still without bass notes, because the
        // bass pass runs only at the end.
        if (shouldStop != nullptr && shouldStop())
            return chords;

        ChordData chord;
        // Text after a second colon is ignored. A token with a colon but nothing after it, such as
        // "C:", gets one bar from readDuration, not the default duration.
        auto chordText = token.upToFirstOccurrenceOf (":", false, false);
        const auto durationText = token.contains (":") ? token.fromFirstOccurrenceOf (":", false, false)
                                                              .upToFirstOccurrenceOf (":", false, false)
                                                       : defaultDuration;

        for (const auto& [marker, surprise] : kSurpriseMarkers)
        {
            if (chordText.contains (marker))
            {
                chordText = chordText.replace (marker, "");
                chord.surprise = static_cast<int> (surprise);
                break;
            }
        }

        const auto duration = readDuration (durationText);
        chord.symbol = chordText;
        chord.startTick = position;
        chord.durationTicks = duration.ticks;

        // Moves the chord into the list, so the loop must continue right after calling it. Symbol,
        // marker and whatever root was already read are kept.
        const auto appendUnrecognised = [&] (const juce::String& reportedText)
        {
            unrecognisedTokens.add (reportedText);
            chord.recognised = false;
            chord.notes.clear();
            chord.chordNotes.clear();
            position += chord.durationTicks;
            chords.push_back (std::move (chord));
            previousVoicing.reset();
        };

        // A time that is not a finite number would poison every later position.
        if (! duration.finite || ! std::isfinite (position + duration.ticks))
        {
            // One bar stands in for the unusable time. The whole token is reported here, not just
            // the chord text, because the duration is what failed. The sum is tested as well,
            // since two finite values can add up to infinity.
            chord.durationTicks = kTicksPerBar;
            appendUnrecognised (token);
            continue;
        }

        if (chordText.toUpperCase() == "R")
        {
            // Rests also keep recognised at false, but they are not added to unrecognisedTokens;
            // the symbol "R" tells them apart.
            chord.symbol = "R";
            chord.surprise = static_cast<int> (SurpriseType::none);
            position += chord.durationTicks;
            chords.push_back (std::move (chord));
            previousVoicing.reset();
            continue;
        }

        const auto match = matchChordSymbol (chordText);

        if (! match.has_value())
        {
            appendUnrecognised (chordText);
            continue;
        }

        const auto split = splitSlashFromQuality (match->rest.trim());
        // Set before the checks below, so an unrecognised chord still keeps the root it was
        // written with.
        chord.root = match->root;
        chord.slashBass = split.slashSuffix;

        const auto rootIndex = getNoteIndex (chord.root);
        const auto* formula = findFormula (split.quality);

        // A slash bass the engine can't name ("C/Ex", "C/Cb") is dropped and the chord
        // reported, rather than handed to the bass pass.
        const auto slashBassKnown = chord.slashBass.isEmpty() || getNoteIndex (chord.slashBass).has_value();

        if (! slashBassKnown)
            chord.slashBass.clear();

        if (! slashBassKnown || ! rootIndex.has_value() || formula == nullptr)
        {
            appendUnrecognised (chordText);
            continue;
        }

        const auto rootNote = *rootIndex + octaveBaseNote (octave);
        std::vector<int> chordTones;
        chordTones.reserve (formula->size());

        for (const auto offset : *formula)
            chordTones.push_back (rootNote + offset);

        // voiceChord relies on ascending tones, and nothing here depends on the order in which a
        // formula lists its intervals.
        std::sort (chordTones.begin(), chordTones.end());

        // A rotation can land a tone on its own octave double ("sus2add9"), so the voicing
        // is made distinct here once for every strategy.
        chord.notes = sorted (voiceChord (chordTones, rootNote, strategy, octave, previousVoicing));
        chord.notes.erase (std::unique (chord.notes.begin(), chord.notes.end()), chord.notes.end());
        chord.chordNotes = chord.notes;
        chord.recognised = true;
        previousVoicing = chord.notes;
        position += chord.durationTicks;
        chords.push_back (std::move (chord));
    }

    // Runs once over the finished list, because each bass note depends on the one before and on
    // the voiced chordNotes.
    BassMotion::assignBassNotes (*this, chords, octave, bassMotion);
    return chords;
}

//==============================================================================
ChordEngine::ChordRoleAnalysis ChordEngine::analyzeChordRoles (const ChordData& chord,
                                                               int octave,
                                                               bool addExtensionsToCore) const
{
    // valid is set only at the very end, so callers test it before using the other fields.
    ChordRoleAnalysis analysis;

    if (! chord.recognised || chord.root.isEmpty())
        return analysis;

    // ChordData does not store the quality, so it is read from the symbol again with the same
    // helpers as in parseProgression.
    const auto match = matchChordSymbol (chord.symbol);
    const auto split = splitSlashFromQuality (match.has_value() ? match->rest.trim() : juce::String());
    auto quality = split.quality.trim();
    const auto* formula = findFormula (quality);
    const auto rootIndex = getNoteIndex (chord.root);

    if (formula == nullptr || ! rootIndex.has_value())
        return analysis;

    if (quality.isEmpty())
        quality = "maj";

    analysis.formulaIntervals = *formula;
    analysis.rootNote = *rootIndex + octaveBaseNote (octave);
    analysis.rootPitchClass = (*rootIndex + 24) % 12;

    // Replaces the default fifth only if the formula has no perfect one but has an altered one:
    // {0, 3, 6} gives 6 and {0, 4, 8} gives 8. A chord with a slash bass keeps the default.
    if (chord.slashBass.isEmpty() && split.slashSuffix.isEmpty())
    {
        const auto& intervals = analysis.formulaIntervals;
        const auto hasPerfectFifth = std::any_of (intervals.begin(), intervals.end(), [] (int q) { return q % 12 == 7; });
        const auto altered = std::find_if (intervals.begin(), intervals.end(), [] (int q) { return q % 12 == 6 || q % 12 == 8; });

        if (! hasPerfectFifth && altered != intervals.end())
            analysis.fifthInterval = *altered % 12;
    }

    // Lower case merges "M" and "m", but none of these tests needs to tell them apart. They settle
    // intervals that can be either a core tone or an extension.
    const auto lower = quality.toLowerCase();
    const auto isSixthChord = lower.contains ("6") && ! lower.contains ("13");
    const auto isAdded = lower.contains ("add") || lower.contains ("6/9");
    const auto isSus2 = lower.contains ("sus2");
    const auto isSus4 = lower.contains ("sus4");
    const auto isFlatFifth = lower.contains ("dim") || lower.contains ("b5");
    const auto isSharpFifth = lower.contains ("aug") || lower.contains ("#5") || lower.contains ("+");

    // Sorts each interval into core or extension. For {0, 4, 7, 10, 14} the core is {0, 4, 7} and
    // the extensions are {10, 14}. An interval of 6 is core only if the quality names a flat
    // fifth, and 9 only in a sixth chord.
    for (const auto q : analysis.formulaIntervals)
    {
        const auto compound = q > 11;
        bool extension = false;
        int simpleValue = q;

        switch (q % 12)
        {
            case 1:  extension = compound; break;
            case 2:  extension = compound; break;
            case 3:  extension = compound; break;
            case 5:  extension = compound && ! isSus4; break;
            case 6:  extension = ! isFlatFifth; simpleValue = 18; break;
            case 8:  extension = compound || ! isSharpFifth; simpleValue = 20; break;
            case 9:  extension = ! isSixthChord; simpleValue = 21; break;
            case 10:
            case 11: extension = true; break;
            default: break;
        }

        if (! extension)
        {
            analysis.coreIntervals.push_back (q);
            continue;
        }

        // Simple intervals of 6, 8 and 9 that count as extensions are written an octave higher, as
        // 18, 20 and 21; compound ones keep their value.
        const auto value = compound ? q : simpleValue;
        analysis.extensionIntervals.push_back (value);

        if (addExtensionsToCore)
            analysis.coreIntervals.push_back (value);
    }

    // Core intervals serve the body layer as a filter on voiced notes. Adding 14 and 21 therefore
    // lets a voiced ninth or thirteenth through but does not create one.
    if (addExtensionsToCore)
    {
        if (! isSus2 && ! isAdded)
            analysis.coreIntervals.push_back (14);

        if (! isSixthChord)
            analysis.coreIntervals.push_back (21);
    }

    for (auto* list : { &analysis.coreIntervals, &analysis.extensionIntervals })
    {
        std::sort (list->begin(), list->end());
        list->erase (std::unique (list->begin(), list->end()), list->end());
    }

    analysis.valid = true;
    return analysis;
}

// Notes are built from the root in the given octave, not taken from the voicing. C at octave 3
// with the extensions 10 and 14 gives 70 and 74. A note outside 0 to 127 is dropped, not folded
// back.
std::vector<int> ChordEngine::getExplicitExtensionNotesForChord (const ChordData& chord, int octave) const
{
    const auto analysis = analyzeChordRoles (chord, octave, false);
    std::vector<int> notes;

    if (! analysis.valid)
        return notes;

    for (const auto interval : analysis.extensionIntervals)
    {
        const auto note = static_cast<juce::int64> (analysis.rootNote) + interval;

        if (note >= 0 && note <= kHighestMidiNote)
            notes.push_back (static_cast<int> (note));
    }

    notes = sorted (std::move (notes));
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}

// Layer 2 filters the voiced notes, layer 3 takes the highest of them, and every other value
// builds a bass from the note names. The last of these uses the slash bass or root at the given
// octave and doesn't read chord.bassNote.
std::vector<int> ChordEngine::getArrangementNotesForChord (const ChordData& chord,
                                                           int layer,
                                                           int octave,
                                                           bool bassAddsFifth,
                                                           bool bodyAddsRoot,
                                                           bool bodyAddsFifth,
                                                           bool bodyWithShimmer) const
{
    constexpr int kBodyLayer = 2;
    constexpr int kShimmerTopLayer = 3;

    std::vector<juce::int64> notes;

    const auto rootIndex = getNoteIndex (chord.root);

    if (! chord.recognised || ! rootIndex.has_value())
        return {};

    const auto analysis = analyzeChordRoles (chord, octave, bodyWithShimmer);
    const auto& voiced = chord.chordNotes;

    if (layer == kBodyLayer)
    {
        if (! analysis.valid)
            return {};

        const auto rootPc = analysis.rootPitchClass;
        // An altered fifth counts as the fifth here, so bodyAddsFifth also decides about a
        // diminished or augmented one.
        const auto fifthPc = (rootPc + analysis.fifthInterval) % 12;

        for (const auto note : voiced)
        {
            const auto pc = pitchClassOf (note);

            // Tested before the core check, because root and fifth are usually core tones. With
            // both flags off, a C major voicing {60, 64, 67} leaves only 64.
            if ((! bodyAddsRoot && pc == rootPc) || (! bodyAddsFifth && pc == fifthPc))
                continue;

            const auto isCore = std::any_of (analysis.coreIntervals.begin(), analysis.coreIntervals.end(), [&] (int c)
            {
                return pc == (rootPc + c) % 12;
            });

            if (isCore)
                notes.push_back (note);
        }
    }
    else if (layer == kShimmerTopLayer)
    {
        if (! analysis.valid || voiced.empty())
            return {};

        notes.push_back (*std::max_element (voiced.begin(), voiced.end()));
    }
    else
    {
        // A slash bass the engine can't name is ignored: the root carries the bass instead.
        const auto slashIndex = chord.slashBass.isNotEmpty() ? getNoteIndex (chord.slashBass) : std::nullopt;
        const auto base = static_cast<juce::int64> (octaveBaseNote (octave));
        juce::int64 bassNote = 0;

        if (slashIndex.has_value())
            bassNote = *slashIndex + base;
        else if (analysis.valid)
            bassNote = analysis.rootNote;
        else
            bassNote = *rootIndex + base;

        if (bassNote < 0 || bassNote > kHighestMidiNote)
            return {};

        notes.push_back (bassNote);

        if (bassAddsFifth)
        {
            // A perfect fifth above the bass, unless the analysis or, without one, the voiced
            // notes show an altered fifth. A slash bass without a valid analysis keeps 7, since
            // the voiced notes are measured from the root, not from that bass.
            int fifth = 7;

            if (analysis.valid)
            {
                fifth = analysis.fifthInterval;
            }
            else if (! slashIndex.has_value())
            {
                const auto intervalOf = [rootPc = *rootIndex] (int note) { return pitchClassOf (note - rootPc); };
                const auto hasPerfectFifth = std::any_of (voiced.begin(), voiced.end(), [&] (int note) { return intervalOf (note) == 7; });
                const auto altered = std::find_if (voiced.begin(), voiced.end(), [&] (int note)
                {
                    return intervalOf (note) == 6 || intervalOf (note) == 8;
                });

                if (! hasPerfectFifth && altered != voiced.end())
                    fifth = intervalOf (*altered);
            }

            // Only the fifth is dropped if it would go above 127; the bass note itself stays.
            if (bassNote + fifth <= kHighestMidiNote)
                notes.push_back (bassNote + fifth);
        }
    }

    std::vector<int> result;

    // Body and shimmer notes come straight from the voicing, which not every strategy limits to
    // MIDI range, so the check is made here for all layers before narrowing to int.
    for (const auto note : notes)
        if (note >= 0 && note <= kHighestMidiNote)
            result.push_back (static_cast<int> (note));

    result = sorted (std::move (result));
    result.erase (std::unique (result.begin(), result.end()), result.end());
    return result;
}
