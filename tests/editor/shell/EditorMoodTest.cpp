// "Generate 5" in the editor: the generated sections replace the list under the next free
// automatic names, the first is selected and compiled; a follower keeps its sections. A document
// replaced while the editor is open puts its whole mood settings into the panel.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/processor/ProcessorTestSupport.h"

using namespace velmoran::test;

// Found by the test framework's printer next to the settings type.
void PrintTo (const VelmoranEditor::MoodPanelSettings& s, std::ostream* out)
{
    *out << "mood " << s.moodId << ", key " << s.keyId << ", bars " << s.bars << ", options " << s.fifthOfFifth
         << s.tritone << s.chromaticMediant << s.slashChords;
}

namespace
{
juce::StringArray namesOf (const std::vector<SectionMode::SectionData>& sections)
{
    juce::StringArray names;
    for (const auto& section : sections)
        names.add (section.name);
    return names;
}

// Every section gets the name "Space", the key D and the scale Lydian; only the progression
// differs. The shared name shows that the editor renames what it receives, and the scale is a mark
// for checking that the rest is kept.
std::vector<SectionMode::SectionData> generatedSections (std::initializer_list<const char*> progressions)
{
    std::vector<SectionMode::SectionData> sections;
    for (const auto* progression : progressions)
    {
        SectionMode::SectionData section;
        section.name = "Space"; // the generator names sections after their mood
        section.progression = progression;
        section.scale = "Lydian";
        section.rootKey = "D";
        sections.push_back (section);
    }
    return sections;
}

using State = VelmoranProcessor::PersistentState;

using MoodSettings = VelmoranEditor::MoodPanelSettings;

// Puts the settings straight into the document, past the panel and its callbacks. Fields and state
// tree change under one hold of stateLock, so no thread that takes the lock sees new fields beside
// an old tree.
void writeMoodSettings (VelmoranProcessor& processor, const MoodSettings& settings)
{
    const juce::ScopedLock lock (processor.stateLock);
    auto& document = processor.persistentState;
    // An editor opened on this document then starts with the panel showing, which the restore test
    // below asserts after reopening.
    document.moodVisible = true;
    document.moodId = settings.moodId;
    document.moodKeyId = settings.keyId;
    document.moodBars = settings.bars;
    document.moodFifthOfFifth = settings.fifthOfFifth;
    document.moodTritone = settings.tritone;
    document.moodChromaticMediant = settings.chromaticMediant;
    document.moodSlashChords = settings.slashChords;
    processor.rebuildStateTreeLocked();
}

// Reads the widgets, not the document, so a test sees what the user sees. The values are
// positional and must keep the order mood, key, bars, then the four options. The bars box holds
// free text, so it goes through the panel's own parser.
MoodSettings shownMoodSettings (const MoodGeneratorComponent& panel)
{
    return {panel.moodBox.getSelectedId(),
            panel.keyBox.getSelectedId(),
            MoodGeneratorComponent::readBarCount (panel.barsBox.getText()),
            panel.fifthOfFifthButton.getToggleState(),
            panel.tritoneSubButton.getToggleState(),
            panel.chromaticMediantButton.getToggleState(),
            panel.slashChordsButton.getToggleState()};
}

juce::StringArray chordSymbols (const std::vector<ChordData>& chords)
{
    juce::StringArray symbols;
    for (const auto& chord : chords)
        symbols.add (chord.symbol);
    return symbols;
}
} // namespace

