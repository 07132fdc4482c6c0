/*
 * Reads the clipboard the way a separate X program does: it asks the selection's owner to write
 * the text to a property on a throwaway window, waits for the notice that this is done, then
 * fetches and deletes the property. Without a display, an answer or any text, the result is an
 * empty string.
 */
#include "tests/editor/support/Clipboard.h"

#include "tests/editor/support/MessageLoop.h"
#include "tests/editor/support/XConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmoran::test
{
juce::String readClipboardAsAnotherClient (int timeoutMs)
{
    auto* display = kitDisplay();
    if (display == nullptr)
        return {};

    // The framework claims the clipboard without flushing its own connection; this read is a
    // round trip on that connection, so a claim just made has reached the server.
    juce::SystemClipboard::getTextFromClipboard();

    const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    const auto property = XInternAtom (display, "VELMORAN_CLIPBOARD_READ", False);
    // This window is never mapped; it is there to receive the answer and hold the property.
    const auto requestor = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);

    XConvertSelection (display, clipboard, utf8, property, requestor, CurrentTime);
    XFlush (display);

    Atom answered = None;
    // The check inside takes a matching event off the queue without blocking, so messages go on
    // being dispatched between tries.
    const auto gotAnswer = waitUntil (
        [&]
        {
            XEvent event;
            if (! XCheckTypedWindowEvent (display, requestor, SelectionNotify, &event))
                return false;

            answered = event.xselection.property;
            return true;
        },
        timeoutMs);

    juce::String text;
    // A refused request, or a selection nobody owns, is answered too, with None as the property.
    if (gotAnswer && answered != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        // The length counts 32-bit units, so 1 << 20 allows 4 MiB. True deletes the property once
        // it has been read to its end.
        if (XGetWindowProperty (display,
                                requestor,
                                property,
                                0,
                                1 << 20,
                                True,
                                AnyPropertyType,
                                &type,
                                &format,
                                &items,
                                &remaining,
                                &data) == Success &&
            data != nullptr)
        {
            text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (items));
            XFree (data);
        }
    }

    XDestroyWindow (display, requestor);
    XFlush (display);
    return text;
}
} // namespace velmoran::test
