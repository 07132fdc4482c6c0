// Damaged session states restored through the LV2 state interface of the real bundle: the host
// survives each, the restore returns promptly, and a good document restored after it plays.

#include "DemoDocument.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/DamagedStateBlobs.h"
#include "tests/support/Growth.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
// A restore of a damaged blob takes at most this many times as long as the restore of a good
// document as large as the largest blob, timed in the same run: a hang or a quadratic read takes
// hundreds of times as long, while a busy machine slows both alike.
constexpr double kRestoreBoundFactor = 30.0;

TEST (DamagedStateE2E, HostSurvivesEveryDamagedBlobAndAGoodDocumentPlaysAfterIt)
{
    TestHost host{VELMORAN_BUNDLE_DIR};
    std::string error;
    ASSERT_TRUE (host.load (kUri, error)) << error;
    ASSERT_TRUE (host.instantiate (kSampleRate, kBlock, error)) << error;
    host.activate();
    host.run (kBlock);

    // The demo's sections play; the edited progression is where the damage goes.
    const auto saved = host.saveState();
    auto root = stateRootOf (withDemoDocument (saved));
    ASSERT_NE (root, nullptr);
    root->getChildByName ("PersistentState")->setAttribute ("progression", "Am7:2 D9/F# G C");
    const auto good = withStateRoot (saved, *root);

    const auto rows = velmoran::test::makeDamagedBlobs (stateBlobOf (good));
    size_t largest = 0;
    for (const auto& row : rows)
        largest = std::max (largest, row.blob.getSize());

    root->getChildByName ("PersistentState")
        ->setAttribute ("currentScaleName", juce::String::repeatedString ("x", static_cast<int> (largest)));
    const auto large = withStateRoot (saved, *root);
    const auto boundMs =
        kRestoreBoundFactor * velmoran::test::bestTimeMs (3, [&] { host.restoreState (large, error); });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        const auto damaged = withStateBlob (saved, row.blob);
        auto restored = false;
        const auto elapsedMs = velmoran::test::timeMs ([&] { restored = host.restoreState (damaged, error); });
        ASSERT_TRUE (restored) << error;
        EXPECT_LT (elapsedMs, boundMs);
        host.run (kBlock);

        ASSERT_TRUE (host.restoreState (good, error)) << error;
        EXPECT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock));
    }
}
} // namespace
