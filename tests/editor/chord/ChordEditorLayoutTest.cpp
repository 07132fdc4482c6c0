/*
 * Pins the exact pixel rectangles of the chord editor's layout. measure() turns a panel width into
 * column sizes, compute() places the controls from that width and two flags, and row() splits a
 * strip into equal cells. The tests rely on a 25 pixel margin on both sides, so at width 580 the
 * content runs from x 25 to 555. No component or window is created.
 */
#include "editor/chord/ChordEditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

TEST (ChordEditorLayout, ColumnMeasuresByWidth)
{
    struct Case
    {
        int width, contentWidth, sideWidth, sideX, mainWidth, step;
    };

    // The columns follow from the width: at 580 the content is 580 - 50 = 530, the side column
    // ends at 555 and so starts at 555 - 185 = 370, and the main column keeps 370 - 25 - 17 = 328.
    // At 215 the side column takes all 165 pixels and the main width stops at 0 instead of going
    // negative.
    for (const auto& c :
         {Case{580, 530, 185, 370, 328, 36}, Case{400, 350, 166, 209, 167, 33}, Case{700, 650, 190, 485, 443, 36},
          Case{215, 165, 165, 25, 0, 33}, Case{180, 130, 130, 25, 0, 29}, Case{20, 0, 0, 25, 0, 29}})
    {
        const auto layout = ChordEditorLayout::measure (c.width);
        EXPECT_EQ (layout.contentWidth, c.contentWidth) << c.width;
        EXPECT_EQ (layout.sideWidth, c.sideWidth) << c.width;
        EXPECT_EQ (layout.sideX, c.sideX) << c.width;
        EXPECT_EQ (layout.mainWidth, c.mainWidth) << c.width;
        EXPECT_EQ (layout.step, c.step) << c.width;
    }
}

TEST (ChordEditorLayout, EditorWidthInBothModes)
{
    const auto easy = ChordEditorLayout::compute (580, true, false);

    EXPECT_EQ (easy.cancel, Rect (477, 8, 78, 29));
    EXPECT_EQ (easy.apply, Rect (341, 8, 128, 29));
    EXPECT_EQ (easy.easy, Rect (189, 8, 72, 29));
    EXPECT_EQ (easy.expert, Rect (261, 8, 72, 29));
    EXPECT_EQ (easy.previousSlash, Rect (370, 97, 36, 29));
    // The stepper buttons touch the field between them: 370 + 36 = 406 and 406 + 113 = 519, ending
    // at the content's right edge, 555.
    EXPECT_EQ (easy.slash, Rect (406, 97, 113, 29));
    EXPECT_EQ (easy.nextSlash, Rect (519, 97, 36, 29));
    EXPECT_EQ (easy.shorter, Rect (370, 161, 36, 29));
    EXPECT_EQ (easy.length, Rect (406, 161, 113, 29));
    EXPECT_EQ (easy.longer, Rect (519, 161, 36, 29));
    EXPECT_EQ (easy.rest, Rect (370, 219, 185, 29));
    EXPECT_EQ (easy.holdToPreview, Rect (370, 264, 185, 61));
    EXPECT_EQ (easy.suggestions[0], Rect (25, 197, 328, 23));

    // Cards are 23 high with a gap of 3, so they repeat every 26 pixels and the last one spans y
    // 301 to 324.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ (easy.suggestions[i], Rect (25, 223 + 26 * ((int)i - 1), 328, 23)) << i;

    EXPECT_TRUE (easy.quickChords.isEmpty());
    EXPECT_TRUE (easy.rootPads[0].isEmpty());

    const auto expert = ChordEditorLayout::compute (580, true, true);
    // Root pads are indexed by semitone above C, so the black and white rows pick their pads out
    // of one array of twelve.
    const int blackKeys[]{1, 3, 6, 8, 10};
    const int blackX[]{63, 114, 165, 216, 267};
    const int whiteKeys[]{0, 2, 4, 5, 7, 9, 11};

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (expert.rootPads[(size_t)blackKeys[i]], Rect (blackX[i], 151, i == 4 ? 48 : 45, 21)) << i;

    // Widths are rounded down and the last pad takes what is left. For the white keys (328 - 6 *
    // 5) / 7 gives 42, a pitch of 47, and the seventh pad runs from 307 to 353, which makes it 46
    // wide.
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (expert.rootPads[(size_t)whiteKeys[i]], Rect (25 + 47 * i, 175, i == 6 ? 46 : 42, 24)) << i;
        EXPECT_EQ (expert.characterPads[(size_t)i], Rect (25 + 47 * i, 218, i == 6 ? 46 : 43, 25)) << i;
        EXPECT_EQ (expert.colorPads[(size_t)i], Rect (25 + 47 * i, 263, i == 6 ? 46 : 45, 25)) << i;
    }

    EXPECT_EQ (expert.quickChords, Rect (25, 298, 328, 27));
    // The side column must not move when the mode changes; only the main column swaps suggestions
    // for pads.
    EXPECT_EQ (expert.rest, easy.rest);
    EXPECT_TRUE (expert.suggestions[0].isEmpty());
}

TEST (ChordEditorLayout, EmptyStateAndNarrowPanels)
{
    // With the second flag false only the header buttons keep their places, and the expert flag
    // brings no pads back.
    const auto empty = ChordEditorLayout::compute (580, false, true);
    EXPECT_EQ (empty.cancel, Rect (477, 8, 78, 29));
    EXPECT_EQ (empty.apply, Rect (341, 8, 128, 29));

    for (const auto& r : {empty.slash, empty.length, empty.rest, empty.holdToPreview, empty.quickChords,
                          empty.rootPads[3], empty.characterPads[0], empty.colorPads[6], empty.suggestions[0]})
        EXPECT_TRUE (r.isEmpty());

    // Too narrow for everything: no negative widths, and nothing past the content's right edge
    // once the side column has its minimum.
    for (const auto width : {0, 60, 215, 300})
    {
        for (const auto expertMode : {false, true})
        {
            const auto layout = ChordEditorLayout::compute (width, true, expertMode);

            for (const auto& r : {layout.cancel, layout.apply, layout.easy, layout.expert, layout.slash, layout.length,
                                  layout.rootPads[10], layout.rootPads[11], layout.characterPads[6],
                                  layout.colorPads[6], layout.suggestions[4]})
            {
                EXPECT_GE (r.getWidth(), 0) << width;

                // Below 215 only the sign of the widths is checked. At 215 the content ends at 25
                // + 165 = 190, exactly the limit of width - 25.
                if (width >= 215)
                {
                    EXPECT_LE (r.getRight(), width - 25) << width;
                }
            }
        }
    }

    // Three cells of 97 with gaps of 18 start at 25, 140 and 255; the last is widened to 98 so
    // that the row ends at 353.
    EXPECT_EQ (ChordEditorLayout::row (25, 135, 328, 39, 3, (328 - 36) / 3, 18),
               (std::vector<Rect>{{25, 135, 97, 39}, {140, 135, 97, 39}, {255, 135, 98, 39}}));
}
} // namespace
