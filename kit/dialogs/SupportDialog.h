#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvik
{
/**
    The maker's contact-support overlay: a small form over a dark scrim that covers the area its
    owner gives it. The owner supplies the current project through projectJsonProvider and hears
    through onDismiss when the dialog has hidden itself.
*/
class SupportDialog : public juce::Component
{
public:
    struct Config
    {
        juce::String productId;
        juce::String productName;
        juce::String version;
        juce::String format;
        juce::String projectToggleLabel;
        juce::String endpointUrl;
    };

    explicit SupportDialog (Config config);
    ~SupportDialog() override;

    /** Resets the form, shows the dialog in front and focuses the reply address. */
    void open (const juce::String& replyEmail);

    /** Hides the dialog, then calls onDismiss. */
    void dismiss();

    /** The form's box inside the dialog's area. */
    juce::Rectangle<int> getDialogBounds() const;

    const Config& getConfig() const noexcept { return config; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    std::function<juce::String()> projectJsonProvider;
    std::function<void()> onDismiss;

private:
    const Config config;
    juce::TextEditor emailEditor;
    juce::TextEditor descriptionEditor;
    juce::ToggleButton includeProjectToggle;
    juce::TextButton cancelButton{"Cancel"};
    juce::TextButton sendButton{"Send to TARVIK"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportDialog)
};
} // namespace tarvik
