/*
 * Builds one chord's shimmer notes and adds a chord's missing extension tones to its body.
 * makeChordShimmerNotes gets the top notes and the extension tones from the engine, lowers the
 * seventh when sevenths are the only extensions, and mixes the two lists by the Top and Color
 * flags; with both on, findHaloTone may supply one chord tone in place of the top notes.
 * mergeBodyColourTones stands apart from that path and settles one extension at a time against the
 * body as grown so far. Both searches try several octaves, add up penalties and keep the lowest
 * total.
 */
#include "arrangement/ShimmerNotes.h"

#include "arrangement/VoiceLeading.h"
#include "engine/ChordEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ShimmerNotes
{
namespace
{
using VoiceLeading::pitchClassOf;

constexpr int kShimmerTopLayer = 3;

bool isValidNote (juce::int64 note) noexcept
{
    return note >= 0 && note <= 127;
}

bool isSeventh (int interval) noexcept
{
    return pitchClassOf (interval) == 10 || pitchClassOf (interval) == 11;
}

struct ExtensionShape
{
    bool hasSeventh = false;
    bool hasUpper = false;

    bool seventhsOnly() const noexcept { return hasSeventh && ! hasUpper; }
};

ExtensionShape shapeOf (const std::vector<int>& extensionIntervals)
{
    ExtensionShape shape;

    for (const auto interval : extensionIntervals)
    {
        // The seventh test comes first, so 22 counts as a seventh and not as an upper extension.
        // An interval such as 9 sets neither flag, and with nothing else findHaloTone gives up.
        if (isSeventh (interval))
            shape.hasSeventh = true;
        else if (interval >= 12)
            shape.hasUpper = true;
    }

    return shape;
}

bool roleHolds (int role, int intervalClass)
{
    // The order must match the constants third, fifth and root in findHaloTone, which arrive here
    // as plain integers.
    enum Role
    {
        third,
        fifth,
        root
    };

    switch (role)
    {
        case third: return intervalClass == 3 || intervalClass == 4;
        case fifth: return intervalClass >= 6 && intervalClass <= 8;
        case root: return intervalClass == 0;
        default: return false;
    }
}

int smallestDistance (const NoteList& notes, juce::int64 note)
{
    auto smallest = std::numeric_limits<juce::int64>::max();

    for (const auto n : notes)
        smallest = std::min (smallest, std::abs (n - note));

    // An empty list gives the largest int, which the callers' closeness tests read as far away.
    return static_cast<int> (std::min<juce::int64> (smallest, std::numeric_limits<int>::max()));
}

NoteList joined (NoteList first, const NoteList& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}
} // namespace

//==============================================================================
ChordShimmerNotes makeChordShimmerNotes (const ChordEngine& engine, const ChordData& shimmerChord,
                                         const Settings& settings)
{
    const auto window = settings.shimmerWindowLow;
    ChordShimmerNotes result;

    NoteList top;

    if (settings.topEnabled)
        top = VoiceLeading::constrainNotesToVoicingWindow (
            engine.getArrangementNotesForChord (shimmerChord, kShimmerTopLayer, settings.baseOctave,
                                                settings.bassAddsFifth, settings.bodyAddsRoot, settings.bodyAddsFifth,
                                                settings.bodyWithShimmer),
            window, kShimmerNoteWindowWidth);

    std::vector<int> extensions;
    auto colour = NoteList {};
    const auto colourOctave = settings.baseOctave - 1;

    // Runs even with Color off, so colourList is filled regardless and secondLaneEntry does the
    // gating.
    if (shimmerChord.recognised && shimmerChord.root.isNotEmpty())
    {
        const auto analysis = engine.analyzeChordRoles (shimmerChord, colourOctave, false);

        if (analysis.valid)
        {
            extensions = analysis.extensionIntervals;
            colour = engine.getExplicitExtensionNotesForChord (shimmerChord, colourOctave);

            // A chord that adds only its seventh keeps that seventh low, next to the chord.
            if (shapeOf (extensions).seventhsOnly())
            {
                for (auto& note : colour)
                {
                    const auto lowered = note - 12;

                    // The drop is skipped when it would leave the window. With root 48 and a
                    // window from 48, the seventh 70 moves to 58, but 59 stays, since 47 lies
                    // below the window.
                    if (isSeventh (note - analysis.rootNote) && lowered >= 0
                        && (window < 0 || (lowered >= window && lowered < window + kShimmerNoteWindowWidth)))
                        note = lowered;
                }
            }

            // Lowering can break the order, and findHaloTone reads the first and last entries as
            // the lowest and highest tone.
            colour = VoiceLeading::uniqueSortedNoteList (std::move (colour));
        }
    }

    auto notes = top;

    if (settings.colourEnabled && ! colour.empty())
    {
        notes = joined (top, colour);

        // A halo tone replaces the top notes altogether; they stay only when none is found.
        if (settings.topEnabled)
        {
            if (const auto halo = findHaloTone (shimmerChord, colour, extensions))
                notes = joined (colour, { *halo });
            else
                notes = joined (colour, top);
        }
    }

    // Only the mixed notes are folded into the window, which also sorts them and drops duplicates
    // from joining. colourList keeps the octaves settled above.
    result.notes = VoiceLeading::constrainNotesToVoicingWindow (notes, window, kShimmerNoteWindowWidth);
    result.colourList = std::move (colour);
    return result;
}

std::optional<int> findHaloTone (const ChordData& shimmerChord,
                                 const NoteList& colourList,
                                 const std::vector<int>& extensionIntervals)
{
    if (! shimmerChord.recognised || shimmerChord.chordNotes.empty() || colourList.empty())
        return std::nullopt;

    const auto rootIndex = ChordEngine::getNoteIndex (shimmerChord.root);

    if (! rootIndex.has_value())
        return std::nullopt;

    const auto rootPitchClass = pitchClassOf (*rootIndex + 24);
    const auto shape = shapeOf (extensionIntervals);

    constexpr int third = 0, fifth = 1, root = 2;
    std::vector<int> roles;

    if (shape.hasSeventh)
        roles = { third, fifth, root };
    else if (shape.hasUpper)
        roles = { fifth, third, root };
    else
        return std::nullopt;

    const auto mean = VoiceLeading::meanOf (colourList);
    const auto lowest = static_cast<juce::int64> (colourList.front());
    const auto highest = static_cast<juce::int64> (colourList.back());
    const auto seventhsOnly = shape.seventhsOnly();

    const auto inColourList = [&] (juce::int64 note)
    { return std::find (colourList.begin(), colourList.end(), note) != colourList.end(); };
    const auto pitchClassInColourList = [&] (int note)
    {
        return std::any_of (colourList.begin(), colourList.end(),
                            [&] (int c) { return pitchClassOf (c) == pitchClassOf (note); });
    };

    // The first role with a usable tone wins outright, however poorly that tone scores, so the
    // role order outranks all scoring below. A chord without a third falls through to the next
    // role.
    for (const auto role : roles)
    {
        auto best = std::numeric_limits<double>::infinity();
        std::optional<int> choice;

        for (const auto tone : shimmerChord.chordNotes)
        {
            // Adding 12 keeps the difference from going negative: with root class 9 and tone class
            // 0, 0 - 9 + 12 gives 3, a minor third.
            const auto intervalClass = pitchClassOf (pitchClassOf (tone) - rootPitchClass + 12);

            if (pitchClassInColourList (tone) || ! roleHolds (role, intervalClass))
                continue;

            for (int octaves = -3; octaves <= 3; ++octaves)
            {
                const auto placed = static_cast<juce::int64> (tone) + 12 * octaves;

                if (! isValidNote (placed) || inColourList (placed))
                    continue;

                // With sevenths only and colour {59}, a tone at 64 costs 5 + 1.25 = 6.25, while 52
                // costs 7 + 0.25 + 80 = 87.25, so it stays above. With an upper extension and
                // colour {62}, 67 costs 5 + 60 = 65 and 55 costs 7 + 0.25 + 1.75 = 9, so it goes
                // below.
                const auto p = static_cast<double> (placed);
                auto score = std::abs (p - mean) + 0.25 * std::abs (octaves);

                // With sevenths only the tone belongs above the lowest colour tone, otherwise below it.
                if (seventhsOnly)
                    score += placed > lowest ? 0.25 * static_cast<double> (placed - lowest)
                                             : 10.0 * static_cast<double> (lowest - placed + 1);
                else
                    score += placed < lowest ? 0.25 * static_cast<double> (lowest - placed)
                                             : 10.0 * static_cast<double> (placed - lowest + 1);

                if (placed < lowest - 12)
                    score += 2.0 * static_cast<double> (lowest - 12 - placed);

                if (placed > highest + 12)
                    score += 3.0 * static_cast<double> (placed - highest - 12);

                if (const auto distance = smallestDistance (colourList, placed); distance == 1)
                    score += 12.0;
                else if (distance == 2)
                    score += 4.0;

                // Strict, so on a tie the earlier chord tone, and within it the lower octave, is
                // kept.
                if (score < best)
                {
                    best = score;
                    choice = static_cast<int> (placed);
                }
            }
        }

        if (choice.has_value())
            return choice;
    }

    return std::nullopt;
}

NoteList mergeBodyColourTones (const ChordEngine& engine,
                               const ChordData& bodyChord,
                               const NoteList& bodyNotes,
                               int baseOctave,
                               int bodyWindowLow)
{
    const auto extensions = engine.getExplicitExtensionNotesForChord (bodyChord, baseOctave - 1);

    if (extensions.empty())
        return bodyNotes;

    auto body = VoiceLeading::uniqueSortedNoteList (bodyNotes);

    for (const auto extension : extensions)
    {
        // Tones added in earlier rounds count too, so two extensions of one pitch class add a
        // single note.
        const auto hasPitchClass = std::any_of (body.begin(), body.end(),
                                                [&] (int n) { return pitchClassOf (n) == pitchClassOf (extension); });

        if (hasPitchClass)
            continue;

        // Separately the best placement that keeps a whole tone from every body note, and the best of all.
        std::optional<int> bestSpaced, bestAny;
        auto bestSpacedCost = std::numeric_limits<double>::infinity();
        auto bestAnyCost = std::numeric_limits<double>::infinity();

        for (int octaves = -1; octaves <= 3; ++octaves)
        {
            const auto placed = static_cast<juce::int64> (extension) + 12 * octaves;

            if (! isValidNote (placed))
                continue;

            // With body {48, 55, 64} and extension 62, staying costs 12 for the whole tone below
            // 64, while 74 costs only 9 for its one octave, so 74 is taken.
            auto cost = 9.0 * std::abs (octaves);
            auto spaced = true;

            if (! body.empty())
            {
                cost += 5.0 * static_cast<double> (std::max<juce::int64> (0, body.front() - placed - 7));
                cost += 4.0 * static_cast<double> (std::max<juce::int64> (0, placed - body.back() - 12));

                const auto distance = smallestDistance (body, placed);

                if (distance <= 1)
                    cost += 1000.0;
                else if (distance == 2)
                    cost += 12.0;

                spaced = distance >= 2;
            }

            if (spaced && cost < bestSpacedCost)
            {
                bestSpacedCost = cost;
                bestSpaced = static_cast<int> (placed);
            }

            if (cost < bestAnyCost)
            {
                bestAnyCost = cost;
                bestAny = static_cast<int> (placed);
            }
        }

        // A crowded placement is used only when no spaced one exists. The clamp serves an
        // extension for which none of the tried octaves is a valid note.
        const auto placement = bestSpaced.value_or (bestAny.value_or (juce::jlimit (0, 127, extension)));
        body.push_back (placement);
        // The next round reads front and back as the body's limits, so the order must be restored
        // here.
        body = VoiceLeading::uniqueSortedNoteList (std::move (body));
    }

    // A negative bodyWindowLow keeps the octaves chosen above; otherwise the fold leaves at most
    // one note per pitch class.
    return VoiceLeading::rebaseNotesToOctaveWindow (std::move (body), bodyWindowLow);
}
} // namespace ShimmerNotes
