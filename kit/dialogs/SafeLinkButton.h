#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvik
{
/** A text link of the maker's dialogs. A click opens its address through the safe opener,
    never through the framework's shell command; an address the opener refuses opens
    nothing. setAddress keeps the address exactly as written (the framework's URL would
    rewrite it) and shows it as the tooltip; use it in place of setURL. */
class SafeLinkButton : public juce::HyperlinkButton
{
public:
    SafeLinkButton (const juce::String& caption, const juce::String& address);

    void setAddress (const juce::String& address);
    const juce::String& getAddress() const noexcept { return address; }

protected:
    void clicked() override;
    void clicked (const juce::ModifierKeys&) override { clicked(); }

private:
    juce::String address;
};
} // namespace tarvik
