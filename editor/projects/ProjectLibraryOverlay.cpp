/*
 * Draws the project panel and turns clicks and keys into requests to its owner. The owner hands
 * over the list, the rows are rebuilt from it, and a click on a row sets selectedIndex, which
 * decides what Load and Delete act on and what the fields show. The confirming flag switches the
 * right-hand column between the action buttons and the confirmation strip. Changing it needs
 * updateControls for visibility and enablement and resized for bounds, since neither does the
 * other's work. Painting and child layout both compute the same Layout from the component's size.
 */
#include "editor/projects/ProjectLibraryOverlay.h"

#include "editor/widgets/EditorPalette.h"

namespace
{
// The cast selects the 0 to 255 overload of withAlpha rather than the one taking a float fraction:
// 0xd9 is 217, so the scrim is about 85% opaque and the editor still shows through faintly.
const juce::Colour kScrimColour =
    juce::Colour (EditorPalette::kDeepBackground).withAlpha (static_cast<juce::uint8> (0xd9));
const juce::Colour kPanelColour { EditorPalette::kDeepBackground };
const juce::Colour kHeaderColour { EditorPalette::kBackground };
const juce::Colour kBorderColour { EditorPalette::kMutedOutline };
const juce::Colour kTextColour { EditorPalette::kText };
const juce::Colour kLabelColour { EditorPalette::kSecondaryText };
const juce::Colour kMutedTextColour { EditorPalette::kMutedText };
const juce::Colour kDividerColour =
    juce::Colour (EditorPalette::kSurfacePressed).withAlpha (static_cast<juce::uint8> (0x6b));
const juce::Colour kAccentColour { EditorPalette::kAccent };
const juce::Colour kButtonColour { EditorPalette::kSurface };
const juce::Colour kSelectedRowColour { EditorPalette::kSurfaceHover };
const juce::Colour kRowTextColour = juce::Colour (EditorPalette::kText).withAlpha (static_cast<juce::uint8> (0xe0));
const juce::Colour kDestructiveColour =
    juce::Colour (EditorPalette::kError).withAlpha (static_cast<juce::uint8> (0x5c));
const juce::Colour kSuccessColour { EditorPalette::kSuccess };
const juce::Colour kErrorColour { EditorPalette::kError };

// Rows start 34 pixels apart and are 28 high, which leaves a 6 pixel gap between neighbours.
constexpr int kRowPitch = 34;
constexpr int kRowHeight = 28;
constexpr int kScrollBarRoom = 18;

// Panel and column positions for a given component size, shared by paint and resized so that the
// painted frame and the child components stay aligned. At 900 by 600 the panel is 700 by 520 at
// (100, 40), the list is 376 wide from x 122, and the right column is 260 wide from x 518.
struct Layout
{
    int pw, ph, px, py;
    int listX, listW, rightX, rightW;

    explicit Layout (int width, int height)
    {
        // The lower limits win over the window size. In a window narrower than 320 or lower than
        // 300 the panel keeps its minimum, px or py turns negative, and the panel is cut off
        // equally on both sides.
        pw = juce::jmin (juce::jmax (width - 80, 320), 700);
        ph = juce::jmin (juce::jmax (height - 80, 300), 520);
        px = (width - pw) / 2;
        py = (height - ph) / 2;
        // The right column stays 260 wide while the panel is at least 544 wide. Below that the
        // list holds at 220 and the right column shrinks, down to 36 at the minimum panel width of
        // 320.
        listW = juce::jmin (juce::jmax (pw - 324, 220), pw - 44);
        listX = px + 22;
        const auto gap = juce::jmin (20, pw - 44 - listW);
        rightX = listX + listW + gap;
        rightW = pw - 44 - listW - gap;
    }
};

bool isPlainKey (const juce::KeyPress& key, int keyCode)
{
    const auto modifiers = key.getModifiers();
    return key.getKeyCode() == keyCode && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
           && ! modifiers.isAltDown();
}

void styleField (juce::TextEditor& field)
{
    field.setColour (juce::TextEditor::backgroundColourId, kHeaderColour);
    field.setColour (juce::TextEditor::textColourId, kTextColour);
    field.setColour (juce::TextEditor::outlineColourId, kBorderColour);
    field.setColour (juce::TextEditor::focusedOutlineColourId, kAccentColour);
}

void styleFieldLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, kLabelColour);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
}
} // namespace

