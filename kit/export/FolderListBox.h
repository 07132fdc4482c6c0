#pragma once

#include "kit/export/FolderListing.h"

#include <functional>

namespace tarvik
{
/**
    A list of the entries of a FolderListing. Rows are painted by the look-and-feel when it
    implements LookAndFeelMethods. A selection survives the growth of the listing (it follows
    its entry, without a new selection message).
*/
class FolderListBox : public juce::ListBox, private juce::ListBoxModel, private juce::ChangeListener
{
public:
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawFolderListRow (juce::Graphics&, int width, int height, const FolderListing::Entry& entry,
                                        bool isSelected) = 0;
    };

    explicit FolderListBox (FolderListing& listing);
    ~FolderListBox() override;

    /** The first selected entry's file, or the empty file. */
    juce::File getSelectedFile() const;
    void deselectAllFiles();
    void scrollToTop();

    /** The user changed the selection; the file is the first selected entry (or empty). */
    std::function<void (const juce::File&)> onSelectionChanged;

    /** A double click or Return on an entry. */
    std::function<void (const juce::File&)> onFileChosen;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
    juce::String getNameForRow (int row) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::File fileForRow (int row) const;

    FolderListing& listing;
    std::shared_ptr<const FolderListing::Entries> shown;
    bool followingSelection = false;

    JUCE_DECLARE_NON_COPYABLE (FolderListBox)
};
} // namespace tarvik
