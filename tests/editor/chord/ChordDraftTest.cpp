/*
 * Checks the chord builder's model without its panel: tokens are parsed into drafts, edited, and
 * written back as text that the chord engine must also accept. The choice tables come first, since
 * the exhaustive round trip takes its roots, characters and colors from them. Length rules are
 * then tested as pure text functions, and the undo history as two stacks of token texts that the
 * caller moves between.
 */
#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordDraft.h"
#include "editor/chord/ChordDraftHistory.h"
#include "editor/chord/ChordLength.h"
#include "engine/ChordEngine.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
ChordDraft opened (const char* token)
{
    return ChordDraft::fromToken (parseProgressionToken (token));
}

TEST (ChordChoiceTables, QualityTableShape)
{
    const auto& choices = ChordChoiceTables::chordQualityChoices();
    ASSERT_EQ (choices.size(), 55u);

    std::set<std::pair<juce::String, juce::String>> pairs;
    std::set<juce::String> symbols;

    for (const auto& choice : choices)
    {
        // Both the character and color pair and the symbol must be unique, otherwise a loaded
        // symbol could not lead back to one pair of controls.
        EXPECT_TRUE (pairs.insert ({choice.character, choice.color}).second) << choice.character << " " << choice.color;
        EXPECT_TRUE (symbols.insert (choice.symbol).second) << choice.symbol;
        EXPECT_TRUE (ChordChoiceTables::baseQualityChoices().contains (choice.character)) << choice.character;
    }

    // The sizes add up to the whole table: 29 for major, 15 for m, 6 for sus4, 2 for dim and one
    // each for 5, sus2 and aug make 55.
    EXPECT_EQ (ChordChoiceTables::colorsOfCharacter ("major").size(), 29);
    EXPECT_EQ (ChordChoiceTables::colorsOfCharacter ("m").joinIntoString (" "),
               "None 6 add9 7 maj7 7b5 6/9 9 maj9 11 maj11 13 13add11 13(#11) maj13");
    EXPECT_EQ (ChordChoiceTables::colorsOfCharacter ("sus4").joinIntoString (" "), "None 7 9 13 maj7 maj13");
    EXPECT_EQ (ChordChoiceTables::colorsOfCharacter ("dim").joinIntoString (" "), "None 7");

    for (const auto* single : {"5", "sus2", "aug"})
        EXPECT_EQ (ChordChoiceTables::colorsOfCharacter (single).joinIntoString (" "), "None") << single;

    // A character outside the table gets no colors at all, not even None.
    EXPECT_TRUE (ChordChoiceTables::colorsOfCharacter ("7b9b5").isEmpty());
    EXPECT_EQ (ChordChoiceTables::rootChoices().joinIntoString (" "), "C C# D D# E F F# G G# A A# B");

    // Every pad chooses a character of the table, in the table's character order.
    for (size_t i = 0; i < ChordChoiceTables::qualityPadChoices().size(); ++i)
        EXPECT_EQ (ChordChoiceTables::qualityPadChoices()[i].quality, ChordChoiceTables::baseQualityChoices()[(int)i]);
}

// Every chord the builder can compose must be one the chord engine plays, and must load
// back into the controls it was composed from.
TEST (ChordDraft, EveryRootCharacterAndColorIsAChordTheEngineReadsBack)
{
    ChordEngine engine;
    int composed = 0;

    for (const auto& root : ChordChoiceTables::rootChoices())
    {
        for (const auto& choice : ChordChoiceTables::chordQualityChoices())
        {
            ChordDraft draft;
            draft.root = root;
            draft.character = choice.character;
            draft.color = choice.color;
            // The field text is filled in as well because a draft loaded from a token has it
            // filled, and the two are compared below.
            draft.lengthField = ChordLength::displayText (draft.lengthText);

            const auto token = draft.buildToken();
            // With no slash, marker or explicit length set, the token is root and symbol alone;
            // the default length is not written.
            ASSERT_EQ (token, root + choice.symbol);

            const auto chords = engine.parseProgression (token, 3, InversionType::none, "1", BassMotionMode::balanced);
            EXPECT_TRUE (engine.unrecognisedTokens.isEmpty()) << token;
            // This has to stop the test on a mismatch, as front() on an empty list is undefined.
            ASSERT_EQ (chords.size(), 1u) << token;
            EXPECT_TRUE (chords.front().recognised) << token;
            EXPECT_FALSE (chords.front().notes.empty()) << token;

            EXPECT_EQ (opened (token.toRawUTF8()), draft) << token;

            // With a slash bass, a marker and a length as well.
            draft.slash = "E";
            draft.lengthText = "2";
            draft.lengthField = "2 bars";
            // The flag records that the token spells out its length. Slash, marker and length
            // follow the chord in that order, so a plain C becomes C/E{TT}:2.
            draft.explicitDuration = true;
            draft.markerText = "{TT}";
            const auto dressed = draft.buildToken();
            engine.parseProgression (dressed, 3, InversionType::smooth, "1", BassMotionMode::balanced);
            EXPECT_TRUE (engine.unrecognisedTokens.isEmpty()) << dressed;
            EXPECT_EQ (opened (dressed.toRawUTF8()), draft) << dressed;
            ++composed;
        }
    }

    // 12 roots times 55 qualities is 660 chords; the count shows that neither table was empty.
    EXPECT_EQ (composed, 12 * 55);
}

