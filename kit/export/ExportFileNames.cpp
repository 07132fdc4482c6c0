/*
 * Joins folder path and name as plain text; withMidiExtension goes through childOf, so a leading
 * "~" stays literal there too.
 */
#include "kit/export/ExportFileNames.h"

namespace tarvik::ExportFileNames
{
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

juce::File withMidiExtension (const juce::File& file)
{
    return childOf (file.getParentDirectory(), file.getFileNameWithoutExtension() + ".mid");
}
} // namespace tarvik::ExportFileNames
