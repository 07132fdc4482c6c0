// The editor in jalv's GTK and Qt hosts, which embed it through suil: it keeps its full
// 600 x 860 (Qt's first layout would give the window at most two thirds of the screen), and
// jalv's controls receive the stored value of every parameter (jalv asks with patch:Get when
// its UI opens; with -d it prints what the plug-in tells the UI). jalv's Qt host reads no
// options (no state to load, nothing printed), so there only the size is checked.

#include "Lv2TestHost.h"
#include "PluginStateText.h"
#include "RealHostSupport.h"
#include "tests/editor/support/Snapshots.h"
#include "tests/editor/support/XErrors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

using namespace velmoran::e2e;

namespace
{
constexpr const char* kUri = "urn:tarvik:velmoran";

struct WindowArea
{
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

bool hasName (Display* display, Window window, const char* name)
{
    char* found = nullptr;
    const auto matches =
        XFetchName (display, window, &found) != 0 && found != nullptr && std::strcmp (found, name) == 0;
    if (found != nullptr)
        XFree (found);
    return matches;
}

// The innermost window inside a top-level window named after the plug-in: the editor's own
// window, which the host embeds (the host's menu bar is a sibling, not a descendant of it).
std::optional<WindowArea> findEditorWindow (Display* display)
{
    std::optional<WindowArea> deepest;
    int deepestLevel = -1;

    const std::function<void (Window, int, bool)> visit = [&] (Window window, int level, bool insidePlugin)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        insidePlugin = insidePlugin || hasName (display, window, "Velmoran");
        XWindowAttributes attributes{};
        if (insidePlugin && count == 0 && level > deepestLevel &&
            XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.width > 100)
        {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
            deepest = WindowArea{window, x, y, attributes.width, attributes.height};
            deepestLevel = level;
        }
        for (unsigned int i = 0; i < count; ++i)
            visit (children[i], level + 1, insidePlugin);
        if (children != nullptr)
            XFree (children);
    };

    visit (DefaultRootWindow (display), 0, false);
    return deepest;
}

// What jalv printed last for each property ("## Plugin => UI ##" messages in Turtle).
std::map<std::string, std::string> lastReportedValues (const std::string& output)
{
    static const std::regex set (R"(a patch:Set ;\s*patch:property <([^>]+)> ;\s*patch:value ([^\s]+) \.)");
    std::map<std::string, std::string> values;
    for (std::sregex_iterator it (output.begin(), output.end(), set), end; it != end; ++it)
        values[(*it)[1]] = (*it)[2];
    return values;
}
} // namespace

TEST (JalvEditor, KeepsItsSizeInTheGtkAndQtHostsWhichShowTheStoredParameters)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X11 display (the test command starts Xvfb)";

    // jalv's windows come and go while the tree is walked: a window gone between two requests
    // must not end this process.
    velmoran::test::installTolerantXErrorHandler();

    const auto folder = std::filesystem::temp_directory_path() / "jalv-editor-e2e";
    std::filesystem::create_directories (folder);

    // A document whose parameters differ from their defaults, saved as jalv loads a state.
    std::string error;
    velmoran::lv2host::TestHost saver (VELMORAN_BUNDLE_DIR);
    ASSERT_TRUE (saver.load (kUri, error) && saver.instantiate (kSampleRate, kPeriod, error)) << error;
    const auto saved = saver.saveState();
    auto root = velmoran::lv2host::stateRootOf (saved);
    ASSERT_NE (root, nullptr);
    auto* document = root->getChildByName ("PersistentState");
    document->setAttribute ("outputLayerMode", 5);
    document->setAttribute ("bassLegato", true);
    document->setAttribute ("shimmerLegato", false);
    document->setAttribute ("bodyVoicing", 6);
    document->setAttribute ("inversionType", 6);
    ASSERT_TRUE (saver.restoreState (velmoran::lv2host::withStateRoot (saved, *root), error)) << error;
    ASSERT_TRUE (saver.saveStateToFolder ((folder / "state").string(), error)) << error;
    saver.destroy();

    const std::map<std::string, std::string> stored{
        {"syncMode", "\"0\"^^xsd:int"},
        {"outputLayerMode", "\"5\"^^xsd:int"},
        {"bassLegato", "true"},
        {"bodyLegato", "true"},
        {"shimmerLegato", "false"},
        {"bodyVoicing", "\"6\"^^xsd:int"},
        {"shimmerVoicing", "\"2\"^^xsd:int"},
        {"activeSection", "\"0.0\"^^xsd:float"},
    };

    JackServer server;
    ASSERT_TRUE (server.start (folder.string(), error)) << error;
    auto environment = server.clientEnvironment();
    environment["LV2_PATH"] = std::filesystem::path (VELMORAN_BUNDLE_DIR).parent_path().string();

    struct Host
    {
        const char* program;
        const char* name;
        bool readsOptions;
    };
    for (const auto& host : {Host{VELMORAN_JALV_GTK, "gtk", true}, Host{VELMORAN_JALV_QT, "qt", false}})
    {
        SCOPED_TRACE (host.program);
        ASSERT_TRUE (std::filesystem::exists (host.program))
            << "missing: scripts/install-packages.sh --tests installs jalv";

        // Line-buffered, so that what jalv prints is in its log while it runs.
        std::vector<std::string> arguments{"stdbuf", "-oL", host.program};
        if (host.readsOptions)
            arguments.insert (arguments.end(), {"-d", "-l", (folder / "state").string()});
        arguments.push_back (kUri);

        HostProcess jalv;
        ASSERT_TRUE (jalv.start (arguments, environment, (folder / (std::string (host.name) + ".log")).string(), error))
            << error;

        // The editor's window, once it is shown and the host has laid it out: its size stays the
        // same over a pause longer than the host takes between the steps of its layout.
        std::optional<WindowArea> editor;
        const auto deadline = std::chrono::steady_clock::now() + velmoran::test::waitLimit (std::chrono::seconds (8));
        while (std::chrono::steady_clock::now() < deadline)
        {
            XSync (display, False);
            const auto found = findEditorWindow (display);
            if (found.has_value() && editor.has_value() && found->width == editor->width &&
                found->height == editor->height)
                break;
            editor = found;
            std::this_thread::sleep_for (velmoran::test::waitLimit (std::chrono::milliseconds (75)));
        }
        ASSERT_TRUE (editor.has_value()) << "no editor window\n" << jalv.output();

        velmoran::test::savePng (velmoran::test::captureScreen ({editor->x, editor->y, editor->width, editor->height}),
                                 juce::String ("jalv/editor-in-") + host.name);
        EXPECT_EQ (editor->width, 600);
        EXPECT_EQ (editor->height, 860);

        // jalv's controls hear every parameter's stored value.
        if (!host.readsOptions)
        {
            jalv.stop();
            continue;
        }
        const auto everyValueArrived = [&]
        {
            auto values = lastReportedValues (jalv.output());
            for (const auto& [id, value] : stored)
                if (values[std::string (kUri) + ":" + id] != value)
                    return false;
            return true;
        };
        const auto deadlineForValues =
            std::chrono::steady_clock::now() + velmoran::test::waitLimit (std::chrono::milliseconds (2500));
        while (!everyValueArrived() && std::chrono::steady_clock::now() < deadlineForValues)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_TRUE (everyValueArrived()) << jalv.output();
        EXPECT_NE (jalv.output().find ("a patch:Get"), std::string::npos) << "jalv did not ask for the values";

        jalv.stop();
    }

    XCloseDisplay (display);
}
