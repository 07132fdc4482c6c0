/*
 * Runs progression text through ChordEngine::parseProgression and checks the timing, spelling,
 * voicing and bass of each resulting chord, along with the list of tokens that weren't understood.
 * Most tests go through parse(), which uses a new engine per call, so no state passes from one
 * text to the next. Later tests sweep every formula, root and strategy, then feed in random and
 * malformed text to check rules that must hold for any input. A bad token still takes its place in
 * the result and on the timeline.
 */
#include "engine/ChordEngine.h"
#include "engine/ProgressionTokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using Notes = std::vector<int>;

// Keeps the report next to the chords because parseProgression returns only the chords and leaves
// the report in the engine.
struct Parsed
{
    std::vector<ChordData> chords;
    juce::StringArray unrecognised;
};

Parsed parse (const juce::String& text,
              InversionType strategy = InversionType::none,
              const juce::String& defaultDuration = "1",
              int octave = 3,
              BassMotionMode motion = BassMotionMode::balanced)
{
    ChordEngine engine;
    Parsed result;
    result.chords = engine.parseProgression (text, octave, strategy, defaultDuration, motion);
    // Copied out here because the engine is gone once the function returns.
    result.unrecognised = engine.unrecognisedTokens;
    return result;
}

TEST (ChordEngineParser, EmptyTextGivesNothingAndClearsTheLastReport)
{
    // Uses one engine throughout, unlike parse(), because the point is that a blank text clears
    // the report left by "Xyz".
    ChordEngine engine;
    engine.parseProgression ("Xyz", 3, InversionType::none, "1", BassMotionMode::balanced);
    ASSERT_EQ (engine.unrecognisedTokens.size(), 1);

    for (const auto* text : { "", "   ", "\t\n" })
    {
        EXPECT_TRUE (engine.parseProgression (text, 3, InversionType::smooth, "1", BassMotionMode::balanced).empty());
        EXPECT_TRUE (engine.unrecognisedTokens.isEmpty());
    }
}

TEST (ChordEngineParser, RootPositionChordsMoveToTheTargetOctave)
{
    // The double space must not produce an empty token between the chords.
    const auto parsed = parse ("C  G");
    ASSERT_EQ (parsed.chords.size(), 2u);

    const auto& c = parsed.chords[0];
    EXPECT_EQ (c.symbol, "C");
    EXPECT_EQ (c.root, "C");
    EXPECT_TRUE (c.recognised);
    EXPECT_EQ (c.startTick, 0.0);
    // A duration of "1" is 512 ticks, the unit behind the tick values in these tests.
    EXPECT_EQ (c.durationTicks, 512.0);
    EXPECT_EQ (c.notes, (Notes { 60, 64, 67 }));
    EXPECT_EQ (c.chordNotes, c.notes);
    EXPECT_EQ (c.bassNote, 48);

    const auto& g = parsed.chords[1];
    EXPECT_EQ (g.startTick, 512.0);
    // G in root position would be 67, 71, 74; it is moved down an octave to lie nearer the centre
    // of octave 3.
    EXPECT_EQ (g.notes, (Notes { 55, 59, 62 }));
    EXPECT_EQ (g.bassNote, 43);
    EXPECT_TRUE (parsed.unrecognised.isEmpty());
}