ProjectLibraryOverlay::ProjectLibraryOverlay()
{
    setWantsKeyboardFocus (true);

    styleFieldLabel (nameLabel);
    styleFieldLabel (descriptionLabel);

    styleField (nameField);
    nameField.setMultiLine (false);
    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setIndents (10, 5);
    // Return in the single-line name field saves, whereas the description field keeps Return for
    // new lines. Both fields pass Escape to handleClose themselves, because a focused editor
    // handles that key before the overlay's keyPressed sees it.
    nameField.onReturnKey = [this] { handleSaveRequest(); };
    nameField.onEscapeKey = [this] { handleClose(); };

    styleField (descriptionField);
    descriptionField.setMultiLine (true, true);
    descriptionField.setReturnKeyStartsNewLine (true);
    descriptionField.setIndents (10, 6);
    descriptionField.onEscapeKey = [this] { handleClose(); };

    setupButton (saveButton, "Save", kButtonColour);
    setupButton (loadButton, "Load", kButtonColour);
    setupButton (deleteButton, "Delete", kDestructiveColour);
    setupButton (confirmButton, "Confirm", kButtonColour);
    setupButton (cancelButton, "Cancel", kButtonColour);
    setupButton (closeButton, "Close", kButtonColour);

    saveButton.onClick = [this] { handleSaveRequest(); };
    loadButton.onClick = [this] { handleLoad(); };
    deleteButton.onClick = [this] { handleDelete(); };
    confirmButton.onClick = [this] { handleConfirm(); };
    cancelButton.onClick = [this] { handleCancel(); };
    closeButton.onClick = [this] { handleClose(); };

    listViewport.setScrollBarsShown (true, false);
    // Passing false leaves ownership with this class: listContent is a member, so the viewport
    // must not delete it.
    listViewport.setViewedComponent (&listContent, false);

    openFolderLink.setColour (juce::HyperlinkButton::textColourId, kAccentColour);
    openFolderLink.setFont (juce::Font (11.5f), false, juce::Justification::centredRight);
    openFolderLink.setTooltip ("Open the project folder in your file manager");
    openFolderLink.onClick = [this]
    {
        if (onOpenFolder)
            onOpenFolder();
    };

    emptyListLabel.setColour (juce::Label::textColourId, kMutedTextColour);
    emptyListLabel.setJustificationType (juce::Justification::centred);

    confirmationLabel.setColour (juce::Label::textColourId, kTextColour);
    confirmationLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    confirmationLabel.setJustificationType (juce::Justification::centredLeft);

    statusLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    statusLabel.setColour (juce::Label::textColourId, kSuccessColour);

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &nameField, &descriptionLabel,
                                                                 &descriptionField, &saveButton, &listViewport,
                                                                 &openFolderLink, &emptyListLabel, &loadButton,
                                                                 &deleteButton, &confirmationLabel, &confirmButton,
                                                                 &cancelButton, &statusLabel, &closeButton })
        addAndMakeVisible (child);

    // addAndMakeVisible has just made every child visible, the confirmation strip included, so
    // updateControls has to come after it to hide what does not belong to the initial state.
    selectedIndex = -1;
    confirming = false;
    updateControls();
    setVisible (false);
}

ProjectLibraryOverlay::~ProjectLibraryOverlay()
{
    // listContent is declared after listViewport and is therefore destroyed before it. Detaching
    // it first means the viewport does not refer to a destroyed member during teardown.
    listViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void ProjectLibraryOverlay::setProjectsKeepingSelection (std::vector<ProjectEntry> newEntries,
                                                         const juce::String& selectedPath)
{
    entries = std::move (newEntries);
    // The old index refers to the previous vector, so it is dropped before the search. Without a
    // match it stays at -1, which clears both fields below and disables Load and Delete.
    selectedIndex = -1;

    if (selectedPath.isNotEmpty())
    {
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].file.getFullPathName() == selectedPath)
            {
                selectedIndex = static_cast<int> (i);
                break;
            }
        }
    }

    // Runs after the search because the new row buttons take their colours from selectedIndex.
    rebuildProjectButtons();
    prefillFieldsFromSelection();
    updateControls();
}

void ProjectLibraryOverlay::showOverlay()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    // Visibility comes before toFront, since a component can only take the keyboard focus while it
    // is showing.
    setVisible (true);
    toFront (true);
    // setBounds calls resized only when the size changes. The explicit call covers a reopened
    // overlay of the same size whose confirming flag has changed, which would otherwise keep the
    // old button bounds.
    resized();
    repaint();
}

