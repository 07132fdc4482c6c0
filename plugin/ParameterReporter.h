#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's copies of the LV2 headers trip our warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <string>
#include <vector>

namespace velmoran::lv2client
{
/** The value type a host sees for a parameter (its rdfs:range): toggles are atom:Bool and
    choices atom:Int, so that hosts show a switch and integer steps; the rest atom:Float.
*/
enum class ParameterValueType
{
    boolean,
    integer,
    real
};

ParameterValueType valueTypeOf (const juce::AudioProcessorParameter& parameter);
const char* rangeUriOf (ParameterValueType type);

/** A parameter's property URI: the plug-in URI, a colon and the parameter's ID. */
std::string parameterUriOf (const juce::String& pluginUri, const juce::AudioProcessorParameter& parameter);

/** One line per parameter, "<property URI> <range URI>", for the bundle's Turtle. */
std::string describeParameterTypes (const juce::AudioProcessor& processor, const juce::String& pluginUri);

/** Tells the host every parameter's value, so that its controls show what the document
    holds rather than the declared defaults: after instantiation, after each state restore
    and when the host asks with patch:Get.

    The framework reports a parameter only when it changes, always as atom:Float. This puts
    a patch:Set for every parameter, typed as the parameter's range, at frame 0 ahead of the
    block's other output, and gives the framework's own reports the same types. Requests
    come from any thread; writing happens on the audio thread without allocating or locking.
*/
class ParameterReporter
{
public:
    ParameterReporter (juce::AudioProcessor& processor, const LV2_URID_Map& map, const juce::String& pluginUri);

    /** The next block reports every parameter. Any thread. */
    void requestReport() noexcept { pending.store (true, std::memory_order_release); }
    bool isReportPending() const noexcept { return pending.load (std::memory_order_acquire); }

    /** A patch:Get for the plug-in (no subject, or the plug-in's own URI). */
    bool isReportRequest (const LV2_Atom& atom) const noexcept;

    /** Gives the block's output what is due. capacity is the byte size the host gave the
        output buffer (the sequence's size before the plug-in wrote it). A report that does
        not fit waits for the next block. Audio thread.
    */
    void completeOutput (LV2_Atom_Sequence& output, uint32_t capacity) noexcept;

private:
    struct Entry
    {
        const juce::RangedAudioParameter* parameter = nullptr;
        LV2_URID property = 0;
        ParameterValueType type = ParameterValueType::real;
    };

    const Entry* findEntry (LV2_URID property) const noexcept;
    void retypeFrameworkReports (LV2_Atom_Sequence& output) const noexcept;
    bool insertReport (LV2_Atom_Sequence& output, uint32_t capacity) noexcept;

    std::vector<Entry> entries;
    std::vector<uint64_t> scratch; // 8-byte aligned room for one report
    LV2_Atom_Forge forge;
    LV2_URID pluginUrid, atomObject, atomBlank, atomUrid, atomFloat, atomInt, atomBool, atomSequence;
    LV2_URID patchSet, patchGet, patchSubject, patchProperty, patchValue;
    std::atomic<bool> pending{true};
};
} // namespace velmoran::lv2client
