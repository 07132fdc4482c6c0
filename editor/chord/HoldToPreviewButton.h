#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A button that auditions while it is held: onPress when pressed, onRelease when released
    or disabled mid-hold, always in pairs. */
class HoldToPreviewButton : public juce::TextButton
{
public:
    ~HoldToPreviewButton() override;

    std::function<void()> onPress;
    std::function<void()> onRelease;

    bool isHeld() const noexcept { return held; }

    /** Ends a hold from outside (the panel closing or applying): onRelease once, if held. */
    void endHold();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool held = false;
};
