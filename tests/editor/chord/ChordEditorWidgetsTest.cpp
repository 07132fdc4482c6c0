// The chord builder's small widgets under real X input: right-clicks that open shortcut menus
// instead of clicking, and the press-and-hold audition that always reports in pairs.

#include "editor/chord/ContextualChordSuggestionButton.h"
#include "editor/chord/HoldToPreviewButton.h"
#include "editor/chord/ShortcutTextButton.h"
#include "editor/chord/ShortcutTextEditor.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

namespace
{
// Holds one of each widget and logs their callbacks into a single list, so a test can check the
// order of events across widgets as well as their number.
class WidgetBench : public juce::Component
{
public:
    WidgetBench()
    {
        for (juce::Component* widget : std::initializer_list<juce::Component*>{&shortcut, &field, &hold, &card})
            addAndMakeVisible (widget);

        shortcut.setButtonText ("C");
        shortcut.onClick = [this] { events.add ("click"); };
        shortcut.onRightClick = [this] { events.add ("right"); };
        field.onRightClick = [this] { events.add ("field right"); };
        field.onFocusGained = [this] { events.add ("field focus"); };
        hold.onPress = [this] { events.add ("press"); };
        hold.onRelease = [this] { events.add ("release"); };
        // Setting the size calls resized(), which gives the widgets their bounds before a window
        // shows them.
        setSize (320, 200);
    }

    void resized() override
    {
        shortcut.setBounds (10, 10, 60, 29);
        field.setBounds (80, 10, 113, 29);
        hold.setBounds (10, 50, 185, 61);
        card.setBounds (10, 120, 300, 23);
    }

    // Returns the log and empties it, so each check sees only what happened since the previous
    // one.
    juce::String takeEvents()
    {
        const auto text = events.joinIntoString (", ");
        events.clear();
        return text;
    }

    ShortcutTextButton shortcut;
    ShortcutTextEditor field;
    HoldToPreviewButton hold;
    ContextualChordSuggestionButton card;
    juce::StringArray events;
};

class ChordEditorWidgets : public testing::Test
{
protected:
    void SetUp() override
    {
        // The display check and the X error handler come first, so both are in place before the
        // bench gets its window.
        VELMORAN_REQUIRE_DISPLAY();
        installTolerantXErrorHandler();
        window = std::make_unique<TestWindow> (bench);
    }

