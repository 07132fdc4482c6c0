// The section row and the arrangement controls in a real window, driven by real X input.

#include "tests/editor/shell/EditorTestSupport.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "engine/VoicingNames.h"

#include <map>

using namespace velmoran::test;

namespace
{
// The middle of a section's chip, found through the row's own hit test.
juce::Point<int> chipCentre (SectionRowComponent& row, int index)
{
    // The scan runs along one horizontal line at half height, so only chips that cross that line
    // are found. The result is the midpoint of the first and last matching x: hits from 40 to 79
    // give 59. If no pixel matches, both ends stay at -1 and the point lies left of the row, so
    // the chip must be on show before this is called.
    const auto y = row.getHeight() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < row.getWidth(); ++x)
        if (row.getChipAtPosition ({x, y}) == index)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return {(first + last) / 2, y};
}

// Four sections that differ in name, progression and arrangement.
void loadDistinctSections (VelmoranProcessor& processor)
{
    auto chain = makeSectionChain (4);
    for (int i = 0; i < 4; ++i)
    {
        // Index i gives bass octaves -2, -1, 0 and 1, the added body fifth on for the first and
        // third sections, and voicing names 2 to 5. A section that picks up a neighbour's settings
        // therefore no longer equals its own snapshot.
        auto& section = chain.sections[(size_t)i];
        section.bassOctave = i - 2;
        section.arrangeBodyAddFifth = i % 2 == 0;
        section.bodyVoicing = kVoicingNames[(size_t)i + 2];
    }
    // The chain goes in first, then the selection, then the first section's contents, so that the
    // state being edited agrees with the section shown as selected.
    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections.front());
}

std::map<juce::String, SectionMode::SectionData> byName (const VelmoranProcessor& processor)
{
    // Keying by name lets sections be compared wherever they now stand in the chain. Two sections
    // with one name would collapse into the later one, so the names must be unique; a caller can
    // check the size to notice a lost or doubled section.
    std::map<juce::String, SectionMode::SectionData> sections;
    for (const auto& section : processor.getSectionChain().sections)
        sections[section.name] = section;
    return sections;
}
} // namespace

TEST (EditorSectionsInput, DraggingTheSelectedSectionKeepsEverySectionWholeThroughLaterEdits)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (0);
    auto& processor = *fixture.processor;
    loadDistinctSections (processor);
    // The chain was loaded behind the open editor, so the editor is closed and opened again to be
    // built from the four sections before the window takes it.
    fixture.closeEditor();
    fixture.openEditor();
    auto& editor = *fixture.editor;
    TestWindow window (editor);
    auto& row = editor.sectionRow;
    // The snapshot is taken before the drag, and both the drag and the later edits are measured
    // against it.
    const auto original = byName (processor);

    // B is pressed (and so selected), then carried over C to D's place.
    drag (row, chipCentre (row, 1), chipCentre (row, 3), 12);
    window.settle();
    savePng (captureOnScreen (editor), "sections/after-drag");

    // The chain is read anew on each call, so the same lambda checks the order straight after the
    // drag and again after the edits.
    const auto names = [&]
    {
        juce::StringArray list;
        for (const auto& section : processor.getSectionChain().sections)
            list.add (section.name);
        return list.joinIntoString (",");
    };
    ASSERT_EQ (names(), "A,C,D,B");
    // The selection has to follow the section and not the slot: B was pressed at index 1 and now
    // stands at 3. Had the index stayed at 1, the edits below would land in C.
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 3);
    EXPECT_EQ (row.selectedIndex, 3);
    EXPECT_EQ (editor.sectionNameLabel.getText(), SectionRowComponent::fullDisplayName ("B", 3));
    EXPECT_EQ (byName (processor), original) << "a drag only moves sections";
    EXPECT_EQ (processor.getProgression(), original.at ("B").progression) << "the edited section is still B";

    // An arrangement click goes into B alone.
    click (editor.bassVoiceTab);
    ASSERT_TRUE (editor.bassAddFifthButton.isShowing());
    // The state before the click is remembered, so the check is that the button flips, whatever it
    // started as.
    const auto addFifth = editor.bassAddFifthButton.getToggleState();
    click (editor.bassAddFifthButton);
    ASSERT_NE (editor.bassAddFifthButton.getToggleState(), addFifth);

    // So does the host's automation of a legato parameter, once the refresh has taken it.
    setAsHost (processor, "bassLegato", 1.0f);
    // The host's write is seen only once the persistent state holds it, so the test polls for
    // that. The extra run of messages then gives further pending work the chance to touch a wrong
    // section before the chain is read.
    ASSERT_TRUE (waitUntil ([&] { return processor.copyPersistentState().bassLegato; }, 2000));
    runMessagesFor (200);

    auto after = byName (processor);
    // Four distinct names must remain before the lookups below, since at() throws on a missing
    // key.
    ASSERT_EQ (after.size(), 4u);
    for (const auto* name : {"A", "C", "D"})
        EXPECT_EQ (after.at (name), original.at (name)) << name << " was changed by an edit of B";

    // B is meant to differ from its snapshot, so it is compared field by field with a copy in
    // which the bass fifth is flipped.
    auto expectedB = original.at ("B");
    expectedB.arrangeBassAddFifth = !addFifth;
    const auto& b = after.at ("B");
    EXPECT_EQ (b.progression, expectedB.progression);
    EXPECT_EQ (b.bassOctave, expectedB.bassOctave);
    EXPECT_EQ (b.bodyVoicing, expectedB.bodyVoicing);
    EXPECT_EQ (b.arrangeBassAddFifth, expectedB.arrangeBassAddFifth);
    EXPECT_EQ (names(), "A,C,D,B");
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 3);
}

