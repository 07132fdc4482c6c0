// The kit itself: windows reach the screen, X input arrives as the framework's events, and
// pictures come out right.

#include "tests/editor/support/EditorTestKit.h"

#include <X11/Xlib.h>

// Xlib's event-type macro would hide the framework's class of the same name.
#undef KeyPress

using namespace velmoran::test;

namespace
{
// Both colours are fully opaque, so nothing behind the recorder shows through and the probes can
// ask for a tolerance of 0.
constexpr juce::uint32 kFill = 0xFF2060A0;
constexpr juce::uint32 kMark = 0xFFE0A020;

// Paints a known picture and records what the mouse does to it.
class Recorder : public juce::Component
{
public:
    // Without this the grabKeyboardFocus() call in the key test would have no effect and
    // keyPressed() would record nothing.
    Recorder() { setWantsKeyboardFocus (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (kFill));
        g.setColour (juce::Colour (kMark));
        // The mark covers 10 to 29 in both directions: (15, 15) lies on it, (200, 100) on the
        // fill.
        g.fillRect (10, 10, 20, 20);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        downs.add (e.getPosition());
        // Each press overwrites the modifiers, so a test has to check them before it sends the
        // next one.
        lastDownModifiers = e.mods;
    }

    void mouseDrag (const juce::MouseEvent& e) override { drags.add (e.getPosition()); }
    void mouseUp (const juce::MouseEvent& e) override { ups.add (e.getPosition()); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        // The sum keeps its sign, so scrolling back down lowers what scrolling up added.
        wheelDelta += wheel.deltaY;
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        // Returning true marks the key as used, which keeps it from being offered to the parent as
        // well.
        return true;
    }

    juce::Array<juce::Point<int>> downs, drags, ups;
    juce::ModifierKeys lastDownModifiers;
    juce::Array<juce::KeyPress> keys;
    float wheelDelta = 0.0f;
};

// Puts a recorder, a button and a text field side by side without overlap, so that a click aimed
// at one cannot land on another. The two counters show how often the button and the Return key
// were acted on.
class Panel : public juce::Component
{
public:
    Panel()
    {
        addAndMakeVisible (recorder);
        addAndMakeVisible (button);
        addAndMakeVisible (field);
        button.onClick = [this] { ++clicks; };
        field.onReturnKey = [this] { ++returns; };
        // Setting the size calls resized(), which places the children; before that they are empty
        // and could not be hit.
        setSize (300, 200);
    }

    void resized() override
    {
        recorder.setBounds (0, 0, 300, 120);
        button.setBounds (10, 130, 100, 28);
        field.setBounds (120, 130, 170, 28);
    }

