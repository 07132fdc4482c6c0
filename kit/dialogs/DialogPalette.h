/*
 * Defines the dialog colours once as 0xAARRGGBB values; being inline, each stays a single object
 * however many sources include the header. Only the scrim is translucent: its alpha d8 is 216 of
 * 255, about 85 percent cover.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvik::DialogPalette
{
// Colours shared by the maker's overlay dialogs (welcome, support, help).
inline const juce::Colour kScrimColour{ 0xd8070911 };
inline const juce::Colour kDialogColour{ 0xff181926 };
inline const juce::Colour kHeaderColour{ 0xff1e2030 };
inline const juce::Colour kFooterColour{ 0xff24273a };
inline const juce::Colour kRaisedColour{ 0xff2b3042 };
inline const juce::Colour kHoverColour{ 0xff30364a };
inline const juce::Colour kBorderColour{ 0xff5b6078 };
inline const juce::Colour kTextColour{ 0xffcad3f5 };
inline const juce::Colour kMutedTextColour{ 0xffa5adcb };
inline const juce::Colour kAccentColour{ 0xff8bd5ca };
inline const juce::Colour kAccentHoverColour{ 0xff39c5cf };
inline const juce::Colour kDangerColour{ 0xffed8796 };
} // namespace tarvik::DialogPalette
