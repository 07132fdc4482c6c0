#pragma once

#include <juce_core/juce_core.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tarvik
{
/**
    A connection of our own to the default X display through libxcb, beside the framework's,
    closed with the object. The requests the kit needs wait for the server's answer, so an error
    is seen at once (and dropped) rather than arriving later as an event.
*/
class XcbConnection
{
public:
    struct FreeDeleter
    {
        void operator() (void* pointer) const { std::free (pointer); }
    };

    /** Replies, events and errors of libxcb are released with free(). */
    template <typename Reply> using Owned = std::unique_ptr<Reply, FreeDeleter>;

    XcbConnection();
    ~XcbConnection();

    /** Connected, and the connection reports no error. */
    bool isUsable() const;

    xcb_connection_t* get() const { return connection; }

    /** The screen that the display name selects, or null. */
    xcb_screen_t* getScreen() const;

    /** The atom of that name, created when missing; 0 when the request fails. */
    xcb_atom_t internAtom (const char* name) const;

    /** Whether the window has the property (any type). */
    bool hasProperty (xcb_window_t window, xcb_atom_t property) const;

    /** The window's parent; 0 when the query fails or the parent is the root window. */
    xcb_window_t parentBelowRoot (xcb_window_t window) const;

    /** Replaces a property; true when the server accepted it. format is 8, 16 or 32. */
    bool replaceProperty (xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format, juce::uint32 count,
                          const void* data) const;

private:
    xcb_connection_t* connection = nullptr;
    int screenNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (XcbConnection)
};
} // namespace tarvik
