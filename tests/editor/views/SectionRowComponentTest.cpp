// The section chip row: which chips fit, where they sit, what a point hits, the chips'
// labels and what the row paints.

#include "editor/views/SectionRowComponent.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/editor/views/ViewTestSupport.h"

#include <gtest/gtest.h>

using velmoran::test::pixelMatches;
using velmoran::test::snapshotOf;

namespace
{
std::vector<SectionMode::SectionData> makeSections (int count)
{
    std::vector<SectionMode::SectionData> sections (static_cast<size_t> (count));

    // Given an empty name, shortLabel falls back on the position, so the sections are called A, B,
    // C and so on.
    for (auto i = 0; i < count; ++i)
        sections[static_cast<size_t> (i)].name = SectionRowComponent::shortLabel ({}, i);

    return sections;
}

// A row ready for layout, hit tests and snapshots without a window or a processor. A selected
// index of -1 means that no section is selected.
struct RowFixture
{
    RowFixture (int width, int height, int count, int selected = -1)
    {
        row.setSize (width, height);
        row.sections = makeSections (count);
        row.selectedIndex = selected;
    }

    SectionRowComponent row;
};
} // namespace

TEST (SectionRowLayout, ChoosesChipsWidthsAndOverflowFromTheWidth)
{
    struct Case
    {
        const char* what;
        int width, count, selected;
        std::vector<int> visible;
        bool overflow;
        float chipWidth;
    };

    // Chips are 44 to 58 px wide with 4 px between them, and at most five show even at 1000 px.
    // The overflow chip takes 34 px and the add chip 26. Five chips of 44 need 220 + 16 + 4 + 26 =
    // 266 px. At 265 px four chips share 265 - 80 = 185 px, which is 46.25 each. At 100 px one
    // chip would get 32 and is raised to 44; there the first section stays, although section 3 is
    // selected.
    const Case cases[] = {
        { "no section", 500, 0, -1, {}, false, 58.0f },
        { "one section", 500, 1, 0, { 0 }, false, 58.0f },
        { "all fit", 500, 3, -1, { 0, 1, 2 }, false, 58.0f },
        { "hidden selection takes the last slot", 500, 8, 6, { 0, 1, 2, 3, 6 }, true, 58.0f },
        { "selection already shown", 500, 8, 2, { 0, 1, 2, 3, 4 }, true, 58.0f },
        { "selection past the end is clamped", 500, 8, 20, { 0, 1, 2, 3, 7 }, true, 58.0f },
        { "five fit at exactly 44", 266, 5, -1, { 0, 1, 2, 3, 4 }, false, 44.0f },
        { "one pixel less: four and overflow", 265, 5, 4, { 0, 1, 2, 4 }, true, 46.25f },
        { "too narrow for two: one chip, clamped to 44", 100, 4, 3, { 0 }, true, 44.0f },
        { "zero width counts as one pixel", 0, 3, -1, { 0 }, true, 44.0f },
        { "32 sections leave room for no add chip", 1000, 32, -1, { 0, 1, 2, 3, 4 }, true, 58.0f },
    };

    for (const auto& c : cases)
    {
        RowFixture fixture (c.width, 40, c.count, c.selected);
        const auto layout = fixture.row.getLayout();

        EXPECT_EQ (layout.visibleIndices, c.visible) << c.what;
        EXPECT_EQ (layout.hasOverflow, c.overflow) << c.what;
        // Widths can be fractions, such as 46.25, hence the float comparison.
        EXPECT_FLOAT_EQ (layout.chipWidth, c.chipWidth) << c.what;
    }
}

TEST (SectionRowLayout, HitTestFollowsChipPositions)
{
    // 500 px, 8 sections, section 6 selected: chips every 62 px, overflow at 310, add at 348.
    RowFixture fixture (500, 40, 8, 6);
    constexpr auto add = SectionRowComponent::kAddChip;
    constexpr auto overflow = SectionRowComponent::kOverflowChip;
    constexpr auto none = SectionRowComponent::kNoChip;

    // The probes sit on both sides of each edge. A chip covers x 0 to 57, the gap 58 to 61, and
    // the next chip starts at 62. At x 248, the fifth slot, the answer is 6: the section's index,
    // not the slot's. The overflow chip ends at 343 and the add chip at 373. Points above or below
    // the row hit nothing.
    const std::pair<juce::Point<int>, int> probes[] = {
        { { 0, 0 }, 0 },       { { 57, 39 }, 0 },  { { 58, 10 }, none }, { { 62, 10 }, 1 },
        { { 248, 10 }, 6 },    { { 305, 10 }, 6 }, { { 306, 10 }, none }, { { 310, 10 }, overflow },
        { { 343, 10 }, overflow }, { { 344, 10 }, none }, { { 348, 10 }, add }, { { 373, 10 }, add },
        { { 374, 10 }, none }, { { 10, 40 }, none }, { { 10, -1 }, none },
    };

    for (const auto& [point, chip] : probes)
        EXPECT_EQ (fixture.row.getChipAtPosition (point), chip) << point.toString();
}

TEST (SectionRowLayout, ChipHeightFollowsTheRowHeight)
{
    // Rows under 50 px use their whole height; taller rows lose 24 px, kept within 24..36.
    const std::pair<int, int> heightToChipHeight[] = { { 20, 20 }, { 49, 49 }, { 50, 26 }, { 55, 31 }, { 70, 36 } };

    for (const auto& [height, chipHeight] : heightToChipHeight)
    {
        RowFixture fixture (500, height, 2);
        // Chips start at the row's top edge, so the last y inside is the chip height less one, and
        // the next pixel is already outside.
        EXPECT_EQ (fixture.row.getChipAtPosition ({ 5, chipHeight - 1 }), 0) << height;
        EXPECT_EQ (fixture.row.getChipAtPosition ({ 5, chipHeight }), SectionRowComponent::kNoChip) << height;
    }
}

