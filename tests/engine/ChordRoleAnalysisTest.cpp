/*
 * Pins how ChordEngine splits a chord into core tones, extensions and a fifth, and how the
 * arrangement layers draw on that split. parsedChord sends a symbol through the engine's parser,
 * while chordFromSymbol builds the data by hand so a test can choose the voicing or break one
 * field. Roles are intervals above the root; arrangement results are MIDI notes, with C at 60 in
 * octave 3. The bass layer is placed by the requested octave, whereas the body layer keeps voiced
 * notes at their own pitch.
 */
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

namespace
{
using Notes = std::vector<int>;

// Marks the chord recognised whatever the symbol says, so a bad symbol has to be caught by the
// engine's own root and quality checks. The copy into notes must come before the move into
// chordNotes, which may leave the source empty.
ChordData chordFromSymbol (const juce::String& symbol, const juce::String& root, Notes voiced, juce::String slashBass = {})
{
    ChordData chord;
    chord.symbol = symbol;
    chord.root = root;
    chord.recognised = true;
    chord.notes = voiced;
    chord.chordNotes = std::move (voiced);
    chord.slashBass = std::move (slashBass);
    return chord;
}

// The symbol must yield at least one entry, since front() on an empty result is undefined; even
// the unknown Cxyz has to come back as an unrecognised chord.
ChordData parsedChord (const juce::String& symbol, int octave = 3)
{
    ChordEngine engine;
    return engine.parseProgression (symbol, octave, InversionType::none, "1", BassMotionMode::balanced).front();
}

TEST (ChordRoleAnalysis, CoreAndExtensionIntervalsByQuality)
{
    struct Case { const char* symbol; Notes core; Notes extensions; int fifth; };

    // Sevenths stay at 10 or 11, while ninths, elevenths and thirteenths count an octave up, as
    // 14, 17 and 21. Nine semitones are core in C6 but turn into extension 21 in Cdim7. C7alt has
    // no fifth in its core: its 8 is the acting fifth and also extension 20.
    const std::vector<Case> cases {
        { "C", { 0, 4, 7 }, {}, 7 },
        { "Cmaj7", { 0, 4, 7 }, { 11 }, 7 },
        { "C13", { 0, 4, 7 }, { 10, 14, 21 }, 7 },
        { "C6", { 0, 4, 7, 9 }, {}, 7 },
        { "Cm7b5", { 0, 3, 6 }, { 10 }, 6 },
        { "C7#11", { 0, 4, 7 }, { 10, 18 }, 7 },
        { "Cdim7", { 0, 3, 6 }, { 21 }, 6 },
        { "Caug", { 0, 4, 8 }, {}, 8 },
        { "C7alt", { 0, 4 }, { 10, 13, 20 }, 8 },
        { "C11", { 0, 4, 7 }, { 10, 14, 17 }, 7 },
        { "C7sus4", { 0, 5, 7 }, { 10 }, 7 },
        { "Cadd2", { 0, 2, 4, 7 }, {}, 7 },
        { "C7#9", { 0, 4, 7 }, { 10, 15 }, 7 },
        { "C7b5/E", { 0, 4, 6 }, { 10 }, 7 },      // a slash chord always takes 7 as its fifth
    };

    const ChordEngine engine;

    for (const auto& c : cases)
    {
        const auto analysis = engine.analyzeChordRoles (parsedChord (c.symbol), 3, false);
        ASSERT_TRUE (analysis.valid) << c.symbol;
        EXPECT_EQ (analysis.rootNote, 60);
        EXPECT_EQ (analysis.rootPitchClass, 0);
        EXPECT_EQ (analysis.coreIntervals, c.core) << c.symbol;
        EXPECT_EQ (analysis.extensionIntervals, c.extensions) << c.symbol;
        EXPECT_EQ (analysis.fifthInterval, c.fifth) << c.symbol;
    }

    // The formula keeps its own order and leaves 8 unraised, unlike the extension list, which is
    // sorted and holds 20.
    const auto sevenAlt = engine.analyzeChordRoles (parsedChord ("C7alt"), 3, false);
    EXPECT_EQ (sevenAlt.formulaIntervals, (Notes { 0, 4, 10, 13, 8 }));
}

TEST (ChordRoleAnalysis, ExtensionsJoinTheCoreForShimmer)
{
    const ChordEngine engine;
    struct Case { const char* symbol; Notes core; };

    // The true flag also brings in a ninth (14) and a thirteenth (21) the symbol doesn't spell,
    // unless that pitch class is already there: C7 gains both, C6 only 14 because of its 9, and
    // Csus2 only 21 because of its 2.
    for (const auto& c : { Case { "C7", { 0, 4, 7, 10, 14, 21 } }, Case { "C6", { 0, 4, 7, 9, 14 } },
                           Case { "Csus2", { 0, 2, 7, 21 } }, Case { "Cadd9", { 0, 4, 7, 14, 21 } },
                           Case { "C6/9", { 0, 4, 7, 9, 14 } }, Case { "Bbm9", { 0, 3, 7, 10, 14, 21 } } })
        EXPECT_EQ (engine.analyzeChordRoles (parsedChord (c.symbol), 3, true).coreIntervals, c.core) << c.symbol;

    EXPECT_EQ (engine.analyzeChordRoles (parsedChord ("Bbm9"), 3, true).rootPitchClass, 10);
}

TEST (ChordRoleAnalysis, InvalidChordsGiveEmptyResults)
{
    const ChordEngine engine;

    // Four separate reasons to fail: an unknown symbol, a root of Cb, an empty root and an unknown
    // quality. The last three are marked recognised, so that flag alone can't make a chord valid.
    ChordData unrecognised = parsedChord ("Cxyz");
    ChordData badRoot = chordFromSymbol ("Cb", "Cb", { 59, 63, 66 });
    ChordData noRoot = chordFromSymbol ("maj7", "", { 60, 64 });
    ChordData unknownQuality = chordFromSymbol ("Cfoo", "C", { 60, 64, 67 });

    for (const auto* chord : { &unrecognised, &badRoot, &noRoot, &unknownQuality })
    {
        EXPECT_FALSE (engine.analyzeChordRoles (*chord, 3, false).valid) << chord->symbol;
        EXPECT_TRUE (engine.getExplicitExtensionNotesForChord (*chord, 3).empty()) << chord->symbol;

        for (int layer : { 2, 3 })
            EXPECT_TRUE (engine.getArrangementNotesForChord (*chord, layer, 3, true, true, true, true).empty()) << chord->symbol;
    }

    EXPECT_TRUE (engine.getArrangementNotesForChord (unrecognised, 1, 3, true, true, true, true).empty());
    EXPECT_TRUE (engine.getArrangementNotesForChord (badRoot, 1, 3, true, true, true, true).empty());

    // A quality the table lacks still gives the root as bass, with a fifth read from the voicing.
    EXPECT_EQ (engine.getArrangementNotesForChord (unknownQuality, 1, 3, true, true, true, false), (Notes { 60, 67 }));
    const auto flatFifth = chordFromSymbol ("Cfoo", "C", { 60, 63, 66 });
    EXPECT_EQ (engine.getArrangementNotesForChord (flatFifth, 1, 3, true, true, true, false), (Notes { 60, 66 }));
}

TEST (ChordRoleAnalysis, ExplicitExtensionNotes)
{
    const ChordEngine engine;
    EXPECT_EQ (engine.getExplicitExtensionNotesForChord (parsedChord ("Cmaj7"), 3), (Notes { 71 }));
    // The octave argument places the notes, not the octave the chord was parsed in: octave 2 puts
    // the root at 48, giving 48 + 10, 48 + 14 and 48 + 21.
    EXPECT_EQ (engine.getExplicitExtensionNotesForChord (parsedChord ("C13"), 2), (Notes { 58, 62, 69 }));
    EXPECT_TRUE (engine.getExplicitExtensionNotesForChord (parsedChord ("C"), 3).empty());
    EXPECT_EQ (engine.getExplicitExtensionNotesForChord (parsedChord ("C13"), 7), (Notes { 118, 122 }));  // 129 dropped
}

TEST (ChordRoleAnalysis, BassLayer)
{
    const ChordEngine engine;
    const auto slash = parsedChord ("C/G");

    EXPECT_EQ (engine.getArrangementNotesForChord (slash, 1, 3, false, true, true, false), (Notes { 67 }));
    // The added fifth belongs to the sounding bass, not to the chord root: G is 67, so its fifth
    // is 67 + 7 = 74.
    EXPECT_EQ (engine.getArrangementNotesForChord (slash, 1, 3, true, true, true, false), (Notes { 67, 74 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (slash, 0, 3, true, true, true, false), (Notes { 67, 74 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (parsedChord ("Cm7b5"), 1, 2, true, true, true, false), (Notes { 48, 54 }));

    // Root above MIDI range: nothing, even with the fifth.
    const auto high = chordFromSymbol ("G", "G", { 127 });
    EXPECT_TRUE (engine.getArrangementNotesForChord (high, 1, 9, true, true, true, false).empty());
    // The fifth is dropped alone when only it passes 127.
    EXPECT_EQ (engine.getArrangementNotesForChord (chordFromSymbol ("G", "G", { 127 }), 1, 8, true, true, true, false),
               (Notes { 127 }));

    // A slash bass the engine can't name never raises; the root carries the bass.
    const auto badSlash = chordFromSymbol ("C/Ex", "C", { 60, 64, 67 }, "Ex");
    EXPECT_EQ (engine.getArrangementNotesForChord (badSlash, 1, 3, true, true, true, false), (Notes { 60, 67 }));
    EXPECT_EQ (engine.analyzeChordRoles (badSlash, 3, false).fifthInterval, 7);
}

TEST (ChordRoleAnalysis, BodyLayer)
{
    const ChordEngine engine;
    const auto seventh = chordFromSymbol ("C7", "C", { 48, 55, 62, 64, 70, 81 });

    // Of the last three flags, the first keeps the root, the second the fifth and the third the
    // tones outside the core. C7's core is 0, 4 and 7, so 62, 70 and 81 go when the third flag is
    // false; dropping root and fifth too leaves only the E, 64.
    EXPECT_EQ (engine.getArrangementNotesForChord (seventh, 2, 3, false, true, true, false), (Notes { 48, 55, 64 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (seventh, 2, 3, false, true, true, true), (Notes { 48, 55, 62, 64, 70, 81 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (seventh, 2, 3, false, false, false, false), (Notes { 64 }));

    // The augmented chord's acting fifth is the sharp fifth.
    const auto augmented = chordFromSymbol ("Caug", "C", { 60, 64, 68 });
    EXPECT_EQ (engine.getArrangementNotesForChord (augmented, 2, 3, false, true, false, false), (Notes { 60, 64 }));

    // A sixth chord keeps its sixth in the body; a diminished seventh's 9 is an extension.
    EXPECT_EQ (engine.getArrangementNotesForChord (parsedChord ("C6"), 2, 3, false, true, true, false), (Notes { 60, 64, 67, 69 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (parsedChord ("Cdim7"), 2, 3, false, true, true, false), (Notes { 60, 63, 66 }));
    EXPECT_EQ (engine.getArrangementNotesForChord (parsedChord ("Csus2"), 2, 3, false, true, true, true), (Notes { 60, 62, 67 }));
}

TEST (ChordRoleAnalysis, ShimmerTopLayer)
{
    const ChordEngine engine;
    // A doubled top note comes back once.
    EXPECT_EQ (engine.getArrangementNotesForChord (chordFromSymbol ("C", "C", { 48, 55, 64, 64 }), 3, 3, false, true, true, false),
               (Notes { 64 }));
    EXPECT_TRUE (engine.getArrangementNotesForChord (chordFromSymbol ("C", "C", {}), 3, 3, false, true, true, false).empty());
    EXPECT_TRUE (engine.getArrangementNotesForChord (chordFromSymbol ("C", "C", { 130 }), 3, 3, false, true, true, false).empty());
}
} // namespace
