/*
 * Turns opaque-style ARGB values from the shared palette into named drawing colours, with one
 * helper swapping in the wanted alpha. A change in EditorPalette therefore reaches these constants
 * by itself, except kDisabledText, which is spelled out here. The constants are inline, so every
 * source file that includes this header shares one object per colour.
 */
#pragma once

#include "editor/widgets/EditorPalette.h"

#include <juce_graphics/juce_graphics.h>

/** The chord builder's colours: the editor palette, some of it at the builder's own
    translucencies. */
namespace ChordEditorColours
{
// The alpha given here replaces the one inside argb instead of multiplying it, so the default 0xff
// gives an opaque colour whatever the palette value carries. It must lie in 0 to 255, as the cast
// keeps only the low eight bits. The cast also picks the integer overload of withAlpha; a plain
// int would be ambiguous with the float one.
inline juce::Colour palette (juce::uint32 argb, int alpha = 0xff)
{
    return juce::Colour (argb).withAlpha ((juce::uint8)alpha);
}

inline const juce::Colour kPanel = palette (EditorPalette::kDeepBackground);
inline const juce::Colour kHeader = palette (EditorPalette::kBackground);
inline const juce::Colour kControl = palette (EditorPalette::kSurface);
inline const juce::Colour kControlHover = palette (EditorPalette::kSurfaceHover);
// An alpha of 0x52 is 82 of 255, about 32 percent, so whatever lies beneath still shows through.
inline const juce::Colour kControlOn = palette (EditorPalette::kAccent, 0x52);
inline const juce::Colour kText = palette (EditorPalette::kText);
inline const juce::Colour kQuickChordsText = palette (EditorPalette::kText, 0xe0);
inline const juce::Colour kSubText = palette (EditorPalette::kSecondaryText);
inline const juce::Colour kSecondaryText = palette (EditorPalette::kMutedText);
// Not tied to the palette: a palette change leaves this colour as it is.
inline const juce::Colour kDisabledText{0xff6c7086};
inline const juce::Colour kAccent = palette (EditorPalette::kAccent);
inline const juce::Colour kOutline = palette (EditorPalette::kSurfacePressed);
inline const juce::Colour kArrow = palette (EditorPalette::kAccent, 0xc7);
inline const juce::Colour kOffKey = palette (EditorPalette::kWarning, 0xdb);
inline const juce::Colour kOutsideKey = palette (EditorPalette::kWarning);
inline const juce::Colour kLegendDot = palette (EditorPalette::kWarning, 0xe6);
inline const juce::Colour kPanelOutline = palette (EditorPalette::kSurfacePressed, 0x24);
inline const juce::Colour kDivider = palette (EditorPalette::kSurfacePressed, 0x70);
inline const juce::Colour kCurrentChordLabel = palette (EditorPalette::kSecondaryText, 0xb2);
inline const juce::Colour kFieldLabel = palette (EditorPalette::kSecondaryText, 0xb8);
inline const juce::Colour kSeparator = palette (EditorPalette::kSurfacePressed, 0x57);
inline const juce::Colour kRecipe = palette (EditorPalette::kText, 0xeb);
inline const juce::Colour kCurrentNodeFill = palette (EditorPalette::kAccent, 0x33);
inline const juce::Colour kNodeOutline = palette (EditorPalette::kSurfacePressed, 0x8c);
inline const juce::Colour kCurrentNodeOutline = palette (EditorPalette::kAccent, 0xc7);
inline const juce::Colour kConnector = palette (EditorPalette::kAccent, 0x75);

// Press-and-hold and suggestion cards.
inline const juce::Colour kHeldFill = palette (EditorPalette::kAccent, 0x3d);
// At 0x47, about 28 percent, a selected card lets the panel through, while an unselected one is
// filled with the opaque kControl.
inline const juce::Colour kCardOnFill = palette (EditorPalette::kAccent, 0x47);
inline const juce::Colour kCardOutline = palette (EditorPalette::kSurfacePressed, 0x9e);
inline const juce::Colour kCardMarkedOutline = palette (EditorPalette::kAccent, 0xd1);
inline const juce::Colour kAccentBar = palette (EditorPalette::kAccent, 0xc7);
} // namespace ChordEditorColours
