/*
 * Shows the MIDI export window and lets a controller drive it through a set of callbacks. The
 * callbacks share one slot: browse puts a window in it, confirmOverwrite and recover work on the
 * browser inside it, and dismiss empties it. SaveBrowser reports the chosen file, or the empty
 * file for cancelling, through onSelected and leaves the window open, so the controller decides
 * what follows. It creates folders but writes no MIDI data. A separate thread reads the listed
 * folder, while everything else belongs on the message thread.
 */
#include "kit/export/LinuxMidiSaveDialog.h"

#include "kit/export/ExportFileNames.h"
#include "kit/export/FolderListBox.h"
#include "kit/export/FolderListing.h"
#include "kit/export/XcbConnection.h"

namespace tarvik
{
namespace
{
using Presentation = MidiFileSaveController::Presentation;
using FileCallback = MidiFileSaveController::FileCallback;

constexpr float kCornerRadius = 6.0f;
constexpr int kBrowserWidth = 720;
constexpr int kBrowserHeight = 520;
constexpr int kFolderThreadStopMilliseconds = 2000;

// Leaves room for outlines, which are stroked half inside and half outside their path. In a box
// 100 wide the path runs from 1 to 99, so a 2 px focus outline covers 0 to 100 and is not clipped.
juce::Rectangle<float> insetOne (juce::Rectangle<int> bounds)
{
    return bounds.toFloat().reduced (1.0f);
}

// A component without the property yields a void value, which converts to false, so only those
// that set it count as primary.
bool isPrimary (const juce::Component& component)
{
    return static_cast<bool> (component.getProperties()["primary"]);
}

//==============================================================================
// Colours every control of the dialog from the request's presentation.
class ExportTheme final : public juce::LookAndFeel_V4, public FolderListBox::LookAndFeelMethods
{
public:
    explicit ExportTheme (Presentation presentationToUse) : presentation (std::move (presentationToUse))
    {
        const auto& p = presentation;
        setColour (juce::Label::textColourId, p.textColour);
        setColour (juce::TextEditor::backgroundColourId, p.fieldColour);
        setColour (juce::TextEditor::textColourId, p.textColour);
        setColour (juce::TextEditor::outlineColourId, p.borderColour);
        setColour (juce::TextEditor::focusedOutlineColourId, p.accentColour);
        setColour (juce::TextEditor::highlightColourId, p.accentColour.withAlpha (0.25f));
        setColour (juce::TextEditor::highlightedTextColourId, p.textColour);
        setColour (juce::CaretComponent::caretColourId, p.accentColour);
        setColour (juce::ListBox::backgroundColourId, p.fieldColour);
        setColour (juce::ListBox::textColourId, p.textColour);
        setColour (juce::ListBox::outlineColourId, p.borderColour);
        setColour (juce::DirectoryContentsDisplayComponent::textColourId, p.textColour);
        setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, p.accentColour.withAlpha (0.22f));
        setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, p.textColour);
        setColour (juce::ScrollBar::thumbColourId, p.borderColour);
        // The visible panel comes from drawPopupMenuBackground; this colour stays transparent so
        // that the corners outside its rounding can show what lies beneath.
        setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
        setColour (juce::PopupMenu::textColourId, p.textColour);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, p.accentColour.withAlpha (0.22f));
        setColour (juce::PopupMenu::highlightedTextColourId, p.textColour);
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                               bool down) override
    {
        const auto bounds = insetOne (button.getLocalBounds());
        const bool primary = isPrimary (button);
        auto fill = primary ? presentation.primaryButtonColour : presentation.surfaceColour;

        if (down)
            fill = fill.brighter (0.12f);
        else if (highlighted)
            fill = fill.brighter (0.06f);

        g.setColour (fill);
        g.fillRoundedRectangle (bounds, kCornerRadius);

        // Focus takes precedence over the primary border, and the thicker line is what tells a
        // focused primary button from an unfocused one, as both use the accent colour.
        if (button.hasKeyboardFocus (true))
        {
            g.setColour (presentation.accentColour);
            g.drawRoundedRectangle (bounds, kCornerRadius, 2.0f);
        }
        else
        {
            g.setColour (primary ? presentation.accentColour : presentation.borderColour);
            g.drawRoundedRectangle (bounds, kCornerRadius, 1.0f);
        }
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        auto colour = isPrimary (button) ? presentation.primaryButtonTextColour : presentation.textColour;

        if (!button.isEnabled())
            colour = colour.withMultipliedAlpha (0.45f);

        g.setColour (colour);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (8, 2), juce::Justification::centred,
                          1);
    }

    void fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor) override
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRoundedRectangle (insetOne (editor.getLocalBounds()), kCornerRadius);
    }

    void drawTextEditorOutline (juce::Graphics& g, int, int, juce::TextEditor& editor) override
    {
        const bool focused = editor.hasKeyboardFocus (true);
        g.setColour (
            editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
        g.drawRoundedRectangle (insetOne (editor.getLocalBounds()), kCornerRadius, focused ? 2.0f : 1.0f);
    }

    void drawFolderListRow (juce::Graphics& g, int width, int height, const FolderListing::Entry& entry,
                            bool isSelected) override
    {
        if (isSelected)
        {
            g.setColour (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));
            g.fillRoundedRectangle (juce::Rectangle<int> (width, height).reduced (2).toFloat(), kCornerRadius);
        }

        // The icon spans 6 to 24 and the text starts at 32, ending 8 px before the right edge. In
        // a row 28 px high the icon starts at (28 - 18) / 2 = 5.
        const juce::Rectangle<float> iconArea (6.0f, static_cast<float> ((height - 18) / 2), 18.0f, 18.0f);

        if (const auto* icon = entry.isFolder ? getDefaultFolderImage() : getDefaultDocumentFileImage())
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);

        g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId));
        g.setFont (juce::Font (13.0f));
        g.drawText (entry.name, juce::Rectangle<int> (32, 0, juce::jmax (0, width - 40), height),
                    juce::Justification::centredLeft, true);
    }

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override
    {
        const auto bounds = insetOne ({width, height});
        g.setColour (presentation.surfaceColour);
        g.fillRoundedRectangle (bounds, kCornerRadius);
        g.setColour (presentation.borderColour);
        g.drawRoundedRectangle (bounds, kCornerRadius, 1.0f);
    }

    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        // The prompt's panel is itself a Label, recognised by its ID and painted as a filled box
        // without text. Other labels, including the title and message inside that panel, take the
        // default drawing.
        if (label.getComponentID() != "prompt")
        {
            juce::LookAndFeel_V4::drawLabel (g, label);
            return;
        }

        const auto bounds = insetOne (label.getLocalBounds());
        g.setColour (presentation.surfaceColour);
        g.fillRoundedRectangle (bounds, kCornerRadius);
        g.setColour (presentation.borderColour);
        g.drawRoundedRectangle (bounds, kCornerRadius, 1.0f);
    }

    void drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}

