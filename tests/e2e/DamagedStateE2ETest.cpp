// Damaged session states restored through the LV2 state interface of the real bundle: the host
// survives each, the restore returns promptly, and a good document restored after it plays.

#include "DemoDocument.h"
#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "tests/support/DamagedStateBlobs.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace velmoran::lv2host;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr double kPromptMs = 3000.0; // a bound for a hang or a quadratic parse, not a performance figure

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

    for (const auto& row : velmoran::test::makeDamagedBlobs (stateBlobOf (good)))
    {
        SCOPED_TRACE (row.name);

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE (host.restoreState (withStateBlob (saved, row.blob), error)) << error;
        const auto elapsed =
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (elapsed, kPromptMs);
        host.run (kBlock);

        ASSERT_TRUE (host.restoreState (good, error)) << error;
        EXPECT_TRUE (waitUntilDocumentPlays (host, kSampleRate, kBlock));
    }
}
} // namespace
