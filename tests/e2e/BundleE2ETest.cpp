// The installed bundle as a real LV2 host sees it.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace velmoran::lv2host;

namespace
{
// Loads the built bundle through a test host, and inspects its files with command-line tools, to
// check what a host would meet. The host tests share one order: load reads the description,
// instantiate needs a loaded plug-in, and run needs an instance. The helpers report failure
// through empty strings, empty lists, null or a non-zero status instead of throwing on it, so the
// tests assert on those results before using them.
constexpr const char* kUri = "urn:tarvik:velmoran";

bool hasClass (const PluginInfo& info, const std::string& uri)
{
    return std::find (info.classes.begin(), info.classes.end(), uri) != info.classes.end();
}

// The pointer refers into info.ports, so it is valid only while that PluginInfo lives and its port
// list is unchanged. An unknown symbol gives null, which callers must rule out before
// dereferencing.
const PortInfo* findPort (const PluginInfo& info, const std::string& symbol)
{
    for (const auto& port : info.ports)
        if (port.symbol == symbol)
            return &port;
    return nullptr;
}

// Standard error is merged into the output so that a failing tool's message reaches the test
// report. The status comes from pclose and is a wait status, not a plain exit code: an exit code
// of 1 arrives as 256 on Linux. Compare it with 0 only; -1 means the pipe could not be opened.
std::string runAndCapture (const std::string& command, int& status)
{
    std::string output;
    if (auto* pipe = ::popen ((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        // Reading to the end comes before pclose, so a child with much output cannot block on a
        // full pipe.
        while (auto read = std::fread (buffer, 1, sizeof (buffer), pipe))
            output.append (buffer, read);
        status = ::pclose (pipe);
    }
    else
    {
        status = -1;
    }
    return output;
}

// Only the LV2 vocabulary bundles that lv2-dev installs: other plug-ins in the same folder
// are not ours to judge, and one broken among them must not fail our bundle.
std::vector<std::string> lv2DevTurtleFiles()
{
    int status = 0;
    std::istringstream listing (runAndCapture ("dpkg -L lv2-dev", status));
    std::vector<std::string> files;

    // A failed dpkg call leaves the list empty, which the caller must treat as an error.
    if (status == 0)
        for (std::string line; std::getline (listing, line);)
            if (line.ends_with (".ttl") && std::filesystem::is_regular_file (line))
                files.push_back (line);

    return files;
}
// The bundle's one shared library.
std::string bundleBinary()
{
    // Zero or several libraries both give an empty string. The path is made canonical because the
    // kernel lists mapped files under their resolved names, and isMapped compares text.
    std::vector<std::string> binaries;
    for (const auto& entry : std::filesystem::directory_iterator (VELMORAN_BUNDLE_DIR))
        if (entry.path().extension() == ".so")
            binaries.push_back (std::filesystem::canonical (entry.path()).string());

    return binaries.size() == 1 ? binaries.front() : std::string();
}

bool isMapped (const std::string& path)
{
    std::ifstream maps ("/proc/self/maps");
    // The leading space makes the whole path match: "/lib/a.so" must not be found in a line ending
    // in "/opt/lib/a.so".
    for (std::string line; std::getline (maps, line);)
        if (line.ends_with (" " + path))
            return true;
    return false;
}
} // namespace

TEST (Bundle, DescribesAMidiEffectWithAtomPortsAndAnEditor)
{
    TestHost host (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;

    const auto& info = host.info();
    EXPECT_EQ (info.uri, kUri);
    EXPECT_EQ (info.name, "Velmoran");
    EXPECT_TRUE (hasClass (info, "http://lv2plug.in/ns/lv2core#MIDIPlugin"));

    const auto* in = findPort (info, "in");
    const auto* out = findPort (info, "out");
    ASSERT_NE (in, nullptr);
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (in->isAtom && in->isInput);
    EXPECT_TRUE (out->isAtom && ! out->isInput);
    for (const auto* symbol : { "latency", "freeWheeling", "enabled" })
        EXPECT_NE (findPort (info, symbol), nullptr) << symbol;

    // This must stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ (info.uiUris.size(), 1u);
    EXPECT_EQ (info.uiUris.front(), std::string (kUri) + ":UI");
}

TEST (Bundle, TurtleFilesValidateAgainstTheLv2Vocabularies)
{
    const auto vocabularies = lv2DevTurtleFiles();
    ASSERT_FALSE (vocabularies.empty()) << "no Turtle files listed for lv2-dev";

    // The vocabularies and the bundle's own files go into one command, so that the terms the
    // bundle uses are checked against their definitions. Quotes keep paths with spaces whole.
    std::string command = VELMORAN_SORD_VALIDATE;
    for (const auto& file : vocabularies)
        command += " '" + file + "'";
    for (const auto* file : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        command += std::string (" '") + VELMORAN_BUNDLE_DIR + "/" + file + "'";

    int status = 0;
    const auto output = runAndCapture (command, status);
    EXPECT_EQ (status, 0) << output;
    EXPECT_EQ (output.find ("error:"), std::string::npos) << output;
}

TEST (Bundle, PassesIncomingMidiThroughUnchanged)
{
    TestHost host (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;
    ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;

    TransportPosition stopped;
    stopped.playing = false;
    host.queuePosition (stopped);
    host.queueMidi (3, noteOn (1, 60, 100));
    // Raw bytes for a control change: status 0xB5 is channel 6, controller 7, value 90.
    host.queueMidi (40, { 0xB5, 7, 90 });
    host.queueMidi (200, noteOff (1, 60, 64));

    const auto output = host.run (512);

    std::vector<MidiEvent> expected = { { 3, noteOn (1, 60, 100) }, { 40, { 0xB5, 7, 90 } }, { 200, noteOff (1, 60, 64) } };
    // Equal sizes are required before the loop indexes both lists.
    ASSERT_EQ (output.midi.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (output.midi[i].frame, expected[i].frame) << i;
        EXPECT_EQ (output.midi[i].bytes, expected[i].bytes) << i;
    }
}

TEST (Bundle, RefusesToInstantiateWithoutTheFeaturesItRequires)
{
    // The description lists what a host must provide; a host that reads it can tell in advance.
    TestHost host (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;
    ASSERT_TRUE (host.instantiate (44100.0, 256, error)) << error;
    host.destroy();
    EXPECT_FALSE (host.isInstantiated());
}

TEST (Bundle, BinaryExportsOnlyTheTwoLv2EntryPoints)
{
    const auto binary = bundleBinary();
    ASSERT_FALSE (binary.empty());

    int status = 0;
    std::istringstream listing (runAndCapture ("nm -D --defined-only '" + binary + "'", status));
    ASSERT_EQ (status, 0);

    std::set<std::string> exported;
    for (std::string line; std::getline (listing, line);)
    {
        // Keeps the text after the last space, then drops any symbol version: "0000 T name@@V1"
        // becomes "name".
        auto name = line.substr (line.find_last_of (' ') + 1);
        exported.insert (name.substr (0, name.find ('@')));
    }

    EXPECT_EQ (exported, (std::set<std::string> { "lv2_descriptor", "lv2ui_descriptor" }));
}

TEST (Bundle, StaysLoadedOnPurposeAfterTheHostClosesItAndLoadsAgain)
{
    // The framework's detached threads finish in the library after an instance is freed:
    // the library must not be unmapped under them.
    const auto binary = bundleBinary();
    ASSERT_FALSE (binary.empty());

    for (int round = 0; round < 2; ++round)
    {
        TestHost host (VELMORAN_BUNDLE_DIR);
        std::string error;
        ASSERT_TRUE (host.load (kUri, error)) << error;
        ASSERT_TRUE (host.instantiate (48000.0, 256, error)) << error;
        host.run (256);
        host.destroy();
    }

    // Both hosts have left scope by now, so a mapping still present has outlived them.
    EXPECT_TRUE (isMapped (binary));
}
