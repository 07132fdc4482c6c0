/*
 * Shows the snapshots of a FolderListing as list rows and turns rows back into files. The box is
 * its own model and paints, counts and resolves rows from the snapshot it holds, which
 * changeListenerCallback replaces whenever the listing announces a change. That callback also
 * moves the selection to the row its entry has reached. The listing is held by reference and must
 * outlive the box.
 */
#include "kit/export/FolderListBox.h"

#include "kit/export/ExportFileNames.h"

namespace tarvik
{
FolderListBox::FolderListBox (FolderListing& listingToShow)
    : juce::ListBox ({}, nullptr), listing (listingToShow), shown (listingToShow.getEntries())
{
    setModel (this);
    setTitle ("Files");
    listing.addChangeListener (this);
}

FolderListBox::~FolderListBox()
{
    listing.removeChangeListener (this);
}

juce::File FolderListBox::getSelectedFile() const
{
    return fileForRow (getSelectedRow (0));
}

void FolderListBox::deselectAllFiles()
{
    deselectAllRows();
}

void FolderListBox::scrollToTop()
{
    getVerticalScrollBar().setCurrentRangeStart (0);
}

juce::File FolderListBox::fileForRow (int row) const
{
    // ListBox reports -1 for no selection; that and a row past the end give the empty file.
    if (row < 0 || row >= static_cast<int> (shown->size()))
        return {};

    return ExportFileNames::childOf (listing.getFolder(), (*shown)[static_cast<size_t> (row)].name);
}

int FolderListBox::getNumRows()
{
    return static_cast<int> (shown->size());
}

void FolderListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto& entry = (*shown)[static_cast<size_t> (row)];

    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
    {
        methods->drawFolderListRow (g, width, height, entry, isSelected);
        return;
    }

    if (isSelected)
        g.fillAll (findColour (juce::ListBox::outlineColourId).withAlpha (0.3f));

    g.setColour (findColour (juce::ListBox::textColourId));
    g.drawText ((entry.isFolder ? "[" + entry.name + "]" : entry.name), 6, 0, width - 12, height,
                juce::Justification::centredLeft, true);
}

juce::String FolderListBox::getNameForRow (int row)
{
    return fileForRow (row).getFileName();
}

void FolderListBox::selectedRowsChanged (int)
{
    // Silent while changeListenerCallback moves the selection itself.
    if (!followingSelection && onSelectionChanged)
        onSelectionChanged (getSelectedFile());
}

void FolderListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (onFileChosen)
        onFileChosen (fileForRow (row));
}

void FolderListBox::returnKeyPressed (int row)
{
    if (onFileChosen)
        onFileChosen (fileForRow (row));
}

void FolderListBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Holding the old snapshot keeps selectedEntry valid below after shown has been replaced.
    const auto previous = shown;
    const auto selectedRow = getSelectedRow (0);
    const juce::ScopedValueSetter<bool> following (followingSelection, true);
    shown = listing.getEntries();
    updateContent();

    if (selectedRow < 0 || selectedRow >= static_cast<int> (previous->size()) || previous == shown)
        return;

    // Entries read since the last snapshot may sort before the selected one.
    const auto& selectedEntry = (*previous)[static_cast<size_t> (selectedRow)];

    // With b.mid selected in row 0, the arrival of a.mid moves it to row 1 and this search selects
    // it there.
    for (size_t row = 0; row < shown->size(); ++row)
    {
        if ((*shown)[row].name == selectedEntry.name && (*shown)[row].isFolder == selectedEntry.isFolder)
        {
            selectRow (static_cast<int> (row), true, true);
            return;
        }
    }

    // The entry is gone, for instance because the folder changed; the flag is still set, so no
    // message goes out.
    deselectAllRows();
}
} // namespace tarvik
