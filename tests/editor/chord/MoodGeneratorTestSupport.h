#pragma once

// The mood panel's test fixtures: a section source that records its calls and returns scripted
// progressions, and a stand-in for the editor that shows the panel where the editor does.

#include "editor/chord/MoodGeneratorComponent.h"
#include "editor/widgets/CustomLookAndFeel.h"
#include "kit/ui/PopupMenuPlacement.h"

#include <vector>

namespace velmoran::test
{
/** Returns the scripted progressions in turn (the last one again once they run out) and
    records what each call was asked for. */
class ScriptedSections
{
public:
    struct Call
    {
        juce::String mood;
        juce::String key;
        int bars;
        HarmonicSurpriseSettings settings;
    };

    explicit ScriptedSections (std::vector<juce::String> progressionsToReturn)
        : progressions (std::move (progressionsToReturn))
    {
    }

    MoodGeneratorComponent::SectionSource source()
    {
        return [this] (const juce::String& mood, const juce::String& key, int bars,
                       const HarmonicSurpriseSettings& settings)
        {
            calls.push_back ({ mood, key, bars, settings });
            if (onCall)
                onCall();

            SectionMode::SectionData section;
            section.name = "call " + juce::String ((int) calls.size());
            section.progression = progressions[std::min (calls.size(), progressions.size()) - 1];
            return section;
        };
    }

    std::vector<juce::String> progressions;
    std::vector<Call> calls;
    std::function<void()> onCall;
};

/** What the panel's callbacks were called with, in order. */
struct PanelLog
{
    explicit PanelLog (MoodGeneratorComponent& panel)
    {
        panel.onGenerated = [this] (const std::vector<SectionMode::SectionData>& sections)
        {
            generated.push_back (sections);
            events.add ("generated");
        };
        panel.onClose = [this] { events.add ("close"); };
        panel.onSettingsChanged = [this]
        {
            ++settingsChanges;
            events.add ("settings");
        };
    }

    std::vector<std::vector<SectionMode::SectionData>> generated;
    juce::StringArray events;
    int settingsChanges = 0;
};

/** The editor around the panel: its look-and-feel and popup-menu host on a 600 x 860 canvas,
    the panel at the place the editor gives it. */
class MoodPanelStandIn : public juce::Component
{
public:
    static inline const juce::Rectangle<int> kPanelBounds { 60, 94, 480, 672 };

    explicit MoodPanelStandIn (MoodGeneratorComponent::SectionSource source = {}) : panel (std::move (source))
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);
        addAndMakeVisible (menuHost);
        panel.setBounds (kPanelBounds);
        setSize (600, 860);
    }

    ~MoodPanelStandIn() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e2e)); }

    CustomLookAndFeel lookAndFeel;
    MoodGeneratorComponent panel;
    tarvik::PopupMenuPlacement::Host menuHost;
};

/** The mood's description as the panel's generator knows it. */
inline juce::String descriptionOf (const juce::String& mood)
{
    static const AmbientGenerator generator;
    const auto* profile = generator.findProfile (mood);
    return profile != nullptr ? profile->description : juce::String();
}

inline int suggestedBarsOf (const juce::String& mood)
{
    static const AmbientGenerator generator;
    return generator.getSuggestedBars (mood);
}
} // namespace velmoran::test
