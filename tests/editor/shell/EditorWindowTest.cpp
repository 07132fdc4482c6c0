// The editor in a real window on the X display: the resize corner and the scale menu driven by
// real input.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

// Runs a drag that shrinks the editor, then a double click that brings it back to 600 x 860. The
// size, the scale label, the content's transform and the corner's place are compared with one
// another.
TEST (EditorWindow, TheResizeCornerScalesTheEditorAndADoubleClickResetsIt)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    TestWindow window (editor);

    auto& corner = *editor.scaleResetCorner;
    // The offset is a fifth of both 600 and 860, so the pointer moves along the editor's own
    // proportions, towards about 480 x 688. The checks below take whatever width came out and ask
    // that the rest agrees with it.
    drag (corner, {9, 9}, {9 - 120, 9 - 172}, 12);
    window.settle();

    EXPECT_LT (editor.getWidth(), 600);
    EXPECT_NEAR ((double)editor.getWidth() / editor.getHeight(), 600.0 / 860.0, 0.01);
    // 600 wide counts as 100%, so a width of 480 would read as 480 / 6 = 80%.
    EXPECT_EQ (editor.editorScaling->getButtonText(),
               "UI " + juce::String (juce::roundToInt (editor.getWidth() / 6.0)) + "%");
    EXPECT_FLOAT_EQ (editor.contentWrapper.getTransform().mat00, editor.getWidth() / 600.0f);
    // The corner keeps its 18 x 18 size in editor coordinates while the content is scaled.
    EXPECT_EQ (corner.getBounds(), juce::Rectangle<int> (editor.getWidth() - 18, editor.getHeight() - 18, 18, 18));

    clickAt (corner, {9, 9});
    clickAt (corner, {9, 9});
    ASSERT_TRUE (waitUntil ([&] { return editor.getWidth() == 600; }, 2000));
    EXPECT_EQ (editor.getHeight(), 860);
    EXPECT_EQ (editor.editorScaling->getButtonText(), "UI 100%");
}

TEST (EditorWindow, TheScaleMenuOpensInsideTheEditorAndAppliesTheChoice)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    TestWindow window (editor);

    click (*editor.editorScaling);
    ASSERT_TRUE (waitUntil ([&] { return editor.popupHost.getNumChildComponents() > 0; }, 2000))
        << "the menu opens in the editor's menu host";
    auto* menu = editor.popupHost.getChildComponent (0);
    // The menu's bounds are turned into the editor's coordinates first, since contains() compares
    // plain numbers.
    const auto menuArea = editor.getLocalArea (menu, menu->getLocalBounds());
    EXPECT_TRUE (editor.getLocalBounds().contains (menuArea)) << menuArea.toString();
    savePng (captureOnScreen (editor), "shell/scale-menu");

    // 75, 90, 100, 115: the fourth item.
    for (int i = 0; i < 4; ++i)
        pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    // 115% of 600 x 860 is 690 x 989.
    ASSERT_TRUE (waitUntil ([&] { return editor.getWidth() == 690; }, 2000));
    EXPECT_EQ (editor.getHeight(), 989);
    EXPECT_EQ (editor.editorScaling->getButtonText(), "UI 115%");
}
