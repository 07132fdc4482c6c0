/*
 * Connects the panel's controls, turns mouse positions over the painted legend into mood and key
 * choices, and collects generated sections. The combo boxes and toggles are themselves the
 * settings; generate reads them when it runs. Legend clicks and hovers are tested against the
 * zones that painting leaves behind, so they follow what was last drawn. The description label is
 * shared: hover texts replace it for a while, and currentDescription holds what is put back.
 * Changes by the user end in onSettingsChanged, whereas updateDescription and setSelectedBars stay
 * silent.
 */
#include "editor/chord/MoodGeneratorComponent.h"

#include "editor/chord/MoodPanelTables.h"
#include "editor/widgets/EditorPalette.h"

#include <algorithm>

namespace
{
constexpr int kSectionsPerPress = 5;
// Repeated and blank progressions use up tries too, so this limit ends the loop for a source that
// rarely varies.
constexpr int kTriesPerPress = 20;
constexpr int kDefaultBars = 16;
constexpr int kMaximumBars = 128;

constexpr float kMoodAndKeyFontHeight = 16.0f;
constexpr float kBarsFontHeight = 14.0f;
constexpr float kDescriptionFontHeight = 13.0f;

// Shares of the way from one colour to the other: 0.40 moves the secondary text colour 40% towards
// the accent, 0.52 moves the accent 52% towards the text colour.
constexpr float kOptionOffTextTowardsAccent = 0.40f;
constexpr float kOptionOnTextTowardsText = 0.52f;

const juce::Colour kSecondaryText { EditorPalette::kSecondaryText };

// Calling an empty std::function throws, so a callback nobody has set is skipped here.
void call (const std::function<void()>& callback)
{
    if (callback)
        callback();
}

/** Selects the first item showing the text; a box without one keeps its selection. */
void selectItemWithText (juce::ComboBox& box, const juce::String& text, juce::NotificationType notification)
{
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        if (box.getItemText (i) == text)
        {
            // The id is looked up from the index because the two differ: separators use up ids but
            // are not counted as items.
            box.setSelectedId (box.getItemId (i), notification);
            return;
        }
    }
}
} // namespace

MoodGeneratorComponent::MoodGeneratorComponent() : MoodGeneratorComponent (SectionSource()) {}

