#pragma once

// A URID map and an atom forge over an aligned buffer, for building the objects and sequences
// a host hands the plug-in.

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmoran::test
{
class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        const auto [entry, added] = ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        juce::ignoreUnused (added);
        return entry->second;
    }

    const LV2_URID_Map& feature() const { return mapFeature; }

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map mapFeature{this, mapUri};
};

// An 8-byte aligned buffer with a forge writing into it.
struct AtomBuffer
{
    explicit AtomBuffer (UridMap& uridMap, size_t bytes = 4096) : storage ((bytes + 7) / 8, 0)
    {
        lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&uridMap.feature()));
        clear();
    }

    void clear()
    {
        std::fill (storage.begin(), storage.end(), 0);
        lv2_atom_forge_set_buffer (&forge, bytes(), storage.size() * 8);
    }

    uint8_t* bytes() { return reinterpret_cast<uint8_t*> (storage.data()); }
    const LV2_Atom& atom() { return *reinterpret_cast<const LV2_Atom*> (bytes()); }
    LV2_Atom_Sequence& sequence() { return *reinterpret_cast<LV2_Atom_Sequence*> (bytes()); }

    std::vector<uint64_t> storage;
    LV2_Atom_Forge forge;
};
} // namespace velmoran::test
