#pragma once

#include "kit/dialogs/DialogToggleLookAndFeel.h"
#include "kit/services/SupportRequestClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvik
{
/**
    The maker's contact-support overlay: a small form over a dark scrim covering the area its
    owner gives it, with the reply address, a description, an optional toggle that attaches
    the current project (off each time the dialog opens) and the buttons Cancel and
    "Send to TARVIK". It checks the form, sends it through its own SupportRequestClient and
    shows the outcome in a status line.

    Cancel, Close and Escape abort a request under way and hide the dialog at once; a later
    open() starts a fresh form that can be sent straight away. The owner supplies the project
    through projectJsonProvider and hears through onDismiss when the dialog has hidden itself.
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

    static constexpr int kRequestTimeoutMs = 10000;

    /** Cancel and Send: filled faces that lean toward the hover colour. */
    class DialogButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&,
                                   juce::Button&,
                                   const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics&,
                             juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    /** The include-project toggle. */
    class ToggleLookAndFeel : public DialogToggleLookAndFeel
    {
    public:
        ToggleLookAndFeel() : DialogToggleLookAndFeel (12.5f) {}
    };

    /** The two text fields: rounded, with a thicker accent outline while focused. */
    class RoundedInputLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };

    explicit SupportDialog (Config config);
    ~SupportDialog() override;

    /** Returns the current project as JSON text, or an empty text when it cannot be captured. */
    std::function<juce::String()> projectJsonProvider;
    /** Called after the dialog has hidden itself (Cancel, Close, Escape). */
    std::function<void()> onDismiss;

    /** Resets the form, shows the dialog in front and focuses the reply address. */
    void open (const juce::String& replyEmail);

    /** Aborts a request under way, hides the dialog, then calls onDismiss. */
    void dismiss();

    /** The form's box inside the dialog's area. */
    juce::Rectangle<int> getDialogBounds() const;

    const Config& getConfig() const noexcept { return config; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    bool isStatusError() const noexcept { return statusIsError; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void focusGained (FocusChangeType) override;

private:
    void sendRequest();
    void finishRequest (const SupportResponse& response);
    void setSending (bool sending);
    void showStatus (const juce::String& text, bool isError);

    const Config config;
    SupportRequestClient client;

    DialogButtonLookAndFeel buttonLookAndFeel;
    ToggleLookAndFeel toggleLookAndFeel;
    RoundedInputLookAndFeel inputLookAndFeel;

    /** A text field that reports losing the focus at once (the framework's own report comes
        later, as a message). */
    struct FormField : juce::TextEditor
    {
        void focusLost (FocusChangeType cause) override
        {
            juce::TextEditor::focusLost (cause);
            if (onFocusLostNow)
                onFocusLostNow();
        }

        std::function<void()> onFocusLostNow;
    };

    FormField emailEditor;
    FormField descriptionEditor;
    juce::ToggleButton includeProjectToggle;
    juce::TextButton cancelButton{ "Cancel" };
    juce::TextButton sendButton{ "Send to TARVIK" };

    // The field that had the focus last; it gets it back when the dialog itself is given
    // the focus (an owner bringing it to the front with the focus).
    juce::TextEditor* lastFocusedField = &emailEditor;

    juce::String statusText;
    bool statusIsError = false;
    bool sent = false;

    juce::Rectangle<int> emailLabelArea, descriptionLabelArea, noteArea, statusArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportDialog)
};
} // namespace tarvik
