#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A suggested chord painted as a card: a marker, the chord label and the reason for it;
    the first-ranked suggestion carries an accent bar. */
class ContextualChordSuggestionButton : public juce::TextButton
{
public:
    ~ContextualChordSuggestionButton() override;

    juce::String label;
    juce::String reason;
    bool primary = false;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Where a card of these bounds draws its marker (centre), label and reason. */
    struct Geometry
    {
        juce::Point<float> markerCentre;
        juce::Rectangle<int> label;
        juce::Rectangle<int> reason;
    };

    static Geometry geometryFor (juce::Rectangle<int> bounds);
};
