// One picture per widget family with each of its states, saved as test artefacts
// (editor-artifacts/widgets/*.png) for a reviewer to open. Each state must look different from
// the others of its family.

#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/OutputPillLookAndFeel.h"
#include "editor/widgets/PanelComponent.h"
#include "editor/widgets/RoleTabLookAndFeel.h"
#include "editor/widgets/SvgResources.h"
#include "tests/editor/widgets/EditorStandIn.h"
#include "tests/editor/widgets/WidgetTestSupport.h"

#include <memory>

using namespace velmoran::test;
using namespace EditorPalette;

namespace
{
// Pictures are drawn at twice the logical size: a 90 x 28 button gives 180 x 56 pixels.
constexpr float kGalleryScale = 2.0f;

// One way to paint a button. on and enabled are set on the button itself, while over and down are
// passed straight to paintButton, so no pointer has to be moved or pressed.
struct State
{
    const char* caption;
    bool on, over, down, enabled;
};

// clang-format off
constexpr State kStates[] = {
    { "off",      false, false, false, true },
    { "over",     false, true,  false, true },
    { "down",     false, true,  true,  true },
    { "on",       true,  false, false, true },
    { "on, over", true,  true,  false, true },
    { "on, down", true,  true,  true,  true },
    { "disabled", false, false, false, false },
    { "on, disabled", true, false, false, false },
};
// clang-format on

// Voice tabs, pills and Auto-Advance show no hover while on.
bool showsHoverWhileOn (const State& state)
{
    // False for "on, over" alone. "on, down" also has over set but is kept because it is pressed,
    // so seven of the eight states remain.
    return ! (state.on && state.over && ! state.down);
}

// Compares colours through getPixelAt, so two images with different pixel formats can still be
// equal.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // This check also keeps the loops below inside both images, since they take their limits from
    // the first.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Collects a family's states, checks that no two look alike, and saves the gallery.
class Family
{
public:
    void add (const juce::String& caption, const juce::Image& image)
    {
        // Each new picture is compared with all earlier ones, so every pair in the family is
        // checked once. A match fails the test without stopping it, and the picture still goes
        // into the gallery, where both can be seen.
        for (const auto& [otherCaption, other] : states)
            EXPECT_FALSE (sameImage (image, other)) << caption << " looks like " << otherCaption;

        states.emplace_back (caption, image);
        gallery.add (caption, image);
    }

    // Changes only the layout of the saved picture; later states are still compared with those of
    // earlier rows.
    void newRow() { gallery.newRow(); }

    void save (const juce::String& name)
    {
        const auto file = gallery.save ("widgets/" + name);
        // A fatal failure here leaves save, not the test that called it, so a test that saves
        // several families goes on to the next.
        ASSERT_TRUE (file.existsAsFile()) << name;
        // Reading the file back shows that it decodes as an image and does not merely exist.
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
    }

private:
    std::vector<std::pair<juce::String, juce::Image>> states;
    ImageGallery gallery;
};

// A text button painted in one state at twice its size, as the look-and-feel draws it.
juce::Image paintState (juce::TextButton& button, const State& state)
{
    // No notification is sent, so setting up a state does not run the button's click handlers.
    button.setToggleState (state.on, juce::dontSendNotification);
    button.setEnabled (state.enabled);
    // A new image is needed for each state: juce::Image shares its pixels between copies, so
    // painting over one image would also change the pictures already kept by Family.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (button.getWidth() * kGalleryScale),
                       juce::roundToInt (button.getHeight() * kGalleryScale), true);
    juce::Graphics g (image);
    // The background goes down first, so translucent parts such as a disabled look blend with the
    // colour they have in the editor.
    g.fillAll (juce::Colour (kBackground));
    // From here on the button draws in its own logical coordinates and fills the enlarged image.
    g.addTransform (juce::AffineTransform::scale (kGalleryScale));
    button.paintButton (g, state.over, state.down);
    return image;
}

