// The welcome dialog: its layout, when it shows, the consent it starts from and what
// Continue stores.

#include "kit/dialogs/WelcomeDialog.h"
#include "kit/ui/SettingsStore.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/services/StandInOpener.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

using tarvik::TelemetryClient;
using tarvik::WelcomeDialog;

namespace
{
// The tests run the dialog against a TelemetryClient whose settings live in a temporary home, so
// each choice is checked through the same store the dialog reads. WelcomeFixture builds both and
// finds the controls by component ID, and storeConsent writes a settings section by hand to play
// an earlier session. A stored choice has to be in place before showIfNeeded, which sets the
// toggle from it. Layout, names and the due check need no screen; the last two tests show the
// editor component in a window and click on it.
constexpr auto kDescription =
    "Velmoran turns chords into layered arrangements. MIDI only. Place it before an instrument. Use ? for details.";

tarvik::TelemetryConfig telemetryConfig (const juce::String& productName = "Velmoran")
{
    tarvik::TelemetryConfig config;
    config.productId = "velmoran";
    config.productName = productName;
    config.version = "1.3.4";
    // The folder and the consent version are repeated as literals in storeConsent and in the case
    // tables, so a change here has to be made there too.
    config.settingsFolder = "TARVIK/Velmoran";
    config.consentVersion = "2026-07-10";
    config.welcomeVersion = "2026-08-26";
    return config;
}

/** Something to cover: the editor's canvas with a few marks on it. */
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn() { setSize (600, 860); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1e1e2e));
        g.setColour (juce::Colour (0xffcba6f7));
        g.fillRect (20, 20, 560, 40);
        g.fillRect (20, 780, 560, 60);
    }
};

/** A dialog over the editor's 600 x 860 canvas, on a fresh HOME, added hidden as the editor does. */
struct WelcomeFixture
{
    // The bounds equal the area the layout test passes to getDialogBounds, so the child bounds can
    // be compared directly with that box.
    explicit WelcomeFixture (const juce::String& productName = "Velmoran", const juce::String& termsUrl = {})
        : telemetry (telemetryConfig (productName)), dialog (telemetry, { kDescription, termsUrl })
    {
        editor.addChildComponent (dialog);
        dialog.setBounds (0, 0, 600, 860);
        // Keeping every call in a list lets a test check the number of calls as well as the value.
        dialog.onContinue = [this] (bool consent) { continued.push_back (consent); };
    }

    juce::ToggleButton& toggle() { return *dynamic_cast<juce::ToggleButton*> (dialog.findChildWithID ("consentToggle")); }
    juce::Button& continueButton() { return *dynamic_cast<juce::Button*> (dialog.findChildWithID ("continueButton")); }
    juce::Button& termsLink() { return *dynamic_cast<juce::Button*> (dialog.findChildWithID ("termsLink")); }

    // Declared first so the temporary home is in place before the client and the dialog are built,
    // and goes away after them.
    ScopedTestHome home;
    TelemetryClient telemetry;
    EditorStandIn editor;
    WelcomeDialog dialog;
    std::vector<bool> continued;
};

// Writes the section directly, so a test can store a consent for a version other than the
// configured one. The var takes over the reference-counted object, so nothing is deleted here.
void storeConsent (bool enabled, const char* consentVersion)
{
    auto* section = new juce::DynamicObject();
    section->setProperty ("telemetry_enabled", enabled);
    section->setProperty ("consent_version", consentVersion);
    ASSERT_TRUE (tarvik::SettingsStore ("TARVIK/Velmoran").setSection ("telemetry", juce::var (section)));
}
} // namespace

TEST (WelcomeDialog, LaysTheBoxOutInsideTheArea)
{
    WelcomeFixture f;
    const auto box = f.dialog.getDialogBounds ({ 0, 0, 600, 860 });

    // The box is centred across: (600 - 540) / 2 = 30.
    EXPECT_EQ (box.getX(), 30);
    EXPECT_EQ (box.getWidth(), 540);
    // The area less 4 at top and bottom is 852 high, and the box is centred in that. A box 200
    // high would start at 4 + 652 / 2 = 330.
    EXPECT_EQ (box.getY(), 4 + (852 - box.getHeight()) / 2);
    EXPECT_GT (box.getHeight(), 151 + 2 * 18);
    EXPECT_LT (box.getHeight(), 300);

    // Footer row: Continue on the right, the link from the left; the toggle spans the body.
    f.dialog.resized();
    // The footer buttons keep the 18 side inset, and starting 34 above the bottom with a height of
    // 28 leaves 6 below them.
    EXPECT_EQ (f.continueButton().getBounds(), juce::Rectangle<int> (box.getRight() - 18 - 88, box.getBottom() - 34, 88, 28));
    EXPECT_EQ (f.termsLink().getBounds(), juce::Rectangle<int> (box.getX() + 18, box.getBottom() - 34, 144, 28));
    // The box width less both insets: 540 - 2 * 18 = 504.
    EXPECT_EQ (f.toggle().getWidth(), 504);
    EXPECT_EQ (f.toggle().getHeight(), 22);

    // Narrow areas give a narrower box; the text wraps to more lines and the box grows.
    const auto narrow = f.dialog.getDialogBounds ({ 0, 0, 300, 860 });
    EXPECT_EQ (narrow.getWidth(), 276);
    EXPECT_EQ (narrow.getX(), 12);
    EXPECT_GT (narrow.getHeight(), box.getHeight());

    // A short area caps the box at its height less 8.
    const auto shortArea = f.dialog.getDialogBounds ({ 10, 20, 600, 150 });
    // The area's own origin is carried over: x is 10 + 30, y is 20 + 4, and the height is 150 - 8
    // = 142.
    EXPECT_EQ (shortArea, juce::Rectangle<int> (40, 24, 540, 142));
}

