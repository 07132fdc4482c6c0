#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look shared by the editor's modal panels: a dark body with a header band that holds
    the title, and a border. */
class PanelComponent : public juce::Component
{
public:
    static constexpr int kHeaderHeight = 55;

    ~PanelComponent() override;

    /** Drawn in the header band; nothing is drawn there when empty. Repaint after a change. */
    juce::String title;

    void paint (juce::Graphics& g) override;
};
