/*
 * Runs one LV2 plug-in from a bundle through lilv, feeds it events block by block and decodes what
 * it sends. Callers load, instantiate, queue events and then run: a run activates the plug-in if
 * needed, writes the queue into the input buffer and reads the output buffer back. State saving
 * and the X11 editor work on that same instance, so the editor has to close before the instance is
 * freed. One URI table serves lilv, the plug-in, its editor and this code, which lets ids be
 * compared directly. The free functions build transport positions and MIDI bytes.
 */
#include "Lv2TestHost.h"

#include "tests/support/TestTime.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace velmoran::lv2host
{
namespace
{
// 65536 bytes for each of the two sequence buffers. The plug-in is told the same number through
// the sequenceSize option.
constexpr uint32_t kAtomBufferBytes = 1 << 16;

// lilv, serd and the plug-in all map URIs through this one table.
class UridTable
{
public:
    // Ids count up from 1 in order of first use, because LV2 reserves 0 for "no id". The first URI
    // mapped gets 1, the second gets 2, and mapping the first again returns 1.
    uint32_t map (const char* uri)
    {
        // Lookup and insertion stay under one lock; otherwise two threads could give the same URI
        // two ids.
        const std::lock_guard lock (mutex);
        if (auto found = ids.find (uri); found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        // Taken after the append, so the id equals the new size and id n sits at index n - 1.
        const auto id = static_cast<uint32_t> (uris.size());
        ids.emplace (uris.back(), id);
        return id;
    }

    const char* unmap (uint32_t id)
    {
        const std::lock_guard lock (mutex);
        // An id that was never handed out, 0 included, gives null instead of a read outside the
        // list.
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::mutex mutex;
    std::map<std::string, uint32_t> ids;
    // A deque leaves its strings in place when it grows at the end, so pointers returned by unmap
    // stay valid as long as the table. A vector would move the strings when it reallocates.
    std::deque<std::string> uris;
};

// Returns a copy of the text, so the node or its collection may be freed afterwards. A null node
// gives an empty string.
std::string nodeString (const LilvNode* node)
{
    if (node == nullptr)
        return {};
    if (lilv_node_is_uri (node))
        return lilv_node_as_uri (node);
    return lilv_node_as_string (node);
}

// Accepts integers as well as floats, since Turtle data may write a bound as 1 instead of 1.0.
// Booleans become 1 or 0; a missing node or another kind of literal gives the fallback.
float nodeFloat (const LilvNode* node, float fallback)
{
    if (node == nullptr)
        return fallback;
    if (lilv_node_is_float (node) || lilv_node_is_int (node))
        return lilv_node_as_float (node);
    if (lilv_node_is_bool (node))
        return lilv_node_as_bool (node) ? 1.0f : 0.0f;
    return fallback;
}

// Storage in 64-bit words puts the sequence on the 8-byte boundary that LV2 atoms need. Sizes
// round up to whole words: 10 bytes become (10 + 7) / 8 = 2 words, and size() then reports 16.
struct AlignedBuffer
{
    explicit AlignedBuffer (size_t bytes) : storage ((bytes + 7) / 8, 0) {}
    void* data() { return storage.data(); }
    size_t size() const { return storage.size() * 8; }
    std::vector<uint64_t> storage;
};

// One input waiting for the next block. The kind decides which of the other fields
// writeInputSequence reads; frame is the offset inside that block.
struct QueuedEvent
{
    int64_t frame = 0;
    int kind = 0; // 0 MIDI, 1 position, 2 patch:Set, 3 patch:Get
    std::vector<uint8_t> midi;
    TransportPosition position;
    std::string property;
    float value = 0.0f;
    // URI of the atom type for a patch:Set. Text other than the Bool or Int URI, an empty one
    // included, is sent as a float.
    std::string valueType;
};
} // namespace

// Owns what the C interfaces point at. The feature structs hold the address of this object and of
// its members, so it must not be copied or moved; the host therefore keeps it on the heap.
struct TestHost::Impl
{
    UridTable urids;
    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) {
                                     return static_cast<Impl*> (h)->urids.map (uri);
                                 } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) {
                                         return static_cast<Impl*> (h)->urids.unmap (id);
                                     } };
    LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    std::vector<LV2_Options_Option> options;
    // The option table passes these by address, so they live here and not on the stack of
    // instantiate.
    int32_t maxBlock = 0, minBlock = 0, sequenceSize = static_cast<int32_t> (kAtomBufferBytes);
    float sampleRateValue = 0.0f;

    std::string bundlePath;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    PluginInfo pluginInfo;
    bool active = false;

    // The atom ports stay connected to these two buffers while an instance exists, so their
    // storage must not be reallocated.
    AlignedBuffer inBuffer { kAtomBufferBytes };
    AlignedBuffer outBuffer { kAtomBufferBytes };
    // One slot for each port index, atom ports included, so an index finds its value directly.
    // Control ports point into this vector, so it may change size only while no instance uses it.
    std::vector<float> controlValues;
    std::vector<QueuedEvent> queue;
    uint32_t inIndex = UINT32_MAX, outIndex = UINT32_MAX;

    // Editor
    Display* display = nullptr;
    Window window = 0;
    void* uiLibrary = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle uiHandle = nullptr;
    // The editor's own X11 window id, carried in a pointer type; the functions that ask the X
    // server about it cast it back.
    LV2UI_Widget uiWidget = nullptr;
    const LV2UI_Idle_Interface* uiIdle = nullptr;
    // Lets the editor change the size of the host window after it was created. A request without a
    // window, or with a side of zero or less, changes nothing and still gets 0, the LV2 code for
    // success; the size check also keeps negative numbers out of the unsigned casts.
    LV2UI_Resize resizeData { this, [] (LV2UI_Feature_Handle h, int w, int hgt) {
                                 auto* self = static_cast<Impl*> (h);
                                 if (self->display != nullptr && self->window != 0 && w > 0 && hgt > 0)
                                     XResizeWindow (self->display, self->window, (unsigned) w, (unsigned) hgt);
                                 return 0;
                             } };

    uint32_t map (const char* uri) { return urids.map (uri); }

    // Copies the metadata out of the lilv world into plain strings and numbers, so users of the
    // record need no lilv nodes. It starts from an empty record, so loading again does not append
    // to the earlier lists.
    void readInfo()
    {
        pluginInfo = {};
        pluginInfo.uri = nodeString (lilv_plugin_get_uri (plugin));
        if (auto* name = lilv_plugin_get_name (plugin))
        {
            pluginInfo.name = lilv_node_as_string (name);
            lilv_node_free (name);
        }

        auto* rdfType = lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
        // Asks the world for the rdf:type statements because a plug-in can have several types,
        // while lilv's own class getter returns a single one.
        if (auto* types = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), rdfType, nullptr))
        {
            // The first macro argument selects the lilv_nodes_ function family and the last one is
            // the collection to walk.
            LILV_FOREACH (nodes, i, types)
                pluginInfo.classes.push_back (nodeString (lilv_nodes_get (types, i)));
            lilv_nodes_free (types);
        }

        auto* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            PortInfo info;
            info.index = i;
            info.symbol = nodeString (lilv_port_get_symbol (plugin, port));
            if (auto* name = lilv_port_get_name (plugin, port))
            {
                info.name = lilv_node_as_string (name);
                lilv_node_free (name);
            }
            // The tests are independent of each other: an atom input sets both isInput and isAtom,
            // and a port that is neither atom nor control leaves both of those false.
            info.isInput = lilv_port_is_a (plugin, port, inputPort);
            info.isAtom = lilv_port_is_a (plugin, port, atomPort);
            info.isControl = lilv_port_is_a (plugin, port, controlPort);
            pluginInfo.ports.push_back (info);
        }

        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        auto* minimum = lilv_new_uri (world, LV2_CORE__minimum);
        auto* maximum = lilv_new_uri (world, LV2_CORE__maximum);
        auto* defaultValue = lilv_new_uri (world, LV2_CORE__default);
        auto* scalePoint = lilv_new_uri (world, LV2_CORE__scalePoint);
        auto* rdfValue = lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
        auto* range = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#range");

        // lilv keeps no order for patch:writable, so the Turtle file's order is read here.
        std::vector<std::string> ordered;
        if (auto* params = lilv_world_find_nodes (world, lilv_plugin_get_uri (plugin), writable, nullptr))
        {
            LILV_FOREACH (nodes, i, params)
                ordered.push_back (nodeString (lilv_nodes_get (params, i)));
            lilv_nodes_free (params);
        }
        // Parameters that the file does not list get SIZE_MAX and so come last, in no fixed order
        // among themselves.
        std::sort (ordered.begin(), ordered.end(), [this] (const std::string& a, const std::string& b) {
            return positionInDsp (a) < positionInDsp (b);
        });

        for (const auto& uri : ordered)
        {
            ParameterInfo info;
            info.uri = uri;
            auto* subject = lilv_new_uri (world, uri.c_str());
            // Each node returned here belongs to the caller, which is why every use below ends in
            // a free.
            auto get = [&] (const LilvNode* predicate) { return lilv_world_get (world, subject, predicate, nullptr); };
            if (auto* n = get (label))
            {
                info.label = lilv_node_as_string (n);
                lilv_node_free (n);
            }
            if (auto* n = get (range))
            {
                info.range = nodeString (n);
                lilv_node_free (n);
            }
            // A parameter without stated bounds gets the range 0 to 1 and the default 0. One that
            // states only a maximum of 4 gets 0 to 4, default 0.
            for (auto [node, target, fallback] : { std::tuple { minimum, &info.minimum, 0.0f },
                                                   std::tuple { maximum, &info.maximum, 1.0f },
                                                   std::tuple { defaultValue, &info.defaultValue, 0.0f } })
            {
                auto* n = get (node);
                *target = nodeFloat (n, fallback);
                // Freeing null is allowed, so an absent value needs no branch of its own.
                lilv_node_free (n);
            }
            if (auto* points = lilv_world_find_nodes (world, subject, scalePoint, nullptr))
            {
                LILV_FOREACH (nodes, i, points)
                {
                    // The point is borrowed from the collection and must not be freed singly,
                    // unlike the label and value nodes fetched for it below.
                    const auto* point = lilv_nodes_get (points, i);
                    ScalePoint sp;
                    if (auto* n = lilv_world_get (world, point, label, nullptr))
                    {
                        sp.label = lilv_node_as_string (n);
                        lilv_node_free (n);
                    }
                    auto* v = lilv_world_get (world, point, rdfValue, nullptr);
                    sp.value = nodeFloat (v, 0.0f);
                    lilv_node_free (v);
                    info.scalePoints.push_back (sp);
                }
                lilv_nodes_free (points);
            }
            // The collection has no order to rely on, so the points are sorted by value: 2, 0, 1
            // are listed as 0, 1, 2.
            std::sort (info.scalePoints.begin(), info.scalePoints.end(),
                       [] (const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
            lilv_node_free (subject);
            pluginInfo.parameters.push_back (info);
        }

        if (auto* uis = lilv_plugin_get_uis (plugin))
        {
            // Here the first "uis" is the lilv function prefix and the last one is the local
            // collection.
            LILV_FOREACH (uis, i, uis)
                pluginInfo.uiUris.push_back (nodeString (lilv_ui_get_uri (lilv_uis_get (uis, i))));
            lilv_uis_free (uis);
        }

        // The predicate nodes are used by the loops above and are freed together here. A return
        // added earlier in this method would have to free them as well.
        for (auto* n : { rdfType, atomPort, controlPort, inputPort, writable, label, minimum, maximum, defaultValue,
                         scalePoint, rdfValue, range })
            lilv_node_free (n);
    }

    // Where a parameter's subject first appears in dsp.ttl: the bundle's own listing order.
    size_t positionInDsp (const std::string& uri)
    {
        // The sort asks for positions many times, so the text is kept for each thread and read
        // again only when the bundle path differs. A file edited under the same path is not
        // reread. If it cannot be opened, the text is empty and each lookup gives SIZE_MAX.
        static thread_local std::string text;
        static thread_local std::string loadedFrom;
        if (loadedFrom != bundlePath)
        {
            std::ifstream in (bundlePath + "/dsp.ttl");
            text.assign (std::istreambuf_iterator<char> (in), {});
            loadedFrom = bundlePath;
        }
        const auto hash = uri.find_last_of (":#/");
        const auto tail = hash == std::string::npos ? uri : uri.substr (hash + 1);
        // Matches the prefixed name where it ends a line. For a URI ending in "#gain" the tail is
        // "gain" and the search is for ":gain" followed by a newline, so a mention followed by a
        // space or a semicolon is passed over.
        const auto found = text.find (":" + tail + "\n");
        return found == std::string::npos ? SIZE_MAX : found;
    }

    // Turns the queue into one atom sequence at the start of the input buffer and then empties the
    // queue, so an event reaches the plug-in in one block only. With nothing queued it still
    // writes an empty sequence, which replaces the events of the block before.
    void writeInputSequence()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (inBuffer.data()), inBuffer.size());
        LV2_Atom_Forge_Frame sequenceFrame;
        // Unit 0 means that the time stamps count audio frames.
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        // LV2 expects events in ascending time. The stable sort keeps the queueing order at equal
        // frames, so a position queued before a note at frame 0 is also read before it.
        std::stable_sort (queue.begin(), queue.end(),
                          [] (const QueuedEvent& a, const QueuedEvent& b) { return a.frame < b.frame; });

        for (const auto& event : queue)
        {
            lv2_atom_forge_frame_time (&forge, event.frame);
            if (event.kind == 0)
            {
                // This writes the header alone, with size and type. The write that follows adds
                // the bytes and pads them to a multiple of 8, so a three-byte message takes 8
                // bytes after its header.
                lv2_atom_forge_atom (&forge, static_cast<uint32_t> (event.midi.size()), map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, event.midi.data(), static_cast<uint32_t> (event.midi.size()));
            }
            else if (event.kind == 1)
            {
                const auto& p = event.position;
                LV2_Atom_Forge_Frame frame;
                lv2_atom_forge_object (&forge, &frame, 0, map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, map (LV2_TIME__frame));
                lv2_atom_forge_long (&forge, p.frame);
                lv2_atom_forge_key (&forge, map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, p.playing ? 1.0f : 0.0f);
                // Frame and speed go out with each position. The three flags let a caller act like
                // a host that leaves out some of the other properties.
                if (p.sendsBarBeat)
                {
                    lv2_atom_forge_key (&forge, map (LV2_TIME__bar));
                    lv2_atom_forge_long (&forge, static_cast<int64_t> (p.bar));
                    // Single precision, as Ardour and jalv send it.
                    lv2_atom_forge_key (&forge, map (LV2_TIME__barBeat));
                    lv2_atom_forge_float (&forge, static_cast<float> (p.barBeat));
                }
                if (p.sendsBeat)
                {
                    lv2_atom_forge_key (&forge, map (LV2_TIME__beat));
                    lv2_atom_forge_double (&forge, p.beat);
                }
                if (p.sendsMeterAndTempo)
                {
                    lv2_atom_forge_key (&forge, map (LV2_TIME__beatUnit));
                    lv2_atom_forge_int (&forge, p.beatUnit);
                    lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerBar));
                    lv2_atom_forge_float (&forge, static_cast<float> (p.beatsPerBar));
                    lv2_atom_forge_key (&forge, map (LV2_TIME__beatsPerMinute));
                    lv2_atom_forge_float (&forge, static_cast<float> (p.beatsPerMinute));
                }
                // Closes the object. While it is open, whatever is written also counts towards its
                // size, so the next event would become part of it.
                lv2_atom_forge_pop (&forge, &frame);
            }
            else if (event.kind == 3)
            {
                LV2_Atom_Forge_Frame frame;
                // With no patch:property inside, the request covers the plug-in's parameters as a
                // whole instead of a single one.
                lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &frame);
            }
            else
            {
                LV2_Atom_Forge_Frame frame;
                lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map (event.property.c_str()));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                // The value is held as a float and converted to the chosen atom type here: 0.5 and
                // above is true for a Bool, an Int is rounded so that 2.5 becomes 3, and the
                // remaining case sends it unchanged.
                if (event.valueType == LV2_ATOM__Bool)
                    lv2_atom_forge_bool (&forge, event.value >= 0.5f);
                else if (event.valueType == LV2_ATOM__Int)
                    lv2_atom_forge_int (&forge, static_cast<int32_t> (std::lround (event.value)));
                else
                    lv2_atom_forge_float (&forge, event.value);
                lv2_atom_forge_pop (&forge, &frame);
            }
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        queue.clear();
    }

    // Copies the events out, because the next run overwrites the buffer. MIDI and patch:Set go to
    // separate lists, so the order between the two kinds remains only in their frame numbers;
    // other events are dropped.
    BlockOutput readOutputSequence()
    {
        BlockOutput result;
        const auto* sequence = static_cast<const LV2_Atom_Sequence*> (outBuffer.data());
        const auto midiType = map (LV2_MIDI__MidiEvent);
        const auto objectType = map (LV2_ATOM__Object);
        LV2_ATOM_SEQUENCE_FOREACH (sequence, ev)
        {
            if (ev->body.type == midiType)
            {
                // The payload follows the atom header directly, and adding 1 to the header's
                // address steps over its size and type.
                const auto* bytes = reinterpret_cast<const uint8_t*> (&ev->body + 1);
                result.midi.push_back ({ ev->time.frames, std::vector<uint8_t> (bytes, bytes + ev->body.size) });
            }
            else if (ev->body.type == objectType)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&ev->body);
                if (object->body.otype != map (LV2_PATCH__Set))
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // A key that the object lacks leaves its pointer null. The closing 0 ends the
                // variable argument list.
                lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
                PatchSet set;
                set.frame = ev->time.frames;
                // If the property is missing, is not a URID or has an id the table does not know,
                // the name is left unset and the entry is still returned.
                if (property != nullptr && property->type == map (LV2_ATOM__URID))
                    if (const auto* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                        set.property = uri;
                if (value != nullptr)
                {
                    if (const auto* type = urids.unmap (value->type))
                        set.valueType = type;
                    // An atom Bool has the same 32-bit layout as an Int, so one read serves both.
                    // For other types the number is not touched, but valueType still names what
                    // arrived.
                    if (value->type == map (LV2_ATOM__Float))
                        set.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
                    else if (value->type == map (LV2_ATOM__Int) || value->type == map (LV2_ATOM__Bool))
                        set.value = static_cast<float> (reinterpret_cast<const LV2_Atom_Int*> (value)->body);
                }
                result.patchSets.push_back (set);
            }
        }
        return result;
    }

    // Ends with null, as LV2 feature lists must. The pointers lead to members of this object, so
    // they outlive the returned vector. The options feature has its data only after instantiate
    // has built the table.
    std::vector<const LV2_Feature*> pluginFeatures()
    {
        return { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };
    }
};