    Recorder recorder;
    juce::TextButton button { "Press" };
    juce::TextEditor field;
    int clicks = 0;
    int returns = 0;
};

TEST (EditorTestKit, ShowsAComponentOnScreenAndSavesItsPictures)
{
    VELMORAN_REQUIRE_DISPLAY();

    Panel panel;
    TestWindow window (panel, { 60, 50 });
    ASSERT_TRUE (window.isShown());

    const auto onScreen = captureOnScreen (panel.recorder);
    // Equal bounds mean one image pixel for each local unit, which the probes below rely on.
    ASSERT_EQ (onScreen.getBounds(), panel.recorder.getLocalBounds());
    EXPECT_TRUE (pixelMatches (onScreen, 15, 15, juce::Colour (kMark), 0));
    EXPECT_TRUE (pixelMatches (onScreen, 200, 100, juce::Colour (kFill), 0));

    const auto file = savePng (onScreen, "kit/recorder-on-screen");
    ASSERT_TRUE (file.existsAsFile());
    const auto reloaded = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (reloaded.getBounds(), onScreen.getBounds());
    // PNG is lossless, so the colour must still match exactly after the round trip through the
    // file.
    EXPECT_TRUE (pixelMatches (reloaded, 15, 15, juce::Colour (kMark), 0));
}

TEST (EditorTestKit, SnapshotsNeedNoDisplayAndIgnoreTheScreenSize)
{
    // Far larger than the test screen, painted at twice its size.
    Recorder big;
    big.setSize (1500, 1100);
    const auto image = snapshotOf (big, 2.0f);

    ASSERT_EQ (image.getWidth(), 3000);
    ASSERT_EQ (image.getHeight(), 2200);
    // At twice the size the mark covers pixels 20 to 59, so 30 is on it and 61 is past it. (2999,
    // 2199) is the last pixel of the image.
    const PixelProbe probes[] = {
        { "mark, scaled", 30, 30, kMark, 0 },
        { "just past the mark", 61, 61, kFill, 0 },
        { "far corner", 2999, 2199, kFill, 0 },
    };
    expectPixels (image, probes);
    EXPECT_TRUE (savePng (snapshotOf (big, 0.25f), "kit/recorder-quarter").existsAsFile());
}

TEST (EditorTestKit, MouseInputArrivesAsTheFrameworksEvents)
{
    VELMORAN_REQUIRE_DISPLAY();

    Panel panel;
    TestWindow window (panel);

    click (panel.button);
    // The count is read straight away, so click() has to deliver the event before it returns.
    EXPECT_EQ (panel.clicks, 1);

    clickAt (panel.recorder, { 40, 50 }, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (panel.recorder.downs.size(), 1);
    EXPECT_EQ (panel.recorder.downs[0], juce::Point<int> (40, 50));
    EXPECT_TRUE (panel.recorder.lastDownModifiers.isShiftDown());
    EXPECT_TRUE (panel.recorder.lastDownModifiers.isLeftButtonDown());

    rightClick (panel.recorder);
    ASSERT_EQ (panel.recorder.downs.size(), 2);
    EXPECT_TRUE (panel.recorder.lastDownModifiers.isPopupMenu());
    // Shift was held for the click before; it must have been released again, or it would leak into
    // later input.
    EXPECT_FALSE (panel.recorder.lastDownModifiers.isShiftDown());

    // Forgets moves recorded during the earlier clicks, so that the count below covers this drag
    // alone.
    panel.recorder.drags.clearQuick();
    drag (panel.recorder, { 20, 20 }, { 220, 100 }, 6);
    EXPECT_EQ (panel.recorder.drags.size(), 7) << "six intermediate moves and the end point";
    ASSERT_FALSE (panel.recorder.ups.isEmpty());
    EXPECT_EQ (panel.recorder.ups.getLast(), juce::Point<int> (220, 100));

    scrollWheel (panel.recorder, 2);
    EXPECT_GT (panel.recorder.wheelDelta, 0.0f);
    const auto up = panel.recorder.wheelDelta;
    scrollWheel (panel.recorder, -4);
    // If notches weigh the same both ways, two up give +up and four down take off twice that,
    // ending at -up. The limit of -up / 2 leaves room for uneven steps.
    EXPECT_LT (panel.recorder.wheelDelta, -up / 2);
}

TEST (EditorTestKit, KeyInputReachesTheFocusedComponent)
{
    VELMORAN_REQUIRE_DISPLAY();

    Panel panel;
    TestWindow window (panel);

    // The click gives the field the keyboard focus; the typed text depends on it.
    click (panel.field);
    ASSERT_TRUE (panel.field.hasKeyboardFocus (true));
    ASSERT_TRUE (typeText ("Hello, World! ~{x}"));
    EXPECT_EQ (panel.field.getText(), "Hello, World! ~{x}");

    // Ctrl+A selects the whole text, so the Q typed next replaces it instead of being appended.
    pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (typeText ("Q"));
    EXPECT_EQ (panel.field.getText(), "Q");
    pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (panel.field.getText(), "");
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (panel.returns, 1);

    EXPECT_FALSE (typeText (juce::String::fromUTF8 ("caf\xc3\xa9"))) << "outside printable ASCII";
    // The field stays empty although "caf" could be typed: the text is refused as a whole, before
    // the first key is sent.
    EXPECT_EQ (panel.field.getText(), "");

    // Moves the focus off the text field, which would otherwise receive the shortcut.
    panel.recorder.grabKeyboardFocus();
    pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    ASSERT_EQ (panel.recorder.keys.size(), 1);
    EXPECT_TRUE (panel.recorder.keys[0].getModifiers().isCtrlDown());
    EXPECT_TRUE (panel.recorder.keys[0].getModifiers().isShiftDown());
    // The key was asked for as 'z' but arrives with the upper-case key code.
    EXPECT_TRUE (panel.recorder.keys[0].isKeyCode ('Z'));
}

TEST (EditorTestKit, XErrorsNeverEndTheProcess)
{
    VELMORAN_REQUIRE_DISPLAY();

    // Xlib's default handler ends the process on an error like the one below, so the tolerant one
    // must be in place first. Handlers apply to the whole process, which covers the second
    // connection opened here.
    installTolerantXErrorHandler();
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    // Errors may have been counted before this test, so the check is for a rise and not for a
    // fixed number.
    const auto before = xErrorCount();
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, 0x7ffffff1, &attributes); // no such window: BadWindow
    // Returns once the server has dealt with the requests sent so far, so the error has been
    // handled before the count is compared.
    XSync (display, False);
    XCloseDisplay (display);

    EXPECT_GT (xErrorCount(), before);
}

TEST (EditorTestKit, WaitUntilRunsTimersAndGivesUp)
{
    bool fired = false;
    // The timer fires from the message loop, so the flag can turn true only if waitUntil()
    // dispatches while it waits.
    juce::Timer::callAfterDelay (30, [&fired] { fired = true; });
    EXPECT_TRUE (waitUntil ([&fired] { return fired; }, 2000));
    EXPECT_FALSE (waitUntil ([] { return false; }, 20));
}

TEST (EditorTestKit, GalleryLaysTilesOutInRows)
{
    // The tiles differ in width and height, so a layout that mixed up the two would move the
    // probed points.
    juce::Image red (juce::Image::ARGB, 30, 20, true), blue (juce::Image::ARGB, 10, 40, true);
    red.clear (red.getBounds(), juce::Colours::red);
    blue.clear (blue.getBounds(), juce::Colours::blue);

    ImageGallery gallery;
    gallery.add ("red", red);
    gallery.newRow();
    gallery.add ("blue", blue);
    const auto picture = gallery.render();

    // Margin 12, caption 18: the first tile at (12, 30), the second row below the first.
    EXPECT_TRUE (pixelMatches (picture, 12 + 15, 30 + 10, juce::Colours::red, 0));
    // The second tile starts at 30 + 20 + 12 + 18 = 80, below the red tile's height, a margin and
    // a caption. The probe at (17, 100) is the middle of its 10 x 40 area.
    EXPECT_TRUE (pixelMatches (picture, 12 + 5, 30 + 20 + 12 + 18 + 20, juce::Colours::blue, 0));
    EXPECT_TRUE (gallery.save ("kit/gallery").existsAsFile());
}
} // namespace