// Each test gets a new editor in its own window, so colours, ranges and toggle states set by one
// test do not reach the next. The window is declared last and is destroyed before the editor it
// shows.
class WidgetGallery : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasXTest())
            GTEST_SKIP() << "no X display with XTest (the test command starts Xvfb)";

        window = std::make_unique<TestWindow> (editor);
    }

    // The control with the keyboard focus, painted as it is now.
    juce::Image focused (juce::Component& component)
    {
        // Focus is taken for real rather than passed in as a flag, so the component must be
        // enabled and showing in the window.
        component.grabKeyboardFocus();
        window->settle();
        // With true, a focused child counts as well, for controls that hand the focus to an inner
        // component.
        EXPECT_TRUE (component.hasKeyboardFocus (true));
        return snapshotOf (component, kGalleryScale);
    }

    EditorStandIn editor;
    std::unique_ptr<TestWindow> window;
};

TEST_F (WidgetGallery, Buttons)
{
    Family family;
    auto& button = editor.button;
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurfaceHover));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (kText));

    for (const auto& state : kStates)
        family.add (state.caption, paintState (button, state));

    // The loop ends on "on, disabled". A disabled button cannot take the focus, so both settings
    // are put back first.
    button.setToggleState (false, juce::dontSendNotification);
    button.setEnabled (true);
    family.add ("focused", focused (button));

    family.newRow();
    // The editor itself accepts focus. Moving it there keeps the focus look out of the joined
    // pictures, which should differ by their edges alone.
    editor.grabKeyboardFocus();
    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    // All three joined pictures use the "off" state, so each must also differ from the plain "off"
    // button above.
    family.add ("joined right", paintState (button, kStates[0]));
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    family.add ("joined both sides", paintState (button, kStates[0]));
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    family.add ("joined left", paintState (button, kStates[0]));
    family.save ("buttons");
}

TEST_F (WidgetGallery, VoiceTabsAndOutputPills)
{
    // Both look-and-feels are declared before the buttons that use them and so outlive them.
    RoleTabLookAndFeel roleTabs;
    OutputPillLookAndFeel pills;
    const std::pair<const char*, juce::uint32> accents[] = {
        { "All", kAllLayers }, { "Bass", kBassLayer }, { "Body", kBodyLayer }, { "Shimmer", kShimmerLayer }
    };

    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&roleTabs), static_cast<juce::LookAndFeel*> (&pills) })
    {
        const auto isPill = lookAndFeel == &pills;
        // Tabs and pills get a family each, so a tab is never compared with a pill.
        Family family;

        // Each accent adds seven painted states and a focused one, so a family holds 4 x 8 = 32
        // pictures that must all differ.
        for (const auto& [name, accent] : accents)
        {
            juce::TextButton button (name);
            // The button has to be in the window to take the focus later. It leaves the editor
            // again when it is destroyed at the end of each pass.
            editor.addAndMakeVisible (button);
            // This spot lies below the editor's other controls, the lowest of which ends at y =
            // 170, so nothing overlaps the button.
            button.setBounds (20, 300, 90, 28);
            button.setLookAndFeel (lookAndFeel);
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (kSurface));
            // The fill of a button that is on is the surface colour moved 16 percent of the way to
            // the accent.
            button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (kSurface).interpolatedWith (juce::Colour (accent), 0.16f));
            button.setColour (juce::TextButton::textColourOffId, juce::Colour (kSecondaryText));
            button.setColour (juce::TextButton::textColourOnId, juce::Colour (kText));
            // The two look-and-feels use different colour ids for the accent, so the id has to
            // follow the one being tested.
            button.setColour (isPill ? EditorColourIds::accentColourId : EditorColourIds::roleAccentColourId, juce::Colour (accent));

            // Pills sit in one joined row: All on the left, Shimmer on the right.
            if (isPill)
                button.setConnectedEdges (juce::String (name) == "All"       ? juce::Button::ConnectedOnRight
                                          : juce::String (name) == "Shimmer" ? juce::Button::ConnectedOnLeft
                                                                             : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

            for (const auto& state : kStates)
                if (showsHoverWhileOn (state))
                    family.add (juce::String (name) + " " + state.caption, paintState (button, state));

            // The last state painted was "on, disabled", which could not take the focus.
            button.setToggleState (false, juce::dontSendNotification);
            button.setEnabled (true);
            family.add (juce::String (name) + " focused", focused (button));
            family.newRow();
            // JUCE expects a look-and-feel to be released by its components before it is
            // destroyed, so the button lets go of it here.
            button.setLookAndFeel (nullptr);
        }

        family.save (isPill ? "output-pills" : "voice-tabs");
    }
}

