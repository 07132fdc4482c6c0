/*
 * Shows help as a centred box over a scrim; the dialog paints the header and footer bands and the
 * middle scrolls in a viewport. resized() places Close and the viewport, then hands the viewport's
 * width to Content::layout(), which positions the controls and sizes the content. paint() asks
 * boxBounds() for the same box, so the drawing and the child components agree.
 */
#include "kit/dialogs/HelpDialog.h"

namespace tarvik
{
namespace
{
// These ARGB values belong to this dialog alone, so a change in DialogPalette does not reach them.
// The scrim's alpha b2 is 178 of 255, about 70 percent cover.
constexpr juce::uint32 kScrimColour = 0xb2000000;
constexpr juce::uint32 kBoxColour = 0xff11111b;
constexpr juce::uint32 kBandColour = 0xff181926;
constexpr juce::uint32 kBorderColour = 0xff5b6078;
constexpr juce::uint32 kTextColour = 0xffcad3f5;
constexpr juce::uint32 kMutedTextColour = 0xffa5adcb;
constexpr int kHeaderHeight = 55;
constexpr int kFooterHeight = 38;
} // namespace

HelpDialog::Content::Content (HelpDialog& ownerDialog) : owner (ownerDialog)
{
    addChildComponent (updateLink);
    addAndMakeVisible (telemetryToggle);
    addAndMakeVisible (copyIdButton);
    addAndMakeVisible (instanceIdLabel);

    telemetryToggle.setButtonText ("Help improve " + owner.config.productName);
    telemetryToggle.onClick = [this]
    {
        // The click has already flipped the toggle when this runs, so the callback receives the
        // new state.
        if (owner.onTelemetryToggled)
            owner.onTelemetryToggled (telemetryToggle.getToggleState());
    };
    telemetryToggle.setClickingTogglesState (true);
    instanceIdLabel.setColour (juce::Label::textColourId, juce::Colour (kTextColour));
}

HelpDialog::Content::~Content() = default;

void HelpDialog::Content::paint (juce::Graphics&) {}

void HelpDialog::Content::setUpdateAddress (const juce::String& address)
{
    // Kept beside the link rather than as its URL: pages open through the safe opener.
    updateAddress = address;
    updateLink.setTooltip (address);
}

void HelpDialog::Content::layout (int width)
{
    // At width 848, inner is 808: the label spans 32 to 728 and Copy ID 740 to 816, which leaves
    // 12 pixels between them and 32 at the right.
    const auto inner = juce::jmax (1, width - 40);
    updateLink.setVisible (latestVersion.isNotEmpty());
    updateLink.setBounds (32, 20, 138, 24);
    instanceIdLabel.setBounds (32, 60, juce::jmax (0, inner - 112), 18);
    copyIdButton.setBounds (inner - 68, 57, 76, 24);
    telemetryToggle.setBounds (20, 100, inner, 24);
    setSize (width, 168);
    repaint();
}

HelpDialog::HelpDialog (HelpDialogConfig dialogConfig) : config (std::move (dialogConfig))
{
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, true, false);
    addAndMakeVisible (viewport);

    closeButton.onClick = [this] { close(); };
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (closeButton);

    setWantsKeyboardFocus (true);
    setTitle ("Help & Privacy");
}

HelpDialog::~HelpDialog()
{
    // The viewport only borrows content, which is a member of the dialog, so it lets go of it
    // before the members are destroyed.
    viewport.setViewedComponent (nullptr, false);
}

juce::Rectangle<int> HelpDialog::boxBounds (int width, int height)
{
    // The margin is a twelfth of the shorter side, at most 40. For 1000 by 700 it is 40, leaving
    // 920 by 620, so the box is 880 by 620 at (60, 40).
    const auto margin = juce::jmin (juce::jmin (width, height) / 12, 40);
    const auto availableWidth = juce::jmax (0, width - 2 * margin);
    const auto availableHeight = juce::jmax (0, height - 2 * margin);
    const auto boxWidth = juce::jmin (availableWidth, 880);
    const auto boxHeight = juce::jmin (availableHeight, 680);
    return {margin + (availableWidth - boxWidth) / 2, margin + (availableHeight - boxHeight) / 2, boxWidth, boxHeight};
}

void HelpDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kScrimColour));

    const auto box = boxBounds (getWidth(), getHeight());
    g.setColour (juce::Colour (kBoxColour));
    g.fillRoundedRectangle (box.toFloat(), 6.0f);

    g.setColour (juce::Colour (kBandColour));
    g.fillRect (box.withHeight (kHeaderHeight));
    g.fillRect (box.withTrimmedTop (box.getHeight() - kFooterHeight));

    g.setColour (juce::Colour (kTextColour));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawFittedText ("Help & Privacy", box.withHeight (kHeaderHeight).withTrimmedLeft (25),
                      juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (kMutedTextColour));
    g.setFont (juce::Font (12.0f));
    g.drawFittedText ("v" + config.version, box.withTrimmedTop (box.getHeight() - kFooterHeight).reduced (25, 0),
                      juce::Justification::centredRight, 1);

    // The border comes last so that the two bands do not cover it.
    g.setColour (juce::Colour (kBorderColour));
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 6.0f, 1.0f);
}

bool HelpDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }

    // Other keys go to the viewport, so the arrow and page keys scroll the help while the dialog
    // itself has the focus.
    return viewport.keyPressed (key);
}

void HelpDialog::resized()
{
    const auto box = boxBounds (getWidth(), getHeight());
    // The right edge lands 25 pixels inside the box (-50 - 43 + 68 = -25), matching the title's
    // inset on the left.
    closeButton.setBounds (box.getX() + juce::jmax (0, box.getWidth() - 50) - 43, box.getY() + 15, 68, 24);

    // In a very low box the header takes its height first and the footer gets what remains, so
    // neither height goes negative.
    const auto header = juce::jmin (kHeaderHeight, box.getHeight());
    const auto footer = juce::jmin (kFooterHeight, box.getHeight() - header);
    viewport.setBounds (box.getX() + 10, box.getY() + header + 10, juce::jmax (0, box.getWidth() - 20),
                        juce::jmax (0, box.getHeight() - header - footer - 20));
    content.layout (juce::jmax (1, viewport.getWidth() - 12));
    repaint();
}

void HelpDialog::close()
{
    setVisible (false);

    if (onClose)
        onClose();
}
} // namespace tarvik
