// The small widgets with real input in a window: where the keyboard focus goes after a click,
// what the knob does with each button, focus rings and hover as they appear, and combo lists
// opening inside the editor.

#include "tests/editor/widgets/EditorStandIn.h"
#include "tests/editor/widgets/WidgetTestSupport.h"

#include <memory>

using namespace velmoran::test;
using namespace EditorPalette;

namespace
{
class WidgetInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and googletest then leaves out the test body, so no test
        // meets the still empty window pointer.
        if (! hasXTest())
            GTEST_SKIP() << "no X display with XTest (the test command starts Xvfb)";

        window = std::make_unique<TestWindow> (editor);
    }

    EditorStandIn editor;
    // Declared after the editor so that it is destroyed first: the window is gone before the
    // editor it was built on.
    std::unique_ptr<TestWindow> window;
};

TEST_F (WidgetInputTest, ClicksOutsideTextFieldsGiveTheEditorTheFocus)
{
    struct Step
    {
        const char* name;
        juce::Component* target;
        juce::Point<int> at;
        juce::Component* focused;
    };
    // The clicks on the text field put the focus back there, so the button, the knob and the empty
    // area each have to take it away. Without them the editor would hold the focus already and
    // those steps would prove nothing. The last step starts with the focus on the editor and shows
    // that it stays.
    const Step steps[] = {
        { "text field", &editor.field, { 20, 14 }, &editor.field },
        { "button", &editor.button, { 50, 15 }, &editor },
        { "text field again", &editor.field, { 20, 14 }, &editor.field },
        { "knob", &editor.knob, { 120, 50 }, &editor },
        { "text field once more", &editor.field, { 20, 14 }, &editor.field },
        { "empty area", &editor, { 500, 300 }, &editor },
        { "Auto-Advance", &editor.autoAdvance, { 70, 14 }, &editor },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        clickAt (*step.target, step.at);
        // With false the component itself must hold the focus; with true a focused child would
        // count as well.
        EXPECT_TRUE (step.focused->hasKeyboardFocus (false));
    }

    // The last step of the table clicked Auto-Advance once, so it is on here, and the second click
    // must turn it off again.
    EXPECT_TRUE (editor.autoAdvance.getToggleState()) << "a click toggles Auto-Advance";
    clickAt (editor.autoAdvance, { 70, 14 });
    EXPECT_FALSE (editor.autoAdvance.getToggleState());
}

TEST_F (WidgetInputTest, KnobRightClickReportsWithoutMovingIt)
{
    auto& knob = editor.knob;
    int rightClicks = 0;
    knob.onRightClick = [&rightClicks] { ++rightClicks; };
    knob.setValue (0.0, juce::dontSendNotification);

    drag (knob, { 127, 60 }, { 127, 20 }, 8);
    // Kept for exact comparison: after this, the slightest movement of the knob by a right press
    // fails the test.
    const auto dragged = knob.getValue();
    EXPECT_GT (dragged, 0.0) << "an upward drag turns the knob up";

    clickAt (knob, { 127, 50 }, {}, MouseButton::right);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (knob.getValue(), dragged);

    // Nor does a right-button drag.
    drag (knob, { 127, 80 }, { 127, 10 }, 8, {}, MouseButton::right);
    // One more than before, so the whole drag reports once and not once for each move.
    EXPECT_EQ (rightClicks, 2);
    EXPECT_EQ (knob.getValue(), dragged);

    // This also drops the lambda's reference to the local counter, which ends before the editor
    // does.
    knob.onRightClick = nullptr;
    clickAt (knob, { 127, 50 }, {}, MouseButton::right);
    EXPECT_EQ (knob.getValue(), dragged) << "no callback: the press does nothing";
}