private:
    Presentation presentation;
};

//==============================================================================
// The dialog's content: folders, places, recent export folders, path and file-name fields, and
// a prompt drawn over everything for the overwrite question and a new folder's name.
class SaveBrowser final : public juce::Component, private juce::KeyListener
{
public:
    // Any mode but noPrompt blocks saving, the Ctrl+L and Alt+Up shortcuts and the context menu.
    // openPrompt and layOutPrompt read the mode, so it has to be set before openPrompt is called.
    enum PromptMode
    {
        noPrompt = 0,
        overwritePrompt = 1,
        newFolderPrompt = 2
    };

    SaveBrowser (const juce::File& initialFile, Presentation presentationToUse, FileCallback selectionCallback,
                 const juce::Array<juce::File>& recentFolders)
        : presentation (std::move (presentationToUse)), folderThread ("MIDI export folders"),
          fileFilter ("*.mid;*.midi", "*", "MIDI files"), directoryList (fileFilter, folderThread),
          fileList (directoryList), onSelected (std::move (selectionCallback))
    {
        setFocusContainerType (FocusContainerType::keyboardFocusContainer);

        setUp (titleLabel, "title");
        titleLabel.setText ("Export MIDI", juce::dontSendNotification);
        titleLabel.setFont (juce::Font (24.0f, juce::Font::bold));

        setUp (descriptionLabel, "description");
        descriptionLabel.setText (presentation.description, juce::dontSendNotification);
        descriptionLabel.setColour (juce::Label::textColourId, presentation.mutedTextColour);
        descriptionLabel.setTooltip (presentation.description);
        descriptionLabel.setMinimumHorizontalScale (1.0f);

        setUp (pathEditor, "path");
        pathEditor.setText (initialFile.getParentDirectory().getFullPathName(), false);
        pathEditor.setIndents (10, 6);
        pathEditor.setTooltip ("Folder path (Ctrl+L)");
        pathEditor.onReturnKey = [this] { applyPathField(); };

        setUp (upButton, "up");
        upButton.onClick = [this] { navigate (currentFolder.getParentDirectory()); };

        // Wired by hand because setUp would make the button a child of the browser, while it
        // belongs to the scrolling sidebar content.
        newFolderButton.setComponentID ("new-folder");
        newFolderButton.setTitle ("new-folder");
        newFolderButton.addKeyListener (this);
        newFolderButton.onClick = [this] { openNewFolderPrompt(); };

        setUp (fileList, "files");
        fileList.setRowHeight (28);
        fileList.setOutlineThickness (0);
        fileList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        fileList.onSelectionChanged = [this] (const juce::File& file) { selectionChanged (file); };
        fileList.onFileChosen = [this] (const juce::File& file) { fileDoubleClicked (file); };
        // Rows are nested components, so the flag is needed for right clicks on them to reach
        // mouseDown.
        fileList.addMouseListener (this, true);

        setUp (sidebar, "sidebar");
        sidebar.setViewedComponent (&sidebarContent, false);
        sidebar.setScrollBarsShown (true, false, false, false);
        sidebarContent.addAndMakeVisible (newFolderButton);

        for (auto* label : {&locationsLabel, &recentLabel})
        {
            label->addKeyListener (this);
            label->setFont (juce::Font (11.0f, juce::Font::bold));
            sidebarContent.addAndMakeVisible (label);
        }

        locationsLabel.setComponentID ("locations-label");
        locationsLabel.setTitle ("locations-label");
        locationsLabel.setText ("LOCATIONS", juce::dontSendNotification);
        recentLabel.setComponentID ("recent-label");
        recentLabel.setTitle ("recent-label");
        recentLabel.setText ("RECENT EXPORTS", juce::dontSendNotification);

        // These two have to come first: layOutSidebar puts indexes 0 and 1 under LOCATIONS and all
        // later ones under RECENT EXPORTS.
        addLocation ("Home", juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        addLocation ("Documents", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

        for (const auto& folder : recentFolders)
            addLocation (folder.getFileName(), folder);

        setUp (fileNameEditor, "filename");
        fileNameEditor.setTitle ("File name");
        fileNameEditor.setText (initialFile.getFileName(), false);
        fileNameEditor.onReturnKey = [this] { trySave(); };
        fileNameEditor.setIndents (10, 6);
        fileNameEditor.setTooltip ("MIDI file (.mid)");
        fileNameEditor.onTextChange = [this] { saveButton.setEnabled (fileNameEditor.getText().isNotEmpty()); };

        setUp (statusLabel, "status");
        statusLabel.setJustificationType (juce::Justification::topLeft);
        statusLabel.setMinimumHorizontalScale (1.0f);

        setUp (saveButton, "save");
        saveButton.getProperties().set ("primary", true);
        saveButton.onClick = [this] { trySave(); };

        setUp (cancelButton, "cancel");
        cancelButton.onClick = [this] { select ({}); };

        addChildComponent (promptPanel);
        promptPanel.setComponentID ("prompt");
        promptPanel.addAndMakeVisible (promptTitle);
        promptTitle.setFont (juce::Font (18.0f, juce::Font::bold));
        promptPanel.addAndMakeVisible (promptMessage);
        promptMessage.setMinimumHorizontalScale (1.0f);
        promptMessage.setJustificationType (juce::Justification::topLeft);
        promptPanel.addChildComponent (folderNameEditor);
        folderNameEditor.setComponentID ("folder-name");
        folderNameEditor.addKeyListener (this);
        folderNameEditor.setIndents (10, 6);
        folderNameEditor.onReturnKey = [this] { acceptPrompt(); };
        promptPanel.addAndMakeVisible (promptAcceptButton);
        promptAcceptButton.setComponentID ("prompt-accept");
        promptAcceptButton.addKeyListener (this);
        promptAcceptButton.getProperties().set ("primary", true);
        promptAcceptButton.onClick = [this] { acceptPrompt(); };
        promptPanel.addAndMakeVisible (promptBackButton);
        promptBackButton.setComponentID ("prompt-back");
        promptBackButton.addKeyListener (this);
        promptBackButton.setButtonText ("Back");
        promptBackButton.onClick = [this] { leavePrompt(); };

        folderThread.startThread();
        // When this folder cannot be opened, currentFolder stays empty, the status line shows the
        // error and the user has to pick another folder before saving.
        navigate (initialFile.getParentDirectory());
        setSize (kBrowserWidth, kBrowserHeight);
    }

    ~SaveBrowser() override
    {
        // The list is cut off from this object before the listing is emptied, so no callback runs
        // into a browser being destroyed. clear then takes the listing off the thread before the
        // thread itself is stopped.
        fileList.removeMouseListener (this);
        fileList.onSelectionChanged = nullptr;
        fileList.onFileChosen = nullptr;
        directoryList.clear();
        folderThread.stopThread (kFolderThreadStopMilliseconds);
    }

    /** Opens a folder that exists and may be read and entered; otherwise says why not. */
    bool navigate (const juce::File& folder)
    {
        if (!MidiExportHistory::isUsableFolder (folder))
        {
            showError ("Cannot open folder: " + folder.getFullPathName());
            return false;
        }

        currentFolder = folder;
        // Deselecting reports the empty file, which selectionChanged ignores, so the typed file
        // name survives. It precedes setFolder because the list keeps the old rows until the
        // listing's change message arrives, and would join their names to the new folder.
        fileList.deselectAllFiles();
        directoryList.setFolder (folder);
        fileList.scrollToTop();
        // showsCurrentFolder compares the field with this exact text to tell an applied path from
        // one still being typed.
        pathEditor.setText (folder.getFullPathName(), false);
        setStatus ({});
        // The root is its own parent, so Up is disabled there.
        upButton.setEnabled (folder.getParentDirectory() != folder);
        return true;
    }

    void addLocation (const juce::String& caption, const juce::File& folder)
    {
        auto* button = locationButtons.add (new juce::TextButton (caption));
        button->setComponentID ("location");
        button->setTitle ("location");
        addAndMakeVisible (button);
        button->addKeyListener (this);
        sidebarContent.addAndMakeVisible (button);
        button->setTooltip (folder.getFullPathName());
        button->onClick = [this, folder] { navigate (folder); };
    }

    void openPrompt (const juce::String& title, const juce::String& message, const juce::String& acceptCaption)
    {
        // Disabling the rest keeps clicks and keyboard focus inside the prompt until closePrompt
        // enables it again.
        for (auto* child : getChildren())
            if (child != &promptPanel)
                child->setEnabled (false);

        promptTitle.setText (title, juce::dontSendNotification);
        promptMessage.setColour (juce::Label::textColourId, presentation.textColour);
        promptMessage.setText (message, juce::dontSendNotification);
        promptMessage.setTooltip (message);
        promptAcceptButton.setButtonText (acceptCaption);
        folderNameEditor.setVisible (promptMode == newFolderPrompt);
        promptPanel.setVisible (true);
        promptPanel.toFront (false);
        // The height of the message depends on promptMode, so the prompt is laid out afresh for
        // each question.
        resized();
    }

    // Drops a pending overwrite answer without calling it. acceptPrompt and leavePrompt take the
    // answer out first when it is to be given.
    void closePrompt()
    {
        promptMode = noPrompt;
        onAnswer = nullptr;
        promptPanel.setVisible (false);

        for (auto* child : getChildren())
            child->setEnabled (true);

        // The loop above enabled these two regardless of their own conditions, so both are worked
        // out again.
        upButton.setEnabled (currentFolder.getParentDirectory() != currentFolder);
        saveButton.setEnabled (fileNameEditor.getText().isNotEmpty());
    }

    void setStatus (const juce::String& text)
    {
        const bool wasEmpty = statusLabel.getText().isEmpty();
        statusLabel.setText (text, juce::dontSendNotification);
        statusLabel.setTooltip (text);

        // The status row takes room only while it has text.
        if (wasEmpty != text.isEmpty())
        {
            resized();
            repaint();
        }
    }

    void showError (const juce::String& text)
    {
        statusLabel.setColour (juce::Label::textColourId, presentation.errorColour);
        setStatus (text);
    }

    // Selects the name without its extension, ready for typing over: in clip.mid the dot is at 4
    // and the range 0 to 4 is highlighted, that is clip. With no dot, or one at the very start as
    // in .mid, the whole text is selected.
    void focusFileName()
    {
        fileNameEditor.grabKeyboardFocus();
        const auto name = fileNameEditor.getText();
        const auto dot = name.lastIndexOfChar ('.');
        fileNameEditor.setHighlightedRegion ({0, dot >= 1 ? dot : name.length()});
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (presentation.backgroundColour);
        g.setColour (presentation.headerColour);
        g.fillRect (0, 0, getWidth(), 48);

        g.setColour (presentation.borderColour.withAlpha (0.45f));
        g.fillRect (sidebar.getRight() + 12, sidebar.getY(), 1,
                    juce::jmax (0, fileNameEditor.getBottom() - sidebar.getY()));

        // Shifting by half a pixel and taking one off the size centres the 1 px outline on whole
        // pixels, which keeps it sharp.
        const auto panel = listArea.toFloat()
                               .translated (0.5f, 0.5f)
                               .withSize (juce::jmax (0.0f, listArea.getWidth() - 1.0f),
                                          juce::jmax (0.0f, listArea.getHeight() - 1.0f));
        g.setColour (presentation.fieldColour);
        g.fillRoundedRectangle (panel, kCornerRadius);
        g.setColour (presentation.borderColour);
        g.drawRoundedRectangle (panel, kCornerRadius, 1.0f);
    }

    // Cuts the area into strips from the outside in, and whatever is left in the main column
    // becomes the file list. The clamps keep sizes from going negative, which matters because an
    // error raised in the constructor lays out a browser that still measures 0 by 0.
    void resized() override
    {
        const int width = getWidth();
        const int height = getHeight();
        const int contentWidth = juce::jmax (0, width - 40);

        const auto titleTextWidth =
            static_cast<int> (std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText()))) + 10;
        const int titleWidth = juce::jmin (contentWidth, titleTextWidth);
        const int titleGap = juce::jmin (12, contentWidth - titleWidth);
        titleLabel.setBounds (20, 8, titleWidth, 32);
        descriptionLabel.setBounds (20 + titleWidth + titleGap, 8, contentWidth - titleWidth - titleGap, 32);

        // At 720 by 520 the body is 680 by 440, split into 150 for the side column, 24 of gap and
        // 506 for the main column.
        juce::Rectangle<int> body (20, 60, contentWidth, juce::jmax (0, height - 80));
        auto sideColumn = body.removeFromLeft (juce::jmin (150, contentWidth));
        body.removeFromLeft (24);
        auto mainColumn = body;

        const int scrollBarWidth = sidebar.getScrollBarThickness();
        auto buttonStrip = sideColumn.removeFromBottom (72);
        // The same width is taken off here as for the sidebar content below, so the buttons line
        // up with those in the sidebar whether or not its scroll bar shows.
        const int buttonWidth = juce::jmax (0, buttonStrip.getWidth() - scrollBarWidth);
        cancelButton.setBounds (buttonStrip.getX(), buttonStrip.getY(), buttonWidth,
                                juce::jmin (32, buttonStrip.getHeight()));
        // Save sits 40 px below Cancel and gives way first: with 60 px of strip left Cancel keeps
        // its 32 and Save gets 20.
        saveButton.setBounds (buttonStrip.getX(), buttonStrip.getY() + 40, buttonWidth,
                              juce::jlimit (0, 32, buttonStrip.getHeight() - 40));
        sideColumn.removeFromBottom (12);
        sidebar.setBounds (sideColumn);

        fileNameEditor.setBounds (mainColumn.removeFromBottom (32));

        // With text the row takes 60 px from the list, which at the default size shrinks from 356
        // to 296 px.
        if (statusLabel.getText().isNotEmpty())
        {
            mainColumn.removeFromBottom (8);
            statusLabel.setBounds (mainColumn.removeFromBottom (52));
        }
        else
        {
            statusLabel.setBounds ({});
        }

        mainColumn.removeFromBottom (12);
        auto pathRow = mainColumn.removeFromTop (32);
        upButton.setBounds (pathRow.removeFromRight (48));
        pathRow.removeFromRight (6);
        pathEditor.setBounds (pathRow);
        mainColumn.removeFromTop (8);
        listArea = mainColumn;
        fileList.setBounds (listArea.reduced (6));

        layOutSidebar (juce::jmax (0, sidebar.getWidth() - scrollBarWidth));
        layOutPrompt (width, height);
    }

private:
    // Key listeners are asked before a component's own keyPressed, so registering here lets
    // handleKey see Escape and the shortcuts before a focused text field uses them.
    template <typename ComponentType> void setUp (ComponentType& component, const juce::String& identifier)
    {
        component.setComponentID (identifier);
        component.setTitle (identifier);
        addAndMakeVisible (component);
        component.addKeyListener (this);
    }

