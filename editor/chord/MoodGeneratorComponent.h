#pragma once

#include "editor/widgets/PanelComponent.h"
#include "engine/SectionMode.h"
#include "mood/AmbientGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The mood panel behind the editor's "Mood Generator" button: a mood, a key, a bar count and
    four harmonic options, "Generate 5", which hands up to five different generated sections to
    the editor, and a legend of all moods whose rows and key chips choose mood and key.

    The panel never hides itself: the editor answers onClose. It keeps no document state; the
    editor reads the controls after onSettingsChanged and restores them without notifications.
    Message thread only.
*/
class MoodGeneratorComponent : public PanelComponent
{
public:
    /** Where generated sections come from: called as AmbientGenerator::generateSection is. */
    using SectionSource = std::function<SectionMode::SectionData (const juce::String& mood, const juce::String& key,
                                                                  int bars, const HarmonicSurpriseSettings& settings)>;

    /** A clickable legend row, as last painted. */
    struct MoodRowHitZone
    {
        juce::Rectangle<int> area;
        juce::String mood;
    };

    /** A clickable key chip of a legend row, as last painted. */
    struct KeyHitZone
    {
        juce::Rectangle<int> area;
        juce::String mood;
        juce::String key;
    };

    /** The option toggles: a rounded pill with a dot when on and a ring when off, in the
        button's colour under optionAccentColourId. */
    class HarmonicOptionButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                                   bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down) override;
    };

    /** The colour id under which each option button carries its accent. */
    static constexpr int optionAccentColourId = 0x2001201;

    /** Sections come from the panel's own generator, seeded unpredictably. */
    MoodGeneratorComponent();

    /** Sections come from the given source (a seeded generator, a script); descriptions and
        bar suggestions still come from the panel's own generator. */
    explicit MoodGeneratorComponent (SectionSource source);

    ~MoodGeneratorComponent() override;

    /** Asks for sections until five with different progressions are held (at most twenty
        tries, and one more taken unchecked when none was), hands them to onGenerated, then
        calls onClose. */
    void generate();

    /** Shows the selected mood's description and selects its suggested bar count, silently. */
    void updateDescription();

    /** Selects the bars item of this count, or shows the count as the box's text, silently. */
    void setSelectedBars (int bars);

    /** The bar count that generation uses, read from the bars box's text (readBarCount). */
    int readBars() const;

    /** A bar count text's leading integer (blanks and a sign allowed); 16 for none or a count
        of 0 or less, 128 for anything above 128 whatever its size. */
    static int readBarCount (const juce::String& text);

    /** The legend's hit zones and hover as the last paint and mouse move left them. */
    const std::vector<MoodRowHitZone>& getMoodRowZones() const noexcept { return moodRowZones; }
    const std::vector<KeyHitZone>& getKeyZones() const noexcept { return keyZones; }
    const juce::String& getHoveredMood() const noexcept { return hoveredMood; }
    const juce::String& getHoveredKey() const noexcept { return hoveredKey; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The generated sections (one to five, in the order generated). */
    std::function<void (const std::vector<SectionMode::SectionData>&)> onGenerated;
    /** Close was clicked, or a generation has finished. */
    std::function<void()> onClose;
    /** The user changed the mood, key, bars or an option, or clicked a key chip. */
    std::function<void()> onSettingsChanged;

private:
    AmbientGenerator generator;
    SectionSource sectionSource;

public:
    juce::TextButton closeButton { "Close" };
    juce::TextButton generateButton { "Generate 5" };
    juce::Label moodLabel { {}, "Mood:" };
    juce::ComboBox moodBox;
    juce::Label keyLabel { {}, "Key:" };
    juce::ComboBox keyBox;
    juce::Label barsLabel { {}, "Bars:" };
    juce::ComboBox barsBox;
    juce::Label moodDescriptionLabel;
    juce::String currentDescription;

private:
    HarmonicOptionButtonLookAndFeel optionLookAndFeel;

public:
    juce::TextButton fifthOfFifthButton { "Fifth of Fifth" };
    juce::TextButton tritoneSubButton { "Tritone Sub" };
    juce::TextButton chromaticMediantButton { "Chromatic Mediant" };
    juce::TextButton slashChordsButton { "Slash Chords" };

private:
    std::vector<MoodRowHitZone> moodRowZones;
    std::vector<KeyHitZone> keyZones;
    juce::String hoveredMood, hoveredKey;

    juce::String descriptionOf (const juce::String& mood) const;
    void showHover (const juce::String& mood, const juce::String& key);
    void paintLegend (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodGeneratorComponent)
};

/** The panel's colours on one of its combo boxes; the rest of their look is the editor's. */
void styleMoodComboBox (juce::ComboBox& box);