TEST (ChordEngineParser, Durations)
{
    struct Case { const char* text; const char* defaultDuration; std::vector<double> starts; std::vector<double> durations; };

    // A plain number is multiplied by 512 and must be positive, so 0, -1, text or nothing after
    // the colon all give 512. A T or t prefix means raw ticks, where 0 and negative values stand:
    // after T-512 the next chord starts at -512. The default applies only without a colon, so with
    // a default of "2" the token "C" lasts 1024 but "C:" lasts 512. A second colon and what
    // follows it are ignored. 1e308 is finite, but 512 times it isn't, hence the fallback.
    const std::vector<Case> cases {
        { "C:2 G:T256 Am:t128", "1", { 0, 1024, 1280 }, { 1024, 256, 128 } },
        { "C:0 C:-1 C:x C:", "1", { 0, 512, 1024, 1536 }, { 512, 512, 512, 512 } },
        { "C C:", "2", { 0, 1024 }, { 1024, 512 } },
        { "C", "", { 0 }, { 512 } },
        { "C:0.5 C:T0 G", "1", { 0, 256, 256 }, { 256, 0, 512 } },
        { "C:2:3 G", "1", { 0, 1024 }, { 1024, 512 } },
        { "C:T-512 G", "1", { 0, -512 }, { -512, 512 } },
        { "C:1e308 G", "1", { 0, 512 }, { 512, 512 } },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.text, InversionType::smooth, c.defaultDuration);
        ASSERT_EQ (parsed.chords.size(), c.starts.size()) << c.text;

        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            EXPECT_EQ (parsed.chords[i].startTick, c.starts[i]) << c.text << " #" << i;
            EXPECT_EQ (parsed.chords[i].durationTicks, c.durations[i]) << c.text << " #" << i;
        }
    }
}

TEST (ChordEngineParser, DurationsThatAreNotFiniteNumbersMakeTheTokenUnrecognised)
{
    for (const auto* text : { "C:inf G", "C:Tnan G", "C:nan G", "C:-inf G", "C:Tinf G", "C:1e999 G", "C:T-1e999 G" })
    {
        const auto parsed = parse (text, InversionType::guitarist);
        ASSERT_EQ (parsed.chords.size(), 2u) << text;
        EXPECT_FALSE (parsed.chords[0].recognised) << text;
        EXPECT_TRUE (parsed.chords[0].notes.empty());
        // The rejected token still takes the fallback length, so the G after it starts at 512.
        EXPECT_EQ (parsed.chords[0].durationTicks, 512.0) << text;
        EXPECT_TRUE (parsed.chords[1].recognised);
        EXPECT_EQ (parsed.chords[1].startTick, 512.0) << text;
        // The report holds the whole token with its duration, such as "C:inf".
        EXPECT_EQ (parsed.unrecognised, juce::StringArray (juce::String (text).upToFirstOccurrenceOf (" ", false, false)));
    }

    // Positions stay finite however large the tick counts get.
    const auto parsed = parse ("C:T1e308 C:T1e308 C:T1e308 G");
    ASSERT_EQ (parsed.chords.size(), 4u);

    for (const auto& chord : parsed.chords)
    {
        EXPECT_TRUE (std::isfinite (chord.startTick));
        EXPECT_TRUE (std::isfinite (chord.startTick + chord.durationTicks));
    }

    // The first chord ends at 1e308. The second would end at 2e308, beyond the largest double of
    // about 1.8e308, so it is rejected although its own tick count is finite.
    EXPECT_FALSE (parsed.chords[1].recognised);
}

TEST (ChordEngineParser, RestsAndMarkers)
{
    // The markers map to surprise values: {V/V} to 1, {TT} to 2, {CM} to 3. A rest drops its
    // marker and keeps 0. Only one marker is taken from a token, so "G{TT}{CM}" gets 2 and the
    // leftover "G{CM}" isn't a chord.
    const auto parsed = parse ("r:2 R{V/V} G{V/V} G{TT}{CM} {CM} C{CM}");
    ASSERT_EQ (parsed.chords.size(), 6u);

    EXPECT_EQ (parsed.chords[0].symbol, "R");
    EXPECT_EQ (parsed.chords[0].durationTicks, 1024.0);
    EXPECT_FALSE (parsed.chords[0].recognised);
    EXPECT_TRUE (parsed.chords[0].root.isEmpty());

    EXPECT_EQ (parsed.chords[1].symbol, "R");
    EXPECT_EQ (parsed.chords[1].surprise, 0);

    EXPECT_EQ (parsed.chords[2].symbol, "G");
    EXPECT_EQ (parsed.chords[2].surprise, 1);
    EXPECT_TRUE (parsed.chords[2].recognised);

    EXPECT_EQ (parsed.chords[3].surprise, 2);
    EXPECT_FALSE (parsed.chords[3].recognised);

    EXPECT_TRUE (parsed.chords[4].symbol.isEmpty());
    EXPECT_EQ (parsed.chords[4].surprise, 3);

    EXPECT_EQ (parsed.chords[5].surprise, 3);
    EXPECT_TRUE (parsed.chords[5].recognised);

    // Rests aren't recognised chords, yet they aren't reported either. A lone marker leaves an
    // empty symbol, which is reported as an empty string.
    EXPECT_EQ (parsed.unrecognised, juce::StringArray ({ "G{CM}", "" }));
}

