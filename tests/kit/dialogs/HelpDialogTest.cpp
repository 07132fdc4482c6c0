// The Help & Privacy dialog: its box and content layout, the blocks its configuration gives,
// Copy ID, the usage-statistics toggle, its links and closing it. Driven with real X input.

#include "kit/dialogs/HelpDialog.h"
#include "kit/services/TelemetryClient.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/services/StandInOpener.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

using tarvik::HelpDialog;
using tarvik::HelpDialogConfig;
using tarvik::HelpSection;
using Rect = juce::Rectangle<int>;

namespace
{
constexpr auto kMcpDescription =
    "Connect an AI client to edit the product. Use this instance ID to select the right plugin.";
// Only the clipboard test uses this ID. sampleConfig() does not set one, so a new dialog starts
// with an empty instance ID.
constexpr auto kInstanceId = "0f8e2c7a-3b1d-4e5f-9a6b-7c8d9e0f1a2b";

// Returns a fresh copy each time, so a test can change fields without affecting the others.
// Credits and the extra link are left empty here; tests that need them fill them in.
HelpDialogConfig sampleConfig()
{
    HelpDialogConfig config;
    config.productName = "Velmoran";
    config.version = "1.3.4";
    config.guideUrl = "https://tarvik.example/velmoran/guide/";
    // The three entries cover the shapes a section can take: a heading with a paragraph, a heading
    // with label and value rows, and a paragraph alone.
    config.sections = {
        { "Quick start", "1. Route channel 1 to an instrument.\n2. Start your DAW.", {} },
        { "Routing", {}, { { "Channel 1", "Selected Output mix" }, { "Channel 2", "Bass" } } },
        { {}, "A paragraph without a heading.", {} },
    };
    config.mcpDescription = kMcpDescription;
    // These are matched by position: website, chat invite, contact, MCP, terms, notices. Swapping
    // two entries still compiles but sends a link to the wrong page, which
    // LinksOpenTheirAddressesAndNothingElse would report.
    config.makerLinks = { "https://tarvik.example/",
                          "https://chat.example/invite/tarvik",
                          "https://tarvik.example/contact/",
                          "https://tarvik.example/mcp/",
                          "https://tarvik.example/terms/",
                          "https://tarvik.example/terms/#third-party-notices" };
    return config;
}

/** The editor's canvas, dark, for the backdrop to cover. */
class EditorStandIn : public juce::Component
{
public:
    explicit EditorStandIn (int width = 600, int height = 860) { setSize (width, height); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e2e)); }
};

/** A dialog over the editor's canvas, shown, as the editor's help button shows it. */
struct HelpFixture
{
    // The editor and the dialog get the same size, because the dialog covers its whole parent.
    // Width and height vary so that tests can reach both the narrow and the wide layouts.
    explicit HelpFixture (HelpDialogConfig config = sampleConfig(), int width = 600, int height = 860)
        : editor (width, height), dialog (std::move (config))
    {
        editor.addAndMakeVisible (dialog);
        // Setting the bounds runs the layout synchronously, so a test can read positions as soon
        // as the fixture exists, without a window or a message loop.
        dialog.setBounds (editor.getLocalBounds());
        // The callback captures this, so a fixture must stay where it was built and not be copied
        // or moved.
        dialog.onClose = [this] { ++closed; };
    }

    // Finds a header icon by its component name among the direct children of the dialog. An
    // unknown name records a failure and falls back to the Close button, since a reference has to
    // refer to something.
    juce::Button& named (const juce::String& name)
    {
        for (auto* child : dialog.getChildren())
            if (child->getName() == name)
                return *dynamic_cast<juce::Button*> (child);

        ADD_FAILURE() << name;
        return *dynamic_cast<juce::Button*> (dialog.findChildWithID ("closeButton"));
    }

    juce::Button& closeButton() { return *dynamic_cast<juce::Button*> (dialog.findChildWithID ("closeButton")); }