MoodGeneratorComponent::MoodGeneratorComponent (SectionSource source) : sectionSource (std::move (source))
{
    title = "Mood Generator";

    // An empty function counts as no source. The lambda holds this, which stays valid because the
    // panel cannot be copied and owns the function.
    if (!sectionSource)
        sectionSource = [this] (const juce::String& mood, const juce::String& key, int bars,
                                const HarmonicSurpriseSettings& settings)
        { return generator.generateSection (mood, key, bars, settings); };

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (EditorPalette::kSurface));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (EditorPalette::kText));
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { call (onClose); };
    addAndMakeVisible (closeButton);

    generateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (EditorPalette::kSurface));
    generateButton.setColour (juce::TextButton::textColourOffId, juce::Colour (EditorPalette::kAccent));
    generateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    generateButton.onClick = [this] { generate(); };
    addAndMakeVisible (generateButton);

    // Item ids count the separators between the legend groups, so later moods keep their ids.
    int moodId = 1;
    for (const auto& group : MoodPanelTables::legendGroups())
    {
        // With three moods in the first group, they get ids 1 to 3, the separator takes 4 and the
        // next group starts at 5.
        if (moodId > 1)
        {
            moodBox.addSeparator();
            ++moodId;
        }

        for (const auto& row : group.rows)
            moodBox.addItem (row.mood, moodId++);
    }

    moodLabel.setFont (juce::Font (kMoodAndKeyFontHeight));
    moodBox.setSelectedId (1, juce::dontSendNotification);
    // The mood box has a handler of its own because a new mood also brings a new description and
    // bar count.
    moodBox.onChange = [this]
    {
        updateDescription();
        call (onSettingsChanged);
    };

    // Ids start at 1 because a combo box uses 0 for "nothing selected".
    for (int i = 0; i < (int) AmbientGenerator::NOTE_NAMES.size(); ++i)
        keyBox.addItem (AmbientGenerator::NOTE_NAMES[(size_t) i], i + 1);

    keyLabel.setFont (juce::Font (kMoodAndKeyFontHeight));
    keyBox.setSelectedId (1, juce::dontSendNotification);

    int barsId = 1;
    for (const auto* bars : MoodPanelTables::barChoices())
        barsBox.addItem (bars, barsId++);

    barsLabel.setFont (juce::Font (kBarsFontHeight));
    // Stands only until updateDescription, at the end of the constructor, selects the first mood's
    // suggested count.
    setSelectedBars (kDefaultBars);
    // Counts missing from the list can be typed, which is why readBars parses the text instead of
    // mapping ids.
    barsBox.setEditableText (true);

    for (auto* box : { &keyBox, &barsBox })
        box->onChange = [this]
        {
            // The legend highlights the selected key, so it has to be drawn again.
            repaint();
            call (onSettingsChanged);
        };

    for (auto* box : { &moodBox, &keyBox, &barsBox })
    {
        styleMoodComboBox (*box);
        addAndMakeVisible (box);
    }

    moodDescriptionLabel.setFont (juce::Font (kDescriptionFontHeight));
    moodDescriptionLabel.setJustificationType (juce::Justification::centredLeft);
    moodDescriptionLabel.setMinimumHorizontalScale (1.0f); // long descriptions wrap

    for (auto* label : { &moodLabel, &keyLabel, &barsLabel, &moodDescriptionLabel })
    {
        label->setColour (juce::Label::textColourId, kSecondaryText);
        addAndMakeVisible (label);
    }

    struct Option
    {
        juce::TextButton* button;
        bool initiallyOn;
        juce::uint32 accent;
    };

    const Option options[] = {
        { &fifthOfFifthButton, false, EditorPalette::kBusy },
        { &tritoneSubButton, false, EditorPalette::kAccent },
        { &chromaticMediantButton, false, EditorPalette::kAccent },
        { &slashChordsButton, true, EditorPalette::kBassLayer },
    };

    for (const auto& option : options)
    {
        auto& button = *option.button;
        const auto accent = juce::Colour (option.accent);
        addAndMakeVisible (button);
        button.setClickingTogglesState (true);
        button.setToggleState (option.initiallyOn, juce::dontSendNotification);
        // The button only borrows the look and feel; the destructor takes it back.
        button.setLookAndFeel (&optionLookAndFeel);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // One look and feel draws all four buttons, so each carries its own accent under this id.
        button.setColour (optionAccentColourId, accent);
        button.setColour (juce::TextButton::textColourOffId,
                          kSecondaryText.interpolatedWith (accent, kOptionOffTextTowardsAccent));
        button.setColour (juce::TextButton::textColourOnId,
                          accent.interpolatedWith (juce::Colour (EditorPalette::kText), kOptionOnTextTowardsText));
        button.onClick = [this] { call (onSettingsChanged); };
        // The hover texts come from the buttons' enter and exit events.
        button.addMouseListener (this, false);
    }

    updateDescription();
}

MoodGeneratorComponent::~MoodGeneratorComponent()
{
    // Undoes the constructor's links while the look and feel and this listener still exist.
    for (auto* button : { &fifthOfFifthButton, &tritoneSubButton, &chromaticMediantButton, &slashChordsButton })
    {
        button->setLookAndFeel (nullptr);
        button->removeMouseListener (this);
    }
}

//==============================================================================
int MoodGeneratorComponent::readBarCount (const juce::String& text)
{
    // Traced: "  +12 bars" gives 12, "-8" and "abc" give 16, and "999999" stops at 999 and gives
    // 128.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // Saturates, so that a long number still reads as a large one.
    long long value = 0;
    // The limit is tested before each digit is added, so value never passes 1289 (128, then a 9)
    // and cannot overflow.
    while (*p >= '0' && *p <= '9' && value <= kMaximumBars)
        value = value * 10 + (p.getAndAdvance() - '0');

    if (negative)
        value = -value;

    // Also catches text without leading digits, where value is still 0.
    if (value <= 0)
        return kDefaultBars;

    return (int) std::min<long long> (value, kMaximumBars);
}

int MoodGeneratorComponent::readBars() const
{
    return readBarCount (barsBox.getText());
}

