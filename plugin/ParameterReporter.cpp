/*
 * Turns the processor's parameters into typed patch:Set events and merges them into a block's LV2
 * output. The constructor does the URID mapping and sizes the scratch buffer, so the audio thread
 * works from ready-made entries. There completeOutput first corrects the types of events already
 * in the sequence, then, if the pending flag is set, forges a full report in scratch and splices
 * it in front. A report that cannot be written sets the flag again for a later block. The
 * description text and the entries share the same URI and type helpers, which keeps declared and
 * reported types in step.
 */
#include "plugin/ParameterReporter.h"

#include <lv2/patch/patch.h>

#include <cstring>

namespace velmoran::lv2client
{
namespace
{
LV2_URID mapUri (const LV2_URID_Map& map, const char* uri)
{
    return map.map (map.handle, uri);
}

// An event of a report: time, object, two keys with a URID and a scalar; 8-byte padded.
constexpr size_t kReportEventBytes = 96;
} // namespace

ParameterValueType valueTypeOf (const juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return ParameterValueType::boolean;

    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr ||
        dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return ParameterValueType::integer;

    // Parameter classes not matched above also end here and are reported as floats.
    return ParameterValueType::real;
}

const char* rangeUriOf (ParameterValueType type)
{
    switch (type)
    {
    case ParameterValueType::boolean:
        return LV2_ATOM__Bool;
    case ParameterValueType::integer:
        return LV2_ATOM__Int;
    case ParameterValueType::real:
        break;
    }
    return LV2_ATOM__Float;
}

std::string parameterUriOf (const juce::String& pluginUri, const juce::AudioProcessorParameter& parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    // Without an ID the index stands in, so index 3 gives a URI ending in ":3", and reordering
    // such parameters changes their URIs.
    const auto id = withId != nullptr ? withId->getParameterID() : juce::String (parameter.getParameterIndex());
    return (pluginUri + ":" + id).toStdString();
}

std::string describeParameterTypes (const juce::AudioProcessor& processor, const juce::String& pluginUri)
{
    std::string text;
    for (const auto* parameter : processor.getParameters())
        text += parameterUriOf (pluginUri, *parameter) + " " + rangeUriOf (valueTypeOf (*parameter)) + "\n";
    return text;
}

//==============================================================================
ParameterReporter::ParameterReporter (juce::AudioProcessor& processor, const LV2_URID_Map& map,
                                      const juce::String& pluginUri)
    : pluginUrid (mapUri (map, pluginUri.toRawUTF8())), atomObject (mapUri (map, LV2_ATOM__Object)),
      atomBlank (mapUri (map, LV2_ATOM__Blank)), atomUrid (mapUri (map, LV2_ATOM__URID)),
      atomFloat (mapUri (map, LV2_ATOM__Float)), atomInt (mapUri (map, LV2_ATOM__Int)),
      atomBool (mapUri (map, LV2_ATOM__Bool)), atomSequence (mapUri (map, LV2_ATOM__Sequence)),
      patchSet (mapUri (map, LV2_PATCH__Set)), patchGet (mapUri (map, LV2_PATCH__Get)),
      patchSubject (mapUri (map, LV2_PATCH__subject)), patchProperty (mapUri (map, LV2_PATCH__property)),
      patchValue (mapUri (map, LV2_PATCH__value))
{
    for (auto* parameter : processor.getParameters())
    {
        // Other parameters get no entry, so they are neither reported nor retyped, though
        // describeParameterTypes still lists them.
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            // The entry keeps a raw pointer to the parameter, so the processor must outlive this
            // object.
            entries.push_back (
                {ranged, mapUri (map, parameterUriOf (pluginUri, *parameter).c_str()), valueTypeOf (*parameter)});

            // A parameter may build its range on first use; that happens here, not on the audio thread.
            juce::ignoreUnused (ranged->convertFrom0to1 (ranged->getValue()));
        }
    }

    // An event needs 16 bytes of time and atom header, 8 of object body and 24 for each of two
    // properties: 72, within the 96 allowed. The 64 extra bytes cover the sequence header. Ten
    // parameters give 1024 bytes, or 128 words.
    scratch.resize ((entries.size() * kReportEventBytes + 64) / sizeof (uint64_t));
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
}

bool ParameterReporter::isReportRequest (const LV2_Atom& atom) const noexcept
{
    // The size is checked before the cast because otype lies inside the object body.
    if ((atom.type != atomObject && atom.type != atomBlank) || atom.size < sizeof (LV2_Atom_Object_Body))
        return false;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&atom);
    if (object->body.otype != patchGet)
        return false;

    const LV2_Atom* subject = nullptr;
    lv2_atom_object_get (object, patchSubject, &subject, 0);
    // A Get without a subject counts as meant for this plug-in; one with a subject must carry its
    // URID.
    return subject == nullptr ||
           (subject->type == atomUrid && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == pluginUrid);
}

const ParameterReporter::Entry* ParameterReporter::findEntry (LV2_URID property) const noexcept
{
    for (const auto& entry : entries)
        if (entry.property == property)
            return &entry;
    return nullptr;
}

