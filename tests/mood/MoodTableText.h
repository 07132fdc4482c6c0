#pragma once

// Reads the cells of a design-table row: "| a | b, c | ... |".

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace mood_tables
{
inline juce::StringArray cellsOf (const std::string& row)
{
    auto cells = juce::StringArray::fromTokens (juce::String (row), "|", "");
    cells.trim();
    cells.removeEmptyStrings (false);
    return cells;
}

/** "\"C\", \"F\"" or "(empty), \"6\"" -> texts; "(empty)" is the empty text. */
inline std::vector<juce::String> textListOf (const juce::String& cell)
{
    std::vector<juce::String> texts;

    for (auto item : juce::StringArray::fromTokens (cell, ",", "\""))
    {
        item = item.trim();
        texts.push_back (item == "(empty)" ? juce::String() : item.unquoted());
    }

    return texts;
}

/** "0, 2, 4" -> numbers; "empty" -> none. */
inline std::vector<int> intListOf (const juce::String& cell)
{
    std::vector<int> numbers;

    if (cell == "empty")
        return numbers;

    for (const auto& item : juce::StringArray::fromTokens (cell, ",", ""))
        numbers.push_back (item.trim().trimCharactersAtStart ("+").getIntValue());

    return numbers;
}

inline juce::String unquoted (const juce::String& cell)
{
    return cell.trim().unquoted();
}
} // namespace mood_tables