// Loads this one bundle and the LV2 specifications instead of the installed plug-ins, so an
// installed copy cannot be picked up by mistake.
TestHost::TestHost (const std::string& bundlePath) : impl (std::make_unique<Impl>())
{
    impl->bundlePath = bundlePath;
    // Drops trailing slashes so that file names can be joined with one: "/a/b//" becomes "/a/b",
    // while "/" alone stays.
    while (impl->bundlePath.size() > 1 && impl->bundlePath.back() == '/')
        impl->bundlePath.pop_back();
    impl->world = lilv_world_new();
    // A bundle URI has to end in a slash, or relative names in its manifest would resolve against
    // the parent folder.
    auto* bundleUri = lilv_new_file_uri (impl->world, nullptr, (impl->bundlePath + "/").c_str());
    lilv_world_load_specifications (impl->world);
    lilv_world_load_plugin_classes (impl->world);
    lilv_world_load_bundle (impl->world, bundleUri);
    lilv_node_free (bundleUri);
}

TestHost::~TestHost()
{
    // The instance and its editor were made from the world's data, so they go before the world
    // does.
    destroy();
    lilv_world_free (impl->world);
}

// Finds the plug-in by its URI and fills the record that info returns. The plug-in pointer is
// borrowed from the world and is not freed. On failure it is null, and instantiate then refuses to
// start.
bool TestHost::load (const std::string& pluginUri, std::string& error)
{
    auto* uri = lilv_new_uri (impl->world, pluginUri.c_str());
    impl->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (impl->world), uri);
    lilv_node_free (uri);
    if (impl->plugin == nullptr)
    {
        error = "no plug-in <" + pluginUri + "> in " + impl->bundlePath;
        return false;
    }
    impl->readInfo();
    return true;
}

