#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The modal panel of saved projects: a list on the left, name and description fields with
    Save, Load and Delete on the right. It does no file work itself: requests go to its owner
    through the four callbacks, and the owner fills the list and shows the outcomes.
*/
class ProjectLibraryOverlay : public juce::Component
{
public:
    struct ProjectEntry
    {
        juce::File file;
        juce::String name;
        juce::String description;
    };

    ProjectLibraryOverlay();
    ~ProjectLibraryOverlay() override;

    /** Takes over the entries and selects the one whose file has this full path. */
    void setProjectsKeepingSelection (std::vector<ProjectEntry> entries, const juce::String& selectedPath);

    /** Fills the parent, shows the overlay in front and takes the keyboard focus. */
    void showOverlay();

    void showStatus (const juce::String& text, bool isError);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    std::function<void (const juce::String& name, const juce::String& description)> onSave;
    std::function<void (const juce::File& file)> onLoad;
    std::function<void (const juce::File& file)> onDelete;
    std::function<void()> onOpenFolder;

    juce::TextEditor nameField;
    juce::TextEditor descriptionField;
    juce::Label statusLabel;
    std::vector<ProjectEntry> entries;
    int selectedIndex = -1;
    bool confirming = false;
    std::function<void()> pendingConfirmAction;

private:
    void hideOverlay();

    juce::String title { "Project Library" };
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectLibraryOverlay)
};
