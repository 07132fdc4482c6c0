// Real menus opened from controls inside a window on an X display: wherever the control sits,
// the menu must appear inside the editor.

#include "kit/ui/PopupMenuPlacement.h"
#include "tests/editor/support/XErrors.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace juce
{
inline void PrintTo (const Rectangle<int>& area, std::ostream* stream)
{
    *stream << area.toString().toStdString();
}
} // namespace juce

namespace
{
using tarvik::PopupMenuPlacement::Host;
using tarvik::PopupMenuPlacement::placeWithinEditor;

constexpr int kEditorWidth = 520;
constexpr int kEditorHeight = 360;
constexpr int kControlWidth = 110;
constexpr int kControlHeight = 26;
constexpr int kMaximumGap = 16;

// An editor window on the desktop: the content (optionally scaled) holds the menu host and a
// panel with one control per edge, corner and the centre.
class EditorWindow
{
public:
    explicit EditorWindow (float scale)
    {
        // Like desktop hosts, survive X errors: a bare Xvfb has no window manager.
        velmoran::test::installTolerantXErrorHandler();

        window.setBounds (180, 120, juce::roundToInt (kEditorWidth * scale), juce::roundToInt (kEditorHeight * scale));
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, kEditorWidth, kEditorHeight);
        content.setTransform (juce::AffineTransform::scale (scale));
        content.addAndMakeVisible (host);
        content.addAndMakeVisible (panel);
        panel.setBounds (content.getLocalBounds());

        const auto right = kEditorWidth - kControlWidth;
        const auto bottom = kEditorHeight - kControlHeight;
        // clang-format off
        const juce::Point<int> positions[] = {
            { 0, 0 },          { right / 2, 0 },          { right, 0 },          // top corners and edge
            { 0, bottom / 2 }, { right / 2, bottom / 2 }, { right, bottom / 2 }, // sides and centre
            { 0, bottom },     { right / 2, bottom },     { right, bottom },     // bottom corners and edge
            { -40, -10 },      { right + 40, bottom + 12 },                      // partly outside
        };
        // clang-format on

        for (const auto& position : positions)
        {
            auto* control = controls.add (new juce::TextButton ("Open"));
            panel.addAndMakeVisible (control);
            control->setBounds ({position.x, position.y, kControlWidth, kControlHeight});
        }

        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~EditorWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.removeFromDesktop();
    }

    // The menu window that is open in the host, or null.
    juce::Component* openMenu() const
    {
        juce::Component* found = nullptr;
        int showing = 0;

        for (auto* child : host.getChildren())
        {
            if (child->isVisible())
            {
                found = child;
                ++showing;
            }
        }

        return showing == 1 ? found : nullptr;
    }

    void expectMenuInsideEditor (juce::Component& control) const
    {
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr) << "exactly one open menu, inside the host";
        ASSERT_TRUE (menu->isShowing());

        const auto menuOnScreen = menu->getScreenBounds();
        EXPECT_FALSE (menuOnScreen.isEmpty());
        EXPECT_TRUE (window.getScreenBounds().contains (menuOnScreen))
            << menuOnScreen.toString() << " outside " << window.getScreenBounds().toString();

        // In the content's own coordinates: inside the inset area and, whenever the band beside
        // the control was tall enough, right next to the control without covering it.
        const auto menuInContent = content.getLocalArea (menu, menu->getLocalBounds());
        EXPECT_TRUE (content.getLocalBounds().reduced (4).contains (menuInContent)) << menuInContent.toString();

        // A control partly outside the editor counts as moved inside it.
        const auto controlInContent = content.getLocalArea (&control, control.getLocalBounds())
                                          .constrainedWithin (content.getLocalBounds().reduced (4));

        if (host.getHeight() < content.getHeight() - 8)
        {
            EXPECT_FALSE (menuInContent.intersects (controlInContent))
                << menuInContent.toString() << " covers " << controlInContent.toString();

            const auto gap = juce::jmax (menuInContent.getY() - controlInContent.getBottom(),
                                         controlInContent.getY() - menuInContent.getBottom());
            EXPECT_LE (gap, kMaximumGap) << menuInContent.toString() << " far from " << controlInContent.toString();
            EXPECT_TRUE (menuInContent.getHorizontalRange().intersects (controlInContent.getHorizontalRange()))
                << menuInContent.toString() << " beside " << controlInContent.toString();
        }
    }

    juce::Component window, content, panel;
    Host host;
    juce::OwnedArray<juce::TextButton> controls;
};

juce::PopupMenu makeMenu (int items)
{
    juce::PopupMenu menu;

    for (int i = 1; i <= items; ++i)
        menu.addItem (i, "Item " + juce::String (i));

    return menu;
}

TEST (PopupMenuWindow, MenusFromEveryEdgeAndCornerStayInsideTheEditor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    for (const auto scale : {1.0f, 1.5f})
    {
        EditorWindow editor (scale);

        for (auto* control : editor.controls)
        {
            for (const auto items : {5, 40})
            {
                SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + ", control at " +
                              control->getBounds().toString() + ", items " + juce::String (items));

                makeMenu (items).showMenuAsync (
                    placeWithinEditor (juce::PopupMenu::Options().withTargetComponent (control)));
                editor.expectMenuInsideEditor (*control);
                juce::PopupMenu::dismissAllActiveMenus();
            }
        }
    }
}

TEST (PopupMenuWindow, ComboBoxListStaysInsideTheEditor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    EditorWindow editor (1.0f);
    tarvik::PopupMenuPlacement::LookAndFeel<juce::LookAndFeel_V4> lookAndFeel;

    for (const auto& bounds :
         {juce::Rectangle<int> (0, 0, 160, 24), juce::Rectangle<int> (kEditorWidth - 160, kEditorHeight - 24, 160, 24)})
    {
        SCOPED_TRACE (bounds.toString());
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        editor.panel.addAndMakeVisible (box);
        box.setBounds (bounds);

        for (int i = 1; i <= 12; ++i)
            box.addItem ("Choice " + juce::String (i), i);

        box.showPopup();
        editor.expectMenuInsideEditor (box);
        juce::PopupMenu::dismissAllActiveMenus();
        box.setLookAndFeel (nullptr);
    }
}
} // namespace
