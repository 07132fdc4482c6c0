#pragma once

/*
    Editor test kit: real windows, real X input, message loop, PNG artefacts.

    Message loop (MessageLoop.h), the test's main thread being the message thread:
        pumpMessages()                      deliver what is waiting
        waitUntil (condition, timeoutMs)    dispatch (timers, X events) until it holds; bool. The
                                            limit is stretched for slow builds (TestTime.h)
        runMessagesFor (ms)

    Windows (TestWindow.h, XErrors.h):
        TestWindow window (component, {x, y});   top-level X window holding the component at
                                                 (0, 0); mapped, focused and painted on return
        window.settle()                     paint what is pending, let the server catch up
        window.takeInputFocus()             give the window the X input focus again
        installTolerantXErrorHandler(), xErrorCount(), hasXDisplay()
        VELMORAN_REQUIRE_DISPLAY()          skips the test without an X display with XTest

    Input through the X server with XTest (XInput.h); points are local to the target:
        click (c, mods), rightClick (c), clickAt (c, point, mods, MouseButton::right)
        clickAtScreen (screenPoint, settle)   a window another framework copy runs (a host's editor)
        movePointer (c, point), drag (c, from, to, intermediateMoves, mods, button)
        scrollWheel (c, notches)            positive scrolls up
        pressKey (juce::KeyPress (...))     with its modifiers; to the focused window
        typeText ("text")                   printable ASCII, key by key

    Pictures (Snapshots.h, PixelProbes.h):
        snapshotOf (c, scale)               painted in process, no display needed
        captureOnScreen (c), captureScreen (physicalArea)   what the X server shows
        savePng (image, "area/name")        into the build's artefact folder; returns the file
        ImageGallery: add (caption, image), newRow(), save ("area/name")
        pixelMatches (image, x, y, colour, tolerance), expectPixels (image, probeTable),
        over (background, colour), coloursNear (a, b, tolerance)

    Clipboard (Clipboard.h):
        readClipboardAsAnotherClient()      the CLIPBOARD text as another X client reads it

    CMake: velmoran_add_editor_test (target SOURCES ... LIBS ... [NO_DISPLAY]) links the kit;
    tests that use the display run one at a time (RESOURCE_LOCK x-display, label xvfb).
*/

#include "tests/editor/support/Clipboard.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/editor/support/PixelProbes.h"
#include "tests/editor/support/Snapshots.h"
#include "tests/editor/support/TestWindow.h"
#include "tests/editor/support/XErrors.h"
#include "tests/editor/support/XInput.h"

#include <gtest/gtest.h>

#define VELMORAN_REQUIRE_DISPLAY()                                                                                     \
    if (! velmoran::test::hasXTest())                                                                                  \
    GTEST_SKIP() << "no X display with XTest (the test command starts Xvfb)"
