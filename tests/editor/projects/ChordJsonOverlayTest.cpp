// The chord preset overlay in a real window: layout and painting, applying typed JSON, the
// error line with its red outline, Paste from the clipboard and the ways to close it.

#include "editor/projects/ChordJsonOverlay.h"
#include "tests/editor/projects/ProjectTestSupport.h"
#include "tests/kit/services/StandInOpener.h"
#include "tests/editor/support/EditorTestKit.h"

namespace
{
using namespace velmoran::test;

// Drives the chord JSON overlay as a user would, with clicks, keys, pointer moves and the system
// clipboard, and observes it through its public child components and three callbacks. The fixture
// owns the overlay and collects what the callbacks deliver: the applied presets and a count of
// closes. Typed text reaches those callbacks only through APPLY, while Paste merely changes the
// field or the error line. Tests that need input first put the overlay in a window, then call show
// for visibility and focus. After each close the overlay has to be shown again before it can be
// used further.
const juce::Colour kRestingOutline { 0xff585b70 };
const juce::Colour kErrorOutline { 0xfff38ba8 };

class ChordOverlayTest : public ::testing::Test
{
protected:
    ChordOverlayTest()
    {
        overlay.setSize (600, 860);
        // A single preset is stored as a one-element vector so that both apply callbacks share one
        // log, in which each entry stands for one callback call.
        overlay.onApplyPreset = [this] (const ChordPreset& preset) { applied.push_back ({ preset }); };
        overlay.onApplyPresets = [this] (const std::vector<ChordPreset>& presets) { applied.push_back (presets); };
        overlay.onClosed = [this] { ++closes; };
    }