void MoodGeneratorComponent::generate()
{
    // Mood, key and options are read once, so each try asks for the same thing.
    const auto mood = moodBox.getText();
    const auto key = keyBox.getText();
    const HarmonicSurpriseSettings settings { .fifthOfFifth = fifthOfFifthButton.getToggleState(),
                                             .tritoneSub = tritoneSubButton.getToggleState(),
                                             .chromaticMediant = chromaticMediantButton.getToggleState(),
                                             .slashChords = slashChordsButton.getToggleState() };

    std::vector<SectionMode::SectionData> sections;
    juce::StringArray seen;

    // A source that repeats one progression is called twenty times and yields one section; one
    // that varies each time is called five times.
    for (int attempt = 0; attempt < kTriesPerPress && (int) sections.size() < kSectionsPerPress; ++attempt)
    {
        auto section = sectionSource (mood, key, readBars(), settings);
        // Only the comparison uses the trimmed text; the section is kept as the source returned
        // it. The text is a separate string, so it does not depend on the section that is moved
        // below.
        const auto text = section.progression.trim();

        if (text.isEmpty() || seen.contains (text))
            continue;

        seen.add (text);
        sections.push_back (std::move (section));
    }

    // A mood that never varied still hands over one section.
    if (sections.empty())
        sections.push_back (sectionSource (mood, key, readBars(), settings));

    // The list is a local passed by reference: a receiver that needs it after the call must copy
    // it. It goes out before onClose, so the sections have arrived by the time the panel is asked
    // to close.
    if (onGenerated)
        onGenerated (sections);

    call (onClose);
}

//==============================================================================
juce::String MoodGeneratorComponent::descriptionOf (const juce::String& mood) const
{
    // A mood without a profile gets an empty description.
    const auto* profile = generator.findProfile (mood);
    return profile != nullptr ? profile->description : juce::String();
}

// Overwrites the bar count with the mood's suggestion, so code that restores a saved mood and
// count has to set the count after this call.
void MoodGeneratorComponent::updateDescription()
{
    const auto mood = moodBox.getText();
    // Remembered apart from the label, because the hover texts overwrite the label.
    currentDescription = descriptionOf (mood);
    moodDescriptionLabel.setText (currentDescription, juce::dontSendNotification);
    setSelectedBars (generator.getSuggestedBars (mood));
    repaint();
}

void MoodGeneratorComponent::setSelectedBars (int bars)
{
    for (int i = 0; i < barsBox.getNumItems(); ++i)
    {
        // Compares numbers, not text, so an item counts by its leading integer.
        if (barsBox.getItemText (i).getIntValue() == bars)
        {
            barsBox.setSelectedId (barsBox.getItemId (i), juce::dontSendNotification);
            return;
        }
    }

    // A count without an item, say 13, stands as plain text, and readBars still reads it as 13. A
    // count of 200 would be shown as 200 but read as 128.
    barsBox.setText (juce::String (bars), juce::dontSendNotification);
}

//==============================================================================
void MoodGeneratorComponent::mouseEnter (const juce::MouseEvent& event)
{
    // The panel listens to the option buttons as well as to itself, so the component the event
    // came from decides what to show.
    const auto* source = event.eventComponent;
    juce::String hover;

    if (source == &fifthOfFifthButton)
        hover = MoodPanelTables::kFifthOfFifthHover;
    else if (source == &tritoneSubButton)
        hover = MoodPanelTables::kTritoneSubHover;
    else if (source == &chromaticMediantButton)
        hover = MoodPanelTables::kChromaticMediantHover;
    else if (source == &slashChordsButton)
        hover = MoodPanelTables::slashChordsHover (moodBox.getText());
    else
        return;

    moodDescriptionLabel.setText (hover, juce::dontSendNotification);
}