// Calls the panel's callback by hand with prepared sections, so the result does not depend on the
// generator. An empty list and a follower share one outcome: sections, selection, progression and
// status text all stay.
TEST (EditorMood, GeneratedSectionsReplaceTheListAndTheFirstIsEditedAndCompiled)
{
    struct Case
    {
        const char* name;
        std::vector<SectionMode::SectionData> generated;
        bool follower;
        juce::StringArray expectedNames; // empty: the document stays as it was
    };

    // The first case has ":2" behind its chord names to cover tokens with a suffix. The follower
    // case passes a usable section, so only the sync mode can explain why nothing changes.
    const Case cases[]{
        {"five",
         generatedSections ({"Dmaj7:2 Emaj7:2", "D E", "Bm7 E", "G D", "A E"}),
         false,
         {"A", "B", "C", "D", "E"}},
        {"fewer than five", generatedSections ({"Dmaj7 E", "Bm7"}), false, {"A", "B"}},
        {"none", {}, false, {}},
        {"on a follower", generatedSections ({"D E"}), true, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorFixture fixture (4);
        auto& processor = *fixture.processor;
        auto& editor = *fixture.editor;
        // Starts on the third section so that the two outcomes differ: accepted sections move the
        // selection to 0, while a refusal leaves 2 and its "Dm7 G7 Cmaj7".
        processor.setSelectedSectionViewIndex (2);
        processor.applySection (processor.getSectionChain().sections[2]);
        editor.syncFromProcessor (true);
        if (c.follower)
            processor.setSyncMode (InstanceSync::Mode::follower);
        const auto statusBefore = editor.statusLabel.getText();

        editor.moodGenerator.onGenerated (c.generated);

        const auto chain = processor.getSectionChain();
        if (c.expectedNames.isEmpty())
        {
            EXPECT_EQ (namesOf (chain.sections), juce::StringArray ({"A", "B", "C", "D"}));
            EXPECT_EQ (processor.getSelectedSectionViewIndex(), 2);
            EXPECT_EQ (processor.getProgression(), "Dm7 G7 Cmaj7");
            EXPECT_EQ (editor.statusLabel.getText(), statusBefore);
            continue;
        }

        EXPECT_EQ (namesOf (chain.sections), c.expectedNames);
        for (size_t i = 0; i < chain.sections.size(); ++i)
        {
            EXPECT_EQ (chain.sections[i].progression, c.generated[i].progression);
            EXPECT_EQ (chain.sections[i].scale, "Lydian") << "everything but the name is kept";
        }

        EXPECT_EQ (processor.getSelectedSectionViewIndex(), 0);
        EXPECT_EQ (processor.getProgression(), c.generated.front().progression);
        EXPECT_EQ (editor.sectionRow.selectedIndex, 0);
        EXPECT_EQ (namesOf (editor.sectionRow.sections), c.expectedNames);
        EXPECT_EQ (editor.progressionTextEditor.getText(), c.generated.front().progression);
        EXPECT_EQ (editor.statusLabel.getText(),
                   "Status: " + juce::String (c.expectedNames.size()) + " mood sections generated");
        EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFA6E3A1));

        // The compile thread turns the new first section into the chords that play.
        juce::StringArray expectedSymbols;
        // Splits at spaces and drops what follows a colon: "Dmaj7:2 Emaj7:2" gives "Dmaj7" and
        // "Emaj7". A token without a colon, such as "E", stays whole.
        for (const auto& token : juce::StringArray::fromTokens (c.generated.front().progression, " ", ""))
            expectedSymbols.add (token.upToFirstOccurrenceOf (":", false, false));
        // The chords arrive from another thread, so this waits for them with a limit instead of
        // comparing at once.
        EXPECT_TRUE (waitUntil ([&] { return chordSymbols (processor.getChords()) == expectedSymbols; }, 5000))
            << chordSymbols (processor.getChords()).joinIntoString (" ");
    }
}

TEST (EditorMood, GenerateFiveWithRealInputFillsTheSectionRow)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    // Declared after the fixture and so destroyed before it: the window must not outlive the
    // editor it shows.
    TestWindow window (editor);

    click (editor.moodGeneratorButton);
    ASSERT_TRUE (editor.moodGenerator.isVisible());
    window.settle();
    savePng (captureOnScreen (editor), "shell/mood-panel-open");

    click (editor.moodGenerator.generateButton);
    EXPECT_FALSE (editor.moodGenerator.isVisible()) << "the panel closes after generating";

    // The product's generator: up to five different progressions of the chosen mood.
    const auto chain = processor.getSectionChain();
    // Asserted rather than expected, because front() below must not run on an empty list.
    ASSERT_GE (chain.sections.size(), 1u);
    ASSERT_LE (chain.sections.size(), 5u);
    juce::StringArray progressions;
    for (size_t i = 0; i < chain.sections.size(); ++i)
    {
        EXPECT_EQ (chain.sections[i].name, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        // A repeated progression is not added again, so this list ends up shorter than the chain
        // if two are equal apart from spaces at their ends.
        progressions.addIfNotAlreadyThere (chain.sections[i].progression.trim());
    }
    EXPECT_EQ ((size_t)progressions.size(), chain.sections.size()) << "no progression twice";

    EXPECT_EQ (editor.sectionRow.sections.size(), chain.sections.size());
    EXPECT_EQ (editor.sectionRow.selectedIndex, 0);
    EXPECT_EQ (editor.progressionTextEditor.getText(), chain.sections.front().progression);
    EXPECT_TRUE (editor.statusLabel.getText().endsWith (" mood sections generated"));
    EXPECT_FALSE (editor.modalScrim.isVisible());

    // The processor's chords come from the compile thread and the piano roll takes them over
    // later, so both must be filled before the picture is taken.
    ASSERT_TRUE (waitUntil ([&] { return !processor.getChords().empty() && !editor.pianoRoll.chords.empty(); }, 5000));
    window.settle();
    savePng (captureOnScreen (editor), "shell/mood-generated");
}

