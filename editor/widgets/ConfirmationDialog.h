#pragma once

#include "editor/widgets/PanelComponent.h"

#include <functional>

/**
    The editor's one yes/no panel: a question with one pending action that runs on Confirm.
    Either button hides the dialog and then calls onClosed; the action runs in between, so an
    action may ask a new question and leave it open.
*/
class ConfirmationDialog : public PanelComponent, public juce::Button::Listener
{
public:
    ConfirmationDialog();
    ~ConfirmationDialog() override;

    /** Called after either button, once the dialog is hidden. */
    std::function<void()> onClosed;

    juce::String message;

    /** Runs on Confirm; replaced (the previous one destroyed unrun) by every question. */
    std::function<void()> pendingAction;

    juce::TextButton confirmButton { "Confirm" };
    juce::TextButton cancelButton { "Cancel" };

    /** Puts a question: title, message, confirm-button text and action; shows the dialog in
        front with the keyboard focus. The owner lays out the editor afterwards. */
    void ask (const juce::String& newTitle, const juce::String& newMessage, const juce::String& confirmText,
              std::function<void()> action);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmationDialog)
};
