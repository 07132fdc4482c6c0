/*
 * Sends single requests over its own X connection and waits for each answer, so callers see plain
 * return values. Replies are held in owning pointers that free them on return. The queries pass
 * null for the error, which makes libxcb drop a server error; the missing reply then turns into
 * none or false.
 */
#include "kit/export/XcbConnection.h"

#include <cstring>

namespace tarvik
{

XcbConnection::XcbConnection() : connection (xcb_connect (nullptr, &screenNumber)) {}

XcbConnection::~XcbConnection()
{
    // A failed xcb_connect still returns an object that must be released.
    if (connection != nullptr)
        xcb_disconnect (connection);
}

bool XcbConnection::isUsable() const
{
    return connection != nullptr && xcb_connection_has_error (connection) == 0;
}

xcb_screen_t* XcbConnection::getScreen() const
{
    if (!isUsable())
        return nullptr;

    // The returned screen belongs to the connection and must not be used after it closes.
    auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));

    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next (&screens))
        if (index == screenNumber)
            return screens.data;

    return nullptr;
}

xcb_atom_t XcbConnection::internAtom (const char* name) const
{
    const auto cookie = xcb_intern_atom (connection, 0, static_cast<uint16_t> (std::strlen (name)), name);
    const Owned<xcb_intern_atom_reply_t> reply (xcb_intern_atom_reply (connection, cookie, nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
}

bool XcbConnection::hasProperty (xcb_window_t window, xcb_atom_t property) const
{
    // A length of zero asks for the type alone; a missing property answers with type none.
    const auto cookie = xcb_get_property (connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    const Owned<xcb_get_property_reply_t> reply (xcb_get_property_reply (connection, cookie, nullptr));
    return reply != nullptr && reply->type != XCB_ATOM_NONE;
}

xcb_window_t XcbConnection::parentBelowRoot (xcb_window_t window) const
{
    const Owned<xcb_query_tree_reply_t> reply (
        xcb_query_tree_reply (connection, xcb_query_tree (connection, window), nullptr));

    // The root window itself has no parent, so it gives none as well.
    if (reply == nullptr || reply->parent == reply->root)
        return XCB_WINDOW_NONE;

    return reply->parent;
}

bool XcbConnection::replaceProperty (xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format,
                                     juce::uint32 count, const void* data) const
{
    const auto cookie = xcb_change_property_checked (connection, XCB_PROP_MODE_REPLACE, window, property, type,
                                                     static_cast<uint8_t> (format), count, data);
    const Owned<xcb_generic_error_t> error (xcb_request_check (connection, cookie));
    // libxcb also gives no error when the connection has broken, so that is asked separately.
    return error == nullptr && isUsable();
}
} // namespace tarvik
