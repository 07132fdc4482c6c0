// velmoran-lv2host: loads the Velmoran bundle in a real LV2 host library and shows it working.
//   velmoran-lv2host info <bundle folder>
//   velmoran-lv2host demo <bundle folder> [seconds]

#include "Lv2TestHost.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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
        std::printf ("  parameter %s \"%s\" %g..%g default %g\n", parameter.uri.c_str(), parameter.label.c_str(),
                     parameter.minimum, parameter.maximum, parameter.defaultValue);
        for (const auto& point : parameter.scalePoints)
            std::printf ("      %g = %s\n", point.value, point.label.c_str());
    }
    for (const auto& ui : info.uiUris)
        std::printf ("  editor %s\n", ui.c_str());
    return 0;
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

    TransportPosition position;
    position.playing = true;
    position.beatsPerMinute = 120.0;
    host.queuePosition (position);

    // A few played notes go in; everything the plug-in writes comes out below.
    host.queueMidi (0, noteOn (1, 60, 100));
    host.queueMidi (100, noteOn (1, 64, 100));

    const auto blocks = static_cast<int> (seconds * sampleRate / block);
    int written = 0;
    for (int i = 0; i < blocks; ++i)
    {
        if (i == blocks / 2)
        {
            host.queueMidi (0, noteOff (1, 60));
            host.queueMidi (0, noteOff (1, 64));
        }
        const auto output = host.run (block);
        for (const auto& event : output.midi)
        {
            std::printf ("block %4d %s\n", i, describeMidi (event).c_str());
            ++written;
        }
        position.frame += block;
        position.beat += block / sampleRate * position.beatsPerMinute / 60.0;
        position.bar = static_cast<double> (static_cast<long long> (position.beat / position.beatsPerBar));
        position.barBeat = position.beat - position.bar * position.beatsPerBar;
        if ((i + 1) % 16 == 0)
            host.queuePosition (position);
    }
    std::printf ("%d MIDI events written in %.1f s of host playback\n", written, seconds);
    host.destroy();
    return written > 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s info|demo <bundle folder> [seconds]\n", argv[0]);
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
        return runDemo (host, argc > 3 ? std::atof (argv[3]) : 4.0);
    std::fprintf (stderr, "unknown command %s\n", command.c_str());
    return 2;
}
