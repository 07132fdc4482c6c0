// Where placeWithinEditor puts the menu host and the target line, checked on component trees
// that are not on the desktop (their screen position is their own position).

#include "kit/ui/PopupMenuPlacement.h"

#include <gtest/gtest.h>

namespace juce
{
// Checks the geometry that placeWithinEditor computes from a control's bounds, without opening a
// menu. Each test builds a component tree, passes options that target a control, and compares the
// host's new bounds and the returned options with expected values. The function has two outputs:
// it resizes and raises the nearest host, and it returns options with that host as parent, a
// target line and a direction. Host bounds are in the content's coordinates, whereas the target
// line is in screen coordinates. This printer makes failed rectangle comparisons readable, and it
// sits in namespace juce because GoogleTest finds it through the argument's namespace.
inline void PrintTo (const Rectangle<int>& area, std::ostream* stream)
{
    *stream << area.toString().toStdString();
}
} // namespace juce

namespace
{
using Direction = juce::PopupMenu::Options::PopupDirection;
using tarvik::PopupMenuPlacement::Host;
using tarvik::PopupMenuPlacement::placeWithinEditor;

// Not zero, so that a mix-up of local and screen coordinates changes the result.
const juce::Point<int> kWindowPosition{100, 50};

// A window holding the editor content (400 x 300, optionally scaled), the menu host and a
// control nested one level down, as editor views are.
struct EditorTree
{
    // The host gets no bounds here; it stays empty until placeWithinEditor sizes it. The window is
    // 800 x 600 so that the 400 x 300 content still fits at scale 2.
    explicit EditorTree (float scale = 1.0f)
    {
        window.setBounds ({kWindowPosition.x, kWindowPosition.y, 800, 600});
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, 400, 300);
        content.setTransform (juce::AffineTransform::scale (scale));
        content.addAndMakeVisible (host);
        content.addAndMakeVisible (panel);
        panel.setBounds (content.getLocalBounds());
        panel.addAndMakeVisible (control);
    }

    // The item height and minimum width play no part in the expected geometry; they are set so
    // that a test can see them carried over into the returned options.
    juce::PopupMenu::Options optionsFor (juce::Component& target) const
    {
        return juce::PopupMenu::Options().withTargetComponent (&target).withStandardItemHeight (21).withMinimumWidth (
            80);
    }

    // Adding a child does not transfer ownership. Members are destroyed in reverse order, so
    // children go before their parents and detach themselves.
    juce::Component window, content, panel, control;
    Host host;
};

// The control, host and anchor are in content coordinates; the test adds the window position to
// the anchor before comparing.
struct PlacementCase
{
    const char* name;
    juce::Rectangle<int> control;
    juce::Rectangle<int> host;
    juce::Rectangle<int> anchor;
    Direction direction;
};

// Inset area: (4, 4, 392, 292); its centre line is y = 150. The target line lies below the
// control's bottom or one pixel above its top, moved inside the host by the menu border (2) where
// it would otherwise lie on the host's edge.
// clang-format off
const PlacementCase kCases[] = {
    { "upper half opens below",                 { 50, 40, 100, 20 },   { 4, 60, 392, 236 },  { 50, 62, 100, 1 },  Direction::downwards },
    { "centre on the centre line opens below",  { 50, 140, 100, 20 },  { 4, 160, 392, 136 }, { 50, 162, 100, 1 }, Direction::downwards },
    { "lower half opens above",                 { 50, 200, 100, 20 },  { 4, 4, 392, 196 },   { 50, 197, 100, 1 }, Direction::upwards },
    { "band of 48 below",                       { 50, 52, 100, 196 },  { 4, 248, 392, 48 },  { 50, 250, 100, 1 }, Direction::downwards },
    { "band of 47 below takes the whole area",  { 50, 50, 100, 199 },  { 4, 4, 392, 292 },   { 50, 249, 100, 1 }, Direction::downwards },
    { "band of 48 above",                       { 50, 52, 100, 200 },  { 4, 4, 392, 48 },    { 50, 49, 100, 1 },  Direction::upwards },
    { "band of 47 above takes the whole area",  { 50, 51, 100, 200 },  { 4, 4, 392, 292 },   { 50, 50, 100, 1 },  Direction::upwards },
    { "partly outside the top left corner",     { -30, -10, 100, 20 }, { 4, 24, 392, 272 },  { 4, 26, 100, 1 },   Direction::downwards },
    { "partly outside the bottom right corner", { 350, 290, 100, 30 }, { 4, 4, 392, 262 },   { 296, 263, 100, 1 }, Direction::upwards },
    { "wider than the editor",                  { -50, 100, 500, 20 }, { 4, 120, 392, 176 }, { 4, 122, 392, 1 },  Direction::downwards },
    { "zero width",                             { 100, 50, 0, 20 },    { 4, 70, 392, 226 },  { 100, 72, 1, 1 },   Direction::downwards },
    { "taller than the editor",                 { 10, -100, 50, 600 }, { 4, 4, 392, 292 },   { 10, 293, 50, 1 },  Direction::downwards },
};
// clang-format on

