/*
 * Compiles short chord progressions and checks the snapshot and the feedback returned for each. A
 * test builds a SectionData, changes the fields under test, runs it through the local compile
 * helper and reads single layers out of the resulting chords. Some expectations are plain note
 * numbers or ranges. Others are rebuilt by calling ChordEngine, VoiceLeading and ShimmerLane
 * directly, so they check that the compiler passes the right arguments in the right order, and a
 * change inside those helpers moves both sides together.
 */
#include "arrangement/SectionCompiler.h"
#include "arrangement/ShimmerLane.h"
#include "arrangement/VoiceLeading.h"
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

namespace
{
using SectionMode::SectionData;

// Fields not set here keep the SectionData defaults, and many expected notes rest on those, so
// changing a default can break tests that never mention the field.
SectionData sectionWith (const juce::String& progression)
{
    SectionData section;
    section.progression = progression;
    section.rootKey = "C";
    return section;
}

// The fixed "1" is the length of tokens that name none, four beats or 512 ticks, and 7 is the
// generation the snapshot must carry. Tests that rebuild a parse have to pass the same "1".
SectionCompiler::Result compile (const SectionData& section, const CompiledSnapshotPtr& previous = nullptr)
{
    return SectionCompiler::compileSnapshot (section, "1", 7, previous);
}

// Returns a reference into the chord, so the snapshot must outlive it; callers hold the snapshot
// in a local variable first.
const NoteList& layer (const CompiledChord& chord, ArrangementLayer which)
{
    return chord.layerNotes[static_cast<size_t> (which)];
}

// Both bounds are inclusive. An empty list passes without any check, so a test that needs notes
// must assert that separately.
void expectAllIn (const NoteList& notes, int low, int high, const char* what)
{
    for (const auto note : notes)
    {
        EXPECT_GE (note, low) << what;
        EXPECT_LE (note, high) << what;
    }
}

//==============================================================================
TEST (SectionCompileNotes, SubOctaveAndCleaning)
{
    // 200 and -4 lie outside the MIDI range of 0 to 127 and are dropped, and the repeated 64
    // collapses into one.
    EXPECT_EQ (SectionCompiler::uniqueSortedNotes ({ 64, 200, 60, -4, 64 }), (NoteList { 60, 64 }));

    // The added note is the lowest one minus 12: 48 gives 36. For 11 it would be -1, so nothing is
    // added, and an empty list has no lowest note to double. In the last case 55 gives 43, and the
    // repeated 55 is merged.
    const struct
    {
        NoteList notes;
        bool flag;
        NoteList expected;
    } cases[] {
        { { 48 }, true, { 36, 48 } },
        { { 60 }, true, { 48, 60 } },
        { { 60 }, false, { 60 } },
        { { 11 }, true, { 11 } },
        { {}, true, {} },
        { { 67, 55, 55 }, true, { 43, 55, 67 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SectionCompiler::appendSubOctaveIfNeeded (c.notes, c.flag), c.expected);
}

TEST (SectionCompile, EmptyProgressionCompilesToNothing)
{
    // Blank text counts as an empty section rather than an error: the feedback stays at its
    // default, and the generation and default duration are still filled in.
    for (const auto* text : { "", "   " })
    {
        const auto [snapshot, feedback] = compile (sectionWith (text));
        ASSERT_NE (snapshot, nullptr);
        EXPECT_TRUE (snapshot->chords.empty());
        EXPECT_DOUBLE_EQ (snapshot->lengthBeats, 0.0);
        EXPECT_EQ (feedback, CompileFeedback {});
        EXPECT_EQ (snapshot->generation, 7u);
        EXPECT_EQ (snapshot->defaultDuration, "1");
    }
}

TEST (SectionCompile, TokensKeepTheirPlaceAndUnrecognisedOnesAreReported)
{
    const auto section = sectionWith ("C:2 Xyz R G7:T256 Qq");
    const auto [snapshot, feedback] = compile (section);

    ASSERT_EQ (snapshot->chords.size(), 5u);
    ASSERT_EQ (snapshot->parsedChords.size(), 5u);
    EXPECT_EQ (snapshot->section, section);

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (snapshot->chords[i].chord, snapshot->parsedChords[i]);

    EXPECT_FALSE (snapshot->chords[1].chord.recognised);
    EXPECT_TRUE (snapshot->chords[2].allNotes.empty()); // the rest
    EXPECT_FALSE (snapshot->chords[3].allNotes.empty());
    // At 128 ticks per beat, C:2 takes 1024, T256 is a literal 256, and the other three tokens
    // take the default 512: 2816 ticks, or 22 beats. Unrecognised tokens still take up their time,
    // which keeps later chords in place.
    EXPECT_DOUBLE_EQ (snapshot->lengthBeats, (1024 + 512 + 512 + 256 + 512) / 128.0);
    EXPECT_EQ (feedback.status, CompileFeedback::kUnrecognisedTokens);
    // Messages list the rejected tokens in progression order; the rest is not among them.
    EXPECT_EQ (feedback.messages, juce::StringArray ({ "Xyz", "Qq" }));
}

TEST (SectionCompile, NothingRecognisedKeepsThePreviousSnapshot)
{
    const auto [earlier, earlierFeedback] = compile (sectionWith ("C G"));
    ASSERT_EQ (earlierFeedback, CompileFeedback {});

    // Two rests count as nothing recognised, with no message.
    const auto rests = sectionWith ("R:1 R:1");
    const auto [kept, keptFeedback] = compile (rests, earlier);
    // Compares pointers, so the earlier snapshot itself has to come back, not an equal copy.
    EXPECT_EQ (kept, earlier);
    EXPECT_EQ (keptFeedback.status, CompileFeedback::kKeptPrevious);
    EXPECT_TRUE (keptFeedback.messages.isEmpty());

    // With no earlier snapshot to fall back on, the same rests yield a new one: two silent chords
    // of four beats each.
    const auto [fresh, freshFeedback] = compile (rests);
    EXPECT_EQ (freshFeedback.status, CompileFeedback::kUnrecognisedTokens);
    EXPECT_TRUE (freshFeedback.messages.isEmpty());
    ASSERT_EQ (fresh->chords.size(), 2u);
    EXPECT_DOUBLE_EQ (fresh->lengthBeats, 8.0);

    for (const auto& chord : fresh->chords)
        EXPECT_TRUE (chord.allNotes.empty());

    const auto [keptAgain, againFeedback] = compile (sectionWith ("Xyz"), earlier);
    EXPECT_EQ (keptAgain, earlier);
    EXPECT_EQ (againFeedback.status, CompileFeedback::kKeptPrevious);
    EXPECT_EQ (againFeedback.messages, juce::StringArray ("Xyz"));
}

TEST (SectionCompile, LayersLieInTheirRegisters)
{
    auto section = sectionWith ("C Am7 Fmaj7 G7 Dm9 E7 C/E Bdim");
    section.arrangeBassAddOctave = true;
    section.arrangeShimmerTopNoteEnabled = true;
    section.arrangeShimmerColorNotesEnabled = true;
    section.shimmerOctave = 0;

    const auto [snapshot, feedback] = compile (section);
    ASSERT_EQ (feedback, CompileFeedback {});

    for (const auto& chord : snapshot->chords)
    {
        const auto& bass = layer (chord, ArrangementLayer::bass);
        ASSERT_FALSE (bass.empty());
        EXPECT_EQ (bass.front() + 12, bass[1]); // the added sub-octave
        // Skips the first note, because the sub-octave lies 12 below the window, between 48 and
        // 59.
        expectAllIn ({ bass.begin() + 1, bass.end() }, 60, 71, "bass");
        expectAllIn (layer (chord, ArrangementLayer::body), 60, 71, "body");
        expectAllIn (layer (chord, ArrangementLayer::shimmer), 48, 83, "shimmer"); // Smooth plans in 36 notes

        NoteList all;
        for (const auto& notes : chord.layerNotes)
            all.insert (all.end(), notes.begin(), notes.end());

        EXPECT_EQ (chord.allNotes, SectionCompiler::uniqueSortedNotes (all));
    }

    // The octave offset applies after the notes are folded into their window, so 60 to 71 becomes
    // 72 to 83 instead of being folded back.
    section.bodyOctave = 1;
    const auto raised = compile (section).first;

    for (const auto& chord : raised->chords)
        expectAllIn (layer (chord, ArrangementLayer::body), 72, 83, "body an octave up");
}

TEST (SectionCompile, OctaveOffsetsClampWithoutCleaning)
{
    auto section = sectionWith ("C F G");
    // Five octaves down takes 60 to 71 exactly to 0 to 11, the lowest range that needs no
    // clamping.
    section.bassOctave = -5;
    const auto lowered = compile (section).first;

    for (const auto& chord : lowered->chords)
        expectAllIn (layer (chord, ArrangementLayer::bass), 0, 11, "bass");

    // The bass offset of -5 still applies, so the lower base pushes both notes to the floor. The
    // duplicate 0 must survive, which shows that the layer is not made unique after clamping.
    section.baseOctave = 0;
    section.arrangeBassAddFifth = true;
    const auto clamped = compile (section).first;

    for (const auto& chord : clamped->chords)
        EXPECT_EQ (layer (chord, ArrangementLayer::bass), (NoteList { 0, 0 })); // root and fifth both clamp to 0
}

TEST (SectionCompile, PlayableBodyKeepsItsSearchedVoicing)
{
    auto section = sectionWith ("C Am F G");
    section.bodyVoicing = "Guitarist";
    section.bodyOctave = -1;

    const auto [snapshot, feedback] = compile (section);
    ChordEngine engine;
    // The parse must use the inversion type that the body voicing selects, or the searched
    // voicings will differ.
    const auto parsed =
        engine.parseProgression (section.progression, 3, InversionType::guitarist, "1", BassMotionMode::balanced);
    ASSERT_EQ (snapshot->chords.size(), parsed.size());

    for (size_t i = 0; i < parsed.size(); ++i)
    {
        // Only the octave offset is applied to the engine's notes; folding them into a window
        // would break up the voicing.
        auto expected = engine.getArrangementNotesForChord (parsed[i], 2, 3, false, true, true, false);
        for (auto& note : expected)
            note -= 12;

        EXPECT_EQ (layer (snapshot->chords[i], ArrangementLayer::body), expected) << i;
    }
}

TEST (SectionCompile, UnplannedShimmerIsTheTopOfTheShimmerParse)
{
    auto section = sectionWith ("C Am F G");
    section.shimmerVoicing = "None";
    section.arrangeShimmerTopNoteEnabled = true;

    const auto snapshot = compile (section).first;
    ChordEngine engine;
    const auto shimmerParse =
        engine.parseProgression (section.progression, 3, InversionType::none, "1", BassMotionMode::balanced);

    // The expected note is the highest of the parsed chord plus an octave, with no window applied
    // and no influence from neighbouring chords.
    for (size_t i = 0; i < shimmerParse.size(); ++i)
        EXPECT_EQ (layer (snapshot->chords[i], ArrangementLayer::shimmer),
                   NoteList { shimmerParse[i].chordNotes.back() + 12 });
}

TEST (SectionCompile, PlannedShimmerFollowsTheLanePlanner)
{
    auto section = sectionWith ("C Am F G C");
    section.shimmerVoicing = "Pianist";
    section.arrangeShimmerTopNoteEnabled = true;
    // A zero offset lets the planner's notes be compared with the layer directly.
    section.shimmerOctave = 0;

    ChordEngine engine;
    // The planner weighs the steps between neighbouring chords, so the whole lane is collected in
    // chord order before one call; planning chord by chord could choose other octaves. Each top
    // note is first brought into 48 to 71.
    std::vector<NoteList> lane;

    for (const auto& chord :
         engine.parseProgression (section.progression, 3, InversionType::pianist, "1", BassMotionMode::balanced))
        lane.push_back (VoiceLeading::constrainNotesToVoicingWindow ({ chord.chordNotes.back() }, 48, 24));

    // Shimmer centre: key C at 12 x 3 + 12.
    const auto planned = ShimmerLane::planShimmerLanePath (lane, InversionType::pianist, 48, 48, 24);
    const auto snapshot = compile (section).first;

    for (size_t i = 0; i < planned.size(); ++i)
        EXPECT_EQ (layer (snapshot->chords[i], ArrangementLayer::shimmer), planned[i]) << i;
}

TEST (SectionCompile, BassistFirstChordIsLedTowardsTheSecond)
{
    auto section = sectionWith ("R Am7 Dm7 G7");
    section.bodyVoicing = "Bassist";
    // An empty key leaves no centre to pull towards, matching the -1 passed to both voice leading
    // calls below.
    section.rootKey = {};

    const auto snapshot = compile (section).first;
    ChordEngine engine;
    const auto parsed =
        engine.parseProgression (section.progression, 3, InversionType::bassist, "1", BassMotionMode::balanced);
    const auto rawFirst = VoiceLeading::rebaseNotesToOctaveWindow (
        engine.getArrangementNotesForChord (parsed[1], 2, 3, false, true, true, false), 60);
    // The leading rest makes index 1 the first sounding chord and index 2 its target. The target
    // is taken from the compiled result, so only the first chord is recomputed here.
    const auto& second = layer (snapshot->chords[2], ArrangementLayer::body);

    // Order matters: the first chord is led towards the second, and only then are close intervals
    // against that same chord resolved.
    auto expected = VoiceLeading::voiceLeadBodyNotes (rawFirst, second, InversionType::bassist, -1, 60, 24);
    expected = VoiceLeading::resolveSameLineCloseIntervals (expected, second, 60, 24, -1);
    EXPECT_EQ (layer (snapshot->chords[1], ArrangementLayer::body), expected);
    expectAllIn (layer (snapshot->chords[1], ArrangementLayer::body), 60, 83, "Bassist body");
}

TEST (SectionCompile, KeysAndRootsTheNoteLookupRejectsNeverEscape)
{
    const auto plain = compile (sectionWith ("C Am F G")).first;

    for (const auto* key : { "H", "Cb", "", "  " })
    {
        auto section = sectionWith ("C Am F G");
        section.rootKey = key;
        section.shimmerVoicing = "Jazz";
        section.arrangeShimmerTopNoteEnabled = true;

        // Declared outside the macro because EXPECT_NO_THROW runs its statement in a scope of its
        // own.
        SectionCompiler::Result result;
        EXPECT_NO_THROW (result = compile (section)) << key;
        ASSERT_EQ (result.first->chords.size(), 4u);
        EXPECT_EQ (result.second, CompileFeedback {});
    }

    // Without a key both centres are gone; the Smooth layers do not depend on them.
    auto noKey = sectionWith ("C Am F G");
    noKey.rootKey = "H";
    const auto withoutCentre = compile (noKey).first;

    for (size_t i = 0; i < plain->chords.size(); ++i)
        EXPECT_EQ (layer (withoutCentre->chords[i], ArrangementLayer::bass),
                   layer (plain->chords[i], ArrangementLayer::bass));

    // Chord roots and slash basses the lookup rejects become unrecognised tokens.
    for (const auto* progression : { "Cbmaj7 G", "Hm G", "C/Cb G", "Cb" })
    {
        // "Cb" alone leaves nothing recognised, yet the status is still kUnrecognisedTokens, since
        // no previous snapshot was given to keep.
        SectionCompiler::Result result;
        EXPECT_NO_THROW (result = compile (sectionWith (progression))) << progression;
        EXPECT_EQ (result.second.status, CompileFeedback::kUnrecognisedTokens) << progression;
    }
}

TEST (SectionCompile, NamesOutsideTheTablesCountAsSmoothAndBalanced)
{
    auto odd = sectionWith ("C Am F G");
    odd.bodyVoicing = "Harp";
    odd.shimmerVoicing = "smooth";
    odd.bassMotion = "Wandering";

    const auto a = compile (odd).first;
    // The untouched defaults serve as the reference for Smooth and Balanced, so this comparison
    // depends on them staying so.
    const auto b = compile (sectionWith ("C Am F G")).first;

    for (size_t i = 0; i < a->chords.size(); ++i)
        EXPECT_EQ (a->chords[i].layerNotes, b->chords[i].layerNotes);
}
} // namespace