TEST (ChordDraft, TokensRoundTripAsOpened)
{
    struct Case
    {
        const char* opened;
        const char* written;
        const char* display;
    };

    // C and C:1 stay distinct, since a written length is kept even when it is one bar. Aliases are
    // normalised (Dmin7 to Dm7), while a flat root such as Bb and a quality outside the table such
    // as 7b9b5 pass through. The display text drops the length but keeps slash and marker.
    for (const auto& c :
         {Case{"Am7/G:2", "Am7/G:2", "Am7/G"}, Case{"Am7", "Am7", "Am7"}, Case{"C:1", "C:1", "C"},
          Case{"R", "R", "REST"}, Case{"R:2", "R:2", "REST"}, Case{"Cmaj", "C", "C"}, Case{"Dmin7", "Dm7", "Dm7"},
          Case{"EM7", "Emaj7", "Emaj7"}, Case{"G7b9b5", "G7b9b5", "G7b9b5"}, Case{"F{TT}:0.5", "F{TT}:0.50", "F{TT}"},
          Case{"Bb7", "Bb7", "Bb7"}, Case{"C:T256", "C:T256", "C"}, Case{"C/E{CM}", "C/E{CM}", "C/E{CM}"}})
    {
        const auto draft = opened (c.opened);
        EXPECT_EQ (draft.buildToken(), c.written) << c.opened;
        EXPECT_EQ (draft.displayText(), c.display) << c.opened;
    }

    // A loaded rest keeps a stray slash or marker out of its token.
    auto rest = opened ("R");
    rest.slash = "G";
    rest.markerText = "{TT}";
    EXPECT_EQ (rest.buildToken(), "R");

    // The marker survives a root change; the field's first word is the length written.
    auto surprise = opened ("F{TT}:0.5");
    // Loading formats 0.5 as "0.50 bar" and the token takes its length from that text, which is
    // why 0.50 is written back.
    EXPECT_EQ (surprise.lengthField, "0.50 bar");
    surprise.root = "G";
    EXPECT_EQ (surprise.buildToken(), "G{TT}:0.50");
}

TEST (ChordDraft, QualityFromCharacterAndColor)
{
    struct Case
    {
        const char* character;
        const char* color;
        const char* quality;
    };

    // A color the character does not offer is ignored: sus2 with 7 gives sus2, and major with
    // 13add11 gives the empty major quality. The result is looked up rather than joined, as sus4
    // with maj13 reads maj13sus4.
    for (const auto& c : {Case{"m", "7b5", "m7b5"}, Case{"major", "7b5", "7b5"}, Case{"sus2", "7", "sus2"},
                          Case{"major", "None", ""}, Case{"major", "13add11", ""}, Case{"sus4", "maj13", "maj13sus4"},
                          Case{"7b9b5", "None", "7b9b5"}, Case{"dim", "7", "dim7"}})
    {
        ChordDraft draft;
        draft.character = c.character;
        draft.color = c.color;
        EXPECT_EQ (draft.quality(), c.quality) << c.character << " " << c.color;
    }

    struct Load
    {
        const char* quality;
        const char* character;
        const char* color;
    };

    for (const auto& c :
         {Load{"", "major", "None"}, Load{"maj", "major", "None"}, Load{"Major", "major", "None"},
          Load{"min7", "m", "7"}, Load{"M7", "major", "maj7"}, Load{"mM7", "m", "maj7"}, Load{" 7sus ", "sus4", "7"},
          Load{"maj7#11", "major", "maj7(#11)"}, Load{"7b9b5", "7b9b5", "None"}, Load{"+", "aug", "None"}})
    {
        ChordDraft draft;
        // Starting from a color other than None shows that loading a quality replaces the old
        // color, for instance when "+" sets aug and None.
        draft.color = "7";
        draft.setQuality (c.quality);
        EXPECT_EQ (draft.character, c.character) << c.quality;
        EXPECT_EQ (draft.color, c.color) << c.quality;
    }
}