void MoodGeneratorComponent::mouseExit (const juce::MouseEvent& event)
{
    const auto* source = event.eventComponent;

    // The pointer has left an option button: its hover text gives way to the mood's description.
    if (source == &fifthOfFifthButton || source == &tritoneSubButton || source == &chromaticMediantButton ||
        source == &slashChordsButton)
    {
        moodDescriptionLabel.setText (currentDescription, juce::dontSendNotification);
        return;
    }

    // Leaving the panel, which includes moving onto one of its child controls, drops the legend
    // hover. With nothing hovered there is nothing to restore or repaint.
    if (source == this && hoveredMood.isNotEmpty())
    {
        hoveredMood.clear();
        hoveredKey.clear();
        moodDescriptionLabel.setText (currentDescription, juce::dontSendNotification);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void MoodGeneratorComponent::mouseMove (const juce::MouseEvent& event)
{
    // Events from the option buttons carry positions relative to the button, which would hit the
    // wrong legend zones.
    if (event.eventComponent != this)
        return;

    const auto point = event.getPosition();
    juce::String mood, key;

    // Chips lie on top of their row's band, so they are tried first. A hit on the row alone leaves
    // the key empty, and a miss leaves both empty, which showHover takes as the end of the hover.
    if (const auto chip = std::find_if (keyZones.begin(), keyZones.end(),
                                        [point] (const auto& zone) { return zone.area.contains (point); });
        chip != keyZones.end())
    {
        mood = chip->mood;
        key = chip->key;
    }
    else if (const auto row = std::find_if (moodRowZones.begin(), moodRowZones.end(),
                                            [point] (const auto& zone) { return zone.area.contains (point); });
             row != moodRowZones.end())
    {
        mood = row->mood;
    }

    showHover (mood, key);
}

void MoodGeneratorComponent::showHover (const juce::String& mood, const juce::String& key)
{
    // Mouse moves arrive in quick succession; the legend is repainted only when the hovered row or
    // chip changes.
    if (mood == hoveredMood && key == hoveredKey)
        return;

    hoveredMood = mood;
    hoveredKey = key;

    const auto hovering = mood.isNotEmpty();
    moodDescriptionLabel.setText (hovering ? descriptionOf (mood) : currentDescription, juce::dontSendNotification);
    setMouseCursor (hovering ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MoodGeneratorComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;

    const auto point = event.getPosition();

    for (const auto& chip : keyZones)
    {
        if (chip.area.contains (point))
        {
            // Both boxes change silently so that the single onSettingsChanged below reports mood
            // and key together. As the mood box's handler does not run, updateDescription is
            // called by hand. Clicking the chip already selected therefore still resets the bars
            // and reports a change.
            selectItemWithText (moodBox, chip.mood, juce::dontSendNotification);
            selectItemWithText (keyBox, chip.key, juce::dontSendNotification);
            updateDescription();
            call (onSettingsChanged);
            return;
        }
    }

    // The box reports the change asynchronously, and only when the mood differs.
    for (const auto& row : moodRowZones)
    {
        if (row.area.contains (point))
        {
            // The description, bars and onSettingsChanged follow from the mood box's own handler.
            // Clicking the selected row changes nothing, so a bar count set by hand survives.
            selectItemWithText (moodBox, row.mood, juce::sendNotificationAsync);
            return;
        }
    }
}

void MoodGeneratorComponent::resized()
{
    // The header buttons and bars controls hang from the right edge, the others from the left. At
    // width 500, Generate spans 305 to 395 and Close 405 to 475.
    const auto width = getWidth();
    closeButton.setBounds (width - 95, 14, 70, 28);
    generateButton.setBounds (width - 195, 14, 90, 28);
    moodLabel.setBounds (25, 68, 50, 30);
    moodBox.setBounds (80, 68, 110, 30);
    keyLabel.setBounds (210, 68, 35, 30);
    keyBox.setBounds (250, 68, 60, 30);
    slashChordsButton.setBounds (322, 69, 130, 28);
    // The description ends at width - 122, exactly where the bars label begins.
    moodDescriptionLabel.setBounds (25, 106, width - 147, 44);
    barsLabel.setBounds (width - 122, 107, 35, 20);
    barsBox.setBounds (width - 85, 106, 58, 22);
    // The option row has gaps of 8 and ends at y 180, above the subtitle that paint draws at 190;
    // moving it down would run into the painted text.
    fifthOfFifthButton.setBounds (25, 152, 127, 28);
    tritoneSubButton.setBounds (160, 152, 123, 28);
    chromaticMediantButton.setBounds (291, 152, 164, 28);
}