TEST (PopupMenuPlacement, PlacesHostAndTargetLineInTheFreeBand)
{
    // The control is first moved inside the inset area, then its centre picks the side, with a tie
    // going below. For the control at (350, 290, 100, 30), that gives (296, 266, 100, 30), whose
    // centre lies in the lower half. The host fills the band from 4 to 266, so it is 262 high, and
    // the line is at 266 - 2 - 1 = 263. A band under 48 pixels is given up for the whole inset
    // area.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        EditorTree tree;
        tree.control.setBounds (c.control);

        const auto placed = placeWithinEditor (tree.optionsFor (tree.control));

        EXPECT_EQ (tree.host.getBounds(), c.host);
        EXPECT_EQ (placed.getTargetScreenArea(), c.anchor + kWindowPosition);
        EXPECT_EQ (placed.getPreferredPopupDirection(), c.direction);
        EXPECT_EQ (placed.getParentComponent(), &tree.host);
        EXPECT_EQ (placed.getTargetComponent(), &tree.control);
        EXPECT_EQ (placed.getStandardItemHeight(), 21);
        EXPECT_EQ (placed.getMinimumWidth(), 80);
    }
}

TEST (PopupMenuPlacement, GeometryIsInLogicalPixelsOfScaledContent)
{
    EditorTree tree (2.0f);
    tree.control.setBounds (50, 40, 100, 20);

    const auto placed = placeWithinEditor (tree.optionsFor (tree.control));

    EXPECT_EQ (tree.host.getBounds(), juce::Rectangle<int> (4, 60, 392, 236));
    // The unscaled line (50, 62, 100, 1) doubles to (100, 124, 200, 2) on screen, while the host
    // bounds above stay in unscaled content pixels.
    EXPECT_EQ (placed.getTargetScreenArea(), juce::Rectangle<int> (100, 124, 200, 2) + kWindowPosition);
    EXPECT_EQ (placed.getPreferredPopupDirection(), Direction::downwards);
}

TEST (PopupMenuPlacement, OptionsWithoutAHostAreReturnedUnchanged)
{
    const juce::Rectangle<int> area{10, 20, 30, 40};
    auto withoutTarget =
        juce::PopupMenu::Options().withTargetScreenArea (area).withPreferredPopupDirection (Direction::upwards);

    juce::Component lonelyParent, lonelyControl;
    lonelyParent.setBounds (0, 0, 400, 300);
    lonelyParent.addAndMakeVisible (lonelyControl);
    // Placed in the lower half, where a host would have made the menu open upwards, so an
    // unchanged direction is a real check.
    lonelyControl.setBounds (50, 250, 100, 20);
    auto withoutHostInTree = juce::PopupMenu::Options().withTargetComponent (&lonelyControl);

    for (const auto& options : {withoutTarget, withoutHostInTree})
    {
        const auto placed = placeWithinEditor (options);
        EXPECT_EQ (placed.getTargetScreenArea(), options.getTargetScreenArea());
        EXPECT_EQ (placed.getParentComponent(), nullptr);
        EXPECT_EQ (placed.getPreferredPopupDirection(), options.getPreferredPopupDirection());
    }
}

TEST (PopupMenuPlacement, NearestHostIsUsedAndBroughtToTheFront)
{
    EditorTree tree;
    tree.control.setBounds (50, 40, 100, 20);
    // Sits beside the control in the panel, one level closer than the tree's own host. Declared
    // after the tree, so it is destroyed first and detaches from a panel that still exists.
    Host nearer;
    tree.panel.addAndMakeVisible (nearer);
    juce::Component laterOverlay;
    // The host is always on top as well, so this overlay, added later, really does start in front
    // of it; the assertion below confirms that.
    laterOverlay.setAlwaysOnTop (true);
    tree.panel.addAndMakeVisible (laterOverlay);
    ASSERT_LT (tree.panel.getIndexOfChildComponent (&nearer), tree.panel.getIndexOfChildComponent (&laterOverlay));

    const auto placed = placeWithinEditor (tree.optionsFor (tree.control));

    EXPECT_EQ (placed.getParentComponent(), &nearer);
    EXPECT_EQ (tree.panel.getIndexOfChildComponent (&nearer), tree.panel.getNumChildComponents() - 1);
    EXPECT_TRUE (tree.host.getBounds().isEmpty()) << "the outer host stays untouched";
}

TEST (PopupMenuPlacement, HostLetsClicksThroughToItsMenusOnly)
{
    Host host;
    // Both start at the opposite of the expected value, so the checks cannot pass unless the call
    // sets them.
    bool clicksSelf = true, clicksChildren = false;
    host.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_TRUE (clicksChildren);
    EXPECT_TRUE (host.isAlwaysOnTop());
}

TEST (PopupMenuPlacement, ComboBoxListOpensInsideTheEditor)
{
    EditorTree tree;
    tarvik::PopupMenuPlacement::LookAndFeel<juce::LookAndFeel_V4> lookAndFeel;
    juce::ComboBox box;
    tree.panel.addAndMakeVisible (box);
    // The centre is y = 242, below the centre line at 150, so the list opens upwards with its line
    // at 230 - 2 - 1 = 227.
    box.setBounds (30, 230, 120, 24);
    juce::Label label;
    label.setSize (120, 22);

    const auto placed = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);

    EXPECT_EQ (placed.getParentComponent(), &tree.host);
    EXPECT_EQ (placed.getPreferredPopupDirection(), Direction::upwards);
    EXPECT_EQ (placed.getTargetScreenArea(), juce::Rectangle<int> (30, 227, 120, 1) + kWindowPosition);
    EXPECT_EQ (placed.getMinimumWidth(), 120);
    // The row height comes from the label, which is 22 high, not from the 24-pixel box.
    EXPECT_EQ (placed.getStandardItemHeight(), 22);
}
} // namespace
