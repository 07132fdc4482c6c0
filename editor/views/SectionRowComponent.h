#pragma once

#include "engine/SectionMode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The row of section chips above the piano roll: one letter chip per section, an overflow
    chip for the sections that do not fit and an add chip.

    The row edits nothing of the document. The owner writes sections, selectedIndex and
    playingIndex and repaints; the row reports presses, drags and menu choices through its
    callbacks, and after a reorder the owner takes sections and selectedIndex back from it.
    Message thread only.
*/
class SectionRowComponent : public juce::Component,
                            public juce::TooltipClient
{
public:
    /** Chip codes of getChipAtPosition() and hoveredChip besides section indices. */
    static constexpr int kAddChip = -1;
    static constexpr int kOverflowChip = -2;
    static constexpr int kNoChip = -99;

    /** More sections than this leave no room for an add chip. */
    static constexpr int kMaxSectionsWithAddChip = 31;

    struct Layout
    {
        std::vector<int> visibleIndices; // section indices shown as chips, from the left
        bool hasOverflow = false;
        float chipWidth = 58.0f;
    };

    SectionRowComponent();
    ~SectionRowComponent() override;

    std::function<void (int index)> onSectionSelected;
    std::function<void()> onSectionsReordered;
    std::function<void()> onAddSection;
    std::function<void()> onHoverChanged;
    std::function<void (int index, juce::Component* row, juce::Point<int> screenPosition)> onSectionContextMenu;

    std::vector<SectionMode::SectionData> sections;
    int playingIndex = -1;
    int selectedIndex = -1;
    int hoveredChip = kNoChip;
    int dragIndex = -1;

    Layout getLayout() const;
    int getChipAtPosition (juce::Point<int> position) const;

    /** The letter (or number) a chip shows for a section. */
    static juce::String shortLabel (const juce::String& name, int index);

    /** The chip's label with the rest of the name, e.g. "B - Verse". */
    static juce::String fullDisplayName (const juce::String& name, int index);

    void showOverflowMenu();

    static void drawUtilityChip (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, bool highlighted);

    juce::String getTooltip() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    float getChipHeight() const;
    static float getSectionChipX (const Layout& layout, int slot);
    static float getOverflowChipX (const Layout& layout);
    static float getAddChipX (const Layout& layout);
    std::vector<int> getHiddenIndices (const Layout& layout) const;
    void paintSectionChip (juce::Graphics& g, juce::Rectangle<float> chip, int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionRowComponent)
};
