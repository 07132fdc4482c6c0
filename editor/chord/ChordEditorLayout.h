#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** Where the chord builder's controls go for a panel width, a state (editing or the empty
    state) and a mode. The main column ("HARMONY") starts at x 25; the side column
    ("PERFORMANCE") sits at the right. Controls without a place get empty bounds.
*/
struct ChordEditorLayout
{
    using Rect = juce::Rectangle<int>;

    int contentWidth = 0;
    int sideWidth = 0;
    int sideX = 25;
    int mainWidth = 0;
    int step = 29; // width of the step buttons beside the slash and length controls

    Rect cancel, apply, easy, expert;
    Rect previousSlash, slash, nextSlash;
    Rect shorter, length, longer;
    Rect rest, holdToPreview, quickChords;
    std::array<Rect, 5> suggestions;
    std::array<Rect, 12> rootPads;
    std::array<Rect, 7> characterPads;
    std::array<Rect, 7> colorPads;

    static ChordEditorLayout compute (int width, bool editing, bool expertMode);

    /** The column measures alone (what painting needs). */
    static ChordEditorLayout measure (int width);

    /** count cells from x across totalWidth: each cellWidth wide with gaps between, each
        limited to what is left, the last taking the rest. */
    static std::vector<Rect> row (int x, int y, int totalWidth, int height, int count, int cellWidth, int gap);
};