TEST_F (WidgetGallery, AutoAdvanceButton)
{
    Family family;
    auto& button = editor.autoAdvance;
    for (const auto& state : kStates)
    {
        if (! showsHoverWhileOn (state))
            continue;

        button.setToggleState (state.on, juce::dontSendNotification);
        button.setEnabled (state.enabled);
        // The button is 140 x 28 in the editor, so 280 x 56 holds it at the gallery scale.
        juce::Image image (juce::Image::ARGB, 280, 56, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (kBackground));
        g.addTransform (juce::AffineTransform::scale (kGalleryScale));
        button.paintButton (g, state.over, state.down);
        family.add (state.caption, image);
    }

    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (true);
    // Focus is shown on top of the on state here, so it must stand out from the plain "on"
    // picture.
    family.add ("on, focused", focused (button));
    family.save ("auto-advance");
}

TEST_F (WidgetGallery, ComboBoxesAndTextFields)
{
    Family combos;
    auto& combo = editor.combo;
    combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kSurface));
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (kText));
    combo.setColour (juce::ComboBox::arrowColourId, juce::Colour (kSecondaryText));
    combo.setSelectedId (2, juce::dontSendNotification);

    // The pointer is parked in an empty corner of the 600 x 420 editor, so the idle picture does
    // not show a hover.
    movePointer (editor, { 560, 400 });
    combos.add ("idle", snapshotOf (combo, kGalleryScale));
    // The combo is 140 x 26, so this point is well inside it, at half its height.
    movePointer (combo, { 40, 13 });
    combos.add ("hover", snapshotOf (combo, kGalleryScale));
    click (combo);
    // Without an open list the screen picture below would be meaningless, so the test stops here
    // if it does not appear.
    ASSERT_TRUE (waitUntil ([&combo] { return combo.isPopupActive(); }, 1000));
    window->settle();
    // The list is not a child of the combo, so a snapshot of the combo would miss it and the
    // screen is captured instead. The area is the combo's 140 x 26 made 180 high and widened by 8
    // and 4 on each side, 156 x 188 in all, then converted to physical pixels.
    combos.add ("list open (screen)", captureScreen (juce::Desktop::getInstance().getDisplays().logicalToPhysical (
                                          combo.getScreenBounds().withHeight (180).expanded (8, 4))));
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu closes through the message loop, so wait until it is gone before taking the focus
    // back from it.
    waitUntil ([&combo] { return ! combo.isPopupActive(); }, 1000);
    // The click left the pointer on the combo, where the focused picture would show the hover too.
    movePointer (editor, { 560, 400 });
    combos.add ("focused", focused (combo));
    combo.setEnabled (false);
    combos.add ("disabled", snapshotOf (combo, kGalleryScale));
    combos.save ("combo-boxes");

    Family fields;
    auto& field = editor.field;
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (kBackground));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (kMutedOutline));
    field.setColour (juce::TextEditor::textColourId, juce::Colour (kText));
    field.setText ("Am7:2 D9/F# Gmaj7", false);
    // Takes the focus away from the field, so the idle picture has no caret or focus outline.
    editor.grabKeyboardFocus();
    window->settle();
    fields.add ("idle", snapshotOf (field, kGalleryScale));
    fields.add ("focused", focused (field));
    field.setEnabled (false);
    fields.add ("disabled", snapshotOf (field, kGalleryScale));
    fields.save ("text-fields");
}

