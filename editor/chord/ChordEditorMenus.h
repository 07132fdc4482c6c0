#pragma once

#include "editor/chord/ChordDraft.h"
#include "engine/ScaleLens.h"

#include <vector>

/** One item of a chord builder menu; item ids are positions from 1. */
struct ChordMenuItem
{
    juce::String text;
    bool ticked = false;

    bool operator== (const ChordMenuItem&) const = default;
};

/** What the chord builder's shortcut menus offer for the current draft. */
namespace ChordEditorMenus
{
/** The key's chords, the draft's chord ticked. */
std::vector<ChordMenuItem> quickChordItems (const std::vector<ScaleLens::ChordSuggestion>& scaleChords,
                                            const ChordDraft& draft);

/** The slash box's items in its order, its selected item ticked. */
std::vector<ChordMenuItem> slashItems (const juce::StringArray& boxItems, int selectedIndex);

/** The six length shortcuts, the one equal to the draft's length ticked (a tick length ticks
    none). */
std::vector<ChordMenuItem> durationItems (const juce::String& currentLength);

/** The colors of the "More" menu (ChordChoiceTables::moreColorsOfCharacter), the draft's
    color ticked. */
std::vector<ChordMenuItem> extensionItems (const juce::StringArray& colors, const juce::String& selectedColor);
} // namespace ChordEditorMenus