TEST (ChordEngineParser, SymbolsAndSlashBasses)
{
    struct Case { const char* text; bool recognised; const char* root; const char* slashBass; Notes notes; };

    // The slash in "6/9" belongs to the quality, so "C6/9" has no slash bass while "C6/9/E" has E.
    // Roots keep the spelling of the text: "BB" stays "BB" but sounds as B flat, 58. Only a space
    // separates tokens, so "Cmaj7\nD" is one bad token, though a trailing tab is tolerated. A
    // failed chord can still carry a root and a valid slash bass, as "Cxyz/E" does.
    const std::vector<Case> cases {
        { "C/E", true, "C", "E", { 60, 64, 67 } },
        { "C6/9", true, "C", "", { 48, 52, 55, 57, 62 } },
        { "C6/9/E", true, "C", "E", { 48, 52, 55, 57, 62 } },
        { "Cm6/9/Bb", true, "C", "Bb", { 48, 51, 55, 57, 62 } },
        { "cm7", true, "c", "", { 60, 63, 67, 70 } },
        { "BB", true, "BB", "", { 58, 62, 65 } },
        { "C\t", true, "C", "", { 60, 64, 67 } },
        { "C/9", false, "C", "", {} },
        { "C/", false, "C", "", {} },
        { "Cb", false, "Cb", "", {} },
        { "H7", false, "", "", {} },
        { "7", false, "", "", {} },
        { "Cxyz", false, "C", "", {} },
        { "Cxyz/E", false, "C", "E", {} },
        { "Cmaj7\nD", false, "", "", {} },
        // Slash basses the engine can't name are dropped and the chord is reported.
        { "C/Ex", false, "C", "", {} },
        { "C/Cb", false, "C", "", {} },
        { "Am/cB", false, "A", "", {} },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.text);
        ASSERT_EQ (parsed.chords.size(), 1u) << c.text;
        const auto& chord = parsed.chords.front();
        EXPECT_EQ (chord.recognised, c.recognised) << c.text;
        EXPECT_EQ (chord.root, c.root) << c.text;
        EXPECT_EQ (chord.slashBass, c.slashBass) << c.text;
        EXPECT_EQ (chord.notes, c.notes) << c.text;
        EXPECT_EQ (parsed.unrecognised.size(), c.recognised ? 0 : 1) << c.text;

        if (! c.recognised)
        {
            EXPECT_FALSE (chord.bassNote.has_value()) << c.text;
        }
    }

    // The report keeps the order of the text and repeats duplicates.
    const auto listed = parse ("Cb H7 C 7 Cxyz Cb C/Ex");
    EXPECT_EQ (listed.unrecognised, juce::StringArray ({ "Cb", "H7", "7", "Cxyz", "Cb", "C/Ex" }));
    // The two bad tokens before C take 512 ticks each, hence 1024.
    EXPECT_EQ (listed.chords[2].startTick, 1024.0);
}

