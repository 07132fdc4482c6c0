/*
 * Compiles one section's progression text into a snapshot of chords, each with finished bass, body
 * and shimmer notes. The text is parsed up to three times, because the bass follows the smooth
 * voicing while body and shimmer follow their own strategies. A first pass over the chords builds
 * all layers and leads each body from the one before; the first body is then redone towards the
 * second, and shimmer is planned over the whole progression at once. Voice leading works in
 * registers without the layers' octave settings, which are applied only when notes are stored. A
 * stop check between the stages lets a compile be abandoned.
 */
#include "arrangement/SectionCompiler.h"

#include "arrangement/ShimmerLane.h"
#include "arrangement/ShimmerNotes.h"
#include "arrangement/VoiceLeading.h"
#include "engine/ChordEngine.h"
#include "engine/VoicingNames.h"

#include <algorithm>

namespace
{
using namespace VoiceLeading;

constexpr int kBassLayer = 1;
constexpr int kBodyLayer = 2;
constexpr int kTicksPerBeat = 128;

// These strategies keep the body exactly where the parser voiced it: window placement, colour-tone
// merging and the close-interval step are all skipped for them.
bool isPlayable (InversionType strategy)
{
    return strategy == InversionType::guitarist || strategy == InversionType::pianist ||
           strategy == InversionType::jazz;
}

// These strategies place each body in relation to the previous one, so the result for a chord
// depends on the order of the chords.
bool isVoiceLed (InversionType strategy)
{
    return strategy == InversionType::smooth || strategy == InversionType::bassist;
}

// Registers come from octave numbers that the document does not range-check: they are
// computed wide and kept where every window rule still behaves (any low above 127 acts alike).
int registerNote (juce::int64 note)
{
    // Anything below zero becomes -1, the same value the settings use where no window or centre
    // applies.
    return note < 0 ? -1 : static_cast<int> (std::min<juce::int64> (note, 1000));
}

/** Everything a section's compile derives once from the section. */
struct CompileSettings
{
    explicit CompileSettings (const SectionMode::SectionData& section)
        : bodyStrategy (inversionTypeForName (section.bodyVoicing)),
          shimmerStrategy (inversionTypeForName (section.shimmerVoicing)),
          bassMotion (bassMotionForName (section.bassMotion)),
          baseOctave (section.baseOctave)
    {
        // Widened before multiplying, so an extreme octave number cannot overflow an int. With
        // baseOctave 3 this is 36, which puts the bass window at 60 and the shimmer window at 48.
        const auto octaveBase = 12 * static_cast<juce::int64> (baseOctave);

        playableBody = isPlayable (bodyStrategy);
        bassWindowLow = registerNote (octaveBase + 24);
        // A voice-led body shares the bass window's lower edge. Other strategies pass -1 as the
        // lower edge instead.
        bodyWindowLow = isVoiceLed (bodyStrategy) ? bassWindowLow : -1;
        bodyWindowWidth = bodyStrategy == InversionType::bassist ? 24 : 12;

        const auto shimmerUnplaced =
            shimmerStrategy == InversionType::none || shimmerStrategy == InversionType::firstInversion;
        shimmerWindowLow = shimmerUnplaced ? -1 : registerNote (octaveBase + 12);
        shimmerWindowWidth = shimmerStrategy == InversionType::smooth ? 36 : 24;

        // A key the note lookup rejects ("H", "Cb") gives no centres; the compile goes on.
        const auto key = section.rootKey.trim();

        if (const auto keyIndex = key.isNotEmpty() ? ChordEngine::getNoteIndex (key) : std::nullopt)
        {
            // With key index 7 and baseOctave 1 the centres are 7 + 12 + 24 = 43 for the body and
            // 31 for the shimmer. Both stay at -1 when the key is empty or rejected.
            layerCentre = registerNote (*keyIndex + octaveBase + 24);
            shimmerCentre = registerNote (*keyIndex + octaveBase + 12);
        }

        // Copies what the shimmer code needs into its own settings. This has to follow the
        // calculation of shimmerWindowLow, which is one of the copied values.
        shimmer.baseOctave = baseOctave;
        shimmer.shimmerWindowLow = shimmerWindowLow;
        shimmer.topEnabled = section.arrangeShimmerTopNoteEnabled;
        shimmer.colourEnabled = section.arrangeShimmerColorNotesEnabled;
        shimmer.bassAddsFifth = section.arrangeBassAddFifth;
        shimmer.bodyAddsRoot = section.arrangeBodyAddRoot;
        shimmer.bodyAddsFifth = section.arrangeBodyAddFifth;
        shimmer.bodyWithShimmer = section.arrangeBodyWithShimmer;
    }

