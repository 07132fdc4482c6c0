/*
 * Turns outside JSON text into chord presets. ChordPresetText::read parses the text, sends the one
 * object or each array item through ChordPreset::fromJson, and sets the kind only once all of it
 * has been read. fromJson checks the progression itself, then lets the section reader judge the
 * same object and copies the section's fields across. A failure comes back as a message, with the
 * kind left at invalid.
 */
#include "editor/projects/ChordPreset.h"

#include "engine/SectionMode.h"
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"

bool ChordPreset::fromJson (const juce::var& json, ChordPreset& preset, juce::String& error)
{
    auto* object = json.getDynamicObject();

    if (object == nullptr || json.isArray())
    {
        error = "JSON must be an object.";
        return false;
    }

    if (! object->hasProperty ("progression"))
    {
        error = "Missing required field: \"progression\".";
        return false;
    }

    const auto progression = object->getProperty ("progression").toString().trim();

    if (progression.isEmpty())
    {
        error = "\"progression\" must not be empty.";
        return false;
    }

    // A preset carries the section JSON's keys: the section reader checks voicings and the
    // arrangement with the same messages and limits.
    SectionMode::SectionData section;
    // The name goes in here and comes back after the read, so if the reader leaves it alone the
    // preset keeps its own default, not the section's.
    section.name = preset.name;

    if (! SectionMode::SectionData::fromJson (json, section, error))
        return false;

    // The preset is first written here, after the last check that can fail, so a refused JSON
    // value leaves it as the caller passed it.
    preset.name = section.name;
    preset.progression = progression;

    if (object->hasProperty ("scale"))
        preset.scale = object->getProperty ("scale").toString();

    // Without the key bpm stays 0, which toSection takes as no tempo.
    if (object->hasProperty ("bpm"))
        preset.bpm = SectionMode::integerFromJson (object->getProperty ("bpm"));

    preset.bassVoicing = section.bassVoicing;
    preset.bodyVoicing = section.bodyVoicing;
    preset.shimmerVoicing = section.shimmerVoicing;
    preset.voicing = section.bodyVoicing;

    preset.bassLegato = section.arrangeBassLegato;
    preset.bodyLegato = section.arrangeBodyLegato;
    preset.shimmerLegato = section.arrangeShimmerLegato;
    preset.bassAddOctave = section.arrangeBassAddOctave;
    preset.bassAddFifth = section.arrangeBassAddFifth;
    preset.bodyAddRoot = section.arrangeBodyAddRoot;
    preset.bodyAddFifth = section.arrangeBodyAddFifth;
    preset.bodyWithShimmer = section.arrangeBodyWithShimmer;
    preset.shimmerTop = section.arrangeShimmerTopNoteEnabled;
    preset.shimmerColor = section.arrangeShimmerColorNotesEnabled;
    preset.bassOctave = section.bassOctave;
    preset.bodyOctave = section.bodyOctave;
    preset.shimmerOctave = section.shimmerOctave;
    return true;
}

ChordPresetText ChordPresetText::read (const juce::String& text)
{
    ChordPresetText result;
    juce::var json;

    if (! tarvik::UntrustedJson::parseValue (text.toRawUTF8(), text.getNumBytesAsUTF8(), json))
    {
        result.error = "Invalid JSON syntax.";
        return result;
    }

    if (const auto* items = json.getArray())
    {
        // Collected locally, so one bad item rejects the whole palette and no partial list gets
        // out. An empty array is a valid palette without presets.
        std::vector<ChordPreset> presets;
        presets.reserve (static_cast<size_t> (items->size()));

        for (int i = 0; i < items->size(); ++i)
        {
            ChordPreset preset;
            juce::String error;

            if (! ChordPreset::fromJson (items->getReference (i), preset, error))
            {
                // The index counts from 0: a fault in the second preset reads "Error in array item
                // 1: ...".
                result.error = "Error in array item " + juce::String (i) + ": " + error;
                return result;
            }

            presets.push_back (std::move (preset));
        }

        result.kind = Kind::palette;
        result.presets = std::move (presets);
        return result;
    }

    if (tarvik::McpJson::isObject (json))
    {
        ChordPreset preset;

        if (! ChordPreset::fromJson (json, preset, result.error))
            return result;

        result.kind = Kind::preset;
        result.presets.push_back (std::move (preset));
        return result;
    }

    result.error = "JSON must be an object or array.";
    return result;
}