TEST_F (WidgetInputTest, FocusRingsAppearOnlyWithTheFocus)
{
    editor.button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    editor.field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (kSurface));
    editor.field.setColour (juce::TextEditor::outlineColourId, juce::Colour (kMutedOutline));
    editor.combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kSurface));

    struct Case
    {
        const char* name;
        juce::Component* component;
        juce::Point<int> edge; // a pixel on the top edge, inside the ring
    };
    const Case cases[] = {
        { "button", &editor.button, { 50, 0 } },
        { "text field, 1.5 pixels", &editor.field, { 80, 0 } },
        { "combo box", &editor.combo, { 50, 0 } },
        { "Auto-Advance", &editor.autoAdvance, { 70, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The focus goes back to the editor first, so each component starts without a ring and the
        // check before its own grab means something.
        editor.grabKeyboardFocus();
        window->settle();
        EXPECT_FALSE (coloursNear (snapshotOf (*c.component).getPixelAt (c.edge.x, c.edge.y), juce::Colour (kFocusRing), 8));

        c.component->grabKeyboardFocus();
        window->settle();
        // Children count here, because a component may pass the focus to a part of itself. The
        // assertion ends the test, as ring pixels say nothing without the focus.
        ASSERT_TRUE (c.component->hasKeyboardFocus (true));
        EXPECT_TRUE (pixelMatches (snapshotOf (*c.component), c.edge.x, c.edge.y, juce::Colour (kFocusRing), 3));
        EXPECT_TRUE (pixelMatches (captureOnScreen (*c.component), c.edge.x, c.edge.y, juce::Colour (kFocusRing), 3))
            << "on screen too";
    }

    // Disabled controls never show the ring.
    editor.button.grabKeyboardFocus();
    // The button has just been given the focus, which the loop showed to draw its ring, so this
    // sees the ring go.
    editor.button.setEnabled (false);
    EXPECT_FALSE (coloursNear (snapshotOf (editor.button).getPixelAt (50, 0), juce::Colour (kFocusRing), 8));
}

TEST_F (WidgetInputTest, ComboHoverAndOpenListPaintAndOpenInsideTheEditor)
{
    auto& combo = editor.combo;
    combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kSurface));
    // One point serves all the states, so only the fill colour may differ between the checks:
    // surface, hover, pressed and surface again.
    const juce::Point<int> fillProbe (30, 13);

    // The pointer is parked far from the box, since a position left over it would start the test
    // hovered.
    movePointer (editor, { 560, 400 });
    EXPECT_TRUE (pixelMatches (snapshotOf (combo), fillProbe.x, fillProbe.y, juce::Colour (kSurface), 2));

    movePointer (combo, { 40, 13 });
    window->settle();
    EXPECT_TRUE (pixelMatches (captureOnScreen (combo), fillProbe.x, fillProbe.y, juce::Colour (kSurfaceHover), 2))
        << "hovered";

    click (combo);
    ASSERT_TRUE (waitUntil ([&combo] { return combo.isPopupActive(); }, 1000));
    window->settle();
    EXPECT_TRUE (pixelMatches (captureOnScreen (combo), fillProbe.x, fillProbe.y, juce::Colour (kSurfacePressed), 2))
        << "list open";

    // The list is a child of the editor's menu host, inside the editor, below the box.
    juce::Component* list = nullptr;
    // Keeps the last visible child. With none visible the list stays null, and the assertion below
    // stops the test before the pointer is used.
    for (auto* child : editor.menuHost.getChildren())
        if (child->isVisible())
            list = child;
    ASSERT_NE (list, nullptr);
    // Brings the list's bounds into the editor's coordinates, so they can be compared with the
    // editor's bounds and the bottom of the box.
    const auto listArea = editor.getLocalArea (list, list->getLocalBounds());
    EXPECT_TRUE (editor.getLocalBounds().contains (listArea)) << listArea.toString();
    // The list may overlap the last pixel row of the box, but no more.
    EXPECT_GE (listArea.getY(), combo.getBottom() - 1);

    // The open list gives the box its pressed fill, so the test waits for the list to close before
    // it looks for the idle fill.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitUntil ([&combo] { return ! combo.isPopupActive(); }, 1000));

    movePointer (editor, { 560, 400 });
    window->settle();
    EXPECT_TRUE (pixelMatches (captureOnScreen (combo), fillProbe.x, fillProbe.y, juce::Colour (kSurface), 2))
        << "the hover ends with the mouse leaving";
}
} // namespace