TEST (ChordLength, ValidityDisplayAndSteps)
{
    // Trailing text after a number is tolerated, and T counts in either case when a positive
    // number follows.
    for (const auto* valid : {"1", "0.25", "3", "T256", "t1", ".5", "2bars", "007"})
        EXPECT_TRUE (ChordLength::isValid (valid)) << valid;

    // "inf" and "nan" are listed because common number parsers accept them as values.
    for (const auto* invalid : {"", "0", "0.0", "T", "T0", "bars", "-1", "inf", "nan", "T-5", "."})
        EXPECT_FALSE (ChordLength::isValid (invalid)) << invalid;

    struct Shown
    {
        const char* length;
        const char* shown;
    };

    // Values a hair off a whole number are shown as whole, so 8.00001 reads "8 bars". Half a bar
    // takes the singular, 0.75 the plural, and T lengths are shown as they stand.
    for (const auto& c :
         {Shown{"0.5", "0.50 bar"}, Shown{"0.50", "0.50 bar"}, Shown{"1", "1 bar"}, Shown{"8.00001", "8 bars"},
          Shown{"3", "3 bars"}, Shown{"0.75", "0.75 bars"}, Shown{"T256", "T256"}, Shown{"t12", "t12"}})
        EXPECT_EQ (ChordLength::displayText (c.length), c.shown) << c.length;

    struct Field
    {
        const char* field;
        const char* last;
        const char* value;
    };

    // The field's first word wins if it is valid, then the last length, then 1. "0.50 bar"
    // therefore yields 0.50 and not the last value's 0.5.
    for (const auto& c : {Field{" 2 bars ", "1", "2"}, Field{"abc", "4", "4"}, Field{"abc", "0", "1"},
                          Field{"", "T128", "T128"}, Field{"0.50 bar", "0.5", "0.50"}})
        EXPECT_EQ (ChordLength::currentValue (c.field, c.last), c.value) << c.field;

    struct Step
    {
        const char* from;
        const char* shorter;
        const char* longer;
        bool canShorten;
        bool canLengthen;
    };

    // Steps move along 0.25, 0.5, 1, 2, 4, 8, and a value in between goes to its neighbours: 3
    // gives 2 or 4. T256 steps as if it were one bar. Outside the range both directions land on
    // the nearest end, so 0.1 gives 0.25 twice, yet only the direction towards the range is
    // reported as possible.
    for (const auto& c :
         {Step{"0.25", "0.25", "0.5", false, true}, Step{"8", "4", "8", true, false}, Step{"3", "2", "4", true, true},
          Step{"T256", "0.5", "2", true, true}, Step{"1.00001", "0.5", "2", true, true},
          Step{"0.1", "0.25", "0.25", false, true}, Step{"20", "8", "8", true, false}})
    {
        EXPECT_EQ (ChordLength::stepped (c.from, false), c.shorter) << c.from;
        EXPECT_EQ (ChordLength::stepped (c.from, true), c.longer) << c.from;
        EXPECT_EQ (ChordLength::canStepShorter (c.from), c.canShorten) << c.from;
        EXPECT_EQ (ChordLength::canStepLonger (c.from), c.canLengthen) << c.from;
    }
}

TEST (ChordDraftHistory, RecordsChangesAndStepsBackAndForth)
{
    ChordDraftHistory history;
    history.restart ("C");

    history.record ("C"); // unchanged text records nothing
    EXPECT_TRUE (history.draftUndoStack.empty());

    // Each record pushes the previous text, not the new one. 65 records push "C" and "C:1" to
    // "C:64", which is one entry more than the limit of 64.
    for (int i = 1; i <= 65; ++i)
        history.record ("C:" + juce::String (i));

    ASSERT_EQ (history.draftUndoStack.size(), ChordDraftHistory::kMaxEntries);
    EXPECT_EQ (history.draftUndoStack.front(), "C:1"); // the opened "C" was dropped first
    EXPECT_EQ (history.lastDraftToken, "C:65");

    // A step pops from the first stack and pushes the current text onto the second; redo is the
    // same call with the stacks swapped.
    auto undone = ChordDraftHistory::step (history.draftUndoStack, history.draftRedoStack, "C:65");
    ASSERT_TRUE (undone.has_value());
    EXPECT_EQ (*undone, "C:64");
    EXPECT_EQ (history.draftRedoStack, std::vector<juce::String>{"C:65"});

    // step() sees only the stacks, so the caller must store the restored text. Otherwise the next
    // record would push the undone "C:65" as its previous text.
    history.lastDraftToken = *undone;
    // A new change after an undo discards the redo branch.
    history.record ("D");
    EXPECT_TRUE (history.draftRedoStack.empty());

    // The first change undone restores the opened token; an empty stack gives nothing.
    ChordDraftHistory fresh;
    fresh.restart ("Am7");
    fresh.record ("Am9");
    EXPECT_EQ (ChordDraftHistory::step (fresh.draftUndoStack, fresh.draftRedoStack, "Am9"), juce::String ("Am7"));
    EXPECT_FALSE (ChordDraftHistory::step (fresh.draftUndoStack, fresh.draftRedoStack, "Am7").has_value());

    // Stepping to a text equal to the current one pushes nothing onto the other stack.
    std::vector<juce::String> from{"G"}, to;
    // The entry is still popped and returned; only the push is skipped.
    EXPECT_EQ (ChordDraftHistory::step (from, to, "G"), juce::String ("G"));
    EXPECT_TRUE (to.empty());

    // Before priming, the first record only primes.
    ChordDraftHistory unprimed;
    // There is no earlier text to return to yet, so nothing goes onto the undo stack.
    unprimed.record ("E");
    EXPECT_TRUE (unprimed.draftHistoryPrimed);
    EXPECT_TRUE (unprimed.draftUndoStack.empty());
}
} // namespace