    juce::Viewport& viewport()
    {
        // A JUCE viewport keeps its content inside an inner clipping component, so the viewport
        // itself is two parents up from the content.
        return *dynamic_cast<juce::Viewport*> (dialog.content.getParentComponent()->getParentComponent());
    }

    // Collects the block texts in the order the content holds them, which lets a test compare the
    // whole sequence at once.
    juce::StringArray blockTexts() const
    {
        juce::StringArray texts;
        for (const auto& block : dialog.content.getBlocks())
            texts.add (block.text);
        return texts;
    }

    // Matches the complete text of a block, not a part of it, and returns the first match. Texts
    // that occur twice would therefore need another way to tell them apart.
    const HelpDialog::Content::TextBlock& block (const juce::String& text) const
    {
        const auto& blocks = dialog.content.getBlocks();
        const auto found = std::find_if (blocks.begin(), blocks.end(), [&] (const auto& b) { return b.text == text; });
        EXPECT_NE (found, blocks.end()) << text;
        return *found;
    }

    // Block areas are in float coordinates, so the top is rounded before it is compared with whole
    // pixels.
    int yOf (const juce::String& text) const { return juce::roundToInt (block (text).area.getY()); }

    // Declared before the dialog, so the parent is built first and destroyed last.
    EditorStandIn editor;
    HelpDialog dialog;
    int closed = 0;
};
} // namespace

