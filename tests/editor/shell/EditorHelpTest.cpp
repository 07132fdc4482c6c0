// The editor's help, privacy and support dialogs in a real window, driven with real X input:
// the product's texts, the AI-client bridge's instance ID and Copy ID, the usage-statistics
// consent, the configured addresses reaching the opener (the help dialog's links and the chord
// preset overlay's assistant pages), and a support request that carries the editor's project.

#include "kit/mcp/McpPluginBridge.h"
#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/kit/services/StandInOpener.h"

using namespace velmoran::test;

namespace
{
constexpr int kWaitMs = 10000;

ServiceEndpoints exampleAddresses()
{
    ServiceEndpoints endpoints;
    endpoints.guideUrl = "https://tarvik.example/velmoran/guide/";
    endpoints.siteUrl = "https://tarvik.example/";
    endpoints.communityUrl = "https://chat.example/invite/tarvik";
    endpoints.contactUrl = "https://tarvik.example/contact/";
    endpoints.mcpSetupUrl = "https://tarvik.example/mcp/";
    endpoints.termsUrl = "https://tarvik.example/terms/";
    endpoints.noticesUrl = "https://tarvik.example/terms/#third-party-notices";
    return endpoints;
}

/** An editor on three sections in a window, its help dialog opened by the "?" button. */
struct HelpWindow
{
    explicit HelpWindow (const ServiceEndpoints& endpoints = exampleAddresses())
        : addresses (endpoints), fixture (3), editor (*fixture.editor), help (editor.helpComponent)
    {
        installTolerantXErrorHandler();
        window = std::make_unique<TestWindow> (editor);
        click (editor.helpButton);
    }

    juce::Viewport& viewport()
    {
        return *dynamic_cast<juce::Viewport*> (help.content.getParentComponent()->getParentComponent());
    }

    juce::Button& icon (const juce::String& name)
    {
        for (auto* child : help.getChildren())
            if (child->getName() == name)
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    return *button;

        ADD_FAILURE() << name;
        return editor.helpButton;
    }

    /** Scrolls the content until the control is in view, then clicks it. */
    void clickInContent (juce::Component& control)
    {
        viewport().setViewPosition (0, juce::jmax (0, control.getY() - 100));
        window->settle();
        click (control);
    }

    juce::StringArray blockTexts() const
    {
        juce::StringArray texts;
        for (const auto& block : help.content.getBlocks())
            texts.add (block.text);
        return texts;
    }

    const ScopedServiceEndpoints addresses;
    EditorFixture fixture;
    VelmoranEditor& editor;
    HelpComponent& help;
    std::unique_ptr<TestWindow> window;
};

/** The name of the one instance folder the bridge keeps. */
juce::String bridgeFolderName()
{
    const auto folders =
        tarvik::McpPluginBridge::getDefaultInstancesDirectory().findChildFiles (juce::File::findDirectories, false);
    EXPECT_EQ (folders.size(), 1);
    return folders.isEmpty() ? juce::String() : folders.getFirst().getFileName();
}
} // namespace

