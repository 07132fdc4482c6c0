// The mood panel in a window under real X input: legend rows and key chips choose mood and key,
// hovering shows descriptions and highlights, the option hover texts, and "Generate 5" clicked
// after choosing everything with the mouse and the keyboard.

#include "engine/ChordEngine.h"
#include "tests/editor/chord/MoodGeneratorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

#include <memory>
#include <set>

using namespace velmoran::test;

namespace
{
// Opaque ground under the legend; the expected band colours are translucent tints blended over it.
constexpr juce::uint32 kPanelBody = 0xff181825;
constexpr int kTicksPerBar = 512;

// The members are built in the order editor, panel reference, log, window. The window goes first
// on destruction, while the editor it shows is still alive.
class MoodPanelInput : public testing::Test
{
protected:
    // The window is made here and not with the other members, so that the display check comes
    // before it.
    void SetUp() override
    {
        VELMORAN_REQUIRE_DISPLAY();
        window = std::make_unique<TestWindow> (editor);
    }

    /** Somewhere in a legend row away from its key chips: the scale column. */
    static juce::Point<int> inRow (const MoodGeneratorComponent::MoodRowHitZone& row)
    {
        return { 150, row.area.getCentreY() };
    }

    // The result of the search is dereferenced unchecked, so the mood must be one the legend
    // shows, spelled exactly.
    const MoodGeneratorComponent::MoodRowHitZone& rowOf (const juce::String& mood) const
    {
        const auto& rows = panel.getMoodRowZones();
        return *std::find_if (rows.begin(), rows.end(), [&] (const auto& row) { return row.mood == mood; });
    }

    MoodPanelStandIn editor;
    MoodGeneratorComponent& panel = editor.panel;
    PanelLog log { panel };
    std::unique_ptr<TestWindow> window;
};

TEST_F (MoodPanelInput, EveryLegendRowChoosesItsMood)
{
    const auto rows = panel.getMoodRowZones();
    ASSERT_EQ (rows.size(), 16u);

    // The selected mood's row does nothing, not even reset the bars.
    panel.setSelectedBars (64);
    clickAt (panel, inRow (rowOf ("Space")));
    runMessagesFor (50);
    EXPECT_EQ (log.settingsChanges, 0);
    EXPECT_EQ (panel.barsBox.getText(), "64");

    // Id 9 is the ninth note name, G#. It is set silently, so the change count still starts from
    // 0.
    panel.keyBox.setSelectedId (9, juce::dontSendNotification);

    // Last row first, so that every click changes the mood.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    {
        SCOPED_TRACE (row->mood);
        // The mood box notifies asynchronously, so the loop waits for the count to rise by one
        // before it reads the panel.
        const auto changesBefore = log.settingsChanges;
        clickAt (panel, inRow (*row));
        ASSERT_TRUE (waitUntil ([&] { return log.settingsChanges == changesBefore + 1; }, 1000))
            << "the box reports the change a moment later";
        EXPECT_EQ (panel.moodBox.getText(), row->mood);
        EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf (row->mood));
        EXPECT_EQ (panel.readBars(), suggestedBarsOf (row->mood)) << "the mood's suggestion replaces the bars";
        EXPECT_EQ (panel.keyBox.getText(), "G#") << "the key stays";
    }
    // The log holds sixteen entries for sixteen clicks, so nothing was generated or closed along
    // the way.
    EXPECT_EQ (log.events.size(), 16);
}

TEST_F (MoodPanelInput, EveryKeyChipChoosesItsMoodAndKeyAtOnce)
{
    const auto chips = panel.getKeyZones();
    ASSERT_EQ (chips.size(), 64u);

    for (const auto& chip : chips)
    {
        SCOPED_TRACE (chip.mood + " " + chip.key);
        // Gives the bars a value for the click to replace; setting it adds nothing to the change
        // count.
        panel.setSelectedBars (48);
        const auto changesBefore = log.settingsChanges;
        clickAt (panel, chip.area.getCentre());

        // Read without waiting, unlike after a row click: a chip reports mood and key together as
        // one change.
        EXPECT_EQ (log.settingsChanges, changesBefore + 1);
        EXPECT_EQ (panel.moodBox.getText(), chip.mood);
        EXPECT_EQ (panel.keyBox.getText(), chip.key);
        EXPECT_EQ (panel.currentDescription, descriptionOf (chip.mood));
        EXPECT_EQ (panel.readBars(), suggestedBarsOf (chip.mood));
    }

    // Again on the chip already chosen: still a settings change, and no late mood notification.
    const auto& last = chips.back();
    clickAt (panel, last.area.getCentre());
    runMessagesFor (50);
    // 64 chips gave one change apiece and the repeated click one more. A delayed second
    // notification from the mood box would make it 66.
    EXPECT_EQ (log.settingsChanges, 65);
}