    InversionType bodyStrategy;
    InversionType shimmerStrategy;
    BassMotionMode bassMotion;
    int baseOctave;
    bool playableBody = false;
    int bassWindowLow = -1;
    int bodyWindowLow = -1;
    int bodyWindowWidth = 12;
    int shimmerWindowLow = -1;
    int shimmerWindowWidth = 24;
    int layerCentre = -1;
    int shimmerCentre = -1;
    ShimmerNotes::Settings shimmer;
};

NoteList withOctaveOffset (NoteList notes, int octaves)
{
    // Each note is limited separately, so a shift can change the intervals at the edges: 120 and
    // 125 moved up an octave both end on 127. The sum is formed in 64 bits because the octave
    // count may be any int.
    if (octaves != 0)
        for (auto& note : notes)
            note =
                static_cast<int> (juce::jlimit<juce::int64> (0, 127, note + 12 * static_cast<juce::int64> (octaves)));

    return notes;
}

// allNotes is derived from the three layers and does not follow them by itself, so this has to run
// after every change to a layer.
void rebuildAllNotes (CompiledChord& chord)
{
    NoteList all;

    for (const auto& layer : chord.layerNotes)
        all.insert (all.end(), layer.begin(), layer.end());

    chord.allNotes = uniqueSortedNoteList (std::move (all));
}

NoteList& layerOf (CompiledChord& chord, ArrangementLayer layer)
{
    // Relies on the values of ArrangementLayer matching the order of layerNotes.
    return chord.layerNotes[static_cast<size_t> (layer)];
}
} // namespace

//==============================================================================
NoteList SectionCompiler::uniqueSortedNotes (NoteList notes)
{
    return uniqueSortedNoteList (std::move (notes));
}

NoteList SectionCompiler::appendSubOctaveIfNeeded (NoteList notes, bool flag)
{
    auto cleaned = uniqueSortedNotes (std::move (notes));

    // The list comes back sorted and free of duplicates whether or not a note is added. For 36 and
    // 43 the result is 24, 36, 43; a lowest note under 12 gets no sub-octave, since that would be
    // negative.
    if (! flag || cleaned.empty() || cleaned.front() < 12)
        return cleaned;

    cleaned.push_back (cleaned.front() - 12);
    return uniqueSortedNotes (std::move (cleaned));
}