    void layOutSidebar (int contentWidth)
    {
        newFolderButton.setBounds (0, 0, contentWidth, 32);
        locationsLabel.setBounds (0, 40, contentWidth, 18);

        for (int index = 0; index < juce::jmin (2, locationButtons.size()); ++index)
            locationButtons[index]->setBounds (0, 58 + 32 * index, contentWidth, 28);

        // Without recent folders the content ends below the second location button: 58 + 32 + 28 =
        // 118. Three recent folders put the last button at 144 + 64 = 208 and the end at 236,
        // which is the height the viewport scrolls over.
        int contentHeight = 118;

        if (locationButtons.size() > 2)
        {
            recentLabel.setVisible (true);
            recentLabel.setBounds (0, 126, contentWidth, 18);

            for (int index = 2; index < locationButtons.size(); ++index)
            {
                const int y = 144 + 32 * (index - 2);
                locationButtons[index]->setBounds (0, y, contentWidth, 28);
                contentHeight = y + 28;
            }
        }
        else
        {
            recentLabel.setVisible (false);
            recentLabel.setBounds ({});
        }

        sidebarContent.setSize (contentWidth, contentHeight);
    }

    void layOutPrompt (int width, int height)
    {
        const int margin = juce::jmin (55, width / 12);
        promptPanel.setBounds (margin, (height - 230) / 2, juce::jmax (0, width - 2 * margin), 230);

        auto inner = promptPanel.getLocalBounds().reduced (20);
        promptTitle.setBounds (inner.removeFromTop (30));
        inner.removeFromTop (10);
        promptMessage.setBounds (inner.removeFromTop (promptMode == newFolderPrompt ? 40 : 90));
        folderNameEditor.setBounds (inner.removeFromTop (32));

        // The name field's row is taken off even while the field is hidden. Of the 190 px inside
        // the panel an overwrite question therefore leaves 28 for the buttons, and a folder
        // question leaves 78, of which they use 32.
        auto buttons = inner.removeFromBottom (juce::jmin (32, inner.getHeight()));
        promptAcceptButton.setBounds (buttons.removeFromRight (104));
        buttons.removeFromRight (10);
        promptBackButton.setBounds (buttons.removeFromRight (104));
    }