TEST (SectionRowLayout, AddChipOnlyUpTo31Sections)
{
    const auto surface = juce::Colour (0xFF313244);

    // No section, the last count that still has the add chip, and the first that has lost it.
    for (const auto count : { 0, 31, 32 })
    {
        RowFixture fixture (1000, 40, count);
        // Without sections the add chip moves to the left edge. Otherwise it follows five chips of
        // 62 px each and the overflow chip: 310 + 34 + 4 = 348.
        const auto addX = count == 0 ? 0 : 348;
        const auto expectAdd = count <= 31;

        EXPECT_EQ (fixture.row.getChipAtPosition ({ addX + 13, 20 }) == SectionRowComponent::kAddChip, expectAdd) << count;

        // The same rule is checked in the painting, so that a chip that can be hit is also drawn,
        // and the reverse.
        const auto image = snapshotOf (fixture.row);
        const auto drawn = pixelMatches (image, addX + 5, 20, surface, 3);
        EXPECT_EQ (static_cast<bool> (drawn), expectAdd) << count;
    }
}

TEST (SectionRowLabels, ShortLabelsAndDisplayNames)
{
    // Made from its code point, so the test does not depend on how the source file is encoded.
    const auto enDash = juce::String::charToString (0x2013);

    struct Case
    {
        juce::String name;
        int index;
        juce::String label, display;
    };

    // A part before a dash gives the label, as its first letter in upper case, and spaces around
    // the name are dropped. A name of one character is its own label and keeps its case, whatever
    // the index: "Z" at 30 stays "Z". Other names are labelled by position, with a letter or,
    // further on, the number index + 1, so index 27 gives "28". The display name never repeats the
    // label for such short names.
    const Case cases[] = {
        { "Verse", 1, "B", "B - Verse" },
        { "A - Intro", 0, "A", "A - Intro" },
        { "C", 2, "C", "C" },
        { "Verse", 27, "28", "28 - Verse" },
        { "x", 3, "x", "x" },
        { "b", 1, "b", "b" },
        { "  outro - Fade  ", 4, "O", "O - Fade" },
        { "bridge " + enDash + " Lift", 5, "B", "B - Lift" },
        { "", 2, "C", "C" },
        { "Z", 30, "Z", "Z" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SectionRowComponent::shortLabel (c.name, c.index), c.label) << c.name;
        EXPECT_EQ (SectionRowComponent::fullDisplayName (c.name, c.index), c.display) << c.name;
    }
}

TEST (SectionRowLabels, TooltipsNameTheHoveredChip)
{
    RowFixture fixture (500, 40, 3);
    fixture.row.sections[1].name = "Verse";

    // Index 3 is one past the last of the three sections and must give an empty tooltip, not a
    // read past the end.
    const std::pair<int, juce::String> tooltips[] = {
        { SectionRowComponent::kAddChip, "Add empty section" },
        { SectionRowComponent::kOverflowChip, "More sections" },
        { 1, "B - Verse" },
        { 3, "" },
        { SectionRowComponent::kNoChip, "" },
    };

    for (const auto& [chip, tooltip] : tooltips)
    {
        // Set directly, so the tooltip is tested without moving a pointer.
        fixture.row.hoveredChip = chip;
        EXPECT_EQ (fixture.row.getTooltip(), tooltip) << chip;
    }
}

TEST (SectionRowPainting, MarksSelectedPlayingAndOverflowChips)
{
    // Chips 58 px wide every 62 px; chip height 40.
    RowFixture fixture (500, 40, 8, 6);
    fixture.row.playingIndex = 1;
    const auto image = snapshotOf (fixture.row);

    EXPECT_TRUE (velmoran::test::savePng (image, "views/section-row-8-sections").existsAsFile());

    // Section 6 is hidden by its position and takes the last visible slot, so its chip is at 4 x
    // 62 = 248.
    const auto selectedSlotX = 4 * 62;
    const auto accent = juce::Colour (0xFFCBA6F7);

    EXPECT_TRUE (pixelMatches (image, 5, 20, juce::Colour (0xFF313244), 3)) << "plain chip";
    EXPECT_TRUE (pixelMatches (image, selectedSlotX + 5, 20, juce::Colour (0xFF45475A), 3)) << "selected chip";
    // 29 is half the chip's width. The selection bar is probed near the chip's bottom and the
    // playing bar of section 1 near its top, so the two marks cannot be mixed up.
    EXPECT_TRUE (pixelMatches (image, selectedSlotX + 29, 36, accent, 3)) << "selection bar";
    EXPECT_TRUE (pixelMatches (image, 62 + 29, 4, accent, 3)) << "playing bar";
    EXPECT_FALSE (pixelMatches (image, 5, 4, accent, 40)) << "no playing bar on a chip that isn't playing";

    // The overflow chip's "+3" is drawn in the accent at 80 %.
    auto brightest = 0.0f;

    // Eight sections less five visible ones leave the 3 in the label. The scan covers the chip's
    // 34 px. The accent's strongest channel, 0xF7, gives about 0.78 at 80 %, so a drawn glyph
    // passes 0.6 with some room.
    for (auto x = 310; x < 344; ++x)
        for (auto y = 0; y < 40; ++y)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());

    EXPECT_GT (brightest, 0.6f);
}