TEST (EditorHelp, ShowsTheProductsHelpWithTheBridgesInstanceId)
{
    VELMORAN_REQUIRE_DISPLAY();
    HelpWindow w;
    auto& content = w.help.content;

    ASSERT_TRUE (w.help.isVisible());
    EXPECT_EQ (w.help.getBounds(), juce::Rectangle<int> (0, 0, 600, 860));
    EXPECT_EQ (content.getWidth(), 488);

    // Titles in order; the routing and shortcut sections go straight from title to rows.
    const auto texts = w.blockTexts();
    int previous = -1;
    for (const auto* title : {"Quick start", "Chords", "Sections", "MIDI routing", "Layers", "Legato", "Sync",
                              "Save & export", "Shortcuts", "Tarvik MCP", "Privacy", "Third-party notices"})
    {
        const auto at = texts.indexOf (title);
        EXPECT_GT (at, previous) << title;
        previous = at;
    }
    EXPECT_EQ (texts[texts.indexOf ("MIDI routing") + 1], "Channel 1");
    EXPECT_EQ (texts[texts.indexOf ("Shortcuts") + 1], "Cmd/Ctrl + Z");
    EXPECT_EQ (texts[texts.size() - 1], "Built with JUCE.");
    EXPECT_FALSE (content.extraLink.isVisible());

    // A long layer description wraps inside the value column, beside its one-line key.
    const auto& blocks = content.getBlocks();
    const auto shimmer = (size_t)texts.indexOf ("Shimmer", false, texts.indexOf ("Layers"));
    ASSERT_EQ (blocks[shimmer + 1].text.substring (0, 14), "Top: one note.");
    EXPECT_EQ (blocks[shimmer + 1].area.getX(), 199.0f);
    EXPECT_EQ (blocks[shimmer + 1].area.getRight(), 468.0f);
    EXPECT_GT (blocks[shimmer + 1].area.getHeight(), 1.5f * blocks[shimmer].area.getHeight());

    // The instance ID is the name of the bridge's folder, shown and copyable.
    const auto folder = bridgeFolderName();
    ASSERT_TRUE (folder.isNotEmpty());
    EXPECT_EQ (content.instanceIdLabel.getText(), folder);
    EXPECT_TRUE (content.copyIdButton.isEnabled());

    w.window->settle();
    savePng (captureOnScreen (w.editor), "shell/help");

    juce::SystemClipboard::copyTextToClipboard ("something else");
    w.clickInContent (content.copyIdButton);
    EXPECT_EQ (content.copyIdButton.getButtonText(), "Copied");
    EXPECT_EQ (readClipboardAsAnotherClient(), folder);
    w.window->settle();
    savePng (captureOnScreen (w.editor), "shell/help-instance-id-copied");

    // Close hides it and the editor shows again.
    click (*dynamic_cast<juce::Button*> (w.help.findChildWithID ("closeButton")));
    EXPECT_FALSE (w.help.isVisible());
    EXPECT_FALSE (w.editor.modalScrim.isVisible());

    // Copy ID reads so again a moment later (which also outlasts the opening heartbeat's delay).
    EXPECT_TRUE (waitUntil ([&] { return content.copyIdButton.getButtonText() == "Copy ID"; }, 5000));
}

TEST (EditorHelp, TheStatisticsToggleChangesTheStoredConsent)
{
    VELMORAN_REQUIRE_DISPLAY();
    HelpWindow w;
    auto& toggle = w.help.content.telemetryToggle;
    const auto config = w.fixture.processor->getTelemetryClient().getConfig();
    const auto stored = [&] { return tarvik::TelemetryClient (config).isTelemetryEnabled(); };

    ASSERT_FALSE (stored());
    EXPECT_FALSE (toggle.getToggleState());

    w.clickInContent (toggle);
    EXPECT_TRUE (stored());
    EXPECT_TRUE (toggle.getToggleState());

    w.clickInContent (toggle);
    EXPECT_FALSE (stored());
    EXPECT_FALSE (toggle.getToggleState());

    // The next editor starts from what is stored.
    w.clickInContent (toggle);
    w.window.reset();
    w.fixture.closeEditor();
    w.fixture.openEditor();
    EXPECT_TRUE (w.fixture.editor->helpComponent.content.telemetryToggle.getToggleState());
}

TEST (EditorHelp, LinksOpenTheConfiguredAddressesAndEmailOpensTheSupportDialog)
{
    VELMORAN_REQUIRE_DISPLAY();
    StandInOpener opener;
    const auto addresses = exampleAddresses();
    HelpWindow w (addresses);
    auto& content = w.help.content;

    for (const auto* name : {"Website", "Discord", "Documentation"})
        click (w.icon (name));
    for (auto* link : {&content.mcpLink, &content.termsLink, &content.noticesLink})
        w.clickInContent (*link);

    const juce::StringArray expected{addresses.siteUrl,     addresses.communityUrl, addresses.guideUrl,
                                     addresses.mcpSetupUrl, addresses.termsUrl,     addresses.noticesUrl};
    const auto lines = opener.waitForLines (2 * expected.size());
    EXPECT_EQ (lines.size(), 2 * expected.size());
    for (const auto& address : expected)
        EXPECT_TRUE (lines.contains (address)) << address;
    EXPECT_EQ (lines.indexOf ("call 2"), -1) << "the address alone, one argument per call";

    // The Email icon hands over to the support dialog and opens no page.
    click (w.icon ("Email"));
    EXPECT_FALSE (w.help.isVisible());
    ASSERT_TRUE (w.editor.supportDialog->isVisible());
    EXPECT_EQ (w.editor.supportDialog->getBounds(), juce::Rectangle<int> (0, 0, 600, 860));
    runMessagesFor (300);
    EXPECT_EQ (opener.readLines().size(), lines.size());
}

