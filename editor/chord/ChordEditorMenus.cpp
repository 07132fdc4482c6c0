/*
 * Builds menu contents as plain lists of text and tick, with no menu component involved. Each
 * function walks its source in order and adds exactly one item per entry, which keeps a chosen
 * position usable as an index into that source.
 */
#include "editor/chord/ChordEditorMenus.h"

#include "editor/chord/ChordChoiceTables.h"
#include "editor/chord/ChordLength.h"

namespace ChordEditorMenus
{
std::vector<ChordMenuItem> quickChordItems (const std::vector<ScaleLens::ChordSuggestion>& scaleChords,
                                            const ChordDraft& draft)
{
    std::vector<ChordMenuItem> items;
    const auto quality = draft.quality();

    // Root and quality must both match, so a draft on the same root with another quality ticks
    // nothing.
    for (const auto& chord : scaleChords)
        items.push_back ({chord.label, chord.root == draft.root && chord.quality == quality});

    return items;
}

std::vector<ChordMenuItem> slashItems (const juce::StringArray& boxItems, int selectedIndex)
{
    std::vector<ChordMenuItem> items;

    // An index outside the list, such as -1 for no selection, ticks nothing.
    for (int i = 0; i < boxItems.size(); ++i)
        items.push_back ({boxItems[i], i == selectedIndex});

    return items;
}

std::vector<ChordMenuItem> durationItems (const juce::String& currentLength)
{
    std::vector<ChordMenuItem> items;

    // Compared as numbers, so "0.5" and "0.50" both tick the same shortcut.
    for (const auto& shortcut : ChordChoiceTables::durationShortcuts())
        items.push_back ({shortcut.label, ChordLength::sameBars (shortcut.value, currentLength)});

    return items;
}

std::vector<ChordMenuItem> extensionItems (const juce::StringArray& colors, const juce::String& selectedColor)
{
    std::vector<ChordMenuItem> items;

    for (const auto& color : colors)
        items.push_back ({color, color == selectedColor});

    return items;
}
} // namespace ChordEditorMenus
