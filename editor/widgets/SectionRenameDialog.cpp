/*
 * Runs the rename panel from open() to one of two ends, rename() or cancel(), both of which hide
 * it and call onClosed. The text limit is enforced while typing by an input filter, so rename()
 * only has to trim the name and refuse a blank one. sectionIndex carries the target section from
 * open() to onRename.
 */
#include "editor/widgets/SectionRenameDialog.h"

#include "editor/widgets/DialogLayout.h"
#include "editor/widgets/EditorPalette.h"
#include "engine/SectionMode.h"

namespace
{
constexpr float kCaptionFontHeight = 11.0f;
constexpr int kRenameWidth = 100;

// Keeps the field's text within a number of UTF-8 bytes: typed or pasted text is cut at the
// last whole character that fits.
class Utf8ByteLimit : public juce::TextEditor::InputFilter
{
public:
    explicit Utf8ByteLimit (int maximumBytes) : maximum (maximumBytes) {}

    // Counts bytes, not characters. With a maximum of 10, 8 bytes in the field and 3 of them
    // selected, 5 are kept and 5 are free; pasting "héllo" (6 bytes) yields "héll".
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        // The new text replaces the selection, so the selected bytes count as free room.
        const auto selected = editor.getHighlightedText();
        const auto kept = static_cast<int> (editor.getText().getNumBytesAsUTF8() - selected.getNumBytesAsUTF8());
        auto room = juce::jmax (0, maximum - kept);

        juce::String accepted;
        for (auto character : newInput)
        {
            const auto bytes = static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (character));
            // Stops at the first character that doesn't fit instead of skipping it, so the result
            // is an unbroken start of the input.
            if (bytes > room)
                break;

            accepted += juce::String::charToString (character);
            room -= bytes;
        }

        return accepted;
    }

private:
    int maximum;
};
} // namespace

SectionRenameDialog::SectionRenameDialog()
{
    using namespace EditorPalette;

    title = "Rename Section";

    nameField.setMultiLine (false);
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (kBackground));
    nameField.setColour (juce::TextEditor::textColourId, juce::Colour (kText));
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colour (kMutedOutline));
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (kAccent));
    // The true hands ownership of the filter to the field, which deletes it.
    nameField.setInputFilter (new Utf8ByteLimit (SectionMode::kMaxSectionNameBytes), true);
    nameField.onReturnKey = [this] { rename(); };

    DialogLayout::styleButton (renameButton, kSurface, kAccent, *this);
    DialogLayout::styleButton (cancelButton, kSurface, kText, *this);

    addAndMakeVisible (nameField);
    addAndMakeVisible (renameButton);
    addAndMakeVisible (cancelButton);
}

SectionRenameDialog::~SectionRenameDialog() = default;

void SectionRenameDialog::open (int index, const juce::String& currentName)
{
    sectionIndex = index;
    nameField.setText (currentName, false);
    // The dialog must be visible before the field can take the focus, and toFront (true) may focus
    // the dialog itself, so the field grabs it afterwards.
    setVisible (true);
    toFront (true);
    nameField.grabKeyboardFocus();
    nameField.selectAll();
}

void SectionRenameDialog::paint (juce::Graphics& g)
{
    PanelComponent::paint (g);

    g.setColour (juce::Colour (EditorPalette::kMutedText));
    g.setFont (juce::Font (kCaptionFontHeight));
    // The caption spans y = 62 to 78, between the header band (55) and the field (82); move them
    // together.
    g.drawText ("SECTION NAME", DialogLayout::kMargin, 62, getWidth() - 2 * DialogLayout::kMargin, 16,
                juce::Justification::left, true);
}

void SectionRenameDialog::resized()
{
    nameField.setBounds (DialogLayout::kMargin, 82, getWidth() - 2 * DialogLayout::kMargin, DialogLayout::kButtonHeight);
    DialogLayout::placeButtonRow (*this, renameButton, kRenameWidth, cancelButton);
}

void SectionRenameDialog::buttonClicked (juce::Button* button)
{
    if (button == &renameButton)
        rename();
    else if (button == &cancelButton)
        cancel();
}

void SectionRenameDialog::rename()
{
    const auto name = nameField.getText().trim();

    if (name.isEmpty())
    {
        if (onStatus)
            onStatus ("Status: Section name required");
        return;
    }

    setVisible (false);

    // sectionIndex is read after this call, so an onClosed handler must leave it unchanged for
    // onRename; the name is already a local copy.
    if (onClosed)
        onClosed();

    if (onRename)
        onRename (sectionIndex, name);
}

void SectionRenameDialog::cancel()
{
    setVisible (false);

    if (onClosed)
        onClosed();
}