TEST (EditorHelp, TheChordAssistantButtonsOpenTheirConfiguredPages)
{
    VELMORAN_REQUIRE_DISPLAY();
    StandInOpener opener;
    ServiceEndpoints endpoints;
    endpoints.chatGptAssistantUrl = "https://chat.example/g/velmoran-chords";
    endpoints.geminiAssistantUrl = "https://gemini.example/gem/velmoran-chords?hl=en";
    const ScopedServiceEndpoints addresses (endpoints);
    EditorFixture fixture (2);
    installTolerantXErrorHandler();
    TestWindow window (*fixture.editor);
    auto& overlay = *fixture.editor->chordJsonOverlay;

    click (fixture.editor->chordJsonButton);
    ASSERT_TRUE (overlay.isVisible());
    click (overlay.chatGptButton);
    // Each opener is a process of its own: wait for the first before starting the second.
    ASSERT_EQ (opener.waitForLines (2).size(), 2);
    click (overlay.geminiButton);

    EXPECT_EQ (opener.waitForLines (4).joinIntoString ("|"),
               "call 1|" + endpoints.chatGptAssistantUrl + "|call 1|" + endpoints.geminiAssistantUrl);
    EXPECT_TRUE (overlay.isVisible());
}

TEST (EditorHelp, ASupportRequestCarriesTheEditorsProjectAndDismissingReturnsToHelp)
{
    VELMORAN_REQUIRE_DISPLAY();
    LoopbackHttpServer server ({200, R"({"ok": true})"});
    auto addresses = exampleAddresses();
    addresses.supportUrl = server.url ("/api/plugin-support");
    HelpWindow w (addresses);
    auto& support = *w.editor.supportDialog;
    const auto child = [&] (const char* id) { return support.findChildWithID (id); };

    click (w.icon ("Email"));
    ASSERT_TRUE (support.isVisible());
    auto& includeProject = *dynamic_cast<juce::ToggleButton*> (child ("includeProject"));
    EXPECT_FALSE (includeProject.getToggleState()) << "off each time it opens";
    EXPECT_TRUE (child ("replyEmail")->hasKeyboardFocus (true));

    ASSERT_TRUE (typeText ("player@example.com"));
    click (*child ("description"));
    ASSERT_TRUE (typeText ("Section B stops after two bars."));
    click (includeProject);
    w.window->settle();
    savePng (captureOnScreen (w.editor), "shell/support-from-help");
    click (*child ("sendButton"));

    ASSERT_TRUE (waitUntil ([&] { return support.getStatusText() == "Message sent."; }, kWaitMs))
        << support.getStatusText();
    ASSERT_EQ (server.requestCount(), 1);
    const auto body = juce::JSON::parse (server.requests().front().body);
    EXPECT_EQ (body["reply_email"].toString(), "player@example.com");
    EXPECT_EQ (body["message"].toString(), "Section B stops after two bars.");

    // The attached project is the editor's document, as a saved project holds it.
    const auto project = juce::JSON::parse (body["project_json"].toString());
    const auto* sections = project["project"]["sections"].getArray();
    ASSERT_NE (sections, nullptr) << body["project_json"].toString();
    ASSERT_EQ (sections->size(), 3);
    EXPECT_EQ ((*sections)[1]["name"].toString(), "B");
    EXPECT_EQ ((*sections)[1]["progression"].toString(), "F G Em Am");

    // Leaving the support dialog returns to the help dialog, in front.
    click (*child ("cancelButton"));
    EXPECT_FALSE (support.isVisible());
    EXPECT_TRUE (w.help.isVisible());
    const auto& wrapper = w.editor.contentWrapper;
    EXPECT_GT (wrapper.getIndexOfChildComponent (&w.help), wrapper.getIndexOfChildComponent (&w.editor.moodGenerator));
}
