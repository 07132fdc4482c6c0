#pragma once

namespace velmoran::test
{
/** Makes X errors harmless to the test process, as desktop hosts do: Xlib's default handler
    would end the process, and a bare Xvfb has no window manager, so the atoms of window-manager
    hints are missing (BadAtom). Errors other than BadAtom are logged. Idempotent. */
void installTolerantXErrorHandler();

/** How many X errors the tolerant handler has seen in this process. */
int xErrorCount();

/** True when the environment names an X display (the test command starts Xvfb). */
bool hasXDisplay();
} // namespace velmoran::test