TEST (ChordEngineParser, UnknownSlashBassesNeverEscapeAnyStrategyOrBassMotion)
{
    // The casts rely on both enums numbering their values from 0 without gaps.
    for (int strategy = 0; strategy < kNumInversionTypes; ++strategy)
        for (int motion = 0; motion < kNumBassMotionModes; ++motion)
        {
            const auto parsed = parse ("C/E Am/Ex F/Cb G/B", static_cast<InversionType> (strategy), "1", 3,
                                       static_cast<BassMotionMode> (motion));
            ASSERT_EQ (parsed.chords.size(), 4u);
            EXPECT_EQ (parsed.unrecognised, juce::StringArray ({ "Am/Ex", "F/Cb" }));
            EXPECT_TRUE (parsed.chords[3].bassNote.has_value());
        }
}

TEST (ChordEngineParser, FirstInversionAndSingleNoteChords)
{
    // The lowest note goes up an octave: 60, 64, 67 becomes 64, 67, 72.
    EXPECT_EQ (parse ("C", InversionType::firstInversion).chords[0].notes, (Notes { 64, 67, 72 }));

    // A single note has nothing to invert, and these strategies leave it at 67. The two below
    // shift it towards the octave, to 55.
    for (const auto strategy : { InversionType::firstInversion, InversionType::guitarist, InversionType::pianist,
                                 InversionType::bassist, InversionType::jazz })
        EXPECT_EQ (parse ("G1", strategy).chords[0].notes, (Notes { 67 })) << static_cast<int> (strategy);

    for (const auto strategy : { InversionType::none, InversionType::smooth })
        EXPECT_EQ (parse ("G1", strategy).chords[0].notes, (Notes { 55 })) << static_cast<int> (strategy);
}

TEST (ChordEngineParser, SmoothFollowsThePreviousChord)
{
    const auto parsed = parse ("C F R F Xyz F F", InversionType::smooth);
    ASSERT_EQ (parsed.chords.size(), 7u);
    EXPECT_EQ (parsed.chords[0].notes, (Notes { 60, 64, 67 }));
    // From C the nearest F keeps 60 and moves the other notes by 1 and 2 semitones, instead of
    // jumping to root position.
    EXPECT_EQ (parsed.chords[1].notes, (Notes { 60, 65, 69 }));
    // After a rest or an unrecognised token the chord is only moved to the octave.
    EXPECT_EQ (parsed.chords[3].notes, (Notes { 53, 57, 60 }));
    EXPECT_EQ (parsed.chords[5].notes, (Notes { 53, 57, 60 }));
    // The chord before is the same F, so staying put costs no movement.
    EXPECT_EQ (parsed.chords[6].notes, (Notes { 53, 57, 60 }));
}

TEST (ChordEngineParser, SmoothNeverDoublesANote)
{
    // sus2add9 holds the ninth twice (2 and 14), so a rotation can stack two equal notes;
    // after a C#11 the cheapest candidate is such a rotation.
    EXPECT_EQ (parse ("C#11 Dsus2add9", InversionType::smooth).chords[1].notes, (Notes { 50, 52, 57 }));

    const juce::StringArray roots { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Each formula and root serves as the starting point, because the rotation smooth picks
    // depends on the chord it comes from.
    for (const auto& [quality, formula] : ChordEngine::CHORD_FORMULAS)
        for (const auto& root : roots)
        {
            const auto notes = parse (root + quality + " Dsus2add9", InversionType::smooth).chords[1].notes;
            // Only neighbouring equal notes are found this way, so the check counts on the notes
            // being sorted.
            EXPECT_EQ (std::adjacent_find (notes.begin(), notes.end()), notes.end()) << root << quality;
        }
}

TEST (ChordEngineParser, SearchFallbacksWhenNothingIsPlayable)
{
    // At octave 12 the keyboard windows are clamped to the single note 127 (a G), which
    // holds no tone of a C major chord.
    const auto piano = parse ("C", InversionType::pianist, "1", 12).chords[0];
    // Close position here is 168, 172, 175, and lowering 172 by 12 gives 160. The expected notes
    // lie above 127, so this path doesn't limit them to the MIDI range.
    EXPECT_EQ (piano.notes, (Notes { 160, 168, 175 }));   // second-highest note lowered an octave

    const auto jazz = parse ("C", InversionType::jazz, "1", 12).chords[0];
    // The ninth is the root plus 14: 168 + 14 = 182.
    EXPECT_EQ (jazz.notes, (Notes { 168, 172, 175, 182 })); // ninth added
}

TEST (ChordEngineParser, AdjustVoicingToTargetOctave)
{
    EXPECT_TRUE (ChordEngine::adjustVoicingToTargetOctave ({}, 3).empty());
    // The single-note cases show the rule with a centre of 60 at octave 3: 90 is 30 semitones
    // above it, or 2.5 octaves, so it drops by 36 to 54. A distance of 6 or less moves nothing.
    // Only whole octaves are applied, to all notes together, which keeps the intervals. If any
    // note would leave 0..127 the shift is dropped, but the result is still sorted.
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 67, 71, 74 }, 3), (Notes { 55, 59, 62 }));
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 67, 60, 64 }, 3), (Notes { 60, 64, 67 }));
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 66 }, 3), (Notes { 66 }));       // exactly a tritone: stays
    // Halves of an octave round away from zero: 2.5 octaves move three.
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 90 }, 3), (Notes { 54 }));
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 30 }, 3), (Notes { 66 }));
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 2, 40, 120 }, 5), (Notes { 2, 40, 120 }));    // would pass 127
    EXPECT_EQ (ChordEngine::adjustVoicingToTargetOctave ({ 125, 90, 100 }, -1), (Notes { 90, 100, 125 })); // would pass 0
}

