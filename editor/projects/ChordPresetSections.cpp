/*
 * Maps presets to sections and hands the resulting chain to the processor. toSection converts one
 * preset, normalising and limiting values on the way; sectionsForPreset and sectionsForPalette
 * wrap its results in a chain for writeToProcessor. openerText covers the other direction, from
 * sections to JSON text.
 */
#include "editor/projects/ChordPresetSections.h"

#include "engine/ProgressionTokens.h"
#include "processor/VelmoranProcessor.h"

namespace ChordPresetSections
{
namespace
{
constexpr int kMinOctaveOffset = -5;
constexpr int kMaxOctaveOffset = 5;
} // namespace

SectionMode::SectionData toSection (const ChordPreset& preset, bool inPalette)
{
    SectionMode::SectionData section;
    section.name = (preset.name.isEmpty() && ! inPalette) ? juce::String ("Custom") : preset.name;
    // Parsed into tokens and written out again, so the section holds the serializer's form of the
    // progression, not the text as typed.
    section.progression = serializeProgressionTokens (parseProgressionTokens (preset.progression));

    // Both the general and the body voicing come from bodyVoicing; preset.voicing is not read, so
    // setting that alone changes nothing.
    section.voicing = preset.bodyVoicing;
    section.bassVoicing = preset.bassVoicing;
    section.bodyVoicing = preset.bodyVoicing;
    section.shimmerVoicing = preset.shimmerVoicing;

    section.arrangeBassLegato = preset.bassLegato;
    section.arrangeBodyLegato = preset.bodyLegato;
    section.arrangeShimmerLegato = preset.shimmerLegato;
    section.arrangeBassAddOctave = preset.bassAddOctave;
    section.arrangeBassAddFifth = preset.bassAddFifth;
    section.arrangeBodyAddRoot = preset.bodyAddRoot;
    section.arrangeBodyAddFifth = preset.bodyAddFifth;
    section.arrangeBodyWithShimmer = preset.bodyWithShimmer;
    section.arrangeShimmerTopNoteEnabled = preset.shimmerTop;
    section.arrangeShimmerColorNotesEnabled = preset.shimmerColor;

    // Offsets out of range are clamped, not refused: 7 becomes 5 and -9 becomes -5.
    section.bassOctave = juce::jlimit (kMinOctaveOffset, kMaxOctaveOffset, preset.bassOctave);
    section.bodyOctave = juce::jlimit (kMinOctaveOffset, kMaxOctaveOffset, preset.bodyOctave);
    section.shimmerOctave = juce::jlimit (kMinOctaveOffset, kMaxOctaveOffset, preset.shimmerOctave);

    const auto [key, scale] = SectionMode::splitScaleText (preset.scale);
    section.rootKey = key;
    section.scale = scale;

    // 120 gives "120 BPM"; 0 or a negative tempo leaves the section's default text.
    if (preset.bpm > 0)
        section.suggestedBpm = juce::String (preset.bpm) + " BPM";

    return section;
}

SectionMode::SectionChain sectionsForPreset (const ChordPreset& preset)
{
    return { { toSection (preset, false) } };
}

SectionMode::SectionChain sectionsForPalette (const std::vector<ChordPreset>& presets)
{
    SectionMode::SectionChain chain;

    for (const auto& preset : presets)
    {
        // Tested before each append, so the chain stops exactly at the limit.
        if (static_cast<int> (chain.sections.size()) >= VelmoranProcessor::kMaxSections)
            break;

        chain.sections.push_back (toSection (preset, true));
    }

    return chain;
}

juce::String openerText (const SectionMode::SectionChain& chain,
                         const SectionMode::SectionData& editedState,
                         int selectedRowIndex)
{
    const auto& sections = chain.sections;

    if (sections.size() <= 1)
    {
        // With an empty list no index fits, and with one section only index 0 does; a selection of
        // -1 therefore shows the edited state.
        const bool rowInList = selectedRowIndex >= 0 && selectedRowIndex < static_cast<int> (sections.size());
        const auto& section = rowInList ? sections[static_cast<size_t> (selectedRowIndex)] : editedState;
        return juce::JSON::toString (section.toJson());
    }

    juce::Array<juce::var> array;

    for (const auto& section : sections)
        array.add (section.toJson());

    return juce::JSON::toString (juce::var (std::move (array)));
}

void writeToProcessor (VelmoranProcessor& processor, const SectionMode::SectionChain& chain)
{
    // The chain goes in first because the index set below refers to the new list. An empty chain
    // clears the list but sets neither a selection nor the edited state here.
    processor.setSectionChain (chain);

    if (chain.sections.empty())
        return;

    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections.front());
}

juce::String statusText (bool palette)
{
    return palette ? "Status: Section Palette imported" : "Status: JSON preset applied";
}
} // namespace ChordPresetSections
