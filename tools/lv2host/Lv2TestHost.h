#pragma once

// A small LV2 host on lilv for end-to-end tests and the demo: it discovers a bundle, reads the
// plug-in's description, instantiates it with the features the plug-in needs, feeds it atom
// sequences (MIDI, time:Position, patch:Set), runs blocks, reports what the plug-in writes and
// saves and restores its state through the LV2 state interface. It can also open the plug-in's
// X11 editor inside a window of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::lv2host
{
struct ScalePoint
{
    std::string label;
    float value = 0.0f;
};

// A parameter as the bundle's Turtle describes it (patch:writable of the plug-in).
struct ParameterInfo
{
    std::string uri;
    std::string label;
    std::string range; // rdfs:range: atom:Bool, atom:Int or atom:Float
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    std::vector<ScalePoint> scalePoints;
};

struct PortInfo
{
    uint32_t index = 0;
    std::string symbol;
    std::string name;
    bool isInput = false;
    bool isAtom = false;
    bool isControl = false;
};

struct PluginInfo
{
    std::string uri;
    std::string name;
    std::vector<std::string> classes; // rdf:type URIs of the plug-in
    std::vector<PortInfo> ports;
    std::vector<ParameterInfo> parameters; // in the order the bundle lists them
    std::vector<std::string> uiUris;
};

struct MidiEvent
{
    int64_t frame = 0;
    std::vector<uint8_t> bytes;
};

// The atom type of a patch:Set value.
enum class ValueType
{
    declaredRange, // what the parameter's rdfs:range names, as hosts send it
    atomFloat,
    atomInt,
    atomBool
};

struct PatchSet
{
    int64_t frame = 0;
    std::string property;
    float value = 0.0f;
    std::string valueType; // the value's atom type URI
};

// One time:Position object, as hosts send it at transport changes. Hosts describe the
// position differently, so each group of fields can be left out.
struct TransportPosition
{
    bool playing = true;
    double beatsPerMinute = 120.0; // in beat units per minute
    double bar = 0.0;              // time:bar (0-based)
    double barBeat = 0.0;          // time:barBeat
    double beat = 0.0;             // time:beat, beats since the timeline's start
    double beatsPerBar = 4.0;
    int beatUnit = 4;
    int64_t frame = 0;             // time:frame

    bool sendsBeat = true;        // time:beat (Ardour and jalv send none)
    bool sendsBarBeat = true;     // time:bar and time:barBeat
    bool sendsMeterAndTempo = true; // beats per bar, beat unit, beats per minute
};

struct BlockOutput
{
    std::vector<MidiEvent> midi;
    std::vector<PatchSet> patchSets;
};

class TestHost
{
public:
    // Looks for plug-ins in the given bundle folder (and nowhere else).
    explicit TestHost (const std::string& bundlePath);
    ~TestHost();

    TestHost (const TestHost&) = delete;
    TestHost& operator= (const TestHost&) = delete;

    // Reads the description of the plug-in with this URI; false with a message when absent.
    bool load (const std::string& pluginUri, std::string& error);
    const PluginInfo& info() const;

    bool instantiate (double sampleRate, uint32_t maxBlockLength, std::string& error);
    void activate();
    void deactivate();
    void destroy(); // frees the instance (the editor first, when open)
    bool isInstantiated() const;

    // Events for the next run(); frames are relative to that block.
    void queueMidi (int64_t frame, std::vector<uint8_t> bytes);
    void queuePosition (const TransportPosition& position);
    void queuePatchSet (const std::string& parameterUri, float value, int64_t frame = 0,
                        ValueType type = ValueType::declaredRange);

    // A patch:Get for the plug-in: hosts ask it for every parameter's value.
    void queuePatchGet();

    BlockOutput run (uint32_t frames);

    // The plug-in's state through lilv (lilv_state_new_from_instance / lilv_state_restore),
    // serialised as Turtle text.
    std::string saveState();
    bool restoreState (const std::string& stateText, std::string& error);
    // The state as a state bundle in a folder (manifest.ttl and state.ttl), as hosts save it
    // and as jalv loads it (jalv -l). With a label it is a preset that hosts list by name.
    bool saveStateToFolder (const std::string& folder, std::string& error, const std::string& label = {});

    // The plug-in's editor inside an X11 window of the host (needs DISPLAY).
    bool openEditor (std::string& error);
    void idleEditor (int iterations = 1);
    bool editorSize (int& width, int& height) const;
    // Where the editor window's top-left corner is on the screen (for input sent to it).
    bool editorScreenPosition (int& x, int& y) const;
    // Writes the window's pixels as a binary PPM image.
    bool screenshotEditor (const std::string& ppmPath, std::string& error);
    // The editor window's pixel at (x, y) as 0xRRGGBB.
    std::optional<uint32_t> editorPixel (int x, int y);
    void closeEditor();

    // The URID the host's map gives a URI.
    uint32_t map (const std::string& uri);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The position a host reports at a beat of a 4/4 timeline running at a steady tempo.
TransportPosition positionAtBeat (double beat, double beatsPerMinute, double sampleRate, bool playing = true);

// The same moment in a meter of beatsPerBar beats of 1/beatUnit notes: position and tempo in
// that beat unit, from a position and tempo in quarter notes.
TransportPosition positionInMeter (double quarterNotes, double quarterNotesPerMinute, double sampleRate,
                                   int beatsPerBar, int beatUnit, bool playing = true);

// Plays blocks from beat 0 (each followed by a stopped block) until the plug-in sounds a
// generated note (channels 1 to 4): its compile thread publishes a restored document a moment
// after the restore. False when it never does.
bool waitUntilDocumentPlays (TestHost& host, double sampleRate, uint32_t blockLength);

// The notes sounding on each channel, followed message by message.
class SoundingNotes
{
public:
    void apply (const uint8_t* bytes, size_t size);
    template <typename Bytes>
    void apply (const Bytes& bytes)
    {
        apply (bytes.data(), bytes.size());
    }

    std::vector<int> on (int channel) const;
    // "ch 2: 48 55" per sounding channel, one line each; empty when nothing sounds.
    std::string describe() const;

private:
    std::vector<std::vector<int>> notes = std::vector<std::vector<int>> (17);
};

// Helpers for MIDI bytes.
std::vector<uint8_t> noteOn (int channel, int note, int velocity);
std::vector<uint8_t> noteOff (int channel, int note, int velocity = 0);
std::string describeMidi (const MidiEvent& event); // "frame 0: note-on ch 2 C3 (48) vel 110"
} // namespace velmoran::lv2host
