#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The modal panel of saved projects: a list on the left, name and description fields with
    Save, Load and Delete on the right (or a confirmation strip in their place), a status line
    and a Close button. It does no file work itself: requests go to its owner through the four
    callbacks, and the owner fills the list, shows outcomes and asks for overwrite
    confirmations. The delete confirmation it asks for itself.
*/
class ProjectLibraryOverlay : public juce::Component
{
public:
    struct ProjectEntry
    {
        juce::File file;
        juce::String name;          // the display name
        juce::String description;
    };

    ProjectLibraryOverlay();
    ~ProjectLibraryOverlay() override;

    /** Takes over the entries and selects the one whose file has exactly this full path (none
        when empty or absent), then refills the fields from the selection. Leaves a pending
        confirmation as it is. */
    void setProjectsKeepingSelection (std::vector<ProjectEntry> newEntries, const juce::String& selectedPath);

    /** Fills the parent, shows the overlay in front and takes the keyboard focus. */
    void showOverlay();

    void showStatus (const juce::String& text, bool isError);

    /** Replaces Save, Load and Delete with the message, Cancel and a confirm button that runs
        the action; leaving the strip any other way drops the action. */
    void openConfirmation (const juce::String& message,
                           const juce::String& confirmLabel,
                           std::function<void()> action,
                           bool destructive);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    std::function<void (const juce::String& name, const juce::String& description)> onSave;
    std::function<void (const juce::File& file)> onLoad;
    std::function<void (const juce::File& file)> onDelete;
    std::function<void()> onOpenFolder;

    // Children and state, reachable by the owner (it clears the fields, the status and the
    // pending confirmation when it opens the library) and by tests.
    const juce::String title { "Project Library" };
    juce::Label nameLabel { {}, "Name" };
    juce::TextEditor nameField;
    juce::Label descriptionLabel { {}, "Description" };
    juce::TextEditor descriptionField;
    juce::TextButton saveButton;
    juce::Viewport listViewport;
    juce::Component listContent;
    juce::OwnedArray<juce::TextButton> projectButtons;
    juce::HyperlinkButton openFolderLink { "Open Projects Folder", juce::URL() };
    juce::Label emptyListLabel { {}, "No saved projects" };
    juce::TextButton loadButton;
    juce::TextButton deleteButton;
    juce::Label confirmationLabel;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    juce::Label statusLabel;
    juce::TextButton closeButton;
    std::vector<ProjectEntry> entries;
    int selectedIndex = -1;
    bool confirming = false;
    std::function<void()> pendingConfirmAction;

private:
    bool hasValidSelection() const;
    void prefillFieldsFromSelection();
    void updateProjectButtonColours();
    void updateControls();
    void handleConfirm();
    void handleCancel();
    void handleClose();
    void handleSaveRequest();
    void handleLoad();
    void rebuildProjectButtons();
    void layoutProjectRows();
    void selectEntry (int index);
    void handleDelete();
    void setupButton (juce::TextButton& button, const juce::String& text, juce::Colour background);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectLibraryOverlay)
};
