#pragma once

namespace velmoran::lv2client
{
/** Makes the editor's window ask hosts for its full size.

    The framework leaves only a "user size" in the window's size hints, while the hosts that
    embed the editor through suil (jalv's GTK and Qt hosts) size their container from the
    minimum and base size in those hints: without them a host window laid out smaller than
    the editor (Qt's first layout takes at most two thirds of the screen) squeezes it. Call
    right after the editor's window is created, on the thread that created it.
*/
void holdEditorWindowSize (unsigned long window);
} // namespace velmoran::lv2client
