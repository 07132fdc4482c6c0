#pragma once

#include "editor/projects/ChordPreset.h"
#include "engine/SectionMode.h"

class VelmoranProcessor;

/** Chord presets as sections: what the "{}" opener shows and what applying a preset or a
    palette writes to the processor. Applying always replaces the whole section list.
*/
namespace ChordPresetSections
{
/** One preset as a section. An empty name becomes "Custom" for a single preset and stays
    empty inside a palette. */
SectionMode::SectionData toSection (const ChordPreset& preset, bool inPalette);

/** The section list one preset becomes: that preset alone. */
SectionMode::SectionChain sectionsForPreset (const ChordPreset& preset);

/** The section list a palette becomes: one section per preset in order, 32 at most (the
    rest are dropped); empty for an empty palette. */
SectionMode::SectionChain sectionsForPalette (const std::vector<ChordPreset>& presets);

/** The opener's JSON, multi-line: with at most one section, the section selected in the
    section row when it lies inside the list, else the edited state; with more, every section
    as an array in list order. */
juce::String openerText (const SectionMode::SectionChain& chain,
                         const SectionMode::SectionData& editedState,
                         int selectedRowIndex);

/** Replaces the processor's section list; a non-empty list's first section becomes the
    selected section and the edited state. */
void writeToProcessor (VelmoranProcessor& processor, const SectionMode::SectionChain& chain);

/** "Status: JSON preset applied", or for a palette "Status: Section Palette imported". */
juce::String statusText (bool palette);
} // namespace ChordPresetSections