    WidgetBench bench;
    // Declared after the bench, so it is destroyed first, while the component it shows still
    // exists.
    std::unique_ptr<TestWindow> window;
};

TEST_F (ChordEditorWidgets, RightButtonOpensShortcutsAndNeverClicks)
{
    rightClick (bench.shortcut);
    EXPECT_EQ (bench.takeEvents(), "right");
    // The right-click must not leave the button looking pressed.
    EXPECT_FALSE (bench.shortcut.isDown());

    click (bench.shortcut);
    EXPECT_EQ (bench.takeEvents(), "click");

    // The field: a right-click takes focus as any click does, then gives the shortcut menu in
    // place of moving the caret.
    bench.field.setText ("2 bars", false);
    // The text has six characters, so the caret starts at 6. The clicks land near the left edge,
    // where a normal click would move it.
    bench.field.moveCaretToEnd();
    clickAt (bench.field, {8, 14}, {}, MouseButton::right);
    EXPECT_EQ (bench.takeEvents(), "field focus, field right");
    EXPECT_EQ (bench.field.getCaretPosition(), 6);

    // A left click at the same point does move the caret, which shows that the check above could
    // have failed. The field already has focus, so no event is logged.
    clickAt (bench.field, {8, 14});
    EXPECT_EQ (bench.takeEvents(), "");
    EXPECT_LT (bench.field.getCaretPosition(), 6);
}

TEST_F (ChordEditorWidgets, HoldReportsPressAndReleaseInPairs)
{
    const auto centre = bench.hold.getLocalBounds().getCentre();
    // The pointer moves six pixels in three steps and stays inside the button; the moves must not
    // add reports of their own.
    drag (bench.hold, centre, centre.translated (6, 0), 3);
    EXPECT_EQ (bench.takeEvents(), "press, release");
    EXPECT_FALSE (bench.hold.isHeld());

    // Disabled mid-hold: released once, and the later mouse-up adds nothing.
    struct DisableOnDrag : juce::MouseListener
    {
        // Runs on each drag step, but only the first one changes the state, because JUCE ignores
        // setEnabled() with the current value.
        void mouseDrag (const juce::MouseEvent& e) override { e.eventComponent->setEnabled (false); }
    } disabler;

    bench.hold.addMouseListener (&disabler, false);
    drag (bench.hold, centre, centre.translated (6, 0), 3);
    // Removed before the next steps, or it would disable the button again during the last drag.
    bench.hold.removeMouseListener (&disabler);
    EXPECT_EQ (bench.takeEvents(), "press, release");

    // A disabled button starts nothing; ending a hold that isn't held reports nothing.
    click (bench.hold);
    bench.hold.endHold();
    EXPECT_EQ (bench.takeEvents(), "");

    // The button is still disabled from the drag above and would not start a hold.
    bench.hold.setEnabled (true);
    struct EndFromOutside : juce::MouseListener
    {
        explicit EndFromOutside (HoldToPreviewButton& b) : button (b) {}
        // Ends the hold on every drag step and the mouse-up follows, yet only one release may be
        // reported.
        void mouseDrag (const juce::MouseEvent&) override { button.endHold(); }
        HoldToPreviewButton& button;
    } ender (bench.hold);

    bench.hold.addMouseListener (&ender, false);
    drag (bench.hold, centre, centre.translated (6, 0), 3);
    bench.hold.removeMouseListener (&ender);
    EXPECT_EQ (bench.takeEvents(), "press, release");
}

TEST (ContextualChordSuggestionButton, CardGeometryAndAccent)
{
    const auto geometry = ContextualChordSuggestionButton::geometryFor ({0, 0, 300, 23});
    // The label ends at 182, where the reason begins, and the reason stops 12 pixels short of the
    // card's right edge. Insets of 3 above and below leave 17 of the 23 pixels.
    EXPECT_EQ (geometry.label, juce::Rectangle<int> (32, 3, 150, 17));
    EXPECT_EQ (geometry.reason, juce::Rectangle<int> (182, 3, 106, 17));
    EXPECT_EQ (geometry.markerCentre, juce::Point<float> (19.0f, 11.5f));

    // Tiny cards never get negative text areas.
    const auto tiny = ContextualChordSuggestionButton::geometryFor ({0, 0, 10, 4});
    EXPECT_EQ (tiny.label.getWidth(), 0);
    EXPECT_EQ (tiny.reason.getWidth(), 0);
    EXPECT_EQ (tiny.label.getHeight(), 0);

    // The first-ranked card shows its accent bar and highlighted outline even when off.
    ContextualChordSuggestionButton card;
    card.setSize (300, 23);
    card.label = "ii Dm";
    card.reason = "Best connection";
    // The three snapshots build on each other: plain, then primary, then primary and toggled on.
    // Each differs from the one before by a single property.
    const auto plain = snapshotOf (card);
    card.primary = true;
    const auto primary = snapshotOf (card);
    card.setToggleState (true, juce::dontSendNotification);
    const auto chosen = snapshotOf (card);

    // The accent is translucent, so the expected pixel is its blend over the card's opaque fill,
    // not the accent color itself.
    const auto accentBar = over (0xff313244, juce::Colour (0xc7cba6f7));
    EXPECT_TRUE (pixelMatches (primary, 2, 11, juce::Colour (accentBar), 6));
    EXPECT_FALSE (pixelMatches (plain, 2, 11, juce::Colour (accentBar), 6));
    // x 150 lies inside the label area but beyond the short text, so the bare fill shows there.
    EXPECT_TRUE (pixelMatches (plain, 150, 11, juce::Colour (0xff313244), 2));
    EXPECT_TRUE (pixelMatches (chosen, 19, 11, juce::Colour (0xffcba6f7), 40)); // the chosen dot

    ImageGallery gallery;
    gallery.add ("plain", plain);
    gallery.add ("primary", primary);
    gallery.add ("chosen", chosen);
    gallery.save ("chord/suggestion-cards");
}
} // namespace
