/*
 * Opaque ARGB values, with FF as the alpha byte, that drawing code wraps in juce::Colour; as
 * constexpr integers they need no construction at start-up and so have no initialisation order to
 * respect.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor palette as the views use it.
namespace ViewColours
{
constexpr juce::uint32 kSurface = 0xFF313244;
constexpr juce::uint32 kHoverSurface = 0xFF45475A;
constexpr juce::uint32 kOutline = 0xFF585B70;
constexpr juce::uint32 kMutedOutline = 0xFF9399B2;
constexpr juce::uint32 kText = 0xFFCDD6F4;
constexpr juce::uint32 kSecondaryText = 0xFFBAC2DE;
constexpr juce::uint32 kMutedText = 0xFFA6ADC8;
constexpr juce::uint32 kFocusRing = 0xFFB4BEFE;
constexpr juce::uint32 kDeepBackground = 0xFF181825;
constexpr juce::uint32 kWarning = 0xFFFAB387;
constexpr juce::uint32 kAccent = 0xFFCBA6F7;
constexpr juce::uint32 kWindowBackground = 0xFF1E1E2E;
} // namespace ViewColours
