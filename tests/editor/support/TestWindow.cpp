/*
 * Lends a component to a frame with a real X window for the lifetime of one object. The
 * constructor notes the old parent and position, moves the component over, then waits for the
 * mapping, takes the focus and settles, in that order. The window belongs to the framework's X
 * connection while the queries here use the kit's, so waiting means both syncing with the server
 * and running the message loop.
 */
#include "tests/editor/support/TestWindow.h"

#include "tests/editor/support/MessageLoop.h"
#include "tests/editor/support/XConnection.h"
#include "tests/editor/support/XErrors.h"

#include <X11/Xlib.h>

namespace velmoran::test
{
namespace
{
constexpr int kShowTimeoutMs = 5000;
constexpr int kSettleMs = 40;

::Window nativeWindowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? reinterpret_cast<::Window> (peer->getNativeHandle()) : 0;
}
} // namespace

TestWindow::TestWindow (juce::Component& content, juce::Point<int> screenTopLeft)
    : shown (&content), previousParent (content.getParentComponent()), previousPosition (content.getPosition())
{
    installTolerantXErrorHandler();

    frame.setOpaque (false);
    frame.setBounds (screenTopLeft.x, screenTopLeft.y, content.getWidth(), content.getHeight());
    frame.addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    frame.addToDesktop (0);
    frame.setVisible (true);

    // Focus has to wait for the mapping: the server refuses it to a window that is not viewable.
    waitUntil ([this] { return isShown(); }, kShowTimeoutMs);
    takeInputFocus();
    settle();
}

TestWindow::~TestWindow()
{
    // The safe pointers turn null if the test has deleted the component or its old parent
    // meanwhile.
    if (shown != nullptr)
    {
        frame.removeChildComponent (shown.getComponent());

        if (previousParent != nullptr)
            previousParent->addChildComponent (shown.getComponent());

        shown->setTopLeftPosition (previousPosition);
    }

    frame.removeFromDesktop();
    pumpMessages();
}

bool TestWindow::isShown() const
{
    auto* display = kitDisplay();
    const auto handle = nativeWindowOf (frame);

    if (display == nullptr || handle == 0 || ! frame.isShowing())
        return false;

    XWindowAttributes attributes {};
    // IsViewable also requires every ancestor window to be mapped, which the framework's own
    // isShowing() cannot tell.
    return XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state == IsViewable;
}

void TestWindow::takeInputFocus()
{
    auto* display = kitDisplay();
    const auto handle = nativeWindowOf (frame);

    if (display == nullptr || handle == 0)
        return;

    // No window manager gives focus under Xvfb: the test does it, as a user's click would.
    XRaiseWindow (display, handle);
    XSetInputFocus (display, handle, RevertToParent, CurrentTime);
    XSync (display, False);
    waitUntil ([this] { return frame.getPeer() != nullptr && frame.getPeer()->isFocused(); }, 1000);
}

void TestWindow::settle()
{
    // Paint first, so that the sync and the message loop that follow cover the drawing just
    // requested.
    if (auto* peer = frame.getPeer())
        peer->performAnyPendingRepaintsNow();

    if (auto* display = kitDisplay())
        XSync (display, False);

    runMessagesFor (kSettleMs);
}
} // namespace velmoran::test