void ProjectLibraryOverlay::showStatus (const juce::String& text, bool isError)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, isError ? kErrorColour : kSuccessColour);
}

void ProjectLibraryOverlay::openConfirmation (const juce::String& message,
                                              const juce::String& confirmLabel,
                                              std::function<void()> action,
                                              bool destructive)
{
    // Opening a confirmation over a pending one replaces its text and drops its action. The status
    // line is emptied too, so an earlier outcome is not read as part of the question. The closing
    // showOverlay lays out the strip and also brings back an overlay that was hidden.
    confirming = true;
    confirmationLabel.setText (message, juce::dontSendNotification);
    confirmButton.setButtonText (confirmLabel);
    confirmButton.setColour (juce::TextButton::buttonColourId, destructive ? kDestructiveColour : kButtonColour);
    pendingConfirmAction = std::move (action);
    showStatus ({}, false);
    updateControls();
    showOverlay();
}

//==============================================================================
bool ProjectLibraryOverlay::keyPressed (const juce::KeyPress& key)
{
    // Escape steps back one level: it cancels a pending confirmation first and closes the overlay
    // only when there is none. Keys not handled here return false, so they pass on to the parent.
    if (isPlainKey (key, juce::KeyPress::escapeKey))
    {
        if (confirming)
            handleCancel();
        else
            handleClose();

        return true;
    }

    if (isPlainKey (key, juce::KeyPress::returnKey) && confirming)
    {
        handleConfirm();
        return true;
    }

    return false;
}

void ProjectLibraryOverlay::paint (juce::Graphics& g)
{
    const Layout layout (getWidth(), getHeight());
    const juce::Rectangle<int> panel (layout.px, layout.py, layout.pw, layout.ph);

    g.fillAll (kScrimColour);

    g.setColour (kPanelColour);
    g.fillRoundedRectangle (panel.toFloat(), 6.0f);

    // Rounded at the top only: a rounded band with a square one over its lower part.
    g.setColour (kHeaderColour);
    g.fillRoundedRectangle (panel.withHeight (55).toFloat(), 6.0f);
    g.fillRect (layout.px, layout.py + 6, layout.pw, 49);

    g.setColour (kTextColour);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText (title, layout.px + 25, layout.py, layout.pw - 50, 55, juce::Justification::centredLeft, true);

    g.setColour (kMutedTextColour);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText ("PROJECTS", layout.listX, layout.py + 73, layout.listW, 16, juce::Justification::centredLeft, true);

    // The divider runs down the middle of the 20 pixel gap between the columns, 10 pixels right of
    // the list. In the 900 by 600 example that is x 508.
    const auto dividerTop = static_cast<float> (layout.py + 78);
    const auto dividerBottom = static_cast<float> (layout.py + layout.ph - 22);

    if (dividerBottom > dividerTop)
    {
        g.setColour (kDividerColour);
        g.drawVerticalLine (layout.listX + layout.listW + 10, dividerTop, dividerBottom);
    }

    g.setColour (kBorderColour);
    // Pulled in by one pixel so that the stroke, which is centred on its path, stays inside the
    // filled panel.
    g.drawRoundedRectangle (panel.reduced (1).toFloat(), 6.0f, 1.0f);
}

