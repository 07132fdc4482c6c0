// "Generate 5" in the editor: the generated sections replace the list under the next free
// automatic names, the first is selected and compiled; a follower keeps its sections.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"

using namespace velmoran::test;

namespace
{
juce::StringArray namesOf (const std::vector<SectionMode::SectionData>& sections)
{
    juce::StringArray names;
    for (const auto& section : sections)
        names.add (section.name);
    return names;
}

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

juce::StringArray chordSymbols (const std::vector<ChordData>& chords)
{
    juce::StringArray symbols;
    for (const auto& chord : chords)
        symbols.add (chord.symbol);
    return symbols;
}
} // namespace

TEST (EditorMood, GeneratedSectionsReplaceTheListAndTheFirstIsEditedAndCompiled)
{
    struct Case
    {
        const char* name;
        std::vector<SectionMode::SectionData> generated;
        bool follower;
        juce::StringArray expectedNames; // empty: the document stays as it was
    };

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
        for (const auto& token : juce::StringArray::fromTokens (c.generated.front().progression, " ", ""))
            expectedSymbols.add (token.upToFirstOccurrenceOf (":", false, false));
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
    TestWindow window (editor);

    click (editor.moodGeneratorButton);
    ASSERT_TRUE (editor.moodGenerator.isVisible());
    window.settle();
    savePng (captureOnScreen (editor), "shell/mood-panel-open");

    click (editor.moodGenerator.generateButton);
    EXPECT_FALSE (editor.moodGenerator.isVisible()) << "the panel closes after generating";

    // The product's generator: up to five different progressions of the chosen mood.
    const auto chain = processor.getSectionChain();
    ASSERT_GE (chain.sections.size(), 1u);
    ASSERT_LE (chain.sections.size(), 5u);
    juce::StringArray progressions;
    for (size_t i = 0; i < chain.sections.size(); ++i)
    {
        EXPECT_EQ (chain.sections[i].name, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        progressions.addIfNotAlreadyThere (chain.sections[i].progression.trim());
    }
    EXPECT_EQ ((size_t)progressions.size(), chain.sections.size()) << "no progression twice";

    EXPECT_EQ (editor.sectionRow.sections.size(), chain.sections.size());
    EXPECT_EQ (editor.sectionRow.selectedIndex, 0);
    EXPECT_EQ (editor.progressionTextEditor.getText(), chain.sections.front().progression);
    EXPECT_TRUE (editor.statusLabel.getText().endsWith (" mood sections generated"));
    EXPECT_FALSE (editor.modalScrim.isVisible());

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

    editor.chordEditPopover.setVisible (true);
    editor.moodGenerator.onGenerated (generatedSections ({"D E", "Bm7 E"}));
    EXPECT_FALSE (editor.chordEditPopover.isVisible());
    ASSERT_EQ (namesOf (fixture.processor->getSectionChain().sections), (juce::StringArray {"A", "B"}));

    ASSERT_TRUE (editor.keyPressed (undo));
    EXPECT_EQ (namesOf (fixture.processor->getSectionChain().sections), before);
    EXPECT_EQ (fixture.processor->getSectionChain().sections[0].progression, "C Am F G");
}
