// The plug-in's editor opened by the test host in a real X11 server.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace velmoran::lv2host;

TEST (Editor, OpensInAnX11WindowAtItsDefaultSizeAndPaintsTheBackground)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    TestHost host (VELMORAN_BUNDLE_DIR);
    std::string error;
    ASSERT_TRUE (host.load ("urn:tarvik:velmoran", error)) << error;
    ASSERT_TRUE (host.instantiate (48000.0, 512, error)) << error;
    ASSERT_TRUE (host.openEditor (error)) << error;
    host.idleEditor (50);

    int width = 0, height = 0;
    ASSERT_TRUE (host.editorSize (width, height));
    EXPECT_EQ (width, 600);
    EXPECT_EQ (height, 860);

    const auto pixel = host.editorPixel (width / 2, height / 2);
    ASSERT_TRUE (pixel.has_value());
    EXPECT_EQ (*pixel, 0x1E1E2Eu);

    std::filesystem::create_directories (VELMORAN_ARTIFACT_DIR);
    const auto shot = std::filesystem::path (VELMORAN_ARTIFACT_DIR) / "editor.ppm";
    ASSERT_TRUE (host.screenshotEditor (shot.string(), error)) << error;
    EXPECT_GT (std::filesystem::file_size (shot), 600u * 860u * 3u);

    host.closeEditor();
    host.destroy();
}