void ProjectLibraryOverlay::resized()
{
    const Layout layout (getWidth(), getHeight());
    const auto px = layout.px, py = layout.py, pw = layout.pw, ph = layout.ph;
    const auto rightX = layout.rightX, rightW = layout.rightW;

    closeButton.setBounds (px + pw - 95, py + 14, 70, 27);

    openFolderLink.setBounds (layout.listX + layout.listW - 126, py + 73, 126, 24);
    listViewport.setBounds (layout.listX, py + 97, layout.listW, ph - 115);
    emptyListLabel.setBounds (listViewport.getBounds());
    layoutProjectRows();

    nameLabel.setBounds (rightX, py + 77, rightW, 18);
    // The fixed rows of the right column take 271 pixels of the panel height, and the name field
    // gets up to 32 of the rest. At the minimum height of 300 it gets 29 and nothing remains for
    // the description.
    const auto nameHeight = juce::jmin (32, ph - 271);
    nameField.setBounds (rightX, py + 99, rightW, nameHeight);

    // Below the name field: a gap, the description label, a gap, and the field takes the rest
    // (down to py + ph - 172), each cut to what is left.
    auto left = ph - 271 - nameHeight;
    const auto gapAbove = juce::jlimit (0, juce::jmax (0, left), 10);
    left -= gapAbove;
    const auto labelHeight = juce::jlimit (0, juce::jmax (0, left), 18);
    left -= labelHeight;
    const auto gapBelow = juce::jlimit (0, juce::jmax (0, left), 4);
    left -= gapBelow;

    const auto labelY = py + 99 + nameHeight + gapAbove;
    descriptionLabel.setBounds (rightX, labelY, rightW, labelHeight);
    descriptionField.setBounds (rightX, labelY + labelHeight + gapBelow, rightW, juce::jmax (0, left));

    statusLabel.setBounds (rightX, py + ph - 40, rightW, 22);

    // The two button sets occupy the same area, so the unused set gets empty bounds. This matters
    // most for the Save button, which updateControls disables during a confirmation but does not
    // hide.
    if (! confirming)
    {
        saveButton.setBounds (rightX, py + ph - 154, rightW, 30);
        loadButton.setBounds (rightX, py + ph - 116, rightW, 30);
        deleteButton.setBounds (rightX, py + ph - 78, rightW, 30);

        for (auto* strip :
             std::initializer_list<juce::Component*> { &confirmationLabel, &confirmButton, &cancelButton })
            strip->setBounds ({});

        return;
    }

    for (auto* button : { &saveButton, &loadButton, &deleteButton })
        button->setBounds ({});

    confirmationLabel.setBounds (rightX, py + ph - 154, rightW, 30);
    // Splits the column into two equal halves around a 10 pixel gap: a width of 260 gives 125 for
    // Cancel and 125 for the confirm button. The clamps to zero keep a very narrow column from
    // producing negative widths.
    const auto half = juce::jmin ((rightW - 10) / 2, rightW);
    cancelButton.setBounds (rightX, py + ph - 113, juce::jmax (half, 0), 30);
    const auto gap = juce::jmin (10, rightW - half);
    confirmButton.setBounds (rightX + half + gap, py + ph - 113, juce::jmax (rightW - half - gap, 0), 30);
}

//==============================================================================
bool ProjectLibraryOverlay::hasValidSelection() const
{
    // Covers both -1 for no selection and an index beyond the end of the list. Code that indexes
    // entries with selectedIndex checks this first.
    return selectedIndex >= 0 && selectedIndex < static_cast<int> (entries.size());
}

void ProjectLibraryOverlay::prefillFieldsFromSelection()
{
    if (hasValidSelection())
    {
        const auto& entry = entries[static_cast<size_t> (selectedIndex)];
        // The false argument suppresses the change notification, so filling the fields is not
        // reported as typing. Text the user had typed but not saved is overwritten here, or
        // cleared when nothing is selected.
        nameField.setText (entry.name, false);
        descriptionField.setText (entry.description, false);
        return;
    }

    nameField.clear();
    descriptionField.clear();
}

void ProjectLibraryOverlay::updateProjectButtonColours()
{
    for (int i = 0; i < projectButtons.size(); ++i)
    {
        auto* button = projectButtons[i];
        const bool selected = i == selectedIndex;
        button->setColour (juce::TextButton::buttonColourId, selected ? kSelectedRowColour : kButtonColour);
        button->setColour (juce::TextButton::textColourOnId, kAccentColour);
        button->setColour (juce::TextButton::textColourOffId, selected ? kAccentColour : kRowTextColour);
    }
}

// Brings visibility and enablement in line with entries, selectedIndex and confirming, and must be
// called after any of them changes. It moves nothing, so a change of confirming also needs
// resized.
void ProjectLibraryOverlay::updateControls()
{
    const bool hasEntries = ! entries.empty();
    listViewport.setVisible (hasEntries);
    emptyListLabel.setVisible (! hasEntries);

    for (auto* editable : std::initializer_list<juce::Component*> { &saveButton, &nameField, &descriptionField })
        editable->setEnabled (! confirming);

    for (auto* button : { &loadButton, &deleteButton })
    {
        button->setVisible (! confirming);
        button->setEnabled (hasValidSelection());
    }

    for (auto* strip : std::initializer_list<juce::Component*> { &confirmationLabel, &confirmButton, &cancelButton })
        strip->setVisible (confirming);
}

