// Sections, the section history and the follower lock, as far as the editor's construction and
// refresh need them.

#include "editor/VelmoranEditor.h"

bool VelmoranEditor::isFollowerSharedEditingLocked() const
{
    return processor.getSyncMode() == InstanceSync::Mode::follower;
}

void VelmoranEditor::updateSharedEditingControlsForSyncMode() {}

void VelmoranEditor::updateSyncModeButtons (InstanceSync::Mode mode)
{
    syncOffButton.setToggleState (mode == InstanceSync::Mode::off, juce::dontSendNotification);
    syncLeaderButton.setToggleState (mode == InstanceSync::Mode::leader, juce::dontSendNotification);
    syncFollowerButton.setToggleState (mode == InstanceSync::Mode::follower, juce::dontSendNotification);
}

void VelmoranEditor::ensureSelectedSection (bool applySelection)
{
    auto chain = processor.getSectionChain();
    int stored = -1;
    int count = 0;
    {
        const juce::ScopedLock lock (processor.stateLock);
        stored = processor.persistentState.selectedSectionViewIndex;
        count = (int)processor.persistentState.sectionChain.sections.size();
    }

    auto index = stored >= -1 ? juce::jmin (stored, count - 1) : -1;

    if (chain.sections.empty())
    {
        // The edited state becomes section A whole: a document from an older session may hold a
        // progression without sections, and applying an emptied copy would erase it.
        auto first = processor.captureCurrentState();
        first.name = "A";
        chain.sections.push_back (first);
        processor.setSectionChain (chain);
        processor.setSelectedSectionViewIndex (0);
        index = 0;
    }
    else if (stored < -1 || index < 0 || index >= (int)chain.sections.size())
    {
        processor.setSelectedSectionViewIndex (0);
        index = 0;
    }

    sectionRow.sections = chain.sections;
    sectionRow.repaint();
    if (sectionRow.selectedIndex != index)
    {
        sectionRow.selectedIndex = index;
        sectionRow.repaint();
    }
    updateSectionNameLabel();

    if (applySelection && index >= 0 && index < (int)chain.sections.size())
        processor.applySection (chain.sections[(size_t)index]);
}

void VelmoranEditor::updateSectionNameLabel()
{
    const auto& sections = sectionRow.sections;
    const auto hovered = sectionRow.hoveredChip;
    juce::String hoverText;

    if (hovered >= 0 && hovered < (int)sections.size())
        hoverText = SectionRowComponent::fullDisplayName (sections[(size_t)hovered].name, hovered);
    else if (hovered == SectionRowComponent::kAddChip)
        hoverText = "Add empty section";
    else if (hovered == SectionRowComponent::kOverflowChip)
        hoverText = "More sections";
    sectionHoverLabel.setText (hoverText, juce::dontSendNotification);

    const auto selected = sectionRow.selectedIndex;
    sectionNameLabel.setText (selected >= 0 && selected < (int)sections.size()
                                  ? SectionRowComponent::fullDisplayName (sections[(size_t)selected].name, selected)
                                  : juce::String(),
                              juce::dontSendNotification);
}

void VelmoranEditor::resetProgressionHistory() {}

void VelmoranEditor::commitProgressionHistoryIfChanged() {}

void VelmoranEditor::selectSectionForEditing (int) {}

void VelmoranEditor::takeSectionOrderFromRow() {}

void VelmoranEditor::addEmptySection() {}

void VelmoranEditor::showSectionContextMenu (int, juce::Component*, juce::Point<int>) {}

void VelmoranEditor::renameSection (int, const juce::String&) {}


void VelmoranEditor::toggleAutoAdvance() {}

bool VelmoranEditor::keyPressed (const juce::KeyPress&)
{
    // No editor shortcut works behind the first-run dialog.
    return welcomeDialog != nullptr && welcomeDialog->isVisible();
}
