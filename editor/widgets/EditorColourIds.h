#pragma once

/** The editor's own colour ids, read by its look-and-feels from the button being painted. */
namespace EditorColourIds
{
/** Accent of a voice tab or voice button (its outline and bar when on). */
constexpr int roleAccentColourId = 0x2001101;

/** Accent of an output-layer pill (its outline when on). */
constexpr int accentColourId = 0x2001102;
} // namespace EditorColourIds