void ParameterReporter::completeOutput (LV2_Atom_Sequence& output, uint32_t capacity) noexcept
{
    // Returning before the flag is touched keeps a due report pending.
    if (output.atom.type != atomSequence)
        return;

    retypeFrameworkReports (output);

    // The flag is cleared before the values are read, so a request arriving meanwhile sets it
    // again and gets its own report. Clearing it afterwards would lose that request.
    if (pending.exchange (false, std::memory_order_acq_rel) && !insertReport (output, capacity))
        pending.store (true, std::memory_order_release);
}

// The framework writes every parameter value as atom:Float; a host reads a toggle's or a
// choice's value in the type of its range. Float, Int and Bool bodies are all four bytes.
void ParameterReporter::retypeFrameworkReports (LV2_Atom_Sequence& output) const noexcept
{
    for (auto* event = lv2_atom_sequence_begin (&output.body);
         !lv2_atom_sequence_is_end (&output.body, output.atom.size, event); event = lv2_atom_sequence_next (event))
    {
        if ((event->body.type != atomObject && event->body.type != atomBlank) ||
            reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype != patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (reinterpret_cast<const LV2_Atom_Object*> (&event->body), patchProperty, &property,
                             patchValue, &value, 0);

        // Only four-byte float values are rewritten, so an event that already has its proper type
        // is left alone.
        if (property == nullptr || value == nullptr || property->type != atomUrid || value->type != atomFloat ||
            value->size != sizeof (float))
            continue;

        const auto* entry = findEntry (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        if (entry == nullptr || entry->type == ParameterValueType::real)
            continue;

        auto* scalar = const_cast<LV2_Atom*> (value);
        const auto plain = *static_cast<const float*> (LV2_ATOM_BODY_CONST (scalar));
        // Rounding matters for steps: 2.9999 becomes 3, where a plain cast would give 2. A toggle
        // is on from 0.5 upwards.
        const int32_t converted =
            entry->type == ParameterValueType::boolean ? (plain >= 0.5f ? 1 : 0) : juce::roundToInt (plain);
        // Only the type and the four body bytes change; the size stays, so the loop still finds
        // the next event.
        scalar->type = entry->type == ParameterValueType::boolean ? atomBool : atomInt;
        std::memcpy (LV2_ATOM_BODY (scalar), &converted, sizeof (converted));
    }
}

bool ParameterReporter::insertReport (LV2_Atom_Sequence& output, uint32_t capacity) noexcept
{
    auto* buffer = reinterpret_cast<uint8_t*> (scratch.data());
    // Setting the buffer also resets the forge's offset and frame stack, so a report abandoned
    // halfway leaves nothing behind for the next attempt.
    lv2_atom_forge_set_buffer (&forge, buffer, scratch.size() * sizeof (uint64_t));

    LV2_Atom_Forge_Frame sequenceFrame;
    if (lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0) == 0)
        return false;

    for (const auto& entry : entries)
    {
        // The stored value is normalised; a choice among five at 0.5 becomes index 2.
        const auto plain = entry.parameter->convertFrom0to1 (entry.parameter->getValue());

        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &objectFrame, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, entry.property);
        lv2_atom_forge_key (&forge, patchValue);

        LV2_Atom_Forge_Ref written = 0;
        switch (entry.type)
        {
        case ParameterValueType::boolean:
            written = lv2_atom_forge_bool (&forge, plain >= 0.5f);
            break;
        case ParameterValueType::integer:
            written = lv2_atom_forge_int (&forge, juce::roundToInt (plain));
            break;
        case ParameterValueType::real:
            written = lv2_atom_forge_float (&forge, plain);
            break;
        }
        lv2_atom_forge_pop (&forge, &objectFrame);

        if (written == 0)
            return false;
    }
    lv2_atom_forge_pop (&forge, &sequenceFrame);

    const auto* report = reinterpret_cast<const LV2_Atom_Sequence*> (buffer);
    // The atom's size counts the 8-byte sequence body but not its own header. Two parameters give
    // a size of 152, hence 144 bytes of events to insert.
    const auto reportBytes = report->atom.size - static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body));
    const auto usedBytes = static_cast<uint32_t> (sizeof (LV2_Atom)) + output.atom.size;

    // The first test keeps the unsigned subtraction from wrapping. With a capacity of 256 and an
    // empty sequence using 16, 240 bytes are free: three 72-byte events fit, four do not.
    if (capacity < usedBytes || capacity - usedBytes < reportBytes)
        return false;

    // Frame 0 comes first, so the report goes ahead of everything the block already holds.
    auto* events = reinterpret_cast<uint8_t*> (&output.body + 1);
    // The old events must move before the report is copied over their place. The two ranges can
    // overlap, hence memmove, and the length relies on the size not yet being raised.
    std::memmove (events + reportBytes, events, output.atom.size - sizeof (LV2_Atom_Sequence_Body));
    std::memcpy (events, report + 1, reportBytes);
    output.atom.size += reportBytes;
    return true;
}
} // namespace velmoran::lv2client