class EveryStrategy : public ::testing::TestWithParam<int> {};

// The twelve roots are joined into one progression, so every chord but the first is voiced with a
// predecessor and strategies that follow the previous chord are exercised too.
TEST_P (EveryStrategy, GivesDistinctSortedNotesForEveryFormulaAndRoot)
{
    const auto strategy = static_cast<InversionType> (GetParam());
    const juce::StringArray roots { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

    for (const auto& [quality, formula] : ChordEngine::CHORD_FORMULAS)
    {
        juce::StringArray tokens;

        for (const auto& root : roots)
            tokens.add (root + quality);

        const auto parsed = parse (tokens.joinIntoString (" "), strategy);
        ASSERT_EQ (parsed.chords.size(), 12u);
        EXPECT_TRUE (parsed.unrecognised.isEmpty()) << quality;

        for (const auto& chord : parsed.chords)
        {
            const auto& notes = chord.notes;
            ASSERT_TRUE (chord.recognised) << chord.symbol;
            // Must be fatal, because front() and back() below need at least one note.
            ASSERT_FALSE (notes.empty()) << chord.symbol;
            EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end())) << chord.symbol;
            EXPECT_EQ (std::adjacent_find (notes.begin(), notes.end()), notes.end()) << chord.symbol;
            EXPECT_GE (notes.front(), 0) << chord.symbol;
            EXPECT_LE (notes.back(), 127) << chord.symbol;
            EXPECT_EQ (chord.chordNotes, notes);
        }
    }
}

// The end of the range is excluded, so the parameters run from 0 to kNumInversionTypes - 1 and
// grow with that constant.
INSTANTIATE_TEST_SUITE_P (Strategies, EveryStrategy, ::testing::Range (0, kNumInversionTypes));
} // namespace

