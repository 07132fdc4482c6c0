/*
 * Checks the contents and ticks of the chord editor's shortcut menus without opening one. Each
 * builder turns a list of choices and the current selection into menu items, and describe()
 * flattens those into one string, so a single comparison covers text, order and ticks. A selection
 * that matches nothing must leave the menu complete but unticked.
 */
#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordEditorMenus.h"
#include "editor/chord/ChordScaleFit.h"

#include <gtest/gtest.h>

namespace
{
// Puts ticked items in square brackets, so a missing, extra or misplaced tick changes the string.
juce::String describe (const std::vector<ChordMenuItem>& items)
{
    juce::StringArray texts;

    for (const auto& item : items)
        texts.add (item.ticked ? "[" + item.text + "]" : item.text);

    return texts.joinIntoString (", ");
}

TEST (ChordEditorMenus, QuickChordsOfTheKeyWithTheDraftTicked)
{
    ChordDraft draft;
    draft.root = "D";
    draft.character = "m";
    const auto chords = ScaleLens::makeChordSuggestions ("C", "Major", 7);

    // The draft is compared as a whole chord: root D with character m is the scale's ii, so only
    // that item is ticked.
    EXPECT_EQ (describe (ChordEditorMenus::quickChordItems (chords, draft)),
               "I C, [ii Dm], iii Em, IV F, V G, vi Am, viidim Bdim");

    draft.color = "7"; // Dm7 is not the scale's triad
    EXPECT_EQ (describe (ChordEditorMenus::quickChordItems (chords, draft)),
               "I C, ii Dm, iii Em, IV F, V G, vi Am, viidim Bdim");
    // H is not a note name here, so there are no suggestions and the menu is empty whatever the
    // draft holds.
    EXPECT_TRUE (ChordEditorMenus::quickChordItems (ScaleLens::makeChordSuggestions ("H", "Major", 7), draft).empty());
}

TEST (ChordEditorMenus, SlashItemsInScaleOrder)
{
    // None takes index 0 and shifts the roots by one, so index 8 is C#, the first root after the
    // seven scale notes. Index -1 means no selection and ticks nothing.
    auto items = juce::StringArray ("None");
    items.addArray (ChordScaleFit::rootsInScaleOrder ("C", "Major"));

    EXPECT_EQ (describe (ChordEditorMenus::slashItems (items, 0)), "[None], C, D, E, F, G, A, B, C#, D#, F#, G#, A#");
    EXPECT_EQ (describe (ChordEditorMenus::slashItems (items, 8)), "None, C, D, E, F, G, A, B, [C#], D#, F#, G#, A#");
    EXPECT_EQ (describe (ChordEditorMenus::slashItems (items, -1)), "None, C, D, E, F, G, A, B, C#, D#, F#, G#, A#");
}

TEST (ChordEditorMenus, LengthShortcutsTickTheCurrentLength)
{
    struct Case
    {
        const char* length;
        const char* items;
    };

    // 0.5 and 0.50 tick the same item, so the match does not depend on how the number is written.
    // T256 and 3 have no shortcut of their own and tick nothing.
    for (const auto& c : {Case{"0.5", "0.25 bar, [0.50 bar], 1 bar, 2 bars, 4 bars, 8 bars"},
                          Case{"0.50", "0.25 bar, [0.50 bar], 1 bar, 2 bars, 4 bars, 8 bars"},
                          Case{"8", "0.25 bar, 0.50 bar, 1 bar, 2 bars, 4 bars, [8 bars]"},
                          Case{"T256", "0.25 bar, 0.50 bar, 1 bar, 2 bars, 4 bars, 8 bars"},
                          Case{"3", "0.25 bar, 0.50 bar, 1 bar, 2 bars, 4 bars, 8 bars"}})
        EXPECT_EQ (describe (ChordEditorMenus::durationItems (c.length)), c.items) << c.length;
}

TEST (ChordEditorMenus, MoreColorsOfEachCharacter)
{
    struct Case
    {
        const char* character;
        const char* colors;
    };

    // The order of the colors is part of the expectation. Characters with no further colors, and a
    // name such as 7b9b5 that is not one of the characters, give an empty list.
    for (const auto& c : {Case{"major", "6/9 maj9 11 maj11 13 maj13 7b5 7#5 7b9 7#9 7#11 7alt 9#11 13b9 13#9 13#11 9#5 "
                                        "maj7#5 maj9#5 maj13(#5) maj7(#11) maj9(#11) maj13(#11)"},
                          Case{"m", "7b5 6/9 maj9 11 maj11 13 13add11 13(#11) maj13"}, Case{"sus4", "13 maj13"},
                          Case{"dim", ""}, Case{"5", ""}, Case{"sus2", ""}, Case{"aug", ""}, Case{"7b9b5", ""}})
        EXPECT_EQ (ChordChoiceTables::moreColorsOfCharacter (c.character).joinIntoString (" "), c.colors)
            << c.character;

    const auto colors = ChordChoiceTables::moreColorsOfCharacter ("m");
    // The whole name has to match: 13add11 ticks itself but neither 13 nor 11.
    EXPECT_EQ (describe (ChordEditorMenus::extensionItems (colors, "13add11")),
               "7b5, 6/9, maj9, 11, maj11, 13, [13add11], 13(#11), maj13");
    // 7 is a color but not one of this list, so nothing is ticked.
    EXPECT_EQ (describe (ChordEditorMenus::extensionItems (colors, "7")),
               "7b5, 6/9, maj9, 11, maj11, 13, 13add11, 13(#11), maj13");
}
} // namespace
