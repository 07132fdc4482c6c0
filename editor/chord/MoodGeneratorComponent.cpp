#include "editor/chord/MoodGeneratorComponent.h"

namespace
{
// Item ids follow a list in which two separators take the ids 7 and 13.
constexpr const char* kMoodItems[] = { "Space", "Forest", "Water",  "Desert", "Night", "Aurora", nullptr, "Tribal", "Meadow",
                                       "Fog",   "Smoke",  "Sands", nullptr,  "Velvet", "Noir",  "Rust",   "Glass",  "Ember" };
constexpr const char* kBarItems[] = { "4", "8", "12", "16", "24", "32", "48", "64" };

constexpr int kMaximumSections = 5;
constexpr int kMaximumAttempts = 20;
constexpr int kDefaultBars = 16;
constexpr int kMaximumBars = 128;

const juce::Colour kPanelColour { 0xff181825 };
const juce::Colour kOutlineColour { 0xff585b70 };
const juce::Colour kLabelColour { 0xffbac2de };
} // namespace

MoodGeneratorComponent::MoodGeneratorComponent()
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (generateButton);
    generateButton.onClick = [this] { generate(); };

    for (int i = 0; i < (int) std::size (kMoodItems); ++i)
    {
        if (kMoodItems[i] != nullptr)
            moodBox.addItem (kMoodItems[i], i + 1);
        else
            moodBox.addSeparator();
    }
    moodBox.setSelectedId (1, juce::dontSendNotification);
    moodBox.onChange = [this]
    {
        updateDescription();
        if (onSettingsChanged)
            onSettingsChanged();
    };

    for (int i = 0; i < (int) AmbientGenerator::NOTE_NAMES.size(); ++i)
        keyBox.addItem (AmbientGenerator::NOTE_NAMES[(size_t) i], i + 1);
    keyBox.setSelectedId (1, juce::dontSendNotification);

    for (int i = 0; i < (int) std::size (kBarItems); ++i)
        barsBox.addItem (kBarItems[i], i + 1);
    barsBox.setSelectedId (4, juce::dontSendNotification);
    barsBox.setEditableText (true);

    for (auto* box : { &keyBox, &barsBox })
        box->onChange = [this]
        {
            repaint();
            if (onSettingsChanged)
                onSettingsChanged();
        };

    for (auto* label : { &moodLabel, &keyLabel, &barsLabel, &moodDescriptionLabel })
    {
        label->setColour (juce::Label::textColourId, kLabelColour);
        addAndMakeVisible (label);
    }

    for (auto* box : { &moodBox, &keyBox, &barsBox })
        addAndMakeVisible (box);

    for (auto* option : { &fifthOfFifthButton, &tritoneSubButton, &chromaticMediantButton, &slashChordsButton })
    {
        option->setClickingTogglesState (true);
        option->onClick = [this]
        {
            if (onSettingsChanged)
                onSettingsChanged();
        };
        addAndMakeVisible (option);
    }
    slashChordsButton.setToggleState (true, juce::dontSendNotification);

    updateDescription();
}

MoodGeneratorComponent::~MoodGeneratorComponent() = default;

int MoodGeneratorComponent::readBars() const
{
    const auto bars = barsBox.getText().trimStart().getIntValue();
    return bars <= 0 ? kDefaultBars : juce::jmin (bars, kMaximumBars);
}

void MoodGeneratorComponent::generate()
{
    const auto mood = moodBox.getText();
    const auto key = keyBox.getText();
    const HarmonicSurpriseSettings settings { fifthOfFifthButton.getToggleState(),
                                              tritoneSubButton.getToggleState(),
                                              chromaticMediantButton.getToggleState(),
                                              slashChordsButton.getToggleState() };

    std::vector<SectionMode::SectionData> sections;
    juce::StringArray seen;

    for (int attempt = 0; attempt < kMaximumAttempts && (int) sections.size() < kMaximumSections; ++attempt)
    {
        auto section = generator.generateSection (mood, key, readBars(), settings);
        const auto text = section.progression.trim();

        if (text.isEmpty() || seen.contains (text))
            continue;

        seen.add (text);
        sections.push_back (std::move (section));
    }

    if (sections.empty())
        sections.push_back (generator.generateSection (mood, key, readBars(), settings));

    if (onGenerated)
        onGenerated (sections);

    if (onClose)
        onClose();
}

void MoodGeneratorComponent::updateDescription()
{
    const auto mood = moodBox.getText();
    const auto* profile = generator.findProfile (mood);
    currentDescription = profile != nullptr ? profile->description : juce::String();
    moodDescriptionLabel.setText (currentDescription, juce::dontSendNotification);
    setSelectedBars (generator.getSuggestedBars (mood));
    repaint();
}

void MoodGeneratorComponent::setSelectedBars (int bars)
{
    for (int i = 0; i < barsBox.getNumItems(); ++i)
    {
        if (barsBox.getItemText (i).getIntValue() == bars)
        {
            barsBox.setSelectedId (barsBox.getItemId (i), juce::dontSendNotification);
            return;
        }
    }

    barsBox.setText (juce::String (bars), juce::dontSendNotification);
}

void MoodGeneratorComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (kPanelColour);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (kOutlineColour);
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}

void MoodGeneratorComponent::resized()
{
    const auto width = getWidth();
    closeButton.setBounds (width - 95, 14, 70, 28);
    generateButton.setBounds (width - 195, 14, 90, 28);
    moodLabel.setBounds (25, 68, 50, 30);
    moodBox.setBounds (80, 68, 110, 30);
    keyLabel.setBounds (210, 68, 35, 30);
    keyBox.setBounds (250, 68, 60, 30);
    slashChordsButton.setBounds (322, 69, 130, 28);
    moodDescriptionLabel.setBounds (25, 106, width - 147, 44);
    barsLabel.setBounds (width - 122, 107, 35, 20);
    barsBox.setBounds (width - 85, 106, 58, 22);
    fifthOfFifthButton.setBounds (25, 152, 127, 28);
    tritoneSubButton.setBounds (160, 152, 123, 28);
    chromaticMediantButton.setBounds (291, 152, 164, 28);
}
