// The section chip row under real X input: presses select, drags carry a chip over its
// neighbours with the selection riding along, and the overflow menu picks hidden sections.

#include "editor/views/SectionRowComponent.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "tests/editor/support/EditorTestKit.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
// An editor stand-in: the menu host and the row, 500 x 40 at (10, 10). Chips are 58 px wide
// every 62 px; with eight sections and the selection hidden, the overflow chip is at 310.
class RowEditor : public juce::Component
{
public:
    explicit RowEditor (int sectionCount)
    {
        for (auto i = 0; i < sectionCount; ++i)
        {
            SectionMode::SectionData section;
            section.name = SectionRowComponent::shortLabel ({}, i);
            section.progression = "C" + juce::String (i);
            row.sections.push_back (section);
        }

        row.onSectionSelected = [this] (int index) { log.add ("selected " + juce::String (index)); };
        row.onSectionsReordered = [this] { log.add ("reordered " + names()); };
        row.onAddSection = [this] { log.add ("add"); };

        addAndMakeVisible (host);
        addAndMakeVisible (row);
        setSize (640, 320);
        row.setBounds (10, 10, 500, 40);
    }

    juce::String names() const
    {
        juce::String text;

        for (const auto& section : row.sections)
            text << section.name;

        return text;
    }

    static juce::Point<int> chipCentre (int slot) { return { slot * 62 + 29, 20 }; }

    tarvik::PopupMenuPlacement::Host host;
    SectionRowComponent row;
    juce::StringArray log;
};

juce::Component* openMenu (tarvik::PopupMenuPlacement::Host& host)
{
    for (auto* child : host.getChildren())
        if (child->isVisible())
            return child;

    return nullptr;
}
} // namespace

TEST (SectionRowInput, DraggingCarriesTheChipAndItsSelection)
{
    VELMORAN_REQUIRE_DISPLAY();

    RowEditor editor (4);
    TestWindow window (editor);

    // A over B and C: each neighbour it passes moves back one place.
    drag (editor.row, RowEditor::chipCentre (0), RowEditor::chipCentre (2), 12);
    EXPECT_EQ (editor.log, juce::StringArray ({ "selected 0", "reordered BACD", "reordered BCAD" }));
    EXPECT_EQ (editor.names(), "BCAD");
    EXPECT_EQ (editor.row.selectedIndex, 2) << "the selection stays on A";
    EXPECT_EQ (editor.row.sections[2].progression, "C0") << "A's content moved with it";
    EXPECT_EQ (editor.row.dragIndex, -1);

    editor.log.clear();
    drag (editor.row, RowEditor::chipCentre (2), RowEditor::chipCentre (0), 12);
    EXPECT_EQ (editor.log, juce::StringArray ({ "selected 2", "reordered BACD", "reordered ABCD" }));
    EXPECT_EQ (editor.row.selectedIndex, 0);
}

TEST (SectionRowInput, ASelectionTheOwnerKeepsElsewhereStaysOnItsSection)
{
    VELMORAN_REQUIRE_DISPLAY();

    RowEditor editor (4);
    editor.row.onSectionSelected = [&editor] (int) { editor.row.selectedIndex = 3; }; // D stays selected
    TestWindow window (editor);

    drag (editor.row, RowEditor::chipCentre (0), RowEditor::chipCentre (1), 6);
    EXPECT_EQ (editor.names(), "BACD");
    EXPECT_EQ (editor.row.selectedIndex, 3) << "D did not move";

    drag (editor.row, RowEditor::chipCentre (2), RowEditor::chipCentre (3), 6);
    EXPECT_EQ (editor.names(), "BADC");
    EXPECT_EQ (editor.row.selectedIndex, 2) << "D moved into the dragged chip's place";
}

