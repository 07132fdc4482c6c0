#pragma once

#include "kit/dialogs/SafeLinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik
{
/** One block of a product's help: a heading, a paragraph and key/value rows; empty parts are
    not drawn. */
struct HelpSection
{
    juce::String title;
    juce::String body;
    std::vector<std::pair<juce::String, juce::String>> rows;
};

/** The maker's pages the help dialog links to; an empty address opens nothing. */
struct MakerLinks
{
    juce::String siteUrl;
    juce::String communityUrl;
    juce::String contactUrl;
    juce::String mcpSetupUrl;
    juce::String termsUrl;
    juce::String noticesUrl;
};

/** What a product shows in its help dialog. An empty guideUrl, mcpDescription or
    extraLinkUrl hides its icon, block or link. */
struct HelpDialogConfig
{
    juce::String productName;
    juce::String version;
    juce::String guideUrl;
    std::vector<HelpSection> sections;
    juce::String mcpDescription;
    juce::String creditsText;
    juce::String extraLinkText;
    juce::String extraLinkUrl;
    MakerLinks makerLinks;
};

/**
    The maker's "Help & Privacy" overlay: a box over a dark scrim covering the area its owner
    gives it, with the product's help sections, the AI-client (MCP) block with the instance ID
    and Copy ID, the privacy block with the usage-statistics toggle, the notices, four icon
    links, Close and the version.

    The owner writes the update state (content.latestVersion, content.updateLink's address,
    then resized()), the instance ID (content.instanceId, content.instanceIdLabel and whether
    content.copyIdButton is enabled) and the toggle's state, and hears back through the three
    callbacks. Every link opens through the safe opener. Message thread only.
*/
class HelpDialog : public juce::Component
{
public:
    /** Buttons with a dark rounded face and an accent outline while focused. */
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();

        void drawButtonBackground (juce::Graphics&,
                                   juce::Button&,
                                   const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    /** The scrolling part of the box. */
    class Content : public juce::Component
    {
    public:
        /** One laid-out text, in content coordinates. */
        struct TextBlock
        {
            juce::String text;
            std::unique_ptr<juce::TextLayout> textLayout;
            juce::Rectangle<float> area;
        };

        explicit Content (HelpDialog& ownerDialog);

        void paint (juce::Graphics&) override;

        /** Lays the content out for a content width and sets the content's size. */
        void layout (int width);

        /** Adds one wrapped text block; returns its height in whole pixels. */
        int
        addText (const juce::String& text, int x, int y, int width, float fontHeight, juce::Colour colour, bool bold);

        const std::vector<TextBlock>& getBlocks() const noexcept { return blocks; }
        juce::Rectangle<int> getUpdateCard() const noexcept { return updateCard; }
        juce::Rectangle<int> getMcpCard() const noexcept { return mcpCard; }

        juce::String latestVersion; // not empty while an update is available
        juce::String instanceId;    // the AI-client bridge's instance ID
        SafeLinkButton updateLink;  // its address is the download page
        juce::ToggleButton telemetryToggle;
        juce::TextButton copyIdButton{ "Copy ID" };
        juce::Label instanceIdLabel;

    private:
        void copyInstanceId();

        HelpDialog& owner;
        std::vector<TextBlock> blocks;
        juce::Rectangle<int> updateCard, mcpCard;

    public:
        SafeLinkButton mcpLink, termsLink, noticesLink, extraLink;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    explicit HelpDialog (HelpDialogConfig config);
    ~HelpDialog() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    const HelpDialogConfig& getConfig() const noexcept { return config; }

    /** The centred box for a dialog of this size. */
    static juce::Rectangle<int> boxBounds (int width, int height);

    /** After the dialog hid itself by Close or Escape. */
    std::function<void()> onClose;
    /** The Email icon; when unset the icon opens the maker's contact page. */
    std::function<void()> onContactSupport;
    /** The usage-statistics toggle was clicked; its new state. */
    std::function<void (bool enabled)> onTelemetryToggled;

private:
    void close();
    void setupIcon (juce::DrawableButton& button,
                    const char* svgText,
                    const juce::String& tooltip,
                    const juce::String& address);

    LookAndFeel lookAndFeel;
    HelpDialogConfig config;

public:
    Content content{ *this };

private:
    juce::Viewport viewport;
    juce::TextButton closeButton{ "Close" };
    juce::DrawableButton websiteButton{ "Website", juce::DrawableButton::ImageFitted };
    juce::DrawableButton discordButton{ "Discord", juce::DrawableButton::ImageFitted };
    juce::DrawableButton emailButton{ "Email", juce::DrawableButton::ImageFitted };
    juce::DrawableButton guideButton{ "Documentation", juce::DrawableButton::ImageFitted };
    juce::TooltipWindow tooltipWindow{ nullptr, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpDialog)
};
} // namespace tarvik
