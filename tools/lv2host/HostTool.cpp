// velmoran-lv2host: loads the Velmoran bundle in a real LV2 host library and shows it working.
//   velmoran-lv2host info <bundle folder>
//   velmoran-lv2host demo <bundle folder> [seconds]
//   velmoran-lv2host preset <bundle folder> <preset folder>   (the demo document as an LV2 preset)

#include "DemoDocument.h"
#include "Lv2TestHost.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kPluginUri = "urn:tarvik:velmoran";

int printInfo (TestHost& host)
{
    const auto& info = host.info();
    std::printf ("%s (%s)\n", info.name.c_str(), info.uri.c_str());
    for (const auto& type : info.classes)
        std::printf ("  class %s\n", type.c_str());
    for (const auto& port : info.ports)
        std::printf ("  port %u \"%s\" (%s) %s %s\n", port.index, port.symbol.c_str(), port.name.c_str(),
                     port.isInput ? "in" : "out", port.isAtom ? "atom" : (port.isControl ? "control" : "other"));
    for (const auto& parameter : info.parameters)
    {
        std::printf ("  parameter %s \"%s\" %s %g..%g default %g\n", parameter.uri.c_str(), parameter.label.c_str(),
                     parameter.range.c_str(), parameter.minimum, parameter.maximum, parameter.defaultValue);
        for (const auto& point : parameter.scalePoints)
            std::printf ("      %g = %s\n", point.value, point.label.c_str());
    }
    for (const auto& ui : info.uiUris)
        std::printf ("  editor %s\n", ui.c_str());
    return 0;
}

const char* channelName (int channel)
{
    switch (channel)
    {
        case 1: return "mix";
        case 2: return "bass";
        case 3: return "body";
        case 4: return "shimmer";
        default: return "thru";
    }
}

int runDemo (TestHost& host, double seconds)
{
    std::string error;
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t block = 512;
    if (! host.instantiate (sampleRate, block, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    const auto demoState = withDemoDocument (host.saveState());
    if (demoState.empty() || ! host.restoreState (demoState, error))
    {
        std::fprintf (stderr, "cannot load the demo document %s\n", error.c_str());
        return 1;
    }
    std::printf ("Demo document: Verse \"%s\", then Chorus \"%s\" (Auto-Advance), 120 BPM\n",
                 kDemoSections[0].progression, kDemoSections[1].progression);
    // The compile thread publishes the restored document's arrangement a moment later.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    // With a display, the editor shows in a window of the host and the demo plays in real time.
    const auto hasDisplay = std::getenv ("DISPLAY") != nullptr;
    const auto showEditor = hasDisplay && host.openEditor (error);
    if (hasDisplay && ! showEditor)
        std::fprintf (stderr, "the editor could not open: %s\n", error.c_str());

    // Like many hosts, the demo reports the position only when the transport starts and stops.
    constexpr double bpm = 120.0;
    host.queuePosition (positionAtBeat (0.0, bpm, sampleRate));
    // A played note passes through on its own channel, merged with the generated ones.
    host.queueMidi (0, noteOn (16, 72, 90));

    const auto blocks = static_cast<int> (seconds * sampleRate / block);
    int written = 0;
    std::map<int, int> perChannel;
    for (int i = 0; i < blocks; ++i)
    {
        if (i == blocks / 2)
            host.queueMidi (0, noteOff (16, 72));
        if (showEditor)
            host.idleEditor (1); // about one block's time
        const auto output = host.run (block);
        for (const auto& event : output.midi)
        {
            const auto channel = (event.bytes.empty() ? 0 : (event.bytes[0] & 0x0F) + 1);
            const auto beat = static_cast<double> (i) * block / sampleRate * bpm / 60.0;
            std::printf ("beat %5.2f  %-7s %s\n", beat, channelName (channel), describeMidi (event).c_str());
            ++perChannel[channel];
            ++written;
        }
    }

    host.queuePosition (positionAtBeat (static_cast<double> (blocks) * block / sampleRate * bpm / 60.0, bpm, sampleRate, false));
    for (const auto& event : host.run (block).midi)
        std::printf ("stop        %s\n", describeMidi (event).c_str());

    if (showEditor)
        host.closeEditor();

    std::printf ("%d MIDI events in %.1f s of host playback:", written, seconds);
    for (const auto& [channel, count] : perChannel)
        std::printf (" channel %d (%s) %d", channel, channelName (channel), count);
    std::printf ("\n");
    host.destroy();
    return perChannel.size() >= 4 ? 0 : 1;
}
// The demo document as an LV2 preset bundle, which hosts list under the plug-in's presets.
int writeDemoPreset (TestHost& host, const std::string& folder)
{
    std::string error;
    if (! host.instantiate (48000.0, 512, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto demoState = withDemoDocument (host.saveState());
    if (demoState.empty() || ! host.restoreState (demoState, error) || ! host.saveStateToFolder (folder, error, kDemoPresetLabel))
    {
        std::fprintf (stderr, "cannot write the demo preset: %s\n", error.c_str());
        return 1;
    }
    std::printf ("Wrote the preset \"%s\" to %s\n", kDemoPresetLabel, folder.c_str());
    host.destroy();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s info|demo|preset <bundle folder> [seconds | preset folder]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    TestHost host (argv[2]);
    std::string error;
    if (! host.load (kPluginUri, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }
    if (command == "info")
        return printInfo (host);
    if (command == "demo")
        return runDemo (host, argc > 3 ? std::atof (argv[3]) : 16.0);
    if (command == "preset" && argc > 3)
        return writeDemoPreset (host, argv[3]);
    std::fprintf (stderr, "unknown command %s\n", command.c_str());
    return 2;
}
