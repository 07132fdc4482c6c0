// A section of 20,000 one-bar chords shown in the editor, as a host runs it: the bundle loaded
// by the lilv test host, the editor opened through the LV2 UI in a real X11 server. Every host
// idle call (the editor's refresh and its paint run inside it) returns promptly, with the
// transport stopped and while it plays.

#include "DemoDocument.h"
#include "EditorE2ESupport.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/TestTime.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

using namespace velmoran::lv2host;
using velmoran::e2e::acknowledgeWelcome;
using velmoran::e2e::readPpm;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr int kChords = 20000;

// An idle call holds at most one refresh and one paint: a few milliseconds however long the
// section. The bound leaves room for a loaded machine and stays far below the seconds that a
// paint of every chord took; a slower build takes longer for both, so it scales with it.
const double kPromptIdleMs = velmoran::test::scaledBoundMs (250.0);

// One-bar chords of D flat major, so that the section is told from the default document by
// the first chord it plays.
juce::String longProgression()
{
    static const char* const cycle[] = {"Db", "Bbm", "Gb", "Ab"};
    juce::StringArray chords;
    for (int i = 0; i < kChords; ++i)
        chords.add (cycle[i % 4]);
    return chords.joinIntoString (" ");
}

std::string withLongSection (const std::string& saved)
{
    auto root = stateRootOf (saved);
    if (root == nullptr || !applyDemoDocument (*root))
        return {};

    auto* document = root->getChildByName ("PersistentState");
    auto* chain = document->getChildByName ("Sections")->getChildByName ("SectionChain");
    document->setAttribute ("sectionPlaybackMode", "loopSection");
    document->setAttribute ("progression", longProgression());
    chain->removeChildElement (chain->getChildElement (1), true);
    chain->getChildElement (0)->setAttribute ("progression", longProgression());
    return withStateRoot (saved, *root);
}

// The first bar sounds D flat once the long section is compiled and playing.
bool playsTheLongSection (TestHost& host)
{
    for (int attempt = 0; attempt < velmoran::test::waitLimitMs (5000) / 20; ++attempt)
    {
        SoundingNotes sounding;
        host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate));
        for (const auto& event : host.run (kBlock).midi)
            sounding.apply (event.bytes);
        host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate, false));
        host.run (kBlock);

        const auto bass = sounding.on (2);
        if (!bass.empty() && bass.front() % 12 == 1)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

struct IdleTimes
{
    double longestMs = 0.0;
    double medianMs = 0.0;
};

// Times each of that many idle calls; with `playing`, the host runs a block before each one.
IdleTimes timeIdleCalls (TestHost& host, int calls, bool playing)
{
    std::vector<double> times;
    for (int i = 0; i < calls; ++i)
    {
        if (playing)
            host.run (kBlock);

        const auto start = std::chrono::steady_clock::now();
        host.idleEditor (1);
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return {times.back(), times[times.size() / 2]};
}
} // namespace

TEST (LongProgressionEditor, HostIdleCallsStayPromptWithTheTransportStoppedAndPlaying)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    acknowledgeWelcome();
    TestHost host (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (host.load ("urn:tarvik:velmoran", error)) << error;
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock, error)) << error;
    const auto state = withLongSection (host.saveState());
    ASSERT_FALSE (state.empty());
    ASSERT_TRUE (host.restoreState (state, error)) << error;
    host.activate();
    ASSERT_TRUE (playsTheLongSection (host));

    const auto opening = std::chrono::steady_clock::now();
    ASSERT_TRUE (host.openEditor (error)) << error;
    const auto openMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - opening).count();

    // Each idle call takes its 10 ms pause; the editor refreshes every 33 ms and then paints,
    // so forty calls hold a dozen refreshes and paints.
    const auto stopped = timeIdleCalls (host, 40, false);
    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate));
    const auto playing = timeIdleCalls (host, 40, true);

    std::printf ("editor on %d chords: opening with 20 idle calls %.0f ms; idle call stopped: longest %.1f ms, "
                 "median %.1f ms; playing: longest %.1f ms, median %.1f ms\n",
                 kChords, openMs, stopped.longestMs, stopped.medianMs, playing.longestMs, playing.medianMs);
    EXPECT_LT (stopped.longestMs, kPromptIdleMs) << "transport stopped";
    EXPECT_LT (playing.longestMs, kPromptIdleMs) << "transport playing";

    // The roll shows the section: its sustained notes lie across the grid.
    std::filesystem::create_directories (VELMORAN_ARTIFACT_DIR);
    const auto ppm = std::filesystem::path (VELMORAN_ARTIFACT_DIR) / "editor-20000-chords.ppm";
    ASSERT_TRUE (host.screenshotEditor (ppm.string(), error)) << error;
    const auto image = readPpm (ppm);
    ASSERT_TRUE (image.isValid());
    const auto gridBackground = image.getPixelAt (20, 780);
    int notePixels = 0;
    for (int y = 380; y < 800; y += 2)
        if (image.getPixelAt (300, y) != gridBackground)
            ++notePixels;
    EXPECT_GT (notePixels, 3) << "no chord notes in the piano roll";

    host.queuePosition (positionAtBeat (0.0, 120.0, kSampleRate, false));
    host.run (kBlock);
    host.closeEditor();
    host.destroy();
}