    // A copy, so that the call may replace or release the member it came from.
    void select (const juce::File& file)
    {
        if (auto callback = onSelected)
            callback (file);
    }

    void applyPathField()
    {
        auto text = pathEditor.getText().trim();

        // Replacing the tilde with the home path keeps the rest, so ~/Music becomes the home
        // folder followed by /Music.
        if (text == "~" || text.startsWith ("~/"))
            text =
                juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + text.substring (1);

        if (text.isEmpty())
        {
            showError ("Enter a folder path.");
            return;
        }

        // The framework reads any leading "~" as a home folder; here "~name" is a relative name.
        navigate (text.startsWithChar ('/') ? juce::File (text) : currentFolder.getChildFile ("./" + text));
    }

    bool showsCurrentFolder() const
    {
        // The first test matters when no folder has been opened: the empty file's path is empty
        // too and would match an empty field.
        return currentFolder != juce::File() && pathEditor.getText() == currentFolder.getFullPathName();
    }

    // Applies a path that was typed but not confirmed, then checks the name, then reports the
    // file. Whether the file already exists is not asked here; the controller can raise that
    // through confirmOverwrite.
    void trySave()
    {
        if (promptMode != noPrompt)
            return;

        if (!showsCurrentFolder())
        {
            // A successful navigate rewrites the field with the full path, so the second
            // comparison succeeds exactly when the folder was opened.
            applyPathField();

            // No folder is open yet, or the typed one cannot be opened: the status line says why.
            if (!showsCurrentFolder())
                return;
        }

        const auto name = fileNameEditor.getText();

        // Each of these would lead to the folder itself, its parent or another folder instead of a
        // file in the open one.
        if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        {
            showError ("Enter a file name without /; use the path field to change folders.");
            return;
        }

        select (ExportFileNames::childOf (currentFolder, name));
    }

