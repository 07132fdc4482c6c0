#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace tarvik
{
/** One block of a product's help: a heading, a paragraph and key/value rows. */
struct HelpSection
{
    juce::String title;
    juce::String body;
    std::vector<std::pair<juce::String, juce::String>> rows;
};

/** What a product shows in its help dialog. Empty addresses hide their links. */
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
};

/**
    The maker's "Help & Privacy" overlay: a box over a dark scrim that covers whatever area its
    owner gives it. The owner writes the update state, the instance ID and the usage-statistics
    toggle into `content`, and hears back through three callbacks.
*/
class HelpDialog : public juce::Component
{
public:
    /** The scrolling part of the box: help sections, the MCP block and the privacy block. */
    class Content : public juce::Component
    {
    public:
        explicit Content (HelpDialog& ownerDialog);
        ~Content() override;

        void paint (juce::Graphics& g) override;

        /** Lays the texts out for a content width and sets the content's size. */
        void layout (int width);

        /** The page the update link opens; the link shows it as its tooltip. */
        void setUpdateAddress (const juce::String& address);

        juce::String latestVersion; // not empty while an update is available
        juce::String updateAddress;
        juce::String instanceId;
        juce::HyperlinkButton updateLink{"Download update", {}};
        juce::ToggleButton telemetryToggle;
        juce::TextButton copyIdButton{"Copy ID"};
        juce::Label instanceIdLabel;

    private:
        HelpDialog& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    explicit HelpDialog (HelpDialogConfig config);
    ~HelpDialog() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    const HelpDialogConfig& getConfig() const noexcept { return config; }

    /** The centred box for a dialog of this size. */
    static juce::Rectangle<int> boxBounds (int width, int height);

    std::function<void()> onClose; // after the dialog hid itself
    std::function<void()> onContactSupport;
    std::function<void (bool enabled)> onTelemetryToggled;

private:
    void close();

    HelpDialogConfig config;

public:
    Content content{*this};

private:
    juce::Viewport viewport;
    juce::TextButton closeButton{"Close"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpDialog)
};
} // namespace tarvik
