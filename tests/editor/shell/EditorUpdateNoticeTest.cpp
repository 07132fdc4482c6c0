// The update notice: the processor's real update check against a manifest served on the
// loopback network, shown by the help button, the help dialog and the status text.

#include "editor/VelmoranEditor.h"
#include "processor/ProductInfo.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using namespace velmoran::test;

namespace
{
struct ManifestCase
{
    const char* what;
    const char* manifest;
    bool updateShown;
};

class EditorUpdateNotice : public ::testing::TestWithParam<ManifestCase>
{
};
} // namespace

TEST_P (EditorUpdateNotice, ShownForANewerVersionOnly)
{
    const auto& c = GetParam();
    ScopedTestHome home;
    LoopbackHttpServer server (juce::String (c.manifest).replace ("$VERSION", ProductInfo::kVersion));
    ServiceEndpoints endpoints;
    endpoints.updateManifestUrl = server.url ("/api/updates/velmoran.json");
    const ScopedServiceEndpoints replaced (endpoints);

    VelmoranProcessor processor;
    processor.getTelemetryClient().acknowledgeWelcome();
    VelmoranEditor editor (processor);
    editor.stopTimer (VelmoranEditor::kRefreshTimerId);

    // The check's outcome reaches the editor as a change message.
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() > 0; }, 10000));
    const auto& checker = processor.getUpdateChecker();
    ASSERT_TRUE (waitUntil ([&] { return checker.getStatus() != tarvik::UpdateChecker::Status::checking; }, 10000));
    // The message is posted after the status is set: a newer version shows on the help button
    // once it comes, any other outcome leaves the button as it is.
    waitUntil ([&] { return editor.helpButton.getButtonText() == "!"; }, c.updateShown ? 2000 : 50);
    EXPECT_EQ (editor.helpButton.getButtonText(), c.updateShown ? "!" : "?");
    EXPECT_EQ (editor.helpComponent.content.latestVersion, c.updateShown ? "9.0" : "");

    editor.timerCallback (VelmoranEditor::kRefreshTimerId);
    editor.timerCallback (VelmoranEditor::kRefreshTimerId);
    if (c.updateShown)
    {
        EXPECT_EQ (editor.statusLabel.getText(), "Update available: v9.0");
        EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId).getARGB(), 0xFFCBA6F7u);
        EXPECT_EQ (editor.statusLabel.getTooltip(), "Open Velmoran download page");
        EXPECT_EQ (editor.helpButton.getTooltip(), "Update available - show details");
    }
    else
    {
        EXPECT_EQ (editor.statusLabel.getText(), "Status: Ready");
        EXPECT_EQ (editor.statusLabel.getTooltip(), "");
        EXPECT_EQ (editor.helpButton.getTooltip(), "Show help, privacy & tips");
    }
}

INSTANTIATE_TEST_SUITE_P (
    Manifests, EditorUpdateNotice,
    ::testing::Values (
        ManifestCase{"newer", R"({"latest_version": "9.0", "download_url": "https://example.invalid/get"})", true},
        ManifestCase{"same", R"({"latest_version": "$VERSION", "download_url": "https://example.invalid/get"})", false},
        ManifestCase{"older", R"({"latest_version": "0.9", "download_url": "https://example.invalid/get"})", false},
        ManifestCase{"malformed", R"({"latest_version": 12})", false}),
    [] (const auto& testInfo) { return std::string (testInfo.param.what); });
