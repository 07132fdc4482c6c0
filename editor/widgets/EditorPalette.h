#pragma once

#include <juce_core/juce_core.h>

/** The editor's dark palette (ARGB). Views and look-and-feels take their colours from here so
    that one colour has one name. */
namespace EditorPalette
{
// Surfaces
constexpr juce::uint32 kBackground = 0xFF1E1E2E;
constexpr juce::uint32 kDeepBackground = 0xFF181825; // popup menus, panel bodies
constexpr juce::uint32 kSurface = 0xFF313244;
constexpr juce::uint32 kSurfaceHover = 0xFF45475A; // hovered or selected
constexpr juce::uint32 kSurfacePressed = 0xFF585B70; // pressed, and outlines
constexpr juce::uint32 kMutedOutline = 0xFF9399B2;

// Text
constexpr juce::uint32 kText = 0xFFCDD6F4;
constexpr juce::uint32 kSecondaryText = 0xFFBAC2DE;
constexpr juce::uint32 kMutedText = 0xFFA6ADC8;

// Accents
constexpr juce::uint32 kAccent = 0xFFCBA6F7;
constexpr juce::uint32 kFocusRing = 0xFFB4BEFE;
constexpr juce::uint32 kWarning = 0xFFFAB387; // out-of-scale and surprise chords

// Layers
constexpr juce::uint32 kAllLayers = 0xFFB4BEFE;
constexpr juce::uint32 kBassLayer = 0xFF94E2D5;
constexpr juce::uint32 kBodyLayer = 0xFF89B4FA;
constexpr juce::uint32 kShimmerLayer = 0xFFCBA6F7;

// Outcomes
constexpr juce::uint32 kSuccess = 0xFFA6E3A1;
constexpr juce::uint32 kBusy = 0xFFF9E2AF;
constexpr juce::uint32 kError = 0xFFF38BA8; // errors inside overlays

// Status line, besides kSuccess and kBusy: the framework's named colours
constexpr juce::uint32 kStatusLightGreen = 0xFF90EE90;
constexpr juce::uint32 kStatusOrange = 0xFFFFA500; // failures
constexpr juce::uint32 kStatusGrey = 0xFF808080;

// The update-available indicator
constexpr juce::uint32 kUpdateAccent = kAccent; // the "Update available: v" label
constexpr juce::uint32 kUpdateButtonBg = kAccent;
constexpr juce::uint32 kUpdateButtonHover = kFocusRing; // the update button's on state
constexpr juce::uint32 kUpdateText = kDeepBackground;
} // namespace EditorPalette
