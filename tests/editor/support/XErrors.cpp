/*
 * Keeps X errors from ending the process and owns the kit's single display connection. The handler
 * is process-wide, so errors on the framework's connection are counted as well.
 */
#include "tests/editor/support/XErrors.h"
#include "tests/editor/support/XConnection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmoran::test
{
namespace
{
std::atomic<int> errorCount { 0 };

int tolerateXError (Display*, XErrorEvent* event)
{
    // Counted before the filter below, so a silent BadAtom still shows in xErrorCount().
    ++errorCount;

    if (event->error_code != BadAtom)
        std::fprintf (stderr, "X error %d (request %d.%d)\n", static_cast<int> (event->error_code),
                      static_cast<int> (event->request_code), static_cast<int> (event->minor_code));

    return 0;
}

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};
} // namespace

void installTolerantXErrorHandler()
{
    XSetErrorHandler (tolerateXError);
}

int xErrorCount()
{
    return errorCount.load();
}

bool hasXDisplay()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
}

Display* kitDisplay()
{
    // Initialised once: a failed attempt is kept too, and later calls return the same null without
    // trying again.
    static const std::unique_ptr<Display, DisplayCloser> display = []
    {
        installTolerantXErrorHandler();
        return std::unique_ptr<Display, DisplayCloser> (hasXDisplay() ? XOpenDisplay (nullptr) : nullptr);
    }();

    return display.get();
}
} // namespace velmoran::test