const PluginInfo& TestHost::info() const
{
    return impl->pluginInfo;
}

// Replaces an existing instance. Its editor is closed and its queued events are dropped, so events
// for the new instance must be queued after this call. The new instance stays inactive until
// activate or the first run.
bool TestHost::instantiate (double sampleRate, uint32_t maxBlockLength, std::string& error)
{
    if (impl->plugin == nullptr)
    {
        error = "no plug-in loaded";
        return false;
    }
    destroy();

    impl->maxBlock = static_cast<int32_t> (maxBlockLength);
    // A minimum of 0 promises no lower limit on the block length.
    impl->minBlock = 0;
    impl->sampleRateValue = static_cast<float> (sampleRate);
    const auto intType = impl->map (LV2_ATOM__Int);
    // Each entry carries the address of a member, so the members are set first. The entry made of
    // zeros marks the end of the table.
    impl->options = {
        { LV2_OPTIONS_INSTANCE, 0, impl->map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &impl->maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, impl->map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &impl->minBlock },
        { LV2_OPTIONS_INSTANCE, 0, impl->map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &impl->sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, impl->map (LV2_PARAMETERS__sampleRate), sizeof (float), impl->map (LV2_ATOM__Float),
          &impl->sampleRateValue },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // Assigning the table may move its storage, so the address is taken only now, before the
    // features are passed on.
    impl->optionsFeature.data = impl->options.data();

    auto features = impl->pluginFeatures();
    impl->instance = lilv_plugin_instantiate (impl->plugin, sampleRate, features.data());
    if (impl->instance == nullptr)
    {
        error = "instantiation failed";
        return false;
    }

    const auto numPorts = lilv_plugin_get_num_ports (impl->plugin);
    // Gets its full size before the loop hands out addresses of its elements; growing it later
    // would leave the ports pointing at freed memory.
    impl->controlValues.assign (numPorts, 0.0f);
    for (const auto& port : impl->pluginInfo.ports)
    {
        // Atom ports share one buffer for each direction, so this host serves a single atom input
        // and a single atom output.
        if (port.isAtom)
        {
            auto& buffer = port.isInput ? impl->inBuffer : impl->outBuffer;
            (port.isInput ? impl->inIndex : impl->outIndex) = port.index;
            lilv_instance_connect_port (impl->instance, port.index, buffer.data());
        }
        else if (port.isControl)
        {
            const auto* lilvPort = lilv_plugin_get_port_by_index (impl->plugin, port.index);
            LilvNode* def = nullptr;
            // Asks for the default alone; the two nulls skip minimum and maximum. A port without a
            // default starts at 0.
            lilv_port_get_range (impl->plugin, lilvPort, &def, nullptr, nullptr);
            impl->controlValues[port.index] = nodeFloat (def, 0.0f);
            lilv_node_free (def);
            lilv_instance_connect_port (impl->instance, port.index, &impl->controlValues[port.index]);
        }
        else
        {
            lilv_instance_connect_port (impl->instance, port.index, nullptr);
        }
    }
    return true;
}

// The flag lets run call this before each block while the plug-in gets a single activate, as LV2
// asks for a deactivate between two of them.
void TestHost::activate()
{
    if (impl->instance != nullptr && ! impl->active)
    {
        lilv_instance_activate (impl->instance);
        impl->active = true;
    }
}

void TestHost::deactivate()
{
    if (impl->instance != nullptr && impl->active)
    {
        lilv_instance_deactivate (impl->instance);
        impl->active = false;
    }
}

// The order matters: the editor holds the instance's handle, and LV2 wants deactivate before the
// instance is freed. Each step checks its own state, so a repeated call changes nothing. The
// loaded plug-in and its record stay, so instantiate may follow.
void TestHost::destroy()
{
    closeEditor();
    deactivate();
    if (impl->instance != nullptr)
    {
        lilv_instance_free (impl->instance);
        impl->instance = nullptr;
    }
    impl->queue.clear();
}

bool TestHost::isInstantiated() const
{
    return impl->instance != nullptr;
}

// The frame is an offset into the next block, not a running time. The bytes are sent as given,
// without a check.
void TestHost::queueMidi (int64_t frame, std::vector<uint8_t> bytes)
{
    QueuedEvent event;
    event.frame = frame;
    event.kind = 0;
    event.midi = std::move (bytes);
    impl->queue.push_back (std::move (event));
}

// Goes to frame 0 of the next block. To have the plug-in see the position before a note at frame
// 0, queue the position first.
void TestHost::queuePosition (const TransportPosition& position)
{
    QueuedEvent event;
    event.frame = 0;
    event.kind = 1;
    event.position = position;
    impl->queue.push_back (std::move (event));
}

// With declaredRange the atom type is the range the bundle states for this parameter; a URI that
// is not in the record leaves the type empty and is sent as a float. The other choices let a
// caller send a type that differs from the declared one.
void TestHost::queuePatchSet (const std::string& parameterUri, float value, int64_t frame, ValueType type)
{
    QueuedEvent event;
    event.frame = frame;
    event.kind = 2;
    event.property = parameterUri;
    event.value = value;
    switch (type)
    {
        case ValueType::atomFloat: event.valueType = LV2_ATOM__Float; break;
        case ValueType::atomInt: event.valueType = LV2_ATOM__Int; break;
        case ValueType::atomBool: event.valueType = LV2_ATOM__Bool; break;
        case ValueType::declaredRange:
            for (const auto& parameter : impl->pluginInfo.parameters)
                if (parameter.uri == parameterUri)
                    event.valueType = parameter.range;
            break;
    }
    impl->queue.push_back (std::move (event));
}

void TestHost::queuePatchGet()
{
    QueuedEvent event;
    event.kind = 3;
    impl->queue.push_back (std::move (event));
}

// Plays one block. The length must not exceed the maximum given to instantiate, because the
// plug-in was told that limit. Without an instance the result is empty and the queue is kept.
BlockOutput TestHost::run (uint32_t frames)
{
    if (impl->instance == nullptr)
        return {};
    activate();
    impl->writeInputSequence();

    // The output's capacity is set before every run, as the atom port protocol asks.
    auto* out = static_cast<LV2_Atom_Sequence*> (impl->outBuffer.data());
    out->atom.type = impl->map (LV2_ATOM__Chunk);
    // The size field counts the body only, so the 8-byte atom header is taken off: 65536 - 8 =
    // 65528.
    out->atom.size = static_cast<uint32_t> (impl->outBuffer.size() - sizeof (LV2_Atom));

    lilv_instance_run (impl->instance, frames);
    return impl->readOutputSequence();
}

namespace
{
// Reports no value for a port, so a saved state holds only what the plug-in stores through its own
// state interface.
const void* portValueForState (const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}

// Port values found in a state are ignored, so the control ports keep the defaults that
// instantiate gave them.
void setPortValueFromState (const char*, void*, const void*, uint32_t, uint32_t) {}
} // namespace

// Returns the state as Turtle text that restoreState can read back. An empty string means that
// there was no instance, no state or no text.
std::string TestHost::saveState()
{
    if (impl->instance == nullptr)
        return {};
    auto features = impl->pluginFeatures();
    // The flags ask for values that can be copied byte by byte and that keep their meaning on
    // another machine.
    auto* state = lilv_state_new_from_instance (impl->plugin, impl->instance, &impl->mapFeatureData, nullptr, nullptr,
                                                nullptr, nullptr, portValueForState, nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        return {};
    auto* text = lilv_state_to_string (impl->world, &impl->mapFeatureData, &impl->unmapFeatureData, state,
                                       "urn:velmoran:test-state", nullptr);
    // The text is copied before lilv's own buffer is released.
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

// True means that the text was parsed and handed to the plug-in; lilv's restore call returns no
// result to check. A plug-in may take up the new state a little later, which is what
// waitUntilDocumentPlays is for.
bool TestHost::restoreState (const std::string& stateText, std::string& error)
{
    if (impl->instance == nullptr)
    {
        error = "no instance";
        return false;
    }
    auto* state = lilv_state_new_from_string (impl->world, &impl->mapFeatureData, stateText.c_str());
    if (state == nullptr)
    {
        error = "the state text cannot be read";
        return false;
    }
    auto features = impl->pluginFeatures();
    lilv_state_restore (state, impl->instance, setPortValueFromState, nullptr, 0, features.data());
    lilv_state_free (state);
    return true;
}

// Takes the same snapshot as saveState but lets lilv write it as a bundle, with a manifest beside
// state.ttl, so that hosts can find it as a preset. No URI is passed, so the file itself
// identifies the state.
bool TestHost::saveStateToFolder (const std::string& folder, std::string& error, const std::string& label)
{
    if (impl->instance == nullptr)
    {
        error = "no instance";
        return false;
    }
    auto features = impl->pluginFeatures();
    auto* state = lilv_state_new_from_instance (impl->plugin, impl->instance, &impl->mapFeatureData, nullptr, nullptr,
                                                nullptr, nullptr, portValueForState, nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
    {
        error = "the plug-in saved no state";
        return false;
    }
    // An empty label is skipped, so the preset then carries no label instead of a blank one.
    if (! label.empty())
        lilv_state_set_label (state, label.c_str());
    const auto status = lilv_state_save (impl->world, &impl->mapFeatureData, &impl->unmapFeatureData, state, nullptr,
                                         folder.c_str(), "state.ttl");
    lilv_state_free (state);
    if (status != 0)
    {
        error = "cannot save the state into " + folder;
        return false;
    }
    return true;
}

// Ids from here are the ones the plug-in received, so a caller can compare them with types in its
// data.
uint32_t TestHost::map (const std::string& uri)
{
    return impl->map (uri.c_str());
}

// Shows the plug-in's editor in a window of this process, bound to the running instance. It needs
// an instance, and an editor that is already open counts as success. Once the display is open,
// later failures go through closeEditor, which gives back the window and the connection.
bool TestHost::openEditor (std::string& error)
{
    if (impl->instance == nullptr)
    {
        error = "no instance";
        return false;
    }
    if (impl->uiHandle != nullptr)
        return true;

    auto* uis = lilv_plugin_get_uis (impl->plugin);
    const LilvUI* ui = nullptr;
    // The loop runs to the end, so with several editors the last one visited is used.
    LILV_FOREACH (uis, i, uis)
        ui = lilv_uis_get (uis, i);
    if (ui == nullptr)
    {
        lilv_uis_free (uis);
        error = "the plug-in has no editor";
        return false;
    }
    // The name and both paths are copied into strings because freeing the collection also ends the
    // life of the chosen entry.
    const std::string uiUri = nodeString (lilv_ui_get_uri (ui));
    // Turns the file URI into a plain path. The result is allocated by lilv and must be released
    // with lilv_free.
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    const std::string binaryPath = binary != nullptr ? binary : "";
    const std::string bundlePath = bundle != nullptr ? bundle : "";
    lilv_free (binary);
    lilv_free (bundle);
    lilv_uis_free (uis);

    // Like desktop hosts, log X errors instead of letting Xlib's default handler end the process.
    XSetErrorHandler ([] (Display*, XErrorEvent* event) {
        std::fprintf (stderr, "X error %d (request %d)\n", (int) event->error_code, (int) event->request_code);
        return 0;
    });
    impl->display = XOpenDisplay (nullptr);
    if (impl->display == nullptr)
    {
        error = "no X11 display";
        return false;
    }
    const auto screen = DefaultScreen (impl->display);
    impl->window = XCreateSimpleWindow (impl->display, RootWindow (impl->display, screen), 0, 0, 600, 860, 0,
                                        BlackPixel (impl->display, screen), BlackPixel (impl->display, screen));
    XMapRaised (impl->display, impl->window);
    // Waits until the server has created the window. The editor may use an X connection of its
    // own, on which the id would otherwise not exist yet.
    XSync (impl->display, False);

    impl->uiLibrary = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* getUi = impl->uiLibrary != nullptr
                      ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (impl->uiLibrary, "lv2ui_descriptor"))
                      : nullptr;
    // LV2 numbers the descriptors from 0 and ends the list with null. If the library or its entry
    // point is missing, the loop does not run and the error below reports it.
    for (uint32_t i = 0; getUi != nullptr; ++i)
    {
        const auto* descriptor = getUi (i);
        if (descriptor == nullptr)
            break;
        if (uiUri == descriptor->URI)
        {
            impl->uiDescriptor = descriptor;
            break;
        }
    }
    if (impl->uiDescriptor == nullptr)
    {
        error = "the editor binary has no descriptor for " + uiUri;
        closeEditor();
        return false;
    }

    // The window id travels in the data pointer itself, not in memory behind it.
    LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (impl->window) };
    // Gives the editor the raw handle of the running instance. Both must therefore share one
    // process, and the editor may not outlive the instance.
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (impl->instance) };
    LV2_Feature idle { LV2_UI__idleInterface, nullptr };
    LV2_Feature resize { LV2_UI__resize, &impl->resizeData };
    const LV2_Feature* features[] = { &impl->mapFeature, &impl->unmapFeature, &parent, &instanceAccess, &idle,
                                      &resize, nullptr };

    // The empty function drops port writes from the editor; with instance access it has a direct
    // way to the plug-in.
    impl->uiHandle = impl->uiDescriptor->instantiate (
        impl->uiDescriptor, impl->pluginInfo.uri.c_str(), bundlePath.c_str(),
        [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, impl.get(), &impl->uiWidget, features);
    if (impl->uiHandle == nullptr)
    {
        error = "the editor could not be created";
        closeEditor();
        return false;
    }
    // Both the function and the interface it returns are optional. Without them idleEditor only
    // empties the X queue and waits.
    if (impl->uiDescriptor->extension_data != nullptr)
        impl->uiIdle = static_cast<const LV2UI_Idle_Interface*> (impl->uiDescriptor->extension_data (LV2_UI__idleInterface));
    // Twenty rounds of at least 10 ms give the editor 200 ms or more to build and paint before the
    // caller looks at it.
    idleEditor (20);
    return true;
}

// The editor runs its pending work only while this is called. Each round ends in a pause of 10 ms,
// so 5 rounds take at least 50 ms; with no editor open it returns at once.
void TestHost::idleEditor (int iterations)
{
    for (int i = 0; i < iterations && impl->uiHandle != nullptr; ++i)
    {
        if (impl->uiIdle != nullptr)
            impl->uiIdle->idle (impl->uiHandle);
        if (impl->display != nullptr)
        {
            XSync (impl->display, False);
            // The host acts on none of its window's events, but they must be read or they would
            // pile up in the connection's queue.
            while (XPending (impl->display) > 0)
            {
                XEvent event;
                XNextEvent (impl->display, &event);
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Asks the X server for the size the editor's window really has. The two outputs are written only
// when the result is true.
bool TestHost::editorSize (int& width, int& height) const
{
    if (impl->display == nullptr || impl->uiWidget == nullptr)
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes (impl->display, reinterpret_cast<Window> (impl->uiWidget), &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Moves the editor's own corner (0, 0) into root window coordinates, so the offset of its parent
// windows is included.
bool TestHost::editorScreenPosition (int& x, int& y) const
{
    if (impl->display == nullptr || impl->uiWidget == nullptr)
        return false;
    Window child = 0;
    return XTranslateCoordinates (impl->display, reinterpret_cast<Window> (impl->uiWidget),
                                  DefaultRootWindow (impl->display), 0, 0, &x, &y, &child) != 0;
}

namespace
{
// Pixels run row by row from the top left. In a capture 600 wide, column 2 of row 1 is at index 1
// * 600 + 2 = 602.
struct Capture
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The window must lie wholly on the screen, or the read yields no image and this returns false.
// Another window in front of it would show up in the pixels.
bool captureWindow (Display* display, Window window, Capture& capture)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return false;
    int x = 0, y = 0;
    Window child = 0;
    const auto root = DefaultRootWindow (display);
    XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
    // Read from the root window: what the screen shows, child windows included.
    auto* image = XGetImage (display, root, x, y, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes,
                             ZPixmap);
    if (image == nullptr)
        return false;
    capture.width = attributes.width;
    capture.height = attributes.height;
    capture.pixels.resize ((size_t) capture.width * (size_t) capture.height);
    // XGetPixel takes care of the image's byte order and row padding. The mask keeps the 24 colour
    // bits.
    for (int row = 0; row < capture.height; ++row)
        for (int column = 0; column < capture.width; ++column)
            capture.pixels[(size_t) row * (size_t) capture.width + (size_t) column] =
                static_cast<uint32_t> (XGetPixel (image, column, row) & 0xFFFFFF);
    XDestroyImage (image);
    return true;
}
} // namespace

// Writes a binary PPM: a short text header with width, height and the maximum 255, followed by
// three bytes for each pixel.
bool TestHost::screenshotEditor (const std::string& ppmPath, std::string& error)
{
    if (impl->display == nullptr || impl->uiWidget == nullptr)
    {
        error = "no editor is open";
        return false;
    }
    Capture capture;
    if (! captureWindow (impl->display, reinterpret_cast<Window> (impl->uiWidget), capture))
    {
        error = "the window could not be read";
        return false;
    }
    std::ofstream out (ppmPath, std::ios::binary);
    out << "P6\n" << capture.width << ' ' << capture.height << "\n255\n";
    for (const auto pixel : capture.pixels)
    {
        // Red sits in the top byte of the three, so 0x3366CC is written as 33 66 CC.
        const char rgb[3] = { static_cast<char> ((pixel >> 16) & 0xFF), static_cast<char> ((pixel >> 8) & 0xFF),
                              static_cast<char> (pixel & 0xFF) };
        out.write (rgb, 3);
    }
    // A failed open or write stays recorded in the stream, so this one check covers the steps
    // above.
    if (! out)
    {
        error = "cannot write " + ppmPath;
        return false;
    }
    return true;
}

// Coordinates count from the editor's top left corner. Each call captures the whole window, so
// reading many pixels this way is slow.
std::optional<uint32_t> TestHost::editorPixel (int x, int y)
{
    if (impl->display == nullptr || impl->uiWidget == nullptr)
        return std::nullopt;
    Capture capture;
    // The capture comes first because its size is what the coordinates are checked against.
    if (! captureWindow (impl->display, reinterpret_cast<Window> (impl->uiWidget), capture) || x < 0 || y < 0
        || x >= capture.width || y >= capture.height)
        return std::nullopt;
    return capture.pixels[(size_t) y * (size_t) capture.width + (size_t) x];
}

// Also cleans up after an openEditor that stopped halfway, as each part is checked before use and
// cleared afterwards. The editor's cleanup runs while the host window still exists, because
// destroying that window would destroy the editor's child window with it.
void TestHost::closeEditor()
{
    if (impl->uiHandle != nullptr && impl->uiDescriptor != nullptr)
        impl->uiDescriptor->cleanup (impl->uiHandle);
    impl->uiHandle = nullptr;
    impl->uiWidget = nullptr;
    impl->uiIdle = nullptr;
    impl->uiDescriptor = nullptr;
    // The plug-in binary stays loaded: lilv holds it open for the instance anyway.
    impl->uiLibrary = nullptr;
    if (impl->display != nullptr)
    {
        if (impl->window != 0)
            XDestroyWindow (impl->display, impl->window);
        XCloseDisplay (impl->display);
    }
    impl->window = 0;
    impl->display = nullptr;
}

// Assumes four beats to the bar. Beat 6 at 120 beats per minute and 48000 Hz is bar 1, barBeat 2
// and frame 6 / 120 * 60 * 48000 = 144000. Bars and beats count from 0.
TransportPosition positionAtBeat (double beat, double beatsPerMinute, double sampleRate, bool playing)
{
    TransportPosition position;
    position.playing = playing;
    position.beatsPerMinute = beatsPerMinute;
    position.beatsPerBar = 4.0;
    position.beat = beat;
    // Rounding down, not towards zero, keeps barBeat from going negative: beat -1 gives bar -1 and
    // barBeat 3.
    position.bar = std::floor (beat / position.beatsPerBar);
    position.barBeat = beat - position.bar * position.beatsPerBar;
    position.frame = static_cast<int64_t> (std::llround (beat / beatsPerMinute * 60.0 * sampleRate));
    return position;
}

// LV2 counts beats in the unit of the meter, so quarter notes are scaled by beatUnit / 4. In 6/8
// that factor is 2: 6 quarter notes at 120 per minute become beat 12 at 240, which is bar 2,
// barBeat 0.
TransportPosition positionInMeter (double quarterNotes, double quarterNotesPerMinute, double sampleRate,
                                   int beatsPerBar, int beatUnit, bool playing)
{
    const auto beatsPerQuarter = beatUnit / 4.0;
    TransportPosition position;
    position.playing = playing;
    position.beatsPerMinute = quarterNotesPerMinute * beatsPerQuarter;
    position.beatsPerBar = beatsPerBar;
    position.beatUnit = beatUnit;
    position.beat = quarterNotes * beatsPerQuarter;
    position.bar = std::floor (position.beat / beatsPerBar);
    position.barBeat = position.beat - position.bar * beatsPerBar;
    // Uses the quarter-note values, because the elapsed time does not depend on how the meter
    // names its beats.
    position.frame = static_cast<int64_t> (std::llround (quarterNotes / quarterNotesPerMinute * 60.0 * sampleRate));
    return position;
}

// Plays the first block again and again until the plug-in answers with generated notes, since a
// restored document may take effect only later. The output of these blocks is not passed on to the
// caller.
bool waitUntilDocumentPlays (TestHost& host, double sampleRate, uint32_t blockLength)
{
    // Each attempt pauses 10 ms; a slower build or machine gets more of them.
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (1250) / 10; ++attempt)
    {
        host.queuePosition (positionAtBeat (0.0, 120.0, sampleRate));
        const auto probe = host.run (blockLength);
        // The stop is sent before the probe is judged, so the transport stands still on success
        // too, and a further attempt is a new start from beat 0.
        host.queuePosition (positionAtBeat (0.0, 120.0, sampleRate, false));
        host.run (blockLength);

        if (std::any_of (probe.midi.begin(), probe.midi.end(), [] (const MidiEvent& e) {
                // Accepts a note-on with a velocity above 0 on channels 1 to 4, whose low status
                // bits are 0 to 3. Status 0x92 counts; 0x9F, channel 16, does not.
                return e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && (e.bytes[0] & 0x0f) < 4 && e.bytes[2] > 0;
            }))
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

// Keeps a sorted list of sounding notes for each channel. A note is held once however often it is
// struck, so a single note-off ends it. Messages that are not three bytes long are ignored.
void SoundingNotes::apply (const uint8_t* bytes, size_t size)
{
    if (size != 3)
        return;

    const auto kind = bytes[0] & 0xf0;
    // Lists are indexed by channel number from 1 to 16, so status 0x90 uses entry 1.
    auto& channel = notes[static_cast<size_t> ((bytes[0] & 0x0f) + 1)];
    const int note = bytes[1];
    const auto found = std::find (channel.begin(), channel.end(), note);
    if (kind == 0x90 && bytes[2] > 0)
    {
        // Inserting at the upper bound keeps the order: 64 added to 60, 67 gives 60, 64, 67.
        if (found == channel.end())
            channel.insert (std::upper_bound (channel.begin(), channel.end(), note), note);
    }
    else if ((kind == 0x80 || kind == 0x90) && found != channel.end())
    {
        // A note-on arrives here when its velocity is 0, which MIDI treats as a note-off.
        channel.erase (found);
    }
}

// Returns a copy, so later events do not change it. A channel outside 1 to 16 gives an empty list.
std::vector<int> SoundingNotes::on (int channel) const
{
    return channel >= 1 && channel <= 16 ? notes[static_cast<size_t> (channel)] : std::vector<int> {};
}

// Writes one line for each channel that sounds, such as "ch 1: 60 64 67". Silence gives an empty
// string, which makes a simple comparison possible.
std::string SoundingNotes::describe() const
{
    std::string text;
    for (int channel = 1; channel <= 16; ++channel)
    {
        if (notes[static_cast<size_t> (channel)].empty())
            continue;
        text += "ch " + std::to_string (channel) + ":";
        for (const auto note : notes[static_cast<size_t> (channel)])
            text += " " + std::to_string (note);
        text += "\n";
    }
    return text;
}

// Channels count from 1, while the status byte counts from 0: channel 16, note 72, velocity 90
// gives 9F 48 5A. Numbers out of range wrap, so channel 17 becomes channel 1 and note 128 becomes
// 0.
std::vector<uint8_t> noteOn (int channel, int note, int velocity)
{
    return { static_cast<uint8_t> (0x90 | ((channel - 1) & 0x0F)), static_cast<uint8_t> (note & 0x7F),
             static_cast<uint8_t> (velocity & 0x7F) };
}

// Uses the separate note-off status, so channel 16, note 72, velocity 0 gives 8F 48 00; the masks
// work as in noteOn.
std::vector<uint8_t> noteOff (int channel, int note, int velocity)
{
    return { static_cast<uint8_t> (0x80 | ((channel - 1) & 0x0F)), static_cast<uint8_t> (note & 0x7F),
             static_cast<uint8_t> (velocity & 0x7F) };
}

std::string describeMidi (const MidiEvent& event)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    char text[160];
    // The mask keeps the top three bits, so it matches 0x80 to 0x9F: note-off and note-on for all
    // 16 channels.
    if (event.bytes.size() == 3 && ((event.bytes[0] & 0xE0) == 0x80))
    {
        const bool on = (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0;
        const int note = event.bytes[1];
        // Octaves are numbered so that note 60 is C4: 60 % 12 = 0 picks "C", and 60 / 12 - 1 = 4.
        std::snprintf (text, sizeof (text), "frame %lld: %s ch %d %s%d (%d) vel %d", (long long) event.frame,
                       on ? "note-on " : "note-off", (event.bytes[0] & 0x0F) + 1, names[note % 12], note / 12 - 1,
                       note, event.bytes[2]);
        return text;
    }
    std::string bytes;
    for (auto b : event.bytes)
    {
        // Other messages are listed as hex bytes, with a space before each one but the first, for
        // example "B0 7B 00".
        std::snprintf (text, sizeof (text), "%s%02X", bytes.empty() ? "" : " ", b);
        bytes += text;
    }
    return "frame " + std::to_string (event.frame) + ": " + bytes;
}
} // namespace velmoran::lv2host
