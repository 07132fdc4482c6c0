#include "arrangement/ShimmerNotes.h"
#include "arrangement/VoiceLeading.h"
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

using namespace ShimmerNotes;

namespace
{
ChordData parseOne (const juce::String& symbol, int octave = 3, InversionType strategy = InversionType::smooth)
{
    ChordEngine engine;
    const auto chords = engine.parseProgression (symbol, octave, strategy, "1", BassMotionMode::balanced);
    return chords.empty() ? ChordData {} : chords.front();
}

Settings settingsFor (bool top, bool colour, int baseOctave = 3)
{
    Settings settings;
    settings.baseOctave = baseOctave;
    settings.shimmerWindowLow = 12 * baseOctave + 12;
    settings.topEnabled = top;
    settings.colourEnabled = colour;
    return settings;
}

TEST (ShimmerColourTones, SeventhRuleKeepsALoneSeventhLowWhenItFits)
{
    const ChordEngine engine;
    const struct
    {
        const char* symbol;
        NoteList colour;
    } cases[] {
        { "C7", { 58 } },       // 46 would leave the window [48, 72)
        { "G7", { 53 } },       // 65 moves down to 53
        { "Cmaj9", { 59, 62 } }, // a ninth beside the seventh: nothing moves
        { "C", {} },
        { "Xyz", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeChordShimmerNotes (engine, parseOne (c.symbol), settingsFor (false, true)).colourList, c.colour)
            << c.symbol;
}

TEST (ShimmerColourTones, NotesByMode)
{
    const ChordEngine engine;
    const auto c7 = parseOne ("C7");
    const auto triad = parseOne ("C");
    ASSERT_NE (std::find (c7.chordNotes.begin(), c7.chordNotes.end(), 64), c7.chordNotes.end());

    const auto topOf = [&] (const ChordData& chord)
    {
        return VoiceLeading::constrainNotesToVoicingWindow ({ chord.chordNotes.back() }, 48, 24);
    };

    const struct
    {
        const char* name;
        const ChordData& chord;
        bool top, colour;
        NoteList notes;
        NoteList secondLane;
    } cases[] {
        { "Off", c7, false, false, {}, {} },
        { "Top", c7, true, false, topOf (c7), {} },
        { "Color", c7, false, true, { 58 }, { 58 } },
        { "Color on a triad", triad, false, true, {}, {} },
        // The third at 64 scores 7.5, ahead of 52 (76.25) and 76 (40.75).
        { "Halo", c7, true, true, { 58, 64 }, { 58 } },
        { "Halo on a triad", triad, true, true, topOf (triad), {} },
    };

    for (const auto& c : cases)
    {
        const auto settings = settingsFor (c.top, c.colour);
        const auto result = makeChordShimmerNotes (engine, c.chord, settings);
        EXPECT_EQ (result.notes, c.notes) << c.name;
        EXPECT_EQ (result.secondLaneEntry (settings), c.secondLane) << c.name;
    }
}

TEST (ShimmerColourTones, TopIsMovedIntoTheWindow)
{
    const ChordEngine engine;
    const auto high = parseOne ("C", 7); // voiced around C at 108
    ASSERT_GT (high.chordNotes.back(), 100);

    const auto notes = makeChordShimmerNotes (engine, high, settingsFor (true, false, 3)).notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_GE (notes[0], 48);
    EXPECT_LT (notes[0], 72);
    EXPECT_EQ (notes[0] % 12, high.chordNotes.back() % 12);
}

TEST (ShimmerColourTones, HaloToneRolesAndFailures)
{
    // Upper extensions only: the fifth comes first and sits below the lowest colour tone.
    auto add9 = parseOne ("Cadd9");
    const ChordEngine engine;
    const auto colour = makeChordShimmerNotes (engine, add9, settingsFor (false, true)).colourList;
    ASSERT_EQ (colour, NoteList { 62 });

    const auto halo = findHaloTone (add9, colour, { 14 });
    ASSERT_TRUE (halo.has_value());
    EXPECT_EQ (*halo % 12, 7);
    EXPECT_LT (*halo, 62);

    // No extensions, no role.
    EXPECT_FALSE (findHaloTone (add9, colour, {}).has_value());

    // A root the note lookup rejects gives no Halo tone, and nothing escapes.
    auto rejected = add9;
    rejected.root = "H";
    EXPECT_FALSE (findHaloTone (rejected, colour, { 14 }).has_value());
    rejected.root = "Cb";
    EXPECT_FALSE (findHaloTone (rejected, colour, { 14 }).has_value());

    // A chord whose root has no name has no layer notes: Halo stays silent.
    EXPECT_TRUE (makeChordShimmerNotes (engine, rejected, settingsFor (true, true)).notes.empty());
}

TEST (BodyColourMerge, AddsMissingExtensionsInTheBestOctave)
{
    const ChordEngine engine;
    const auto add9 = parseOne ("Cadd9"); // extension note 62 at the analysis octave 2

    // Placements 50, 62, 74, 86, 98 cost 24, 12, 9, 46, 103.
    EXPECT_EQ (mergeBodyColourTones (engine, add9, { 60, 64, 67 }, 3, -1), (NoteList { 60, 64, 67, 74 }));
    EXPECT_EQ (mergeBodyColourTones (engine, add9, { 60, 64, 67 }, 3, 60), (NoteList { 60, 62, 64, 67 }));

    // The extension already sounds (same pitch class): nothing is added.
    EXPECT_EQ (mergeBodyColourTones (engine, add9, { 60, 64, 67, 86 }, 3, -1), (NoteList { 60, 64, 67, 86 }));

    // An empty body takes the extension where it is written.
    EXPECT_EQ (mergeBodyColourTones (engine, add9, {}, 3, -1), NoteList { 62 });

    // A chord without written extensions leaves the body as it was.
    EXPECT_EQ (mergeBodyColourTones (engine, parseOne ("C"), { 67, 60 }, 3, 60), (NoteList { 67, 60 }));
}
} // namespace