TEST (EditorSectionsInput, TheSectionMenuCopiesDeletesAndRenamesAndCannotCopyAThirtySecondTime)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    // Starting at 31 sections leaves room for exactly one copy.
    EditorFixture fixture (31);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    TestWindow window (editor);
    auto& row = editor.sectionRow;

    // Items: Rename, Copy, Delete; the keys pass over a disabled item.
    const auto choose = [&] (int downs)
    {
        clickAt (row, chipCentre (row, 0), {}, MouseButton::right);
        // The keys would go astray if they were sent before the popup exists, so its arrival is
        // awaited first.
        EXPECT_TRUE (waitUntil ([&] { return editor.popupHost.getNumChildComponents() > 0; }, 2000));
        for (int i = 0; i < downs; ++i)
            pressKey (juce::KeyPress (juce::KeyPress::downKey));
        pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        runMessagesFor (50);
    };

    // Two steps down reach Copy. The copy lands at index 31, the end of the chain, and becomes the
    // selection, although the menu was opened on the first chip.
    choose (2);
    const auto copied = processor.getSectionChain();
    ASSERT_EQ (copied.sections.size(), 32u);
    EXPECT_EQ (copied.sections.back(), copied.sections.front());
    EXPECT_EQ (processor.getSelectedSectionViewIndex(), 31);

    // At 32 the second item down is Delete: Copy is disabled.
    choose (2);
    // Choosing Delete only opens the dialog; the chain must stay as it was until the confirm
    // button is clicked.
    EXPECT_EQ (processor.getSectionChain(), copied);
    ASSERT_TRUE (editor.confirmationDialog.isVisible());
    EXPECT_EQ (editor.confirmationDialog.title, "Delete Section");
    EXPECT_EQ (editor.confirmationDialog.message, "Delete section \"A\"? Its chords and settings will be removed.");
    savePng (captureOnScreen (editor), "sections/delete-confirmation");
    click (editor.confirmationDialog.confirmButton);
    ASSERT_EQ (processor.getSectionChain().sections.size(), 31u);
    // With A gone, B has moved to index 0, so the next menu, again opened on the first chip, acts
    // on B.
    EXPECT_EQ (processor.getSectionChain().sections.front().name, "B");

    choose (1);
    ASSERT_TRUE (editor.sectionRenameDialog.isVisible());
    EXPECT_EQ (editor.sectionRenameDialog.nameField.getText(), "B");
    // The field already holds "B", and the expected result is "Verse" and not "BVerse", so typing
    // has to replace the old name.
    typeText ("Verse");
    click (editor.sectionRenameDialog.renameButton);
    EXPECT_EQ (processor.getSectionChain().sections.front().name, "Verse");
}

TEST (EditorSectionsInput, KnobMenusChooseExactValuesAndSkipWhatTheProgressionCannotPlay)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();
    EditorFixture fixture (2);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    TestWindow window (editor);

    // Unlike the section menu's helper, this one expects the menu to be open or opening already.
    const auto pickWithKeys = [&] (int downs)
    {
        EXPECT_TRUE (waitUntil ([&] { return editor.popupHost.getNumChildComponents() > 0; }, 2000));
        for (int i = 0; i < downs; ++i)
            pressKey (juce::KeyPress (juce::KeyPress::downKey));
        pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        runMessagesFor (50);
    };

    // -4 .. +4: the seventh item is +2.
    click (editor.bassVoiceTab);
    rightClick (editor.bassOctaveKnob);
    EXPECT_EQ (editor.bassOctaveKnob.getValue(), 0.0) << "a right click leaves the knob alone";
    pickWithKeys (7);
    // The combo's ids count from 1 at -4, so +2 has id 2 + 5 = 7, while the knob, the state and
    // the section hold the octave itself.
    EXPECT_EQ (editor.bassOctaveCombo.getSelectedId(), 7);
    EXPECT_EQ (juce::roundToInt (editor.bassOctaveKnob.getValue()), 2);
    EXPECT_EQ (processor.copyPersistentState().bassOctave, 2);
    EXPECT_EQ (processor.getSectionChain().sections[0].bassOctave, 2);

    // Without shimmer notes only Bass, Body and Bass + Body can be chosen. (The layout never
    // shows the output knob, so its menu is opened as its right click would.)
    ASSERT_FALSE (editor.currentProgressionHasShimmerOutput());
    editor.outputLayerKnob.onRightClick();
    // The three steps land on Bass, Body and then Bass + Body. The stored number is still 4,
    // because skipped entries do not shift the numbering of the modes.
    pickWithKeys (3);
    EXPECT_EQ (processor.getPlaybackOutputLayerMode(), 4);
    EXPECT_EQ (processor.copyPersistentState().outputLayerMode, 4);
    EXPECT_EQ (editor.outputLayerKnobLabel.getText(), "Bass + Body");
}