TEST_F (WidgetGallery, Knobs)
{
    Family family;
    auto& knob = editor.knob;
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (kBassLayer));
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (kBassLayer));
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (kSurfacePressed));
    knob.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value)); };

    // The editor gives the knob a range of -4 to 4, so these are the start, the middle and (3 + 4)
    // / 8 = 0.875 of the way round.
    for (const auto value : { -4.0, 0.0, 3.0 })
    {
        knob.setValue (value, juce::dontSendNotification);
        family.add ("octave " + juce::String (value), snapshotOf (knob, kGalleryScale));
    }

    // In the new range 5 lies at (5 - 1) / 6, two thirds of the way, a position none of the octave
    // pictures has.
    knob.setRange (1.0, 7.0, 1.0);
    knob.setValue (5.0, juce::dontSendNotification);
    family.add ("voicing 5 of 7", snapshotOf (knob, kGalleryScale));
    knob.setEnabled (false);
    family.add ("disabled", snapshotOf (knob, kGalleryScale));
    // The pictures below show an enabled knob again.
    knob.setEnabled (true);

    family.newRow();
    // An interval of 0 makes the slider continuous, so 0.3 is kept as it is instead of snapping to
    // a step.
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.3, juce::dontSendNotification);
    family.add ("no interval", snapshotOf (knob, kGalleryScale));
    // The width drops from 200 to 54 at the same height, so the knob has to fit its drawing to the
    // width.
    knob.setSize (54, 100);
    family.add ("narrow", snapshotOf (knob, kGalleryScale));
    family.save ("knobs");
}

TEST_F (WidgetGallery, PanelsScrimAndDialogs)
{
    Family panels;
    // The panel never joins the editor; it is drawn straight into an image, so it needs only a
    // size.
    PanelComponent panel;
    panel.setSize (300, 120);
    panel.title = "Chord Progression";
    panels.add ("titled", snapshotOf (panel));
    panel.title = {};
    panels.add ("untitled", snapshotOf (panel));
    panels.save ("panels");

    Family scrim;
    editor.scrim.setBounds (editor.getLocalBounds());
    editor.scrim.setVisible (true);
    // The whole editor is captured because the scrim's effect shows on the controls behind it.
    scrim.add ("dimmed", snapshotOf (editor));
    editor.scrim.dimmed = false;
    scrim.add ("not dimmed", snapshotOf (editor));
    // The dimming is restored because the dialogs below are captured with the scrim behind them.
    editor.scrim.dimmed = true;
    editor.scrim.setVisible (false);
    scrim.save ("scrim");

    Family dialogs;
    // The action is empty because nothing confirms this question; it only has to be shown.
    editor.confirmation.ask ("Delete Section", "Delete section \"Verse\"? This cannot be undone.", "Delete", [] {});
    editor.layoutChildren();
    window->settle();
    dialogs.add ("confirmation (screen)", captureOnScreen (editor));
    // Hidden first, because layoutChildren brings every visible dialog to the front and both would
    // be in the next picture.
    editor.confirmation.setVisible (false);

    editor.rename.open (1, "Verse");
    editor.layoutChildren();
    window->settle();
    dialogs.add ("rename (screen)", captureOnScreen (editor));
    dialogs.save ("dialogs");
}

TEST_F (WidgetGallery, DownloadIcons)
{
    Family family;
    const std::pair<const char*, juce::uint32> icons[] = {
        { "all layers", kAllLayers }, { "bass", kBassLayer }, { "body", kBodyLayer }, { "shimmer", kShimmerLayer }
    };

    for (const auto& [name, colour] : icons)
    {
        auto xml = juce::parseXML (SvgResources::getDownloadIconColored (juce::Colour (colour)));
        // parseXML returns null for malformed text, and the pointer is dereferenced just below.
        ASSERT_NE (xml, nullptr);
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);

        // At the scale of 2 used for drawing, 48 x 48 pixels cover 24 x 24 units of the icon.
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (kBackground));
        drawable->draw (g, 1.0f, juce::AffineTransform::scale (2.0f));
        // The icons are requested with different colours only, so a colour that did not reach the
        // SVG would make two pictures equal and fail here.
        family.add (name, image);
    }

    family.save ("download-icons");
}
} // namespace
