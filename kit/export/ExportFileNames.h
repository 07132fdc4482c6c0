#pragma once

#include <juce_core/juce_core.h>

namespace tarvik::ExportFileNames
{
/** The folder's child with exactly this name. Unlike juce::File::getChildFile, a name that
    begins with "~" stays inside the folder instead of naming a home folder. */
juce::File childOf (const juce::File& folder, const juce::String& name);

/** The file with its extension replaced by (or extended with) ".mid", in the same folder. */
juce::File withMidiExtension (const juce::File& file);
} // namespace tarvik::ExportFileNames