SectionCompiler::Result SectionCompiler::compileSnapshot (const SectionMode::SectionData& section,
                                                          const juce::String& defaultDuration,
                                                          juce::uint64 generation,
                                                          const CompiledSnapshotPtr& previous,
                                                          const StopCheck& shouldStop)
{
    const auto stopped = [&] { return shouldStop != nullptr && shouldStop(); };
    // A null snapshot is how the caller recognises an abandoned compile; the feedback that comes
    // with it is only a default value.
    const Result abandoned { nullptr, {} };

    auto snapshot = std::make_shared<CompiledSnapshot>();
    snapshot->section = section;
    snapshot->generation = generation;
    snapshot->defaultDuration = defaultDuration;

    const CompileSettings settings (section);
    const auto b = settings.baseOctave;

    ChordEngine bodyEngine;
    // This engine object is kept for the whole compile: it holds the unrecognised tokens for the
    // feedback and later supplies the layer notes.
    const auto parsed = bodyEngine.parseProgression (section.progression, b, settings.bodyStrategy, defaultDuration,
                                                     settings.bassMotion, shouldStop);

    // The parser was given the same stop check and may have ended early, so its result must not be
    // used once a stop is requested.
    if (stopped())
        return abandoned;

    snapshot->parsedChords = parsed;

    auto totalTicks = 0.0;

    for (const auto& chord : parsed)
        totalTicks += chord.durationTicks;

    // Four chords of 512 ticks make 2048 ticks, or 16 beats. A length of 0 makes playback treat
    // the snapshot as silent.
    snapshot->lengthBeats = parsed.empty() ? 0.0 : totalTicks / kTicksPerBeat;

    CompileFeedback feedback;
    feedback.messages = bodyEngine.unrecognisedTokens;

    // Empty text is a valid, silent section. Text in which no chord at all was recognised is a
    // failure, and the end of this method handles it.
    const auto okOrEmpty = section.progression.trim().isEmpty()
                        || std::any_of (parsed.begin(), parsed.end(), [] (const ChordData& c) { return c.recognised; });

    // Each extra parse gets a fresh engine, so the tokens reported by the body's parse are not
    // affected.
    const auto parseWith = [&] (InversionType strategy)
    {
        ChordEngine engine;
        return engine.parseProgression (section.progression, b, strategy, defaultDuration, settings.bassMotion,
                                        shouldStop);
    };

    std::vector<ChordData> referenceParse, ownShimmerParse;

    // A further parse is made only where its strategy differs from the body's; otherwise the
    // aliases below point at the first result.
    if (settings.bodyStrategy != InversionType::smooth)
        referenceParse = parseWith (InversionType::smooth);

    if (settings.shimmerStrategy != settings.bodyStrategy)
        ownShimmerParse = parseWith (settings.shimmerStrategy);

    if (stopped())
        return abandoned;

    const auto& reference = settings.bodyStrategy == InversionType::smooth ? parsed : referenceParse;
    const auto& shimmerParse = settings.shimmerStrategy == settings.bodyStrategy ? parsed : ownShimmerParse;

    const ChordEngine& engine = bodyEngine;
    std::vector<NoteList> colourLane, notesLane;
    colourLane.reserve (parsed.size());
    notesLane.reserve (parsed.size());

    NoteList previousBody;
    // Positions of the first two recognised chords with body notes, needed after the loop to voice
    // the first one again.
    int firstValid = -1, secondValid = -1;
    NoteList firstValidRawBody;

    snapshot->chords.reserve (parsed.size());

    for (size_t i = 0; i < parsed.size(); ++i)
    {
        if (stopped())
            return abandoned;

        const auto& bodyChord = parsed[i];
        // Falls back to the body's chord should another parse hold fewer entries, so indexing
        // stays within bounds.
        const auto& referenceChord = i < reference.size() ? reference[i] : bodyChord;
        const auto& shimmerChord = i < shimmerParse.size() ? shimmerParse[i] : bodyChord;

        CompiledChord compiled;
        compiled.chord = bodyChord;

        const auto layerNotesFor = [&] (const ChordData& chord, int layer)
        {
            return engine.getArrangementNotesForChord (chord,
                                                       layer,
                                                       b,
                                                       section.arrangeBassAddFifth,
                                                       section.arrangeBodyAddRoot,
                                                       section.arrangeBodyAddFifth,
                                                       section.arrangeBodyWithShimmer);
        };

        // The bass is taken from the smooth parse, so changing the body's voicing does not move
        // the bass line.
        auto bass = rebaseNotesToOctaveWindow (uniqueSortedNotes (layerNotesFor (referenceChord, kBassLayer)),
                                               settings.bassWindowLow);
        auto body = uniqueSortedNotes (layerNotesFor (bodyChord, kBodyLayer));

        if (! settings.playableBody)
            body = rebaseNotesToOctaveWindow (std::move (body), settings.bodyWindowLow);

        const auto shimmer = ShimmerNotes::makeChordShimmerNotes (engine, shimmerChord, settings.shimmer);

        // Comes before the body is remembered and led, so the added colour tones take part in the
        // voice leading.
        if (! settings.playableBody && section.arrangeBodyWithShimmer)
            body = ShimmerNotes::mergeBodyColourTones (engine, bodyChord, body, b, settings.bodyWindowLow);

        // Both lanes receive one entry for every chord, even an empty one, because the planner's
        // results are matched to chords by index.
        notesLane.push_back (shimmer.notes);
        colourLane.push_back (shimmer.secondLaneEntry (settings.shimmer));

        if (bodyChord.recognised && ! body.empty())
        {
            if (firstValid < 0)
            {
                firstValid = static_cast<int> (i);
                // Saved before voice leading: the second pass has to start from the unled notes,
                // not from a placement already made without a predecessor.
                firstValidRawBody = body;
            }
            else if (secondValid < 0)
            {
                secondValid = static_cast<int> (i);
            }
        }

        // The bass call receives no earlier chord, so unlike the body each bass is placed on its
        // own.
        bass = uniqueSortedNotes (voiceLeadBassNotes (bass, settings.bassWindowLow));

        if (isVoiceLed (settings.bodyStrategy))
            body = uniqueSortedNotes (voiceLeadBodyNotes (body,
                                                          previousBody,
                                                          settings.bodyStrategy,
                                                          settings.layerCentre,
                                                          settings.bodyWindowLow,
                                                          settings.bodyWindowWidth));

        if (! settings.playableBody)
            body = resolveSameLineCloseIntervals (body, previousBody, settings.bodyWindowLow, settings.bodyWindowWidth,
                                                  settings.layerCentre);

        // Stored without the body's octave setting, because the windows and the centre used for
        // the next chord do not include it either. An empty body is stored as well, leaving the
        // chord after it with an empty predecessor.
        previousBody = body;

        // The sub-octave is added before the layer is shifted, so its lower limit applies to the
        // unshifted note. With a lowest note of 36 and bassOctave -1, the added 24 ends at 12.
        layerOf (compiled, ArrangementLayer::bass) =
            withOctaveOffset (appendSubOctaveIfNeeded (bass, section.arrangeBassAddOctave), section.bassOctave);
        layerOf (compiled, ArrangementLayer::body) = withOctaveOffset (body, section.bodyOctave);
        layerOf (compiled, ArrangementLayer::shimmer) = withOctaveOffset (shimmer.notes, section.shimmerOctave);
        rebuildAllNotes (compiled);

        snapshot->chords.push_back (std::move (compiled));
    }

    // The first chord had nothing to lead from: voice it towards the second instead.
    if (isVoiceLed (settings.bodyStrategy) && firstValid >= 0 && secondValid >= 0)
    {
        auto& first = snapshot->chords[static_cast<size_t> (firstValid)];
        const auto& second = snapshot->chords[static_cast<size_t> (secondValid)];
        // The stored body already includes the octave setting, so it is shifted back: with
        // bodyOctave 1 each note drops by 12 and compares with the raw body in the same register.
        const auto referenceBody =
            withOctaveOffset (second.layerNotes[static_cast<size_t> (ArrangementLayer::body)], -section.bodyOctave);

        auto body = uniqueSortedNotes (voiceLeadBodyNotes (firstValidRawBody,
                                                           referenceBody,
                                                           settings.bodyStrategy,
                                                           settings.layerCentre,
                                                           settings.bodyWindowLow,
                                                           settings.bodyWindowWidth));
        body = resolveSameLineCloseIntervals (body, referenceBody, settings.bodyWindowLow, settings.bodyWindowWidth,
                                              settings.layerCentre);

        layerOf (first, ArrangementLayer::body) = withOctaveOffset (body, section.bodyOctave);
        rebuildAllNotes (first);
    }

    // Depends on the order in which InversionType declares its values: only those after
    // firstInversion are planned, so reordering them would change which strategies get here. For
    // the others the shimmer notes from the loop stand.
    const auto plansShimmer =
        static_cast<int> (settings.shimmerStrategy) > static_cast<int> (InversionType::firstInversion);

    if (stopped())
        return abandoned;

    if (plansShimmer && ! snapshot->chords.empty())
    {
        // The planner sees the whole lane at once, so a chord's placement can take its neighbours
        // into account. That is why this cannot happen inside the chord loop.
        const auto plan = [&] (const std::vector<NoteList>& lane)
        {
            return ShimmerLane::planShimmerLanePath (lane,
                                                     settings.shimmerStrategy,
                                                     settings.shimmerCentre,
                                                     settings.shimmerWindowLow,
                                                     settings.shimmerWindowWidth);
        };

        const auto notesPlan = plan (notesLane);
        const auto colourPlan = plan (colourLane);
        const auto count = std::min (snapshot->chords.size(), notesPlan.size());

        for (size_t i = 0; i < count; ++i)
        {
            auto lane = notesPlan[i];

            // The colour lane decides the octave of each colour tone that the notes lane holds.
            if (i < colourPlan.size() && ! lane.empty() && ! colourPlan[i].empty())
            {
                // Only the octave is taken over, never an extra note. With a lane of 60, 64, 67
                // and a colour note 76, the 64 shares its pitch class and is replaced, giving 60,
                // 67, 76 after sorting. A colour note without a partner in the lane is ignored.
                for (const auto colourNote : colourPlan[i])
                {
                    const auto match =
                        std::find_if (lane.begin(), lane.end(),
                                      [&] (int n) { return pitchClassOf (n) == pitchClassOf (colourNote); });

                    if (match != lane.end())
                        *match = colourNote;
                }

                lane = uniqueSortedNoteList (std::move (lane));
            }

            auto& chord = snapshot->chords[i];
            // Overwrites the shimmer stored by the loop. The planned notes carry no octave setting
            // yet, so it is applied once more here.
            layerOf (chord, ArrangementLayer::shimmer) = withOctaveOffset (lane, section.shimmerOctave);
            rebuildAllNotes (chord);
        }
    }

    // Unrecognised tokens alone do not reject the compile: the new snapshot is still returned,
    // together with the messages.
    if (! feedback.messages.isEmpty())
        feedback.status = CompileFeedback::kUnrecognisedTokens;

    if (! okOrEmpty)
    {
        // When nothing was recognised, the earlier snapshot is returned so that playback keeps its
        // chords while the text is unfinished. The messages still describe the new text. Without
        // an earlier snapshot the new one is returned, with the status marking the problem.
        if (previous != nullptr)
        {
            feedback.status = CompileFeedback::kKeptPrevious;
            return { previous, feedback };
        }

        feedback.status = CompileFeedback::kUnrecognisedTokens;
    }

    return { std::move (snapshot), feedback };
}