TEST_F (MoodPanelInput, HoveringTheLegendShowsTheMoodAndHighlightsRowAndChip)
{
    const auto& desert = rowOf ("Desert");
    const auto& space = rowOf ("Space");
    // Samples 4 px in from the row's right edge, where the band shows without text over it. It
    // captures the screen anew on each call, so the window has to be settled first.
    const auto band = [this] (const MoodGeneratorComponent::MoodRowHitZone& row)
    { return captureOnScreen (panel).getPixelAt (row.area.getRight() - 4, row.area.getCentreY()); };

    movePointer (panel, inRow (desert));
    window->settle();
    EXPECT_EQ (panel.getHoveredMood(), "Desert");
    EXPECT_EQ (panel.getHoveredKey(), "");
    EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf ("Desert"));
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Hover and selection use the same tint with different alpha. Over the body the red channel
    // comes to about 43 for hover and 48 for selection, so a tolerance of 2 still tells them
    // apart.
    EXPECT_TRUE (coloursNear (band (desert), juce::Colour (over (kPanelBody, juce::Colour (0x6b45475au))), 2));
    EXPECT_TRUE (coloursNear (band (space), juce::Colour (over (kPanelBody, juce::Colour (0x8a45475au))), 2))
        << "the selected row keeps its band";

    const auto chipE = *std::find_if (panel.getKeyZones().begin(), panel.getKeyZones().end(),
                                      [] (const auto& chip) { return chip.mood == "Desert" && chip.key == "E"; });
    movePointer (panel, chipE.area.getCentre());
    window->settle();
    EXPECT_EQ (panel.getHoveredKey(), "E");
    const auto image = captureOnScreen (panel);
    // Glyph edges are blended with the ground, so a handful of pixels close to the text colour is
    // enough to show that the key was drawn in it.
    int white = 0;
    for (int y = chipE.area.getY(); y < chipE.area.getBottom(); ++y)
        for (int x = chipE.area.getX(); x < chipE.area.getRight(); ++x)
            white += coloursNear (image.getPixelAt (x, y), juce::Colour (0xffcdd6f4), 12) ? 1 : 0;
    EXPECT_GT (white, 3) << "the hovered chip is drawn in the text colour";
    savePng (image, "chord/mood-panel-hover-desert-e");

    // Off the legend (the header band), and out of the panel: the selected mood's text again.
    movePointer (panel, { 240, 30 });
    window->settle();
    EXPECT_EQ (panel.getHoveredMood(), "");
    EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf ("Space"));
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_TRUE (coloursNear (band (desert), juce::Colour (kPanelBody), 2));

    movePointer (panel, inRow (desert));
    EXPECT_EQ (panel.getHoveredMood(), "Desert");
    // This point is on the editor outside the panel, so the hover has to end by the pointer
    // leaving, not by a move to an empty part of the panel.
    movePointer (editor, { 20, 400 });
    EXPECT_EQ (panel.getHoveredMood(), "");
    EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf ("Space"));
}

TEST_F (MoodPanelInput, OptionButtonsShowTheirHoverTextUntilTheMouseLeaves)
{
    // A silent selection doesn't refresh the description, hence the explicit update. Without it
    // the label would still show the text of Space.
    panel.moodBox.setSelectedId (15, juce::dontSendNotification); // Noir
    panel.updateDescription();

    const std::pair<juce::TextButton*, const char*> cases[] = {
        { &panel.slashChordsButton, "Slash Chords: Chromatic Drift - slow bass descent for Quarren-esque atmosphere." },
        { &panel.fifthOfFifthButton,
          "Fifth of Fifth: Creates an exciting 'lift' - the classic jazz/pop surprise. Guaranteed when enabled." },
        { &panel.tritoneSubButton,
          "Tritone Sub: Smooth jazz tension through shared tendency tones. Guaranteed when enabled." },
        { &panel.chromaticMediantButton,
          "Chromatic Mediant: Cinematic color shift, jumping by thirds. Guaranteed when enabled." },
    };

    for (const auto& [button, text] : cases)
    {
        SCOPED_TRACE (button->getButtonText());
        movePointer (*button, { 60, 14 });
        EXPECT_EQ (panel.moodDescriptionLabel.getText(), text);
        // Goes back to the header between buttons, so that the return to the mood's own text is
        // checked after each of them.
        movePointer (panel, { 240, 30 });
        EXPECT_EQ (panel.moodDescriptionLabel.getText(), descriptionOf ("Noir"));
    }
    EXPECT_TRUE (log.events.isEmpty()) << "hovering changes no setting";
}

