// The mood panel without input: how "Generate 5" collects sections, how the bars text is read,
// the item ids the document stores, restoring without callbacks, and a mood id that matches
// no item.

#include "editor/chord/MoodPanelTables.h"
#include "mood/MoodCatalogue.h"
#include "tests/editor/chord/MoodGeneratorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

namespace
{
// Keeps order and surrounding blanks, since the tests compare which text was kept, exactly as it
// was delivered.
juce::StringArray progressionsOf (const std::vector<SectionMode::SectionData>& sections)
{
    juce::StringArray texts;
    for (const auto& section : sections)
        texts.add (section.progression);
    return texts;
}

std::vector<juce::String> repeated (const juce::String& text, int count)
{
    return std::vector<juce::String> ((size_t) count, text);
}

// Takes the first list by value, so it can be extended and returned without touching the caller's.
std::vector<juce::String> concat (std::vector<juce::String> a, const std::vector<juce::String>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (MoodGenerator, GenerateKeepsNewProgressionsWithinTwentyCallsAndOneMore)
{
    // script lists what the generator returns call by call; expectedCalls is how often the panel
    // should ask before it stops.
    struct Case
    {
        const char* name;
        std::vector<juce::String> script;
        size_t expectedCalls;
        juce::StringArray expectedSections;
    };

    // In the second case the repeated A:4, the two blanks and " A:4 " are dropped, because
    // comparison ignores surrounding spaces. "B:4 " is kept with its space and makes the later
    // "B:4" a repeat. Am:4 and am:4 count as different, so the fifth section arrives with call 10.
    // In the first case F:4 is never asked for.
    const Case cases[] = {
        { "five different at once",
          { "A:4", "B:4", "C:4", "D:4", "E:4", "F:4" },
          5,
          { "A:4", "B:4", "C:4", "D:4", "E:4" } },
        { "repeats and blanks are dropped; kept texts stay untrimmed",
          { "A:4", "A:4", "", " A:4 ", "   ", "B:4 ", "B:4", "C:4", "Am:4", "am:4" },
          10,
          { "A:4", "B:4 ", "C:4", "Am:4", "am:4" } },
        { "three different in twenty tries", { "A:4", "B:4", "C:4" }, 20, { "A:4", "B:4", "C:4" } },
        { "one progression over and over", { "Dm7:2 G7:2" }, 20, { "Dm7:2 G7:2" } },
        { "nothing usable: the twenty-first call is taken unchecked",
          concat (repeated ("", 20), { "  " }),
          21,
          { "  " } },
        { "only repeats after blanks: no extra call", concat (repeated (" ", 19), { "E:8" }), 20, { "E:8" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedSections script (c.script);
        MoodGeneratorComponent panel (script.source());
        PanelLog log (panel);

        panel.generate();

        EXPECT_EQ (script.calls.size(), c.expectedCalls);
        ASSERT_EQ (log.generated.size(), 1u);
        EXPECT_EQ (progressionsOf (log.generated[0]), c.expectedSections);
        // The sections are handed over before the panel asks to be closed, in one delivery and
        // without a settings change.
        EXPECT_EQ (log.events, juce::StringArray ({ "generated", "close" }));
        EXPECT_EQ (log.settingsChanges, 0);
    }
}

TEST (MoodGenerator, GeneratePassesTheControlsAndRereadsTheBarsBeforeEachCall)
{
    // Five different texts, so generation ends after exactly five calls.
    ScriptedSections script ({ "A", "B", "C", "D", "E" });
    MoodGeneratorComponent panel (script.source());
    PanelLog log (panel);

    panel.moodBox.setSelectedId (15, juce::dontSendNotification);
    panel.keyBox.setSelectedId (7, juce::dontSendNotification);
    panel.fifthOfFifthButton.setToggleState (true, juce::dontSendNotification);
    panel.chromaticMediantButton.setToggleState (true, juce::dontSendNotification);
    panel.slashChordsButton.setToggleState (false, juce::dontSendNotification);
    panel.barsBox.setText ("24", juce::dontSendNotification);

    // The options are read once, the bars before every call.
    script.onCall = [&panel]
    {
        // Runs during each generator call and changes the panel in the middle of the run: the new
        // bar count should reach the next call, the new option should not.
        panel.barsBox.setText ("12", juce::dontSendNotification);
        panel.tritoneSubButton.setToggleState (true, juce::dontSendNotification);
    };
    panel.generate();

    ASSERT_EQ (script.calls.size(), 5u);
    for (size_t i = 0; i < script.calls.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& call = script.calls[i];
        EXPECT_EQ (call.mood, "Noir");
        EXPECT_EQ (call.key, "F#");
        // The first call was made with 24 before the script changed the box; the other four see
        // 12.
        EXPECT_EQ (call.bars, i == 0 ? 24 : 12);
        EXPECT_TRUE (call.settings.fifthOfFifth);
        // Still off in later calls although the button was switched on during the first one.
        EXPECT_FALSE (call.settings.tritoneSub);
        EXPECT_TRUE (call.settings.chromaticMediant);
        EXPECT_FALSE (call.settings.slashChords);
    }
}

TEST (MoodGenerator, BarsTextReadsAsItsLeadingIntegerWithinOneTo128)
{
    // Zero, negatives and text without a leading number fall back to 16, while values above 128
    // are cut to 128. A sign has to touch its digits, so "- 5" is no number. 4294967312 is 2^32 +
    // 16: it must give 128, where a wrapped 32-bit value would give 16. The twenty-digit numbers
    // don't fit into 64 bits either.
    const std::pair<const char*, int> cases[] = {
        { "16", 16 },
        { "20", 20 },
        { "1", 1 },
        { "128", 128 },
        { "129", 128 },
        { "200", 128 },
        { "0", 16 },
        { "-3", 16 },
        { "word", 16 },
        { "", 16 },
        { " 12", 12 },
        { "\t+8", 8 },
        { "24 bars", 24 },
        { "4.5", 4 },
        { "- 5", 16 },
        { "99999999999999999999", 128 },
        { "4294967312", 128 },
        { "-99999999999999999999", 16 },
    };

    ScriptedSections script ({ "A" });
    MoodGeneratorComponent panel (script.source());

    for (const auto& [text, bars] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (MoodGeneratorComponent::readBarCount (text), bars);

        // Drops the calls made for the previous text, so that front() is the first call for this
        // one.
        script.calls.clear();
        panel.barsBox.setText (text, juce::dontSendNotification);
        panel.generate();
        ASSERT_FALSE (script.calls.empty());
        EXPECT_EQ (script.calls.front().bars, bars) << "what generation passes on";
    }
}

TEST (MoodGenerator, BoxesCarryTheItemIdsTheDocumentStores)
{
    MoodGeneratorComponent panel;

    // The ids are not consecutive: 7 and 13 belong to the separators between the three groups,
    // which is why Aurora is 6 and Tribal 8. Closing the gaps would make stored documents open
    // with another mood.
    const std::pair<const char*, int> moods[] = {
        { "Space", 1 }, { "Aurora", 6 }, { "Tribal", 8 }, { "Sands", 12 }, { "Velvet", 14 }, { "Ember", 18 },
    };
    for (const auto& [mood, id] : moods)
    {
        panel.moodBox.setSelectedId (id, juce::dontSendNotification);
        EXPECT_EQ (panel.moodBox.getText(), mood);
    }
    // The separators don't count as items, so the ids reach 18 with 16 moods.
    EXPECT_EQ (panel.moodBox.getNumItems(), 16);
    for (const auto separatorId : { 7, 13 })
    {
        panel.moodBox.setSelectedId (separatorId, juce::dontSendNotification);
        EXPECT_EQ (panel.moodBox.getText(), "") << separatorId;
    }

    EXPECT_EQ (panel.keyBox.getNumItems(), 12);
    // Id n sits at index n - 1 and carries the n-th note name, so 1 is C and 12 is B.
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ (panel.keyBox.getItemText (id - 1), AmbientGenerator::NOTE_NAMES[(size_t) id - 1]);
    EXPECT_EQ (panel.keyBox.getItemId (11), 12);

    // The ids are positions, not bar counts: 12 bars has id 3.
    const juce::StringArray bars { "4", "8", "12", "16", "24", "32", "48", "64" };
    for (int i = 0; i < bars.size(); ++i)
    {
        EXPECT_EQ (panel.barsBox.getItemText (i), bars[i]);
        EXPECT_EQ (panel.barsBox.getItemId (i), i + 1);
    }
}

TEST (MoodGenerator, StartsOnSpaceInCWithSlashChordsAndCallsNothing)
{
    MoodGeneratorComponent panel;
    PanelLog log (panel);
    // Delivers whatever the constructor may have queued, so a late callback would show in the log.
    pumpMessages();

    EXPECT_EQ (panel.moodBox.getSelectedId(), 1);
    EXPECT_EQ (panel.keyBox.getSelectedId(), 1);
    EXPECT_EQ (panel.readBars(), suggestedBarsOf ("Space"));
    EXPECT_EQ (panel.currentDescription, descriptionOf ("Space"));
    EXPECT_TRUE (panel.currentDescription.isNotEmpty());
    EXPECT_EQ (panel.moodDescriptionLabel.getText(), panel.currentDescription);
    EXPECT_FALSE (panel.fifthOfFifthButton.getToggleState());
    EXPECT_FALSE (panel.tritoneSubButton.getToggleState());
    EXPECT_FALSE (panel.chromaticMediantButton.getToggleState());
    EXPECT_TRUE (panel.slashChordsButton.getToggleState());
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (MoodGenerator, RestoringLikeTheEditorCallsNoCallback)
{
    MoodGeneratorComponent panel;
    PanelLog log (panel);

    // The editor's order: mood, description, key, toggles, a stored bar count above 0.
    panel.moodBox.setSelectedId (10, juce::dontSendNotification);
    // Needed because the silent selection above leaves the description as it was.
    panel.updateDescription();
    panel.keyBox.setSelectedId (5, juce::dontSendNotification);
    panel.fifthOfFifthButton.setToggleState (true, juce::dontSendNotification);
    panel.slashChordsButton.setToggleState (false, juce::dontSendNotification);
    panel.setSelectedBars (20);
    // The box reports changes through the message queue, so an empty log means something only
    // after the queue has been emptied.
    pumpMessages();

    EXPECT_TRUE (log.events.isEmpty()) << log.events.joinIntoString (", ");
    EXPECT_EQ (panel.moodBox.getText(), "Fog");
    EXPECT_EQ (panel.keyBox.getText(), "E");
    EXPECT_EQ (panel.currentDescription, descriptionOf ("Fog"));
    EXPECT_EQ (panel.barsBox.getText(), "20");
    // A count outside the list is kept as plain text with id 0, so the bars have to be read from
    // the text and not from the id.
    EXPECT_EQ (panel.barsBox.getSelectedId(), 0) << "20 is not in the list";

    panel.setSelectedBars (12);
    EXPECT_EQ (panel.barsBox.getSelectedId(), 3);
    pumpMessages();
    EXPECT_TRUE (log.events.isEmpty());
}

TEST (MoodGenerator, AMoodIdOfNoItemLeavesTheBoxEmptyAndStillGeneratesWithSpace)
{
    MoodPanelStandIn editor;
    auto& panel = editor.panel;
    PanelLog log (panel);

    // 7 is the id of a separator, so the box has no text to show for it.
    panel.moodBox.setSelectedId (7, juce::dontSendNotification);
    panel.updateDescription();
    pumpMessages();

    EXPECT_EQ (panel.moodBox.getText(), "");
    EXPECT_EQ (panel.currentDescription, "");
    EXPECT_EQ (panel.moodDescriptionLabel.getText(), "");
    EXPECT_EQ (panel.barsBox.getText(), "16");

    // No row carries the selected band: every row shows the panel's body colour at its right end.
    const auto image = snapshotOf (panel);
    // Without this the loop below would also pass on an empty list.
    ASSERT_EQ (panel.getMoodRowZones().size(), 16u);
    for (const auto& row : panel.getMoodRowZones())
        EXPECT_TRUE (pixelMatches (image, row.area.getRight() - 4, row.area.getCentreY(), juce::Colour (0xff181825)))
            << row.mood;

    panel.generate();
    ASSERT_EQ (log.generated.size(), 1u);
    const auto& sections = log.generated[0];
    // The sections are not scripted here, so their number varies with the repeats. There is at
    // least one, because a run that collects nothing still takes a final unchecked section.
    EXPECT_GE (sections.size(), 1u);
    EXPECT_LE (sections.size(), 5u);
    for (const auto& section : sections)
    {
        EXPECT_EQ (section.scale, AmbientGenerator().findProfile ("Space")->scaleName) << "the Space profile";
        EXPECT_TRUE (section.progression.isNotEmpty());
    }
}

TEST (MoodGenerator, LegendTellsWhatTheMoodsDoInTheMoodBoxOrder)
{
    const AmbientGenerator generator;
    MoodGeneratorComponent panel;
    // Counts on across the groups, since the box numbers its items without the separators.
    int item = 0;

    for (const auto& group : MoodPanelTables::legendGroups())
    {
        for (const auto& row : group.rows)
        {
            SCOPED_TRACE (row.mood);
            EXPECT_EQ (panel.moodBox.getItemText (item++), row.mood);

            const auto* profile = generator.findProfile (row.mood);
            ASSERT_NE (profile, nullptr);
            // The tempo column is fixed text such as "60-80", so it has to be changed together
            // with the profile's limits.
            EXPECT_EQ (juce::String (row.tempo), juce::String (profile->bpmMin) + "-" + juce::String (profile->bpmMax));
            EXPECT_EQ (MoodPanelTables::legendKeys (row),
                       juce::StringArray (profile->keys.data(), (int) profile->keys.size()));

            // A click on a chip selects its key in the key box, so a spelling the box lacks could
            // not be chosen.
            for (const auto& key : MoodPanelTables::legendKeys (row))
                EXPECT_TRUE (std::find (AmbientGenerator::NOTE_NAMES.begin(), AmbientGenerator::NOTE_NAMES.end(),
                                        key) != AmbientGenerator::NOTE_NAMES.end())
                    << key << " must be a key box item";
        }
    }
    // Catches a mood that is in the catalogue but has no legend row, which the loop alone would
    // miss.
    EXPECT_EQ (item, (int) getMoodCatalogue().size());
}

TEST (MoodGenerator, SlashChordsHoverTextFollowsTheMood)
{
    // The lookup is case-sensitive: "noir" gets the general text, as does an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "Noir", "Slash Chords: Chromatic Drift - slow bass descent for Quarren-esque atmosphere." },
        { "Space", "Slash Chords: Pedal Tone - tonic drone beneath Lydian harmony." },
        { "noir", "Slash Chords: Uses a different bass note under the chord for deeper voice separation." },
        { "", "Slash Chords: Uses a different bass note under the chord for deeper voice separation." },
    };
    for (const auto& [mood, text] : cases)
        EXPECT_EQ (MoodPanelTables::slashChordsHover (mood), text) << mood;

    // An empty name yields the general text, so any legend mood that gives the same result has no
    // entry of its own.
    for (const auto& group : MoodPanelTables::legendGroups())
        for (const auto& row : group.rows)
            EXPECT_NE (MoodPanelTables::slashChordsHover (row.mood), MoodPanelTables::slashChordsHover ({}))
                << row.mood << " has a text of its own";
}
} // namespace
