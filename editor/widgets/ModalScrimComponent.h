#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The translucent sheet laid over the editor while a panel is open. It swallows clicks, so a
    click outside the open panel reaches nothing, even while it is not dimmed. */
class ModalScrimComponent : public juce::Component
{
public:
    static constexpr juce::uint32 kScrimColour = 0xD9181825;

    ~ModalScrimComponent() override;

    /** Paints the translucent fill when true; repaint after a change. */
    bool dimmed = true;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
};