TEST_F (MoodPanelInput, CloseAsksTheEditorToCloseAndGeneratesNothing)
{
    click (panel.closeButton);
    EXPECT_EQ (log.events, juce::StringArray ({ "close" }));
}

// Everything chosen with the mouse and the keyboard: a key chip for mood and key, two options,
// a typed bar count; then "Generate 5" clicked, with a seeded generator behind the panel.
TEST (MoodPanelGenerateInput, Generate5DeliversFiveDifferentSectionsForWhatWasChosen)
{
    VELMORAN_REQUIRE_DISPLAY();

    // The fixed seed makes the run repeatable. The generator and the counter are declared before
    // the editor because its callback refers to both, so they must outlive it.
    AmbientGenerator seeded (MoodRandomEngine (20240610u));
    int generatorCalls = 0;
    MoodPanelStandIn editor (
        [&] (const juce::String& mood, const juce::String& key, int bars, const HarmonicSurpriseSettings& settings)
        {
            ++generatorCalls;
            return seeded.generateSection (mood, key, bars, settings);
        });
    auto& panel = editor.panel;
    PanelLog log (panel);
    TestWindow window (editor);

    const auto& chips = panel.getKeyZones();
    const auto desertE = std::find_if (chips.begin(), chips.end(),
                                       [] (const auto& chip) { return chip.mood == "Desert" && chip.key == "E"; });
    ASSERT_NE (desertE, chips.end());
    clickAt (panel, desertE->area.getCentre());

    click (panel.fifthOfFifthButton);
    click (panel.tritoneSubButton);
    EXPECT_TRUE (panel.fifthOfFifthButton.getToggleState());
    EXPECT_TRUE (panel.tritoneSubButton.getToggleState());

    // A count the list doesn't offer, typed into the bars box.
    clickAt (panel.barsBox, { 12, 11 }); // on its text, left of the arrow
    window.takeInputFocus();
    ASSERT_TRUE (typeText ("20"));
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // Four changes: the chip, the two options and the typed count. The wait is needed because the
    // box reports its text later than the key press.
    ASSERT_TRUE (waitUntil ([&] { return log.settingsChanges == 4; }, 1000)) << log.events.joinIntoString (", ");
    EXPECT_EQ (panel.barsBox.getText(), "20");
    EXPECT_EQ (panel.readBars(), 20);

    click (panel.generateButton);

    ASSERT_EQ (log.generated.size(), 1u);
    EXPECT_EQ (log.events.joinIntoString (", "), "settings, settings, settings, settings, generated, close");
    const auto& sections = log.generated[0];
    ASSERT_EQ (sections.size(), 5u);
    // Five different sections need at least five calls. Twenty is the limit once something has
    // been collected; a further call happens only when all twenty gave nothing usable.
    EXPECT_GE (generatorCalls, 5);
    EXPECT_LE (generatorCalls, 20);

    // This generator is only asked for the Desert profile, so it needs no seed and leaves the
    // seeded one untouched.
    const AmbientGenerator profiles;
    const auto* desert = profiles.findProfile ("Desert");
    ASSERT_NE (desert, nullptr);
    std::set<juce::String> texts;
    for (const auto& section : sections)
    {
        SCOPED_TRACE (section.progression);
        texts.insert (section.progression.trim());
        EXPECT_EQ (section.rootKey, "E");
        EXPECT_EQ (section.scale, desert->scaleName);
        EXPECT_TRUE (section.progression.contains ("{V/V}")) << "the chosen surprises are always heard";
        EXPECT_TRUE (section.progression.contains ("{TT}"));
        EXPECT_FALSE (section.progression.contains ("{CM}"));

        // A new engine per section, so that unrecognised tokens can't carry over from the one
        // before.
        ChordEngine engine;
        const auto chords =
            engine.parseProgression (section.progression, 3, InversionType::smooth, "1", BassMotionMode::balanced);
        EXPECT_TRUE (engine.unrecognisedTokens.isEmpty()) << engine.unrecognisedTokens.joinIntoString (" ");
        ASSERT_FALSE (chords.empty());
        // The last chord must end exactly at 20 × 512 = 10240 ticks, so the typed 20 bars are
        // filled with neither a gap at the end nor an overrun.
        EXPECT_DOUBLE_EQ (chords.back().startTick + chords.back().durationTicks, 20.0 * kTicksPerBar);
    }
    EXPECT_EQ (texts.size(), 5u) << "five different progressions";
}
} // namespace
