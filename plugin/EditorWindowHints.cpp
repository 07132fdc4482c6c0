// Talks to the X server through the framework's own connection, so that the window's size is
// read after everything the framework asked for it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/EditorWindowHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmoran::lv2client
{
void holdEditorWindowSize (unsigned long window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || window == 0)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();

    XWindowAttributes attributes{};
    if (x11->xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) == 0 || attributes.width < 1 ||
        attributes.height < 1)
        return;

    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = USSize | PMinSize | PBaseSize;
        hints->width = hints->min_width = hints->base_width = attributes.width;
        hints->height = hints->min_height = hints->base_height = attributes.height;
        x11->xSetWMNormalHints (display, static_cast<::Window> (window), hints);
        x11->xFree (hints);
    }

    x11->xFlush (display);
}
} // namespace velmoran::lv2client