    void openNewFolderPrompt()
    {
        promptMode = newFolderPrompt;
        folderNameEditor.clear();
        openPrompt ("New folder", "Create a folder in " + currentFolder.getFullPathName(), "Create");
        folderNameEditor.grabKeyboardFocus();
    }

    void acceptPrompt()
    {
        if (promptMode == overwritePrompt)
        {
            // The answer leaves the member before it is called, so a second click finds nothing to
            // call and the call itself may set up or close a prompt. The prompt stays visible
            // here; recover closes it when the browser is to be used again.
            auto answer = std::move (onAnswer);
            onAnswer = nullptr;

            if (answer)
                answer (true);

            return;
        }

        if (promptMode != newFolderPrompt)
            return;

        const auto name = folderNameEditor.getText();
        const auto folder = ExportFileNames::childOf (currentFolder, name);
        juce::String error;

        // The tests run in this order so that the disk is asked about usable names only.
        // createDirectory's message is empty on success, so an empty error below means that the
        // folder now exists.
        if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
            error = "Enter a folder name without /.";
        else if (folder.exists())
            error = "A file or folder with this name already exists.";
        else
            error = folder.createDirectory().getErrorMessage();

        if (error.isNotEmpty())
        {
            promptMessage.setColour (juce::Label::textColourId, presentation.errorColour);
            promptMessage.setText (error, juce::dontSendNotification);
            promptMessage.setTooltip (error);
            return;
        }

        // Closing comes first because focusFileName needs the field enabled, and openPrompt had
        // disabled it.
        closePrompt();
        navigate (folder);
        focusFileName();
    }

