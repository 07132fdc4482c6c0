// A second X client for the clipboard and drag tests, written against libxcb only.
//
//   convert TARGET...       asks the CLIPBOARD owner for each target, one line per answer
//   convert-unnamed TARGET  the same with property None (the old clients' convention)
//   multiple TARGET...      one MULTIPLE request for all targets
//   claim                   takes CLIPBOARD and exits
//   owner                   prints whether CLIPBOARD has an owner
//   drop-target X Y W H     an XDND target window; prints "ready", then the dropped data
//
// Answer lines: "<target> -> <property or None> <type> <format> <data>", where ATOM data are
// names joined by ",", INTEGER data numbers and 8-bit data C-escaped text.

#include "tests/support/TestTime.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// libxcb hands out replies and events as malloc'd blocks that the caller must release with free();
// the default deleter of unique_ptr would call delete on them.
struct FreeDeleter
{
    void operator() (void* pointer) const { std::free (pointer); }
};

template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

// Set once by setUp() and used by the functions below without a check, so none of them may run
// before it has returned true. The window is the requestor of the clipboard conversions and holds
// their answers as properties.
xcb_connection_t* connection = nullptr;
xcb_screen_t* screen = nullptr;
xcb_window_t window = 0;

// Interns the name, creating the atom if the server does not have it yet, so asking for a target
// nobody offers still works. "None" maps to the null atom without a round trip, and a failed
// request gives that same value.
xcb_atom_t atom (const std::string& name)
{
    if (name == "None")
        return XCB_ATOM_NONE;

    const Owned<xcb_intern_atom_reply_t> reply (xcb_intern_atom_reply (
        connection, xcb_intern_atom (connection, 0, static_cast<uint16_t> (name.size()), name.c_str()), nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
}

// Costs a round trip for each call except for the null atom. An atom the server does not know
// gives "?", so a bad value from the owner still yields a printable line.
std::string nameOf (xcb_atom_t value)
{
    if (value == XCB_ATOM_NONE)
        return "None";

    const Owned<xcb_get_atom_name_reply_t> reply (
        xcb_get_atom_name_reply (connection, xcb_get_atom_name (connection, value), nullptr));

    if (reply == nullptr)
        return "?";

    // The name in the reply has no terminating zero, so its length must be passed along.
    return std::string (xcb_get_atom_name_name (reply.get()),
                        static_cast<size_t> (xcb_get_atom_name_name_length (reply.get())));
}

// Keeps the data on one line of printable ASCII, since the reader splits the output at line ends.
// For example the bytes 41 0a e9 become A\ne9 with the last byte written as \xe9, and a backslash
// becomes \x5c so that it cannot be taken for the start of an escape.
std::string escaped (const char* data, size_t size)
{
    std::string text;

    for (size_t i = 0; i < size; ++i)
    {
        // Unsigned, so that bytes from 128 up compare as large values and print as two hex digits
        // instead of a sign-extended number.
        const auto c = static_cast<unsigned char> (data[i]);

        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c < 32 || c >= 127 || c == '\\')
        {
            char code[8];
            std::snprintf (code, sizeof (code), "\\x%02x", c);
            text += code;
        }
        else
            text += static_cast<char> (c);
    }

    return text;
}

// The property's type, format and data as one text.
std::string describeProperty (xcb_window_t owner, xcb_atom_t property)
{
    // The length is counted in 32-bit units, so up to 262144 bytes are read and anything longer is
    // cut there. The zero after the connection leaves the property in place after the read.
    const Owned<xcb_get_property_reply_t> reply (xcb_get_property_reply (
        connection, xcb_get_property (connection, 0, owner, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr));

    // The server reports a property that does not exist with a reply of type None, not with a
    // missing reply.
    if (reply == nullptr || reply->type == XCB_ATOM_NONE)
        return "missing";

    const auto* value = static_cast<const char*> (xcb_get_property_value (reply.get()));
    const auto length = static_cast<size_t> (xcb_get_property_value_length (reply.get()));
    std::string data;

    if (reply->format == 32)
    {
        // The value length is in bytes whatever the format, so a reply of 12 bytes holds three
        // numbers.
        const auto* numbers = reinterpret_cast<const uint32_t*> (value);

        for (size_t i = 0; i < length / 4; ++i)
        {
            if (i > 0)
                data += ",";

            // ATOM_PAIR is the type of the list that multiple() stores; both halves of its pairs
            // are atoms, so they print as names as well.
            data += (reply->type == XCB_ATOM_ATOM || nameOf (reply->type) == "ATOM_PAIR") ? nameOf (numbers[i])
                                                                                          : std::to_string (numbers[i]);
        }
    }
    else
    {
        data = escaped (value, length);
    }

    return nameOf (reply->type) + " " + std::to_string (reply->format) + " " + data;
}

bool setUp()
{
    int screenNumber = 0;
    connection = xcb_connect (nullptr, &screenNumber);

    // xcb_connect returns an object even when it fails, so the error state has to be asked for; a
    // null check would not notice.
    if (xcb_connection_has_error (connection) != 0)
        return false;

    auto roots = xcb_setup_roots_iterator (xcb_get_setup (connection));

    // The display name may select a screen other than the first, and the iterator can only be
    // stepped: screen 2 takes two steps.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next (&roots);

    screen = roots.data;
    window = xcb_generate_id (connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A window of one pixel that is never mapped: it exists to own selections and receive
    // properties, not to be seen.
    xcb_create_window (connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                       XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_flush (connection);
    return true;
}

// Waits for an event of the kind; null on timeout. The seconds are the limit on a quiet machine,
// stretched by waitLimit() for the build and machine.
Owned<xcb_generic_event_t> waitFor (uint8_t kind, int seconds = 1)
{
    // A steady clock, so that a change of the system time neither shortens nor extends the wait.
    const auto end = std::chrono::steady_clock::now() + velmoran::test::waitLimit (std::chrono::seconds (seconds));

    while (std::chrono::steady_clock::now() < end)
    {
        // Events of other kinds are taken from the queue and dropped, so a caller must not count
        // on finding them later. After a dropped event the loop polls again at once and sleeps
        // only when the queue is empty.
        if (Owned<xcb_generic_event_t> event{xcb_poll_for_event (connection)})
        {
            // The top bit marks events that another client sent with SendEvent, as selection
            // answers and XDND messages are. A SelectionNotify, kind 31, then arrives as 159 and
            // would not match without the mask.
            if ((event->response_type & ~0x80) == kind)
                return event;

            continue;
        }

        // A broken connection also polls as null, so without this check the loop would run on to
        // its deadline.
        if (xcb_connection_has_error (connection) != 0)
            return nullptr;

        // Two milliseconds between polls keep the wait from taking a whole core.
        struct timespec pause
        {
            0, 2000000
        };
        nanosleep (&pause, nullptr);
    }

    return nullptr;
}

// Asks the owner to convert, then prints the answer line.
void convert (const std::string& target, xcb_atom_t property)
{
    const auto targetAtom = atom (target);
    // The property names where the owner should store the data on our window. With None the owner
    // has to choose one itself, which is why the answer is read from the property named in the
    // event and not from this argument.
    xcb_convert_selection (connection, window, atom ("CLIPBOARD"), targetAtom, property, XCB_CURRENT_TIME);
    xcb_flush (connection);

    const auto event = waitFor (XCB_SELECTION_NOTIFY);

    if (event == nullptr)
    {
        std::printf ("%s -> timeout\n", target.c_str());
        return;
    }

    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*> (event.get());

    // None in the answer is the owner's refusal of the target; the data are fetched only when a
    // property was named.
    if (notify->property == XCB_ATOM_NONE)
        std::printf ("%s -> None\n", target.c_str());
    else
        std::printf ("%s -> %s %s\n", target.c_str(), nameOf (notify->property).c_str(),
                     describeProperty (window, notify->property).c_str());
}

// Stores a list of target and property pairs on the window and names that list as the property of
// the MULTIPLE request. For two targets the list is target 0, VELMORAN_PAIR_0, target 1,
// VELMORAN_PAIR_1, so four atoms. The numbered properties keep the answers apart even when a
// target is given twice.
int multiple (const std::vector<std::string>& targets)
{
    std::vector<xcb_atom_t> pairs;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        pairs.push_back (atom (targets[i]));
        pairs.push_back (atom ("VELMORAN_PAIR_" + std::to_string (i)));
    }

    const auto list = atom ("VELMORAN_MULTIPLE");
    // The count is in units of the format, here 32-bit atoms, not in bytes. The list must be in
    // place before the request goes out, since the owner reads it from there.
    xcb_change_property (connection, XCB_PROP_MODE_REPLACE, window, list, atom ("ATOM_PAIR"), 32,
                         static_cast<uint32_t> (pairs.size()), pairs.data());
    convert ("MULTIPLE", list);

    // The owner answers the whole request with one event, so the results are read afterwards, in
    // the order asked. A pair for which nothing was stored prints "missing".
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto property = atom ("VELMORAN_PAIR_" + std::to_string (i));
        std::printf ("pair %s -> %s\n", targets[i].c_str(), describeProperty (window, property).c_str());
    }

    return 0;
}

// A window that accepts XDND drops of text/uri-list and prints what it received.
int dropTarget (int x, int y, int width, int height)
{
    const auto target = xcb_generate_id (connection);
    // The values must follow the order of the mask bits, lowest first: the background pixel comes
    // before the event mask.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window (connection, XCB_COPY_FROM_PARENT, target, screen->root, static_cast<int16_t> (x),
                       static_cast<int16_t> (y), static_cast<uint16_t> (width), static_cast<uint16_t> (height), 0,
                       XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                       values);
    // The XDND version is stored in the property value itself, although the property has the type
    // ATOM.
    const uint32_t version = 5;
    xcb_change_property (connection, XCB_PROP_MODE_REPLACE, target, atom ("XdndAware"), XCB_ATOM_ATOM, 32, 1, &version);
    xcb_map_window (connection, target);
    xcb_flush (connection);

    const auto enter = atom ("XdndEnter"), position = atom ("XdndPosition"), drop = atom ("XdndDrop"),
               leave = atom ("XdndLeave"), status = atom ("XdndStatus"), finished = atom ("XdndFinished"),
               copy = atom ("XdndActionCopy"), selection = atom ("XdndSelection"), uriList = atom ("text/uri-list"),
               received = atom ("VELMORAN_DROPPED");

    // Printed after the window has been mapped, and flushed because a pipe is buffered in blocks:
    // PeerDropTarget waits for this line in its constructor.
    std::printf ("ready %u\n", target);
    std::fflush (stdout);

    const auto reply = [&] (xcb_window_t source, xcb_atom_t type, uint32_t flags, uint32_t action)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = source;
        message.type = type;
        message.data.data32[0] = target;
        message.data.data32[1] = flags;
        message.data.data32[4] = action;

        // XdndStatus carries the action in its fifth field, XdndFinished in its third, so the
        // value is moved for the latter.
        if (type == finished)
        {
            message.data.data32[2] = action;
            message.data.data32[4] = 0;
        }

        xcb_send_event (connection, 0, source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&message));
        xcb_flush (connection);
    };

    for (;;)
    {
        // The limit starts anew with every message, so a slow drag does not end the peer as long
        // as messages keep coming.
        const auto event = waitFor (XCB_CLIENT_MESSAGE, 5);

        if (event == nullptr)
        {
            std::printf ("no drop\n");
            return 1;
        }

        const auto* message = reinterpret_cast<const xcb_client_message_event_t*> (event.get());
        const auto source = message->data.data32[0];

        // The third field is the first data type the source offers. The position messages that
        // follow must be answered with an accepting status, or the source will not send the drop.
        if (message->type == enter)
            std::printf ("enter %s\n", nameOf (message->data.data32[2]).c_str());
        else if (message->type == position)
            reply (source, status, 1, copy);
        else if (message->type == leave)
            std::printf ("leave\n");
        else if (message->type == drop)
        {
            // The drop message carries its timestamp in the third field; passing it on ties the
            // request to this drag and not to a later owner of the selection.
            xcb_convert_selection (connection, target, selection, uriList, received, message->data.data32[2]);
            xcb_flush (connection);
            // The source answers from its message loop, which a loaded machine may keep busy.
            const auto answer = waitFor (XCB_SELECTION_NOTIFY, 4);
            // "nothing" means no answer came in time; an answer without data prints "missing"
            // instead.
            std::printf ("dropped %s\n", answer != nullptr ? describeProperty (target, received).c_str() : "nothing");
            reply (source, finished, 1, copy);

            // A round trip before leaving: the finish message must reach the server first.
            std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
            return 0;
        }

        // Hands over the enter and leave lines while the drag is still going on.
        std::fflush (stdout);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 stands for a wrong call or no display, 1 for a drop target that saw no drop, 0
    // for a finished command.
    if (argc < 2 || !setUp())
        return 2;

    const std::string command = argv[1];
    std::vector<std::string> arguments (argv + 2, argv + argc);

    if (command == "convert")
        for (const auto& target : arguments)
            convert (target, atom ("VELMORAN_ANSWER"));
    else if (command == "convert-unnamed")
        convert (arguments.at (0), XCB_ATOM_NONE);
    else if (command == "multiple")
        multiple (arguments);
    else if (command == "claim")
    {
        // Setting the owner has no reply, so the result is learned by asking who owns the
        // selection now. When the peer exits, its window goes with it and the server leaves
        // CLIPBOARD without an owner.
        xcb_set_selection_owner (connection, window, atom ("CLIPBOARD"), XCB_CURRENT_TIME);
        const Owned<xcb_get_selection_owner_reply_t> owner (xcb_get_selection_owner_reply (
            connection, xcb_get_selection_owner (connection, atom ("CLIPBOARD")), nullptr));
        std::printf (owner != nullptr && owner->owner == window ? "claimed\n" : "refused\n");
    }
    else if (command == "owner")
    {
        const Owned<xcb_get_selection_owner_reply_t> owner (xcb_get_selection_owner_reply (
            connection, xcb_get_selection_owner (connection, atom ("CLIPBOARD")), nullptr));
        std::printf (owner != nullptr && owner->owner != XCB_WINDOW_NONE ? "owned\n" : "unowned\n");
    }
    else if (command == "drop-target" && arguments.size() == 4)
        return dropTarget (std::atoi (arguments[0].c_str()), std::atoi (arguments[1].c_str()),
                           std::atoi (arguments[2].c_str()), std::atoi (arguments[3].c_str()));
    else
        return 2;

    std::fflush (stdout);
    xcb_disconnect (connection);
    return 0;
}