// This test and the two after it only read component state, so they need neither a window nor a
// display. The later ones click and type, and put the editor into a TestWindow first.
TEST (HelpDialog, LaysOutTheBoxForTheAreaItIsGiven)
{
    struct Case
    {
        int width, height;
        Rect box, viewport;
        int contentWidth;
        int firstIconX;
    };

    // The box is centred in both cases: (600 - 520) / 2 = 40 and (860 - 680) / 2 = 90, then (1100
    // - 880) / 2 = 110 and (900 - 680) / 2 = 110. The content is 12 px narrower than its viewport.
    const Case cases[]{
        { 600, 860, { 40, 90, 520, 680 }, { 50, 155, 500, 567 }, 488, 335 },
        { 1100, 900, { 110, 110, 880, 680 }, { 120, 175, 860, 567 }, 848, 765 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        HelpFixture f (sampleConfig(), c.width, c.height);

        EXPECT_EQ (HelpDialog::boxBounds (c.width, c.height), c.box);
        // For the 600 px case x is 40 + 520 - 93 = 467. With its width of 68 the button ends at
        // 535, 25 px inside the right edge of the box.
        EXPECT_EQ (f.closeButton().getBounds(),
                   Rect (c.box.getX() + c.box.getWidth() - 50 - 43, c.box.getY() + 15, 68, 24));
        EXPECT_EQ (f.dialog.content.getWidth(), c.contentWidth);
        EXPECT_EQ (f.viewport().getBounds(), c.viewport);

        // Website, Discord, Email, Documentation, 30 px apart, the last 18 px left of Close.
        int x = c.firstIconX;
        for (const auto* name : { "Website", "Discord", "Email", "Documentation" })
        {
            EXPECT_EQ (f.named (name).getBounds(), Rect (x, c.box.getY() + 15, 24, 24)) << name;
            x += 30;
        }
        // After the loop x is one step past the last icon. An icon is 24 px wide and a step is 30,
        // so x - 6 is its right edge: 455 - 6 = 449, and 18 more gives 467, where Close starts.
        EXPECT_EQ (x - 6 + 18, f.closeButton().getX());
    }

    // Without a guide the Documentation icon stays hidden and the others move right.
    auto noGuide = sampleConfig();
    noGuide.guideUrl = {};
    HelpFixture f (noGuide);
    EXPECT_FALSE (f.named ("Documentation").isVisible());
    // One 30 px step to the right of the 335 it has with a guide. Email then ends at 449, where
    // Documentation ended before, so the gap to Close is unchanged.
    EXPECT_EQ (f.named ("Website").getX(), 365);
    EXPECT_EQ (f.named ("Email").getRight(), 449);

    // A tiny area still lays out.
    f.dialog.setBounds (0, 0, 10, 10);
    // The box has no room left here, and the content width stops at 1 instead of reaching zero or
    // going negative.
    EXPECT_EQ (f.dialog.content.getWidth(), 1);
}

// Checks both cards at two editor widths, first without and then with a newer version, because the
// banner pushes everything below it down.
TEST (HelpDialog, UpdateBannerAndInstanceCardTakeTheirFormFromTheContentWidth)
{
    struct Case
    {
        int width;
        Rect updateCard, updateLink;
        int firstSectionY;
        int mcpCardHeight;
    };

    // The editor's 488 px content: narrow banner, wide instance card. 848 px: wide both.
    const Case cases[]{ { 600, { 20, 20, 448, 90 }, { 32, 78, 138, 24 }, 134, 58 },
                        { 1100, { 20, 20, 808, 64 }, { 678, 40, 138, 24 }, 108, 58 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        HelpFixture f (sampleConfig(), c.width, 860);
        auto& content = f.dialog.content;
        // Without a newer version the banner takes no space, so the first section sits at the top
        // margin.
        EXPECT_EQ (f.yOf ("Quick start"), 20);
        EXPECT_FALSE (content.updateLink.isVisible());
        EXPECT_TRUE (content.getUpdateCard().isEmpty());

        content.latestVersion = "1.4.0";
        // The dialog's size does not change here, so the layout is run by hand to take up the new
        // version.
        f.dialog.resized();
        EXPECT_TRUE (content.updateLink.isVisible());
        EXPECT_EQ (content.getUpdateCard(), c.updateCard);
        EXPECT_EQ (content.updateLink.getBounds(), c.updateLink);
        EXPECT_EQ (f.yOf ("Quick start"), c.firstSectionY);
        EXPECT_EQ (f.yOf ("Update available: v1.4.0"), 30);
        // The second line follows the first with a 4 px gap: 30 plus the height of the title plus
        // 4. The height is read from the block because it depends on the font.
        EXPECT_EQ (f.yOf ("Download the latest Velmoran version."),
                   34 + f.block ("Update available: v1.4.0").area.getHeight());

        const auto card = content.getMcpCard();
        EXPECT_EQ (card.getHeight(), c.mcpCardHeight);
        const auto inner = content.getWidth() - 40;
        // With 488 px of content, inner is 448. The button runs from 380 to 456, 12 px inside the
        // card, and the ID label from 32 to 368, which leaves 12 px between them. Positions are
        // relative to the card, whose own y depends on the height of the text above it.
        EXPECT_EQ (content.copyIdButton.getBounds(), Rect (inner - 68, card.getY() + 17, 76, 24));
        EXPECT_EQ (content.instanceIdLabel.getBounds(), Rect (32, card.getY() + 28, inner - 112, 18));
        EXPECT_EQ (content.mcpLink.getBounds(), Rect (20, card.getBottom() + 8, 190, 24));
    }

    // Content narrower than 460 stacks Copy ID under the ID.
    HelpFixture narrow (sampleConfig(), 400, 860);
    const auto card = narrow.dialog.content.getMcpCard();
    // The card grows by 30 px, from 58 to 88. The button moves down to 56 and ends at 80, 8 px
    // above the bottom edge.
    EXPECT_EQ (card.getHeight(), 88);
    EXPECT_EQ (narrow.dialog.content.copyIdButton.getY(), card.getY() + 56);
}

// Fills every optional text first, so that the complete sequence is compared, and then checks a
// sparse configuration for what must disappear.
TEST (HelpDialog, ShowsTheConfiguredBlocksInOrder)
{
    auto config = sampleConfig();
    config.creditsText = "Icons drawn in house.";
    config.extraLinkText = "Release notes";
    config.extraLinkUrl = "https://tarvik.example/velmoran/notes/";
    HelpFixture f (config);
    auto& content = f.dialog.content;

    // The configured sections come first and the fixed ones after them. Comparing whole arrays
    // also catches a block that is missing, repeated or out of place. The credits are joined to
    // the JUCE sentence in one block.
    EXPECT_EQ (f.blockTexts(),
               (juce::StringArray{ "Quick start",
                                   "1. Route channel 1 to an instrument.\n2. Start your DAW.",
                                   "Routing",
                                   "Channel 1",
                                   "Selected Output mix",
                                   "Channel 2",
                                   "Bass",
                                   "A paragraph without a heading.",
                                   "Tarvik MCP",
                                   kMcpDescription,
                                   "Current instance ID",
                                   "Privacy",
                                   tarvik::TelemetryClient::getSummaryDisclosureText(),
                                   "Third-party notices",
                                   "Built with JUCE. Icons drawn in house." }));

    // Rows follow their title directly, in two columns, at least 24 px apart.
    const auto& title = f.block ("Routing");
    // The title's bottom edge is fractional, so it is rounded before the 8 px gap is added.
    EXPECT_EQ (f.yOf ("Channel 1"), juce::roundToInt (title.area.getBottom()) + 8);
    EXPECT_EQ (f.yOf ("Selected Output mix"), f.yOf ("Channel 1"));
    EXPECT_EQ (f.block ("Channel 1").area.getX(), 20.0f);
    EXPECT_EQ (f.block ("Selected Output mix").area.getX(), 199.0f);
    EXPECT_EQ (f.yOf ("Channel 2") - f.yOf ("Channel 1"), 24);

    EXPECT_TRUE (content.extraLink.isVisible());
    EXPECT_EQ (content.extraLink.getButtonText(), "Release notes");
    EXPECT_EQ (content.extraLink.getY() + 32, content.noticesLink.getY());
    // The product name from the configuration goes into this text and into the tooltip of Copy ID,
    // so another product gets its own wording.
    EXPECT_EQ (content.telemetryToggle.getButtonText(), "Help improve Velmoran");
    EXPECT_EQ (content.telemetryToggle.getTooltip(), tarvik::TelemetryClient::getSummaryDisclosureText());
    EXPECT_EQ (content.copyIdButton.getTooltip(), "Copy this Velmoran MCP instance ID");
    // The notices link is the last item, so the content height follows from its position. A wrong
    // height would cut off the end or leave empty space to scroll through.
    EXPECT_EQ (content.getHeight(), content.noticesLink.getY() + 44);

    // Empty texts hide their block or link instead of showing a dead one.
    auto bare = sampleConfig();
    // The description decides about the whole MCP group: clearing it also removes the card, the
    // ID, the Copy ID button and the MCP link. The extra link is hidden because sampleConfig()
    // gives it no text or address.
    bare.mcpDescription = {};
    HelpFixture b (bare);
    EXPECT_FALSE (b.blockTexts().contains ("Tarvik MCP"));
    EXPECT_FALSE (b.blockTexts().contains ("Current instance ID"));
    EXPECT_TRUE (b.blockTexts().contains ("Built with JUCE."));
    EXPECT_TRUE (b.dialog.content.getMcpCard().isEmpty());
    for (auto* hidden : std::initializer_list<juce::Component*>{ &b.dialog.content.copyIdButton,
                                                                 &b.dialog.content.instanceIdLabel,
                                                                 &b.dialog.content.mcpLink,
                                                                 &b.dialog.content.extraLink })
        EXPECT_FALSE (hidden->isVisible());
}

TEST (HelpDialog, CopyIdPutsTheInstanceIdOnTheClipboard)
{
    VELMORAN_REQUIRE_DISPLAY();
    HelpFixture f;
    auto& content = f.dialog.content;
    TestWindow window (f.editor);

    // An empty ID copies nothing.
    juce::SystemClipboard::copyTextToClipboard ("left alone");
    click (content.copyIdButton);
    EXPECT_EQ (content.copyIdButton.getButtonText(), "Copy ID");
    EXPECT_EQ (readClipboardAsAnotherClient(), "left alone");

    content.instanceId = kInstanceId;
    // The ID and the label that shows it are set separately, so a caller has to update both.
    content.instanceIdLabel.setText (kInstanceId, juce::dontSendNotification);
    click (content.copyIdButton);
    EXPECT_EQ (content.copyIdButton.getButtonText(), "Copied");
    EXPECT_EQ (readClipboardAsAnotherClient(), kInstanceId);
    window.settle();
    // The picture has to be taken before the wait below, since "Copied" is only shown for a while.
    savePng (captureOnScreen (f.editor), "dialogs/help-copied");

    // The button goes back to its first text by itself, without another click.
    EXPECT_TRUE (waitUntil ([&] { return content.copyIdButton.getButtonText() == "Copy ID"; }, 5000));
}

TEST (HelpDialog, StatisticsToggleReportsEachClick)
{
    VELMORAN_REQUIRE_DISPLAY();
    // Declared ahead of the telemetry client, so it is in place before the client is built and is
    // destroyed after it.
    ScopedTestHome home;
    tarvik::TelemetryConfig telemetryConfig;
    telemetryConfig.productName = "Velmoran";
    telemetryConfig.settingsFolder = "TARVIK/Velmoran";
    telemetryConfig.consentVersion = "2026-07-10";
    tarvik::TelemetryClient telemetry (telemetryConfig);

    HelpFixture f;
    auto& toggle = f.dialog.content.telemetryToggle;
    std::vector<bool> reported;

    // As an owner does: store the choice, then show what is stored.
    f.dialog.onTelemetryToggled = [&] (bool enabled)
    {
        reported.push_back (enabled);
        telemetry.setTelemetryEnabled (enabled);
        // Shows what the client holds, not what was clicked, so a choice that was not kept would
        // be visible in the toggle. Without a notification, setting the state cannot count as
        // another click.
        toggle.setToggleState (telemetry.isTelemetryEnabled(), juce::dontSendNotification);
    };
    toggle.setToggleState (telemetry.isTelemetryEnabled(), juce::dontSendNotification);
    TestWindow window (f.editor);

    click (toggle);
    EXPECT_TRUE (toggle.getToggleState());
    // A second client built from the same configuration reads the stored choice, so the check does
    // not rely on what the first client has in memory.
    EXPECT_TRUE (tarvik::TelemetryClient (telemetryConfig).isTelemetryEnabled()) << "stored";

    click (toggle);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (tarvik::TelemetryClient (telemetryConfig).isTelemetryEnabled());
    // One report for each click, in order. The silent setToggleState() calls add none.
    EXPECT_EQ (reported, (std::vector<bool>{ true, false }));
}

TEST (HelpDialog, LinksOpenTheirAddressesAndNothingElse)
{
    VELMORAN_REQUIRE_DISPLAY();
    StandInOpener opener;

    auto config = sampleConfig();
    config.extraLinkText = "Release notes";
    // The address has a query and a fragment, to show that both reach the opener unchanged and
    // within a single argument.
    config.extraLinkUrl = "https://tarvik.example/velmoran/notes/?from=1.3#latest";
    HelpFixture f (config);
    auto& content = f.dialog.content;
    TestWindow window (f.editor);

    // The Email icon without a handler opens the contact page.
    for (auto* icon : std::initializer_list<juce::Button*>{
             &f.named ("Website"), &f.named ("Discord"), &f.named ("Documentation"), &f.named ("Email") })
        click (*icon);

    for (auto* link : std::initializer_list<juce::Button*>{
             &content.mcpLink, &content.termsLink, &content.noticesLink, &content.extraLink })
    {
        // Real clicks need the link on screen, so it is scrolled to about 100 px below the
        // viewport's top. A link at 700 gives position 600; one at 60 gives 0, since jmax keeps
        // the position from going negative.
        f.viewport().setViewPosition (0, juce::jmax (0, link->getY() - 100));
        click (*link);
    }

    // The banner is at the top of the content, so its link can only be clicked after scrolling
    // back.
    f.viewport().setViewPosition (0, 0);

    // The owner writes the update state; the banner's link then opens the download page.
    content.latestVersion = "1.4.0";
    // The address is given separately from the version and is not built from it.
    content.updateLink.setAddress ("https://tarvik.example/download/velmoran-1.4.0");
    f.dialog.resized();
    window.settle();
    savePng (captureOnScreen (f.editor), "dialogs/help-update");
    click (content.updateLink);

    const juce::StringArray expected{ "https://tarvik.example/",
                                      "https://chat.example/invite/tarvik",
                                      "https://tarvik.example/velmoran/guide/",
                                      "https://tarvik.example/contact/",
                                      "https://tarvik.example/mcp/",
                                      "https://tarvik.example/terms/",
                                      "https://tarvik.example/terms/#third-party-notices",
                                      "https://tarvik.example/velmoran/notes/?from=1.3#latest",
                                      "https://tarvik.example/download/velmoran-1.4.0" };
    // The opener logs the number of arguments and then each argument, so nine addresses make 18
    // lines.
    juce::StringArray calls;
    for (const auto& address : expected)
    {
        calls.add ("call 1");
        calls.add (address);
    }

    // The opener runs apart from the dialog: the calls may land in any order.
    auto lines = opener.waitForLines (calls.size());
    EXPECT_EQ (lines.size(), calls.size());
    for (const auto& address : expected)
        EXPECT_TRUE (lines.contains (address)) << address;
    // indexOf() gives -1 when nothing matches. An address split in two would have been logged as
    // "call 2".
    EXPECT_EQ (lines.indexOf ("call 2"), -1) << "one argument per call";

    // With a handler the Email icon asks the owner and opens nothing.
    int contactRequests = 0;
    f.dialog.onContactSupport = [&] { ++contactRequests; };
    click (f.named ("Email"));
    EXPECT_EQ (contactRequests, 1);
    // Allows time for an opener started by mistake to write its lines; without the pause the count
    // could be compared too early. It must still be 18.
    runMessagesFor (300);
    EXPECT_EQ (opener.readLines().size(), calls.size());
}

TEST (HelpDialog, CloseAndEscapeHideIt)
{
    VELMORAN_REQUIRE_DISPLAY();

    // Enough sections to scroll.
    auto config = sampleConfig();
    // Twelve more sections make the content taller than the viewport. Without them Page Down would
    // have nothing to scroll and the check below would fail.
    for (int i = 0; i < 12; ++i)
        config.sections.push_back (
            { "Section " + juce::String (i + 1), "A paragraph that takes a line or two of room.", {} });

    HelpFixture f (config);
    TestWindow window (f.editor);
    savePng (captureOnScreen (f.editor), "dialogs/help");

    click (f.closeButton());
    EXPECT_FALSE (f.dialog.isVisible());
    EXPECT_EQ (f.closed, 1);

    // Closing only hides the dialog, so the same object can be shown again for the keyboard part.
    f.dialog.setVisible (true);
    window.takeInputFocus();
    f.dialog.grabKeyboardFocus();
    auto* viewport = &f.viewport();

    // Escape closes the dialog only without modifiers. With Shift held it neither closes nor
    // scrolls.
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (f.dialog.isVisible());
    EXPECT_EQ (viewport->getViewPositionY(), 0);

    // Other keys scroll the content.
    pressKey (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_GT (viewport->getViewPositionY(), 0);

    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (f.dialog.isVisible());
    // One for the Close button and one for the plain Escape; Shift+Escape added nothing.
    EXPECT_EQ (f.closed, 2);
}
