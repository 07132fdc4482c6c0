#include "kit/dialogs/SupportDialog.h"

namespace tarvik
{
namespace
{
const juce::Colour kScrimColour{0xd8070911};
const juce::Colour kDialogColour{0xff181926};
const juce::Colour kHeaderColour{0xff1e2030};
const juce::Colour kBorderColour{0xff5b6078};
const juce::Colour kTextColour{0xffcad3f5};

constexpr int kBoxWidth = 520;
constexpr int kBoxHeight = 314;
constexpr int kHeaderHeight = 40;
} // namespace

SupportDialog::SupportDialog (Config dialogConfig) : config (std::move (dialogConfig))
{
    setName ("Contact TARVIK support");
    setWantsKeyboardFocus (true);

    emailEditor.setName ("Reply email");
    descriptionEditor.setName ("Problem description");
    descriptionEditor.setMultiLine (true, true);
    includeProjectToggle.setButtonText (config.projectToggleLabel);
    cancelButton.onClick = [this] { dismiss(); };

    for (auto* child : std::initializer_list<juce::Component*>{&emailEditor, &descriptionEditor, &includeProjectToggle,
                                                               &cancelButton, &sendButton})
        addAndMakeVisible (child);
}

SupportDialog::~SupportDialog() = default;

void SupportDialog::open (const juce::String& replyEmail)
{
    emailEditor.setText (replyEmail.trim(), false);
    descriptionEditor.clear();
    includeProjectToggle.setToggleState (false, juce::dontSendNotification);

    setVisible (true);
    toFront (true);
    emailEditor.grabKeyboardFocus();
    repaint();
}

void SupportDialog::dismiss()
{
    setVisible (false);

    if (onDismiss)
        onDismiss();
}

juce::Rectangle<int> SupportDialog::getDialogBounds() const
{
    const auto area = getLocalBounds().reduced (8);
    return area.withSizeKeepingCentre (juce::jmin (area.getWidth(), kBoxWidth),
                                       juce::jmin (area.getHeight(), kBoxHeight));
}

void SupportDialog::paint (juce::Graphics& g)
{
    g.fillAll (kScrimColour);

    const auto box = getDialogBounds().toFloat().reduced (0.5f);
    g.setColour (kDialogColour);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (kHeaderColour);
    g.fillRect (box.withHeight ((float)kHeaderHeight));

    g.setColour (kTextColour);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText ("Contact support", getDialogBounds().withHeight (kHeaderHeight).reduced (16, 0),
                      juce::Justification::centredLeft, 1);

    g.setColour (kBorderColour);
    g.drawRoundedRectangle (box, 6.0f, 2.0f);
}

bool SupportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void SupportDialog::resized()
{
    auto box = getDialogBounds();
    box.removeFromTop (kHeaderHeight);
    auto footer = box.removeFromBottom (42).reduced (16, 6);
    sendButton.setBounds (footer.removeFromRight (116));
    footer.removeFromRight (8);
    cancelButton.setBounds (footer.removeFromRight (76));

    auto body = box.reduced (16, 8);
    body.removeFromTop (15);
    emailEditor.setBounds (body.removeFromTop (25));
    body.removeFromTop (20);
    descriptionEditor.setBounds (body.removeFromTop (68));
    body.removeFromTop (5);
    includeProjectToggle.setBounds (body.removeFromTop (22));
}
} // namespace tarvik
