#pragma once

#include "kit/services/TelemetryClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvik
{
/** The maker's first-run welcome and consent overlay.

    The owner adds it hidden over its whole area and calls showIfNeeded() once; the telemetry
    client decides from the stored welcome version whether it is due. The consent toggle
    starts from the user's stored choice for the current consent version, off when there is
    none. Continue stores the choice and the acknowledgement through the telemetry client,
    hides the dialog and then calls onContinue.
*/
class WelcomeDialog : public juce::Component
{
public:
    struct Config
    {
        juce::String description;
        juce::String termsUrl;
    };

    /** Continue and other buttons of this dialog. */
    class DialogButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    /** The consent toggle: a rounded box with a tick and a bold caption. */
    class ToggleLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    };

    /** A text link that opens its page through the safe opener, never through a shell. */
    class LinkButton : public juce::HyperlinkButton
    {
    public:
        LinkButton (const juce::String& caption, juce::String address);

    protected:
        void clicked() override;
        void clicked (const juce::ModifierKeys&) override { clicked(); }
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        juce::String address;
    };

    WelcomeDialog (TelemetryClient& telemetry, Config config);
    ~WelcomeDialog() override;

    /** Called by Continue after the dialog has hidden itself, with the stored consent. */
    std::function<void (bool consent)> onContinue;

    /** Shows the dialog when the welcome is due; true when it is now visible. */
    bool showIfNeeded();

    /** What Continue does: stores the consent and the acknowledgement, hides, calls back. */
    void complete();

    /** The dialog box inside the given area. */
    juce::Rectangle<int> getDialogBounds (juce::Rectangle<int> area) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TelemetryClient& telemetry;
    juce::String productName;
    juce::String description;

    DialogButtonLookAndFeel buttonLookAndFeel;
    ToggleLookAndFeel toggleLookAndFeel;

    juce::ToggleButton consentToggle;
    LinkButton termsLink;
    juce::TextButton continueButton { "Continue" };

    juce::Rectangle<int> descriptionArea, headingArea, disclosureArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeDialog)
};
} // namespace tarvik