namespace
{
TEST (ChordEngineParser, GeneratedTextNeverBreaksTheParser)
{
    // Mixes valid fragments with broken ones, so that joining them at random yields real chords as
    // well as stray slashes, colons and markers.
    juce::StringArray pieces { "C", "c#", "Db", "BB", "Cb", "E#", "H", "R", "r", "7", "m7", "maj9(#11)", "6/9",
                               "/E", "/Ex", "/Cb", "/", "{V/V}", "{TT}", "{CM}", ":", ":2", ":T-512", ":T0",
                               ":inf", ":Tnan", ":-1", ":1e999", ":T1e308", "\t", "\n", "x", "#", "b" };
    pieces.add (juce::String::fromUTF8 ("\xc3\xa9\xe2\x80\xa8"));

    // A fixed seed lets a failure be reproduced.
    juce::Random random (11);

    for (int i = 0; i < 300; ++i)
    {
        juce::String text;

        // Counts down to 0 inclusive, so each text has 1 to 40 pieces. One in five on average is a
        // space, which makes tokens of several pieces common.
        for (int p = random.nextInt (40); p >= 0; --p)
            text << (random.nextInt (5) == 0 ? juce::String (" ") : pieces[random.nextInt (pieces.size())]);

        const auto strategy = static_cast<InversionType> (random.nextInt (kNumInversionTypes));
        const auto motion = static_cast<BassMotionMode> (random.nextInt (kNumBassMotionModes));
        // The upper bound of the range is excluded, so octaves run from -2 to 10. "T-64" makes
        // tokens without a duration step back in time.
        const auto parsed = parse (text, strategy, random.nextBool() ? "1" : "T-64", random.nextInt ({ -2, 11 }), motion);

        for (const auto& chord : parsed.chords)
        {
            EXPECT_TRUE (std::isfinite (chord.startTick) && std::isfinite (chord.durationTicks)) << text;
            EXPECT_TRUE (std::is_sorted (chord.notes.begin(), chord.notes.end())) << text;
            // Holds in both directions: a recognised chord has notes, and anything else, rests
            // included, has none.
            EXPECT_EQ (chord.recognised, ! chord.notes.empty()) << text;

            const ChordEngine engine;

            // Arrangement notes must stay in the MIDI range for unrecognised chords and extreme
            // octaves too, although the chord's own notes aren't checked against it here.
            for (int layer = 1; layer <= 3; ++layer)
                for (const auto note : engine.getArrangementNotesForChord (chord, layer, 3, true, false, true, true))
                    EXPECT_TRUE (note >= 0 && note <= 127) << text;
        }
    }
}
} // namespace

namespace
{
// A string built from raw bytes keeps bytes that are not UTF-8; the parser reads each such
// byte as U+FFFD instead of letting the framework's character stepping run off the text.
TEST (ChordEngineParser, BytesThatAreNotUtf8ReadAsReplacementCharacters)
{
    // The recognised field is the number of chords understood in the whole text. The literals are
    // split after some escapes because a hex escape takes in every hex digit that follows, and the
    // F would become part of it. Each stray byte becomes its own replacement character, so two bad
    // bytes in a row report two.
    const struct
    {
        const char* bytes;
        int recognised;
        const char* firstUnrecognised;
    } cases[] {
        { "C\xa0" "F G", 1, "C\xef\xbf\xbd" "F" },
        { "Am G\xf0", 1, "G\xef\xbf\xbd" },
        { "\xe2", 0, "\xef\xbf\xbd" },
        { "\xa0 C \xa0", 1, "\xef\xbf\xbd" },
        { "F \xc3", 1, "\xef\xbf\xbd" },
        { "\xf0\x9f G \x80\x80\x80\x80 \xff\xfe", 1, "\xef\xbf\xbd\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        // The byte count is passed explicitly, so the string is built from exactly these bytes.
        const auto text = juce::String::fromUTF8 (c.bytes, static_cast<int> (std::strlen (c.bytes)));
        const auto parsed = parse (text);

        EXPECT_EQ (std::count_if (parsed.chords.begin(), parsed.chords.end(), [] (const auto& chord) { return chord.recognised; }),
                   c.recognised);
        ASSERT_FALSE (parsed.unrecognised.isEmpty());
        EXPECT_EQ (parsed.unrecognised[0], juce::String (juce::CharPointer_UTF8 (c.firstUnrecognised)));
        // The tokeniser, called on its own, must split the text into as many tokens as the parser
        // returns chords, bad bytes included.
        EXPECT_EQ (parseProgressionTokens (text).size(), parsed.chords.size());
    }
}
} // namespace
