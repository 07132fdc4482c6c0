#include "kit/dialogs/SafeLinkButton.h"

#include "kit/services/SafeOpener.h"

namespace tarvik
{
SafeLinkButton::SafeLinkButton (const juce::String& caption, const juce::String& addressToOpen)
    : juce::HyperlinkButton (caption, {})
{
    setAddress (addressToOpen);
}

void SafeLinkButton::setAddress (const juce::String& addressToOpen)
{
    // Kept as text: the framework's URL would split off the query and the fragment.
    address = addressToOpen;
    setTooltip (address);
}

void SafeLinkButton::clicked()
{
    SafeOpener::openWebAddress (address);
}
} // namespace tarvik
