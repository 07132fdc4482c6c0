#pragma once

#include "editor/projects/ChordPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The full-editor panel in which chord presets are edited or pasted as JSON and applied. It
    hands accepted presets to its owner and calls onClosed after hiding itself.
*/
class ChordJsonOverlay : public juce::Component
{
public:
    ChordJsonOverlay();
    ~ChordJsonOverlay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (const ChordPreset&)> onApplyPreset;
    std::function<void (const std::vector<ChordPreset>&)> onApplyPresets;
    std::function<void()> onClosed;

    juce::TextEditor jsonEditor;
    juce::TextButton applyButton { "APPLY" };
    juce::TextButton closeButton { "Close" };
    juce::Label errorLabel;

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordJsonOverlay)
};