void ProjectLibraryOverlay::handleConfirm()
{
    // The action is moved into a local and the member emptied before the call. If the action opens
    // another confirmation, that assigns pendingConfirmAction, and running the member directly
    // would replace the function while it executes.
    auto action = std::move (pendingConfirmAction);
    pendingConfirmAction = nullptr;
    confirming = false;
    updateControls();
    resized();
    repaint();

    // Runs last, so it may open another confirmation or show a status.
    if (action)
        action();
}

void ProjectLibraryOverlay::handleCancel()
{
    confirming = false;
    pendingConfirmAction = nullptr;
    updateControls();
    resized();
    repaint();
}

void ProjectLibraryOverlay::handleClose()
{
    // Only the state is reset here, not the controls. Before the overlay is shown again,
    // setProjectsKeepingSelection or another caller of updateControls restores their visibility,
    // and showOverlay restores their bounds.
    confirming = false;
    pendingConfirmAction = nullptr;
    setVisible (false);
}

void ProjectLibraryOverlay::handleSaveRequest()
{
    if (confirming)
        return;

    // The name is trimmed before the test, so one made only of spaces is refused as empty. The
    // description is trimmed too but may be empty.
    const auto name = nameField.getText().trim();

    if (name.isEmpty())
    {
        showStatus ("Name cannot be empty.", true);
        return;
    }

    if (onSave)
        onSave (name, descriptionField.getText().trim());
}

void ProjectLibraryOverlay::handleLoad()
{
    if (confirming)
        return;

    if (! hasValidSelection())
    {
        showStatus ("Choose a project first.", true);
        return;
    }

    // A copy, because onLoad receives a reference and the owner may refill entries while handling
    // it. The overlay is hidden before the call, so an owner that shows it again from the callback
    // has the last word.
    const auto file = entries[static_cast<size_t> (selectedIndex)].file;
    pendingConfirmAction = nullptr;
    setVisible (false);

    if (onLoad)
        onLoad (file);
}

void ProjectLibraryOverlay::handleDelete()
{
    if (confirming)
        return;

    if (! hasValidSelection())
    {
        showStatus ("Choose a project first.", true);
        return;
    }

    const auto entry = entries[static_cast<size_t> (selectedIndex)];
    openConfirmation ("Delete \"" + entry.name + "\" from the local project library?",
                      "Delete",
                      [safeThis = juce::Component::SafePointer (this), file = entry.file]
                      {
                          if (safeThis != nullptr && safeThis->onDelete)
                              safeThis->onDelete (file);
                      },
                      true);
}

void ProjectLibraryOverlay::rebuildProjectButtons()
{
    projectButtons.clear();
    listContent.removeAllChildren();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto* button = projectButtons.add (new juce::TextButton (entries[i].name));
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Each row captures its position, which is valid only as long as entries and
        // projectButtons match one to one. Any change to the order or number of entries therefore
        // needs a rebuild of the rows.
        button->onClick = [this, index = static_cast<int> (i)] { selectEntry (index); };
        listContent.addAndMakeVisible (button);
    }

    updateProjectButtonColours();
    layoutProjectRows();
}

void ProjectLibraryOverlay::layoutProjectRows()
{
    // Room is kept for the vertical scroll bar: a 376 wide viewport gives 358 wide rows. Before
    // the first layout the viewport has no width, and the minimum of 1 applies until resized calls
    // this again.
    const auto rowWidth = juce::jmax (1, listViewport.getWidth() - kScrollBarRoom);

    for (int i = 0; i < projectButtons.size(); ++i)
        projectButtons[i]->setBounds (0, kRowPitch * i, rowWidth, kRowHeight);

    // The content is at least as tall as the viewport. In a 405 high viewport, 10 rows need 340
    // and get 405, while 15 rows need 510 and scroll.
    listContent.setSize (rowWidth, juce::jmax (kRowPitch * projectButtons.size(), listViewport.getHeight()));
}

// Runs from a row button's onClick, so it recolours the existing rows and must not rebuild them,
// which would destroy the button and the function being executed. The rows stay clickable during a
// confirmation, and choosing one abandons the pending action.
void ProjectLibraryOverlay::selectEntry (int index)
{
    selectedIndex = index;
    confirming = false;
    pendingConfirmAction = nullptr;
    updateControls();
    resized();
    repaint();
    prefillFieldsFromSelection();
    updateProjectButtonColours();
    updateControls();
}

void ProjectLibraryOverlay::setupButton (juce::TextButton& button, const juce::String& text, juce::Colour background)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::textColourOnId, kAccentColour);
    button.setColour (juce::TextButton::textColourOffId, kTextColour);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
