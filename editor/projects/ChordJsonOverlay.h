#pragma once

#include "editor/projects/ChordPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The full-editor panel in which chord presets are edited or pasted as JSON and applied: a
    text field, APPLY and Close, a Paste button that takes only recognised JSON from the
    clipboard, and two buttons that open the chord assistants. Invalid text shows a message
    and keeps the overlay open; accepted presets go to the owner, then the overlay hides
    itself and calls onClosed.
*/
class ChordJsonOverlay : public juce::Component
{
public:
    ChordJsonOverlay();
    ~ChordJsonOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reads one preset (see ChordPreset::fromJson). */
    static bool parsePreset (const juce::var& json, ChordPreset& preset, juce::String& error);

    /** Parses the text field and hands the presets on, or shows why it cannot. */
    void applyJson();

    /** The message in the error line and a red outline on the text field for 500 ms. */
    void showError (const juce::String& message);

    std::function<void (const ChordPreset&)> onApplyPreset;
    std::function<void (const std::vector<ChordPreset>&)> onApplyPresets;
    std::function<void()> onClosed;

    /** The chord assistant pages the two assistant buttons open in the browser (the owner
        takes them from the service addresses); an empty address opens nothing. */
    struct AssistantPages
    {
        juce::String chatGpt;
        juce::String gemini;
    };

    AssistantPages assistantPages;

    // Children, reachable by the owner (it fills the text field and clears the error line
    // when it opens the overlay) and by tests.
    juce::TextEditor jsonEditor;
    juce::DrawableButton chatGptButton { "ChatGPT", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton geminiButton { "Gemini", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton pasteButton { "Paste", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton applyButton { "APPLY" };
    juce::TextButton closeButton { "Close" };
    juce::Label pasteHint { {}, "Paste from clipboard" };
    juce::Label errorLabel;

private:
    void setupAssistantButton (juce::DrawableButton& button, const char* svgText, const juce::String& tooltip);
    void pasteFromClipboard();
    void close();
    void setOutlineColour (juce::Colour outline, juce::Colour focusedOutline);

    // Puts the outline back after an error; stops with the overlay.
    struct OutlineReset : juce::Timer
    {
        std::function<void()> onExpiry;

        void timerCallback() override
        {
            stopTimer();
            onExpiry();
        }
    };

    OutlineReset outlineReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordJsonOverlay)
};