    // Replaces the whole field: the click gives it focus, Ctrl+A selects the old text and Delete
    // removes it, so nothing earlier mixes with the new text. A failed ASSERT here leaves only
    // this helper, and the calling test goes on.
    void typeInto (const juce::String& text)
    {
        click (overlay.jsonEditor);
        pressKey (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        ASSERT_TRUE (typeText (text));
    }

    void show()
    {
        overlay.setVisible (true);
        overlay.jsonEditor.grabKeyboardFocus();
    }

    ChordJsonOverlay overlay;
    std::vector<std::vector<ChordPreset>> applied;
    int closes = 0;
};

TEST_F (ChordOverlayTest, LayoutOfTheEditorsCanvas)
{
    overlay.resized();

    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    // The right edges line up at x = 550: Close ends at 480 + 70 and the text field at 50 + 500.
    // APPLY ends at 470, which leaves 10 pixels before Close.
    const Case cases[] {
        { "Close", overlay.closeButton, { 480, 44, 70, 27 } },
        { "APPLY", overlay.applyButton, { 380, 44, 90, 27 } },
        { "Gemini", overlay.geminiButton, { 340, 44, 28, 27 } },
        { "ChatGPT", overlay.chatGptButton, { 304, 44, 28, 27 } },
        { "text field", overlay.jsonEditor, { 50, 99, 500, 677 } },
        { "Paste", overlay.pasteButton, { 525, 789, 22, 22 } },
        { "error line", overlay.errorLabel, { 58, 784, 448, 32 } },
        { "paste hint", overlay.pasteHint, { 407, 789, 112, 22 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.what;

    EXPECT_FALSE (overlay.pasteHint.isVisible());
    overlay.setVisible (true);
    const auto picture = snapshotOf (overlay);
    // Each probe is a point and its ARGB colour, placed to hit one surface: x = 40 lies left of
    // the text field, which starts at 50, and y = 800 lies below its lower edge at 99 + 677 = 776.
    const PixelProbe probes[] {
        { "header band", 200, 40, 0xff1e1e2e },
        { "card below the header", 40, 500, 0xff181825 },
        { "bottom strip", 100, 800, 0xff313244 },
        { "text field", 300, 400, 0xff181825 },
    };
    expectPixels (picture, probes);
    savePng (picture, "projects/chord-json-empty");
}

TEST_F (ChordOverlayTest, AppliesTypedJsonOrShowsWhyNot)
{
    VELMORAN_REQUIRE_DISPLAY();
    TestWindow window (overlay);
    show();

    // The progression is valid, so the voicing alone causes the refusal.
    typeInto ("{\"progression\": \"C F\", \"voicing\": \"Lush\"}");
    click (overlay.applyButton);
    EXPECT_EQ (overlay.errorLabel.getText(),
               "Unknown voicing: \"Lush\". Valid: None, First Inversion, Smooth, Guitarist, Pianist, Bassist, Jazz");
    EXPECT_EQ (overlay.jsonEditor.findColour (juce::TextEditor::outlineColourId), kErrorOutline);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (applied.empty());
    EXPECT_EQ (closes, 0);
    window.settle();
    savePng (captureOnScreen (overlay), "projects/chord-json-error");

    // The red outline goes back to its resting colour with no further input, so this polls for it
    // instead of checking at once.
    EXPECT_TRUE (waitUntil (
        [this] { return overlay.jsonEditor.findColour (juce::TextEditor::outlineColourId) == kRestingOutline; }, 2000));
    EXPECT_NE (overlay.errorLabel.getText(), "") << "the message stays";

    typeInto ("42");
    click (overlay.applyButton);
    EXPECT_EQ (overlay.errorLabel.getText(), "JSON must be an object or array.");

    // Only the outer spaces are trimmed from the progression; the three between C and F/A reach
    // the callback as typed.
    typeInto ("{\"name\": \"Typed\", \"progression\": \" C   F/A G \"}");
    click (overlay.applyButton);
    ASSERT_EQ (applied.size(), 1u);
    ASSERT_EQ (applied[0].size(), 1u);
    EXPECT_EQ (applied[0][0].name, "Typed");
    EXPECT_EQ (applied[0][0].progression, "C   F/A G");
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (closes, 1);

    // The successful apply hid the overlay, so it must be shown before more typing.
    show();
    typeInto ("[{\"progression\": \"C\"}, {\"progression\": \"D\"}]");
    click (overlay.applyButton);
    // The array arrives as one callback call carrying both presets, not as two calls.
    ASSERT_EQ (applied.size(), 2u);
    EXPECT_EQ (applied[1].size(), 2u);
    EXPECT_EQ (closes, 2);
}

TEST_F (ChordOverlayTest, PasteTakesOnlyRecognisedJson)
{
    VELMORAN_REQUIRE_DISPLAY();
    TestWindow window (overlay);
    show();
    // Marker text that every refused paste below has to leave untouched.
    typeInto ("{\"progression\": \"mine\"}");

    // The button is 22 x 22, so this is its centre; the hint follows the pointer and goes once it
    // moves over the text field.
    movePointer (overlay.pasteButton, { 11, 11 });
    EXPECT_TRUE (overlay.pasteHint.isVisible());
    window.settle();
    savePng (captureOnScreen (overlay), "projects/chord-json-paste-hint");
    movePointer (overlay.jsonEditor, { 200, 200 });
    EXPECT_FALSE (overlay.pasteHint.isVisible());

    // Opens 200000 arrays and closes none, so extreme depth and a missing end must both finish as
    // an ordinary refusal.
    const juce::String deep = juce::String::repeatedString ("[", 200000);
    // The JSON around the value is well formed, but 0xff and 0xfe cannot occur in UTF-8.
    const char invalidBytes[] = { '[', '{', '"', 'p', 'r', 'o', 'g', 'r', 'e', 's', 's', 'i', 'o', 'n', '"', ':', '"',
                                  static_cast<char> (0xff), static_cast<char> (0xfe), '"', '}', ']' };

    // Paste is stricter than the parser here: an empty array reads as an empty palette, yet is
    // refused as clipboard content. One item without a progression is enough to refuse the whole
    // list.
    for (const auto& refused : { juce::String ("42"), juce::String ("[]"), juce::String ("not json"),
                                 juce::String ("[{\"progression\": \"C\"}, {}]"), deep,
                                 rawText (invalidBytes, sizeof (invalidBytes)) })
    {
        juce::SystemClipboard::copyTextToClipboard (refused);
        click (overlay.pasteButton);
        EXPECT_EQ (overlay.errorLabel.getText(), "Clipboard JSON is not recognized by Velmoran.")
            << refused.substring (0, 30);
        EXPECT_EQ (overlay.jsonEditor.getText(), "{\"progression\": \"mine\"}");
        EXPECT_TRUE (overlay.jsonEditor.hasKeyboardFocus (true));
    }

    const juce::String palette = "[{\"name\": \"One\", \"progression\": \"C\"},\n {\"progression\": \"F\"}]";
    juce::SystemClipboard::copyTextToClipboard (palette);
    click (overlay.pasteButton);
    // The text is taken over verbatim, line break included, and the earlier error is cleared with
    // it.
    EXPECT_EQ (overlay.jsonEditor.getText(), palette);
    EXPECT_EQ (overlay.errorLabel.getText(), "");
    EXPECT_EQ (overlay.jsonEditor.findColour (juce::TextEditor::outlineColourId), kRestingOutline);
    EXPECT_TRUE (applied.empty()) << "pasting never applies";
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (ChordOverlayTest, CloseEscapeAndTheAssistantPages)
{
    VELMORAN_REQUIRE_DISPLAY();
    TestWindow window (overlay);
    StandInOpener opener;

    show();
    // No page has been assigned yet, so this click must add nothing to the opener's log; the exact
    // comparison below would show it.
    click (overlay.chatGptButton);
    overlay.assistantPages = { "https://chat.example.invalid/chords", "https://gemini.example.invalid/chords?x=1" };
    click (overlay.geminiButton);
    // Each opener is a process of its own: wait for the first before starting the second.
    ASSERT_EQ (opener.waitForLines (2).size(), 2);
    // Each launch logs two lines, a call line and the address, so two launches make the four lines
    // awaited here.
    click (overlay.chatGptButton);
    EXPECT_EQ (opener.waitForLines (4).joinIntoString ("|"),
               "call 1|https://gemini.example.invalid/chords?x=1|call 1|https://chat.example.invalid/chords")
        << "an empty address opens nothing";
    EXPECT_TRUE (overlay.isVisible());

    // The JSON is valid on purpose: Escape closes the overlay without applying even what could be
    // applied.
    typeInto ("{\"progression\": \"C\"}");
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (applied.empty());

    show();
    click (overlay.closeButton);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (closes, 2);
    // The text typed before Escape has outlasted two closes and a new show.
    EXPECT_EQ (overlay.jsonEditor.getText(), "{\"progression\": \"C\"}")
        << "the owner clears the text, not the overlay";
}
} // namespace
