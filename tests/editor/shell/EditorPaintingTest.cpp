// The editor painted at several scales: background, header divider, cards and the piano-roll
// border where the layout puts them; PNG pictures of each for a reviewer.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/PixelProbes.h"
#include "tests/editor/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
constexpr juce::uint32 kBackground = 0xFF1E1E2E;
constexpr juce::uint32 kCard = 0xFF313244;
constexpr juce::uint32 kOutline = 0xFF585B70;

// Canvas points that show the background, a card or an outline whatever the document holds;
// the bottom line moves with the scale, so its points come from the layout.
struct CanvasProbe
{
    const char* what;
    juce::Point<int> point;
    juce::uint32 expected;
};

std::vector<CanvasProbe> canvasProbes (const VelmoranEditor& editor)
{
    const auto status = editor.statusCardRect;
    return {
        {"background between title and buttons", {200, 30}, kBackground},
        {"header divider", {300, 55}, kOutline},
        {"sections card, under the name", {100, 189}, kCard},
        {"sections card outline", {200, 104}, kOutline},
        {"output card", {372, 120}, kCard},
        {"arrangement card, under the knobs", {300, 282}, kCard},
        {"piano roll border", {300, 294}, kOutline},
        {"status card, between hover text and scale button", {496, status.getCentreY()}, kCard},
        {"status card outline", {300, status.getY()}, kOutline},
        {"background under the status card", {300, 855}, kBackground},
    };
}
} // namespace

TEST (EditorPainting, BackgroundCardsAndBordersAtEveryScale)
{
    EditorFixture fixture (4);
    auto& editor = *fixture.editor;

    for (const auto scale : {1.0, 2.0, 0.5})
    {
        editor.editorScaling->applyScale (scale);
        const auto image = snapshotOf (editor);
        ASSERT_EQ (image.getWidth(), editor.getWidth());
        savePng (image, "shell/editor-" + juce::String (juce::roundToInt (scale * 100)));

        for (const auto& probe : canvasProbes (editor))
        {
            // At 50 % a one-pixel line falls between pixels; only the areas are probed there.
            if (scale < 1.0 && probe.expected == kOutline)
                continue;

            const auto x = (int)(probe.point.x * scale + scale / 2);
            const auto y = (int)(probe.point.y * scale + scale / 2);
            EXPECT_TRUE (pixelMatches (image, x, y, juce::Colour (probe.expected))) << probe.what << " at " << scale;
        }
    }
}

TEST (EditorPainting, ChordEditorModeAndOpenPanels)
{
    EditorFixture fixture (4);
    auto& editor = *fixture.editor;

    editor.chordEditPopover.setVisible (true);
    editor.layoutChildren();
    auto image = snapshotOf (editor);
    savePng (image, "shell/editor-chord-editor");
    EXPECT_TRUE (pixelMatches (image, 200, 30, juce::Colour (kBackground))) << "the header stays";
    EXPECT_FALSE (pixelMatches (image, 100, 189, juce::Colour (kCard))) << "no sections card in chord-editor mode";
    editor.chordEditPopover.setVisible (false);

    editor.helpComponent.setVisible (true);
    editor.layoutChildren();
    image = snapshotOf (editor);
    savePng (image, "shell/editor-help");
    const auto behindScrims = over (over (kBackground, juce::Colour (0xD9181825)), juce::Colour (0xB2000000));
    EXPECT_TRUE (pixelMatches (image, 4, 30, juce::Colour (behindScrims), 3))
        << "the editor's scrim and the dialog's own darken what lies behind";
}