TEST (WelcomeDialog, NamesTheProduct)
{
    // Blanks around the name are trimmed, and a name with nothing left falls back to "Product".
    const std::pair<const char*, const char*> cases[] { { " Velmoran ", "Velmoran" }, { "", "Product" }, { "  ", "Product" } };

    for (const auto& [configured, shown] : cases)
    {
        WelcomeFixture f (configured);
        EXPECT_EQ (f.dialog.getName(), juce::String ("Welcome to ") + shown);
        EXPECT_EQ (f.toggle().getButtonText(), juce::String ("Help improve ") + shown);
        EXPECT_EQ (f.toggle().getTooltip(), TelemetryClient::getSummaryDisclosureText());
    }
}

TEST (WelcomeDialog, ShowsWhenDueWithTheStoredConsentForTheCurrentText)
{
    struct Case
    {
        const char* name;
        bool stored;
        bool enabled;
        const char* consentVersion;
        bool toggleOn;
    };

    // The toggle starts on only when the stored choice is a yes and its version equals the
    // configured one; a yes to another version counts as no choice.
    const Case cases[] {
        { "no choice yet", false, false, "", false },
        { "agreed to the current text", true, true, "2026-07-10", true },
        { "agreed to an older text", true, true, "2025-01-01", false },
        { "declined the current text", true, false, "2026-07-10", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WelcomeFixture f;
        // Stored after the client was built, so the dialog has to pick up the choice when it is
        // shown, not from the client's construction.
        if (c.stored)
            storeConsent (c.enabled, c.consentVersion);

        // Starts from the opposite state, so the check below passes only if showIfNeeded really
        // sets the toggle.
        f.toggle().setToggleState (! c.toggleOn, juce::dontSendNotification);
        EXPECT_FALSE (f.dialog.isVisible());
        ASSERT_TRUE (f.dialog.showIfNeeded());
        EXPECT_TRUE (f.dialog.isVisible());
        EXPECT_EQ (f.toggle().getToggleState(), c.toggleOn);
    }

    // Once this welcome version is acknowledged it is not due again.
    WelcomeFixture f;
    f.telemetry.acknowledgeWelcome();
    EXPECT_FALSE (f.dialog.showIfNeeded());
    EXPECT_FALSE (f.dialog.isVisible());
}

TEST (WelcomeDialog, ContinueWithRealInputStoresTheChoice)
{
    VELMORAN_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        bool storedAgreement;
        bool expectedConsent; // after one click on the toggle
    };

    const Case cases[] { { "first run: opting in", false, true }, { "agreed before: opting out", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WelcomeFixture f;
        if (c.storedAgreement)
            storeConsent (true, "2026-07-10");

        ASSERT_TRUE (f.dialog.showIfNeeded());
        TestWindow window (f.editor);
        EXPECT_EQ (f.toggle().getToggleState(), c.storedAgreement);

        // Clicks on the scrim do nothing.
        clickAt (f.dialog, { 300, 40 });
        // Both points lie outside the box. It is under 300 high and centred near y = 430, so it
        // covers at most about 280 to 580.
        clickAt (f.dialog, { 300, 820 });
        EXPECT_TRUE (f.dialog.isVisible());

        click (f.toggle());
        ASSERT_EQ (f.toggle().getToggleState(), c.expectedConsent);
        window.settle();
        savePng (captureOnScreen (f.editor), c.storedAgreement ? "dialogs/welcome-opting-out" : "dialogs/welcome");

        // The click on the toggle alone must not report anything; the choice counts once Continue
        // is pressed.
        EXPECT_TRUE (f.continued.empty());
        click (f.continueButton());

        EXPECT_FALSE (f.dialog.isVisible());
        // Comparing the whole list also proves that Continue called back exactly once.
        EXPECT_EQ (f.continued, std::vector<bool> { c.expectedConsent });
        EXPECT_EQ (f.telemetry.isTelemetryEnabled(), c.expectedConsent);
        EXPECT_FALSE (f.telemetry.shouldShowWelcome());
        EXPECT_FALSE (f.dialog.showIfNeeded()) << "not due again for this welcome version";
    }
}

TEST (WelcomeDialog, TermsLinkOpensOnlyAnHttpsPage)
{
    VELMORAN_REQUIRE_DISPLAY();
    StandInOpener opener;

    // The http address comes first, so if it were opened it would be recorded as call 1 and the
    // final check would fail. The query in the second one shows that ? and & reach the opener
    // unchanged.
    for (const auto* termsUrl : { "http://example.invalid/terms", "https://example.invalid/terms?a=1&b=2" })
    {
        WelcomeFixture f ("Velmoran", termsUrl);
        ASSERT_TRUE (f.dialog.showIfNeeded());
        TestWindow window (f.editor);
        click (f.termsLink());
        // Following the link is not an answer, so the dialog has to stay up.
        EXPECT_TRUE (f.dialog.isVisible());
    }

    EXPECT_EQ (opener.waitForLines (2), (juce::StringArray { "call 1", "https://example.invalid/terms?a=1&b=2" }));
}
