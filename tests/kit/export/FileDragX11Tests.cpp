// A real file drag under X: a press and a drag with the pointer (XTest) from a source
// component onto an XDND drop target run by another X client, which receives the file's URI.

#include "kit/export/FileClipboard.h"
#include "kit/export/FileDragController.h"
#include "tests/editor/support/EditorTestKit.h"
#include "tests/kit/export/X11Peer.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

namespace
{
using tarvik::FileDragController;
using namespace velmoran::test;

const juce::Rectangle<int> kDropArea{700, 300, 200, 160};

// An export icon as the editor drives it: a left press opens a gesture, every drag event tries.
class DragSource : public juce::Component
{
public:
    explicit DragSource (juce::File clipToDrag) : clip (std::move (clipToDrag)) { setSize (160, 120); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslateblue); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (event.mods.isLeftButtonDown())
            controller.beginGesture();
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (!event.mods.isLeftButtonDown() || event.mods.isRightButtonDown())
            return;

        results.push_back (controller.start (
            *this,
            [this]
            {
                ++factoryCalls;
                return clip;
            },
            "Velmoran 1.3.4 Bass", [this] { ++completions; }));
    }

    juce::File clip;
    FileDragController controller;
    std::vector<FileDragController::Result> results;
    int factoryCalls = 0;
    int completions = 0;
};

TEST (FileDragX11, APointerDragDropsTheFileUriOnAnXdndTarget)
{
    VELMORAN_REQUIRE_DISPLAY();
    installTolerantXErrorHandler();

    const auto folder = makeScratchFolder ("drag export");
    const auto clip = folder.getChildFile ("Verse - Bass.mid");
    ASSERT_TRUE (clip.replaceWithText ("MThd clip"));

    PeerDropTarget target (kDropArea);
    ASSERT_TRUE (target.ready);

    DragSource source (clip);
    TestWindow window (source, {60, 60});
    const auto onTarget = kDropArea.getCentre() - source.getScreenPosition();
    drag (source, {40, 40}, onTarget, 16);

    ASSERT_TRUE (waitUntil ([&] { return source.completions > 0; }, 5000)) << "the drop finishes the drag";
    const auto lines = target.rest();
    EXPECT_TRUE (lines.contains ("enter text/uri-list")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("dropped text/uri-list 8 " + tarvik::FileClipboard::fileUri (clip)))
        << lines.joinIntoString ("\n");

    // One attempt for the whole gesture, one file written.
    ASSERT_FALSE (source.results.empty());
    EXPECT_EQ (source.results.front(), FileDragController::started);
    EXPECT_EQ (std::count (source.results.begin(), source.results.end(), FileDragController::started), 1);
    EXPECT_EQ (source.factoryCalls, 1);
    EXPECT_EQ (source.completions, 1);

    // The drag is over for the whole process: a new press drags again, released over the bare
    // root window this time.
    source.results.clear();
    drag (source, {40, 40}, juce::Point<int> (400, 700) - source.getScreenPosition(), 6);
    ASSERT_TRUE (waitUntil ([&] { return source.completions > 1; }, 5000));
    ASSERT_FALSE (source.results.empty());
    EXPECT_EQ (source.results.front(), FileDragController::started);
}
} // namespace