    // Backing out of an overwrite question is an answer, so the controller is told false and
    // decides what happens next. The new-folder prompt is the browser's own affair and just
    // closes.
    void leavePrompt()
    {
        if (promptMode == overwritePrompt)
        {
            auto answer = std::move (onAnswer);
            onAnswer = nullptr;

            if (answer)
                answer (false);

            return;
        }

        closePrompt();
        focusFileName();
    }

    // Returns true for keys it has used up. Escape backs out one level, from a prompt to the
    // browser and from the browser to cancelling the request.
    bool handleKey (const juce::KeyPress& key)
    {
        if (key == juce::KeyPress::escapeKey)
        {
            if (promptMode != noPrompt)
                leavePrompt();
            else
                select ({});

            return true;
        }

        // With a prompt open the other keys pass through, so text still reaches the folder-name
        // field.
        if (promptMode != noPrompt)
            return false;

        const auto modifiers = key.getModifiers();

        if (modifiers.isCtrlDown() &&
            juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode())) == 'L')
        {
            pathEditor.grabKeyboardFocus();
            pathEditor.selectAll();
            return true;
        }

        if (modifiers.isAltDown() && key.getKeyCode() == juce::KeyPress::upKey)
        {
            navigate (currentFolder.getParentDirectory());
            return true;
        }

        return false;
    }

    // The first form gets keys that reach the browser itself, the second those of the controls it
    // listens to. A key refused by the second can climb to the first, which refuses it again.
    bool keyPressed (const juce::KeyPress& key) override { return handleKey (key); }
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return handleKey (key); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // The event may come from a list row with its own coordinates, while listArea is in the
        // browser's.
        const auto position = event.getEventRelativeTo (this).getPosition();

        if (!event.mods.isRightButtonDown() || promptMode != noPrompt || !listArea.contains (position))
            return;

        juce::PopupMenu menu;
        menu.setLookAndFeel (&getLookAndFeel());
        menu.addItem (1, "Show Hidden Files", true, directoryList.showsHiddenFiles());

        const auto screenPosition = event.getScreenPosition();
        // The menu answers later, when the browser may be gone or a prompt may have opened, so the
        // callback tests both again.
        menu.showMenuAsync (juce::PopupMenu::Options()
                                .withTargetComponent (&fileList)
                                .withTargetScreenArea ({screenPosition.x, screenPosition.y, 1, 1})
                                .withParentComponent (this)
                                .withDeletionCheck (*this)
                                .withMinimumWidth (210)
                                .withStandardItemHeight (30),
                            [safeThis = juce::Component::SafePointer<SaveBrowser> (this)] (int result)
                            {
                                if (result != 1 || safeThis == nullptr || safeThis->promptMode != noPrompt)
                                    return;

                                auto& list = safeThis->directoryList;
                                list.setShowsHiddenFiles (!list.showsHiddenFiles());
                                list.refresh();
                            });

        // The theme's rounded menu corners show the dialog behind them.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            if (modal->getParentComponent() == this)
                modal->setOpaque (false);
    }

    void selectionChanged (const juce::File& file)
    {
        // Selecting a folder, or nothing, leaves the file name as it was. The change is sent as a
        // notification so that onTextChange updates the Save button.
        if (file.existsAsFile())
            fileNameEditor.setText (file.getFileName(), true);
    }

    // Also runs for Return on a row. A file is not saved by it; its name is already in the field
    // from the selection.
    void fileDoubleClicked (const juce::File& file)
    {
        if (file.isDirectory())
            navigate (file);
    }

    Presentation presentation;
    // The order of these members matters. The listing holds references to the thread and the
    // filter, and the list box refers to the listing, so each is built after what it uses and
    // destroyed before it.
    juce::TimeSliceThread folderThread;
    juce::WildcardFileFilter fileFilter;
    FolderListing directoryList;
    FolderListBox fileList;
    juce::File currentFolder;