TEST (SectionRowInput, SmallMovesSelectAndEndedDragsSwapNothing)
{
    VELMORAN_REQUIRE_DISPLAY();

    RowEditor editor (4);
    TestWindow window (editor);

    // A press that wobbles inside its chip is a click.
    drag (editor.row, RowEditor::chipCentre (1), RowEditor::chipCentre (1) + juce::Point<int> (4, 3), 3);
    EXPECT_EQ (editor.log, juce::StringArray ({ "selected 1" }));
    EXPECT_EQ (editor.row.selectedIndex, 1);

    // Dragged out of the row and released there: nothing under the pointer, nothing swapped.
    editor.log.clear();
    drag (editor.row, RowEditor::chipCentre (0), { 29, 200 }, 6);
    EXPECT_EQ (editor.log, juce::StringArray ({ "selected 0" }));
    EXPECT_EQ (editor.row.dragIndex, -1);

    // A drag that starts on the add chip (at 248) carries no section.
    editor.log.clear();
    drag (editor.row, { 260, 20 }, RowEditor::chipCentre (0), 12);
    EXPECT_EQ (editor.log, juce::StringArray ({ "add" }));
    EXPECT_EQ (editor.names(), "ABCD");

    // The right button opens a section's menu instead of selecting it.
    juce::Point<int> menuAt;
    editor.row.onSectionContextMenu = [&] (int index, juce::Component* row, juce::Point<int> screen)
    {
        editor.log.add ("menu " + juce::String (index));
        EXPECT_EQ (row, &editor.row);
        menuAt = screen;
    };
    editor.log.clear();
    clickAt (editor.row, RowEditor::chipCentre (2), {}, MouseButton::right);
    EXPECT_EQ (editor.log, juce::StringArray ({ "menu 2" }));
    EXPECT_EQ (menuAt, editor.row.localPointToGlobal (RowEditor::chipCentre (2)));
    EXPECT_EQ (editor.row.selectedIndex, 0);
}

TEST (SectionRowInput, OverflowMenuListsHiddenSectionsAndSelectsOne)
{
    VELMORAN_REQUIRE_DISPLAY();

    RowEditor editor (8);
    editor.row.selectedIndex = 6; // shown in the last slot: 4, 5 and 7 are hidden
    TestWindow window (editor);

    movePointer (editor.row, { 320, 20 });
    EXPECT_EQ (editor.row.hoveredChip, SectionRowComponent::kOverflowChip);
    EXPECT_EQ (editor.row.getTooltip(), "More sections");

    clickAt (editor.row, { 327, 20 });
    ASSERT_TRUE (waitUntil ([&] { return openMenu (editor.host) != nullptr; }, 2000));
    auto* menu = openMenu (editor.host);

    juce::Array<juce::Component*> items;

    for (auto* child : menu->getChildren())
        if (child->isVisible() && ! child->getBounds().isEmpty())
            items.add (child);

    ASSERT_EQ (items.size(), 3) << "E, F and H";
    EXPECT_GT (menu->getScreenY(), editor.row.getScreenBounds().getBottom() - 1) << "opens below the row";

    runMessagesFor (300); // a menu ignores releases in its first quarter second
    click (*items[1]);
    ASSERT_TRUE (waitUntil ([&] { return ! editor.log.isEmpty(); }, 2000));
    EXPECT_EQ (editor.log, juce::StringArray ({ "selected 5" }));
    EXPECT_EQ (editor.row.selectedIndex, 5);
    EXPECT_EQ (editor.row.getLayout().visibleIndices, (std::vector<int> { 0, 1, 2, 3, 5 }));

    // A dismissed menu selects nothing.
    editor.log.clear();
    clickAt (editor.row, { 327, 20 }, {}, MouseButton::right);
    ASSERT_TRUE (waitUntil ([&] { return openMenu (editor.host) != nullptr; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    runMessagesFor (50);
    EXPECT_TRUE (editor.log.isEmpty());
    EXPECT_EQ (editor.row.selectedIndex, 5);
}
