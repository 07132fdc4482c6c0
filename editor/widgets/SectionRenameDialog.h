#pragma once

#include "editor/widgets/PanelComponent.h"

#include <functional>

/**
    The section-rename panel: one name field, Rename and Cancel. Rename (or Return in the field)
    reports the trimmed name; a blank name keeps the dialog open and asks for one through
    onStatus. The field holds at most as many bytes as a saved project accepts in a name.
*/
class SectionRenameDialog : public PanelComponent, public juce::Button::Listener
{
public:
    SectionRenameDialog();
    ~SectionRenameDialog() override;

    /** The new name for the section; called after the dialog hid itself and after onClosed. */
    std::function<void (int sectionIndex, const juce::String& name)> onRename;
    std::function<void (const juce::String& statusText)> onStatus;
    std::function<void()> onClosed;

    /** The section whose name is edited; set by whoever opens the dialog. */
    int sectionIndex = -1;

    juce::TextEditor nameField;
    juce::TextButton renameButton { "Rename" };
    juce::TextButton cancelButton { "Cancel" };

    /** Shows the dialog in front for this section, its name in the field, all of it selected and
        the field holding the keyboard focus. The owner lays out the editor afterwards. */
    void open (int index, const juce::String& currentName);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    void rename();
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionRenameDialog)
};