public:
    // Used by the backend: the open request's selection callback, the pending overwrite answer
    // (set only while that question is open), the prompt mode and the prompt's "Back" button.
    FileCallback onSelected;
    std::function<void (bool)> onAnswer;
    PromptMode promptMode = noPrompt;

private:
    juce::Label titleLabel, descriptionLabel, locationsLabel, recentLabel, statusLabel;
    juce::Rectangle<int> listArea;
    juce::TextEditor pathEditor, fileNameEditor;
    juce::TextButton upButton{"Up"}, newFolderButton{"New Folder"}, saveButton{"Save"}, cancelButton{"Cancel"};
    juce::Viewport sidebar;
    juce::Component sidebarContent;
    juce::OwnedArray<juce::TextButton> locationButtons;
    juce::Label promptPanel, promptTitle, promptMessage;
    juce::TextEditor folderNameEditor;
    juce::TextButton promptAcceptButton;

public:
    juce::TextButton promptBackButton;

private:
    JUCE_DECLARE_NON_COPYABLE (SaveBrowser)
};

//==============================================================================
class SaveWindow final : public juce::DialogWindow
{
public:
    // The first false turns off the window's own Escape handling, because handleKey may have to
    // leave a prompt instead of closing.
    SaveWindow (const Presentation& presentation, FileCallback selectionCallback)
        : juce::DialogWindow ("Export MIDI", presentation.backgroundColour, false, true, 1.0f), theme (presentation),
          onSelected (std::move (selectionCallback))
    {
        setLookAndFeel (&theme);
        setUsingNativeTitleBar (true);
    }

    ~SaveWindow() override
    {
        // The content goes while the theme it draws with still exists. The window must then let go
        // of the theme, a member that is destroyed before the base class.
        clearContentComponent();
        setLookAndFeel (nullptr);
        onSelected = nullptr;
    }

    // Closing the window cancels the request, also after a recover replaced the browser's callback.
    void closeButtonPressed() override
    {
        if (auto callback = onSelected)
            callback ({});
    }

    // Does not own the browser: setContentOwned gives it to the window, and the pointer is good
    // for as long as the window keeps it.
    SaveBrowser* content = nullptr;

private:
    ExportTheme theme;
    FileCallback onSelected;
};

using WindowSlot = std::shared_ptr<std::shared_ptr<SaveWindow>>;

// Centred on the owner, inside the user area (less 12 px) of the display that shows the owner.
void placeWindow (SaveWindow& window, juce::Component& owner)
{
    juce::Rectangle<int> area (0, 0, 1280, 800);
    int minimumWidth = 560, minimumHeight = 440;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (owner.getScreenBounds()))
    {
        const auto user = display->userArea;
        area = {user.getX() + 12, user.getY() + 12, juce::jmax (0, user.getWidth() - 24),
                juce::jmax (0, user.getHeight() - 24)};
        // On a small display the usual minimum gives way, so that it does not exceed the maximum.
        minimumWidth = juce::jmin (560, area.getWidth());
        minimumHeight = juce::jmin (440, area.getHeight());
    }

    window.setResizeLimits (minimumWidth, minimumHeight, area.getWidth(), area.getHeight());

    const int width = juce::jmin (window.getWidth(), area.getWidth());
    const int height = juce::jmin (window.getHeight(), area.getHeight());
    window.centreAroundComponent (&owner, width, height);

    // For a user area of 1920 by 1080 at 0, 0 and a window 720 wide, x is kept between 12 and 12 +
    // 1896 - 720 = 1188.
    const int x = juce::jlimit (area.getX(), area.getX() + juce::jmax (0, area.getWidth() - width), window.getX());
    const int y = juce::jlimit (area.getY(), area.getY() + juce::jmax (0, area.getHeight() - height), window.getY());
    window.setBounds (x, y, width, height);
}

xcb_window_t nativeWindow (juce::ComponentPeer& peer)
{
    // The handle carries the X11 window ID in a pointer, so it goes through an integer of pointer
    // size before being narrowed.
    return static_cast<xcb_window_t> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
}

