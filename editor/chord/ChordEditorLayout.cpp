/*
 * Turns a panel width into pixel rectangles by slicing areas from their edges. The column widths
 * are measured first, then the header is cut, and the mode decides which main-column controls get
 * a place. Vertical positions are fixed numbers, so only widths react to the panel. Sizes are
 * clamped at zero, so a very narrow panel yields empty rectangles rather than negative ones.
 */
#include "editor/chord/ChordEditorLayout.h"

namespace
{
constexpr int kMargin = 25;
constexpr int kColumnGap = 17;

// Root pad indices of the black and the white keys.
constexpr std::array<int, 5> kBlackKeys{1, 3, 6, 8, 10};
constexpr std::array<int, 7> kWhiteKeys{0, 2, 4, 5, 7, 9, 11};
} // namespace

// The last cell takes what integer division left over, which keeps the right edge of the row
// flush. For a width of 443, seven cells of 59 and gaps of 4, six cells and gaps use 378 and the
// last cell is 65 wide. A count of 0 gives an empty list.
std::vector<ChordEditorLayout::Rect> ChordEditorLayout::row (int x, int y, int totalWidth, int height, int count,
                                                             int cellWidth, int gap)
{
    std::vector<Rect> cells;
    Rect area (x, y, std::max (0, totalWidth), height);

    for (int i = 0; i < count; ++i)
    {
        if (i == count - 1)
        {
            cells.push_back (area);
            break;
        }

        cells.push_back (area.removeFromLeft (std::max (0, cellWidth)));
        area.removeFromLeft (std::max (0, gap));
    }

    return cells;
}

// At width 700 the content is 650 wide; 35 percent is 227, clamped to 190 for the side column,
// which starts at x 485. The 460 beside it less the 17 gap leaves 443 for the main column. If the
// content is narrower than 166, the side column takes it all and the main width is 0.
ChordEditorLayout ChordEditorLayout::measure (int width)
{
    ChordEditorLayout layout;
    layout.contentWidth = std::max (0, width - 2 * kMargin);
    layout.sideWidth = std::min (layout.contentWidth, juce::jlimit (166, 190, layout.contentWidth * 35 / 100));
    layout.sideX = kMargin + layout.contentWidth - layout.sideWidth;
    const auto beside = layout.contentWidth - layout.sideWidth;
    layout.mainWidth = beside - std::min (kColumnGap, beside);
    layout.step = layout.sideWidth > 144 ? std::min (layout.sideWidth / 5, 36) : 29;
    return layout;
}

ChordEditorLayout ChordEditorLayout::compute (int width, bool editing, bool expertMode)
{
    auto layout = measure (width);

    // Slicing runs from the right and each cut is limited to what is left, so on a narrow panel
    // the mode tabs shrink first and Cancel last. All of them fit from a content width of 366.
    Rect header (kMargin, 8, layout.contentWidth, 29);
    layout.cancel = header.removeFromRight (78);
    header.removeFromRight (8);
    layout.apply = header.removeFromRight (128);
    header.removeFromRight (8);
    auto tabs = header.removeFromRight (144);
    layout.easy = tabs.removeFromLeft (72);
    layout.expert = tabs.removeFromRight (72);

    // The remaining rectangles keep their empty defaults, which is how a control is marked as
    // having no place.
    if (!editing)
        return layout;

    // Both step buttons are cut before the middle is assigned, so the middle gets the remainder:
    // 190 wide with steps of 36 leaves 118.
    const auto sideRow = [&] (int y, Rect& left, Rect& middle, Rect& right)
    {
        Rect area (layout.sideX, y, layout.sideWidth, 29);
        left = area.removeFromLeft (layout.step);
        right = area.removeFromRight (layout.step);
        middle = area;
    };

    sideRow (97, layout.previousSlash, layout.slash, layout.nextSlash);
    sideRow (161, layout.shorter, layout.length, layout.longer);
    layout.rest = {layout.sideX, 219, layout.sideWidth, 29};
    layout.holdToPreview = {layout.sideX, 264, layout.sideWidth, 61};

    const auto mainWidth = layout.mainWidth;

    if (!expertMode)
    {
        layout.suggestions[0] = {kMargin, 197, mainWidth, 23};
        // The band holds four cards of 23, each with a gap of 3 above it: 4 * 26 = 104, exactly
        // its height. A new card or another size needs this height changed too.
        Rect band (kMargin, 220, mainWidth, 324 - 220);

        for (size_t i = 1; i < layout.suggestions.size(); ++i)
        {
            band.removeFromTop (3);
            layout.suggestions[i] = band.removeFromTop (23);
        }

        return layout;
    }

    // Cell i goes to the pad numbered indices[i], so there must be at least as many indices as
    // cells; nothing checks this.
    const auto place = [] (auto& targets, const auto& indices, const std::vector<Rect>& cells)
    {
        for (size_t i = 0; i < cells.size(); ++i)
            targets[(size_t)indices[i]] = cells[i];
    };

    // The black keys are inset by 38 on both sides (63 - 25, and 76 in total). The 100 is that
    // inset plus four gaps of 6, so the cell width must change along with either of them.
    place (layout.rootPads, kBlackKeys, row (63, 151, mainWidth - 76, 21, 5, (mainWidth - 100) / 5, 6));
    place (layout.rootPads, kWhiteKeys, row (kMargin, 175, mainWidth, 24, 7, (mainWidth - 30) / 7, 5));

    const auto characters = row (kMargin, 218, mainWidth, 25, 7, (mainWidth - 24) / 7, 4);
    std::copy (characters.begin(), characters.end(), layout.characterPads.begin());

    const auto colors = row (kMargin, 263, mainWidth, 25, 7, (mainWidth - 12) / 7, 2);
    std::copy (colors.begin(), colors.end(), layout.colorPads.begin());

    layout.quickChords = {kMargin, 298, mainWidth, 27};
    return layout;
}