TEST (EditorMood, OneUndoTakesTheGeneratedSectionsBackAndAnOpenChordEditIsClosed)
{
    EditorFixture fixture (3);
    auto& editor = *fixture.editor;
    const auto before = namesOf (fixture.processor->getSectionChain().sections);
    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 0);

    // Shown directly, without choosing a chord: the test needs only an open popover that the new
    // sections have to close.
    editor.chordEditPopover.setVisible (true);
    editor.moodGenerator.onGenerated (generatedSections ({"D E", "Bm7 E"}));
    EXPECT_FALSE (editor.chordEditPopover.isVisible());
    ASSERT_EQ (namesOf (fixture.processor->getSectionChain().sections), (juce::StringArray {"A", "B"}));

    ASSERT_TRUE (editor.keyPressed (undo));
    EXPECT_EQ (namesOf (fixture.processor->getSectionChain().sections), before);
    // The first section is called "A" in both lists, so its progression is what tells the restored
    // one from the generated "D E".
    EXPECT_EQ (fixture.processor->getSectionChain().sections[0].progression, "C Am F G");
}

TEST (EditorMood, AReplacedDocumentShowsItsWholeMoodSettingsAndTheNextChangeKeepsThem)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();

    // Differs from the restored settings in all seven values, so a widget that the restore skipped
    // would keep a visibly wrong one.
    const MoodSettings opened{2, 1, 40, false, false, false, true}; // Forest in C, 40 bars
    // Asked from the generator instead of written as a number. The check against 40 keeps a bars
    // box that was never updated from passing as the suggestion.
    const auto desertBars = AmbientGenerator().getSuggestedBars ("Desert");
    ASSERT_NE (desertBars, opened.bars);

    // Desert in E with three options on and Slash Chords off, from two kinds of stored state.
    const auto session = []
    {
        VelmoranProcessor other;
        loadDocument (other, 2);
        writeMoodSettings (other, {4, 5, 12, true, true, true, false});
        juce::MemoryBlock blob;
        other.getStateInformation (blob);
        return blob;
    }();
    // An earlier version's state (a preset saved by it) stores no bar count.
    const auto earlier = makeBlob (R"(<Velmoran progression="Em C" moodVisible="1" moodId="4" moodKeyId="5" )"
                                   R"(moodFifthOfFifth="1" moodTritone="1" moodChromaticMediant="1" )"
                                   R"(moodSlashChords="0"/>)");

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& state;
        int bars; // as the panel shows them: stored, or the mood's own suggestion
    };
    const Case cases[]{{"host session restore", session, 12}, {"earlier version's preset", earlier, desertBars}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorFixture fixture (2);
        // Written before the editor is reopened, so that the new editor takes these values from
        // the document and the restore below has old settings to replace.
        writeMoodSettings (*fixture.processor, opened);
        fixture.closeEditor();
        fixture.openEditor();
        auto& editor = *fixture.editor;
        auto& panel = editor.moodGenerator;
        TestWindow window (editor);
        ASSERT_TRUE (panel.isVisible());
        ASSERT_EQ (shownMoodSettings (panel), opened);

        fixture.processor->setStateInformation (c.state.getData(), (int)c.state.getSize());
        const MoodSettings restored{4, 5, c.bars, true, true, true, false};
        // Setting the state does not promise that the panel has changed on return, so the widgets
        // are polled until all seven values match.
        EXPECT_TRUE (waitUntil ([&] { return shownMoodSettings (panel) == restored; }, 2000))
            << testing::PrintToString (shownMoodSettings (panel));
        EXPECT_EQ (panel.moodBox.getText(), "Desert");
        EXPECT_EQ (panel.keyBox.getText(), "E");

        // The user's next change writes only itself.
        window.settle();
        click (panel.slashChordsButton);
        auto expected = restored;
        expected.slashChords = true;
        // Compares the whole settings, so a click that also reset the bars or another option would
        // show here.
        EXPECT_EQ (editor.readMoodPanelSettings(), expected);
    }
}