// Window managers keep a dialog above the host window it is transient for.
void setWindowHints (juce::Component& window, juce::Component& owner)
{
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getPeer();

    if (windowPeer == nullptr || ownerPeer == nullptr)
        return;

    const XcbConnection x;

    if (!x.isUsable())
        return;

    const auto wmState = x.internAtom ("WM_STATE");
    const auto dialogType = x.internAtom ("_NET_WM_WINDOW_TYPE_DIALOG");
    const auto windowType = x.internAtom ("_NET_WM_WINDOW_TYPE");

    // The owner may be embedded in the host's window: climb to the window the window manager
    // manages (the one with WM_STATE), or else to the one just below the root.
    auto target = nativeWindow (*ownerPeer);

    // The bound ends the climb even if neither stopping condition is met.
    for (int climb = 0; climb < 32; ++climb)
    {
        if (x.hasProperty (target, wmState))
            break;

        const auto parent = x.parentBelowRoot (target);

        if (parent == XCB_WINDOW_NONE)
            break;

        target = parent;
    }

    const auto dialog = nativeWindow (*windowPeer);
    x.replaceProperty (dialog, windowType, XCB_ATOM_ATOM, 32, 1, &dialogType);
    x.replaceProperty (dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &target);
}

// Gives null before browse and after dismiss; confirmOverwrite and recover then return without
// doing anything.
SaveBrowser* openBrowser (const WindowSlot& slot)
{
    if (*slot == nullptr)
        return nullptr;

    return (*slot)->content;
}
} // namespace

MidiFileSaveController::Backend createLinuxMidiSaveBackend (MidiExportHistory history)
{
    // A pointer to a pointer: the lambdas copy the outer one, so all see the window that browse
    // stores and dismiss removes, and the slot lives as long as any copy of the backend.
    const auto windowSlot = std::make_shared<std::shared_ptr<SaveWindow>>();
    MidiFileSaveController::Backend backend;

    backend.browse = [windowSlot, history] (juce::Component& owner, const juce::File& initialFile,
                                            const Presentation& presentation, FileCallback onSelected)
    {
        const auto recentFolders = history.recentDirectories();

        // The window copies the callback before the browser takes it by move; the other order
        // would leave the close button with an empty one.
        auto window = std::make_shared<SaveWindow> (presentation, onSelected);
        auto* browser = new SaveBrowser (initialFile, presentation, std::move (onSelected), recentFolders);
        window->content = browser;
        // Takes ownership of the browser and sizes the window to fit it, which placeWindow relies
        // on.
        window->setContentOwned (browser, true);
        window->setResizable (true, false);

        placeWindow (*window, owner);
        window->setAlwaysOnTop (true);
        // Done before the window is shown by enterModalState, because window managers read these
        // hints when a window appears.
        setWindowHints (*window, owner);

        // The last argument leaves deletion to the shared pointer in the slot. Focus can be set
        // after this call, once the window is visible.
        window->enterModalState (true, nullptr, false);
        browser->focusFileName();

        *windowSlot = std::move (window);
    };

    backend.confirmOverwrite =
        [windowSlot] (juce::Component&, const juce::File& file, std::function<void (bool)> onAnswer)
    {
        auto* browser = openBrowser (windowSlot);

        if (browser == nullptr)
            return;

        // Both members are set first: openPrompt lays the panel out by the mode, and a click needs
        // the answer in place.
        browser->onAnswer = std::move (onAnswer);
        browser->promptMode = SaveBrowser::overwritePrompt;
        browser->openPrompt ("Replace MIDI file?", file.getFullPathName(), "Replace");
        // With Back focused, a stray Return declines instead of replacing the file.
        browser->promptBackButton.grabKeyboardFocus();
    };

    backend.recover = [windowSlot] (const MidiFileSaveController::Result& result, FileCallback onSelected)
    {
        auto* browser = openBrowser (windowSlot);

        if (browser == nullptr)
            return;

        browser->onSelected = std::move (onSelected);
        // With no prompt open, as after a plain failed save, this just enables controls that were
        // enabled already.
        browser->closePrompt();

        if (result.kind == MidiFileSaveController::Result::failed)
            browser->showError (result.detail + "\n" + result.file.getFullPathName());
        else
            browser->setStatus ({});

        browser->focusFileName();
    };

    // The window goes on a later turn of the message loop, never inside the handler that led here.
    backend.dismiss = [windowSlot]
    {
        // Emptying the slot first means that a second dismiss, or a call made while the window
        // closes, finds no window.
        auto window = std::exchange (*windowSlot, nullptr);

        if (window == nullptr)
            return;

        window->setVisible (false);
        window->exitModalState (0);
        // The lambda's copy is the last reference, so the window is destroyed when the message
        // loop has run and released it.
        juce::MessageManager::callAsync ([window] {});
    };

    backend.initialDirectory = [history] { return history.initialDirectory(); };
    backend.recordSave = [history] (const juce::File& savedFile) { history.recordSave (savedFile); };

    return backend;
}
} // namespace tarvik
