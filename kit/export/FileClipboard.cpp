/*
 * Offers a MIDI file to other programs as a file URI on the Linux clipboard. copyFile validates
 * the file, starts one worker thread on first use and queues a job; the worker claims the X11
 * clipboard or runs wl-copy, and report sends the result back on the message thread. An X11
 * clipboard stores no data: each paste is a request to the owner, so the worker must keep polling
 * and answering from publishedUri. Only the job queue is shared between threads and locked; the X
 * state belongs to the worker while it runs.
 */
#include "kit/export/FileClipboard.h"

#include "kit/export/ExportFileNames.h"
#include "kit/export/XcbConnection.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik
{
namespace
{
using Result = FileClipboard::Result;
using ResultCallback = std::function<void (Result)>;

constexpr int kLoopWaitMilliseconds = 10;
constexpr int kWlCopyTimeoutMilliseconds = 2000;
constexpr int kHandOverMilliseconds = 300;
// Counted in 32-bit units, so 1024 values are 512 pairs of target and property.
constexpr juce::uint32 kMaximumMultipleValues = 1024;

const char* const kMissingFile = "The MIDI file is missing or empty.";

bool isPublishable (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > 0;
}

bool environmentHas (const char* name)
{
    // A variable that is set but empty counts as missing.
    const auto* value = std::getenv (name);
    return value != nullptr && *value != 0;
}

// Runs on the caller's thread for a validation failure and on the worker otherwise. The callback
// is posted in both cases, so it does not run inside copyFile and needs a running message loop.
void report (const Result& result, const ResultCallback& onResult)
{
    juce::Logger::writeToLog ("MIDI file clipboard [" + result.stage +
                              "]: " + (result.ok ? "file published" : result.detail));

    if (onResult)
        juce::MessageManager::callAsync ([onResult, result] { onResult (result); });
}

template <typename Reply> using ReplyPointer = XcbConnection::Owned<Reply>;

//==============================================================================
// The one clipboard owner of the process: serves jobs in arrival order and answers other
// clients' requests for the offered file, polling its connection so it never blocks on X.
class LinuxClipboard final : private juce::Thread, public juce::DeletedAtShutdown
{
public:
    struct Job
    {
        juce::File file;
        ResultCallback onResult;
    };

    LinuxClipboard() : juce::Thread ("Tarvik file clipboard") {}

    ~LinuxClipboard() override
    {
        // Finishes the current step (a short wait, a wl-copy run or the hand-over), never killed.
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
        service = nullptr;

        const juce::ScopedLock lock (jobLock);
        // Jobs still waiting are dropped without a call to their callbacks.
        jobs.clear();
    }

    void begin() { startThread(); }

    void add (Job job)
    {
        {
            const juce::ScopedLock lock (jobLock);
            jobs.push_back (std::move (job));
        }

        notify();
    }

    static inline LinuxClipboard* service = nullptr;

private:
    struct Atoms
    {
        xcb_atom_t clipboard = 0, targets = 0, uriList = 0, gnomeFiles = 0, timestamp = 0, multiple = 0, atomPair = 0,
                   clipboardTime = 0;
    };

    // A pass checks the stop flag, answers X events, then takes at most one job, so paste requests
    // are also served between queued jobs.
    void run() override
    {
        for (;;)
        {
            if (threadShouldExit())
            {
                // The hand-over talks to the clipboard manager through the connection, so it has
                // to come before disconnect.
                handOver();
                disconnect();
                return;
            }

            if (connection != nullptr)
                eventPass();

            std::optional<Job> job;

            {
                // The job is moved out under the lock but published outside it, so add does not
                // have to wait for the X server or a wl-copy run.
                const juce::ScopedLock lock (jobLock);

                if (!jobs.empty())
                {
                    job = std::move (jobs.front());
                    jobs.pop_front();
                }
            }

            if (job.has_value())
                report (publish (job->file), job->onResult);

            wait (kLoopWaitMilliseconds);
        }
    }

    // X11 is tried whenever DISPLAY is set, even in a Wayland session; wl-copy runs only when
    // there is no X connection. A failed claim is reported and does not fall back. A broken
    // connection is dropped first so that this job can open a new one.
    Result publish (const juce::File& file)
    {
        // Checked again because the file may have been removed while the job was queued.
        if (!isPublishable (file))
            return {false, "Linux", kMissingFile};

        if (connection != nullptr && !connection->isUsable())
            disconnect();

        if (connection == nullptr && environmentHas ("DISPLAY"))
            connect();

        if (connection != nullptr)
            return claim (file);

        if (environmentHas ("WAYLAND_DISPLAY"))
            return runWlCopy (file);

        return {false, "Linux", "Cannot connect to the X11 clipboard (DISPLAY)."};
    }

    // Works on locals and stores connection, window and atoms together at the end. An early return
    // drops the candidate and leaves connection null, which publish reads as no X11.
    void connect()
    {
        auto candidate = std::make_unique<XcbConnection>();
        auto* screen = candidate->getScreen();

        if (screen == nullptr)
            return;

        auto* c = candidate->get();
        const auto newWindow = xcb_generate_id (c);
        // The window is never mapped and serves as the selection's owner. It must report property
        // changes, because claim learns the server time from such an event.
        const juce::uint32 eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        const auto cookie = xcb_create_window_checked (c, XCB_COPY_FROM_PARENT, newWindow, screen->root, 0, 0, 1, 1, 0,
                                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                                       XCB_CW_EVENT_MASK, &eventMask);

        if (ReplyPointer<xcb_generic_error_t> (xcb_request_check (c, cookie)) != nullptr)
            return;

        Atoms interned;
        const std::pair<xcb_atom_t*, const char*> names[] = {
            {&interned.clipboard, "CLIPBOARD"},   {&interned.targets, "TARGETS"},
            {&interned.uriList, "text/uri-list"}, {&interned.gnomeFiles, "x-special/gnome-copied-files"},
            {&interned.timestamp, "TIMESTAMP"},   {&interned.multiple, "MULTIPLE"},
            {&interned.atomPair, "ATOM_PAIR"},    {&interned.clipboardTime, "_TARVIK_CLIPBOARD_TIME"},
        };

        for (const auto& [atom, name] : names)
        {
            *atom = candidate->internAtom (name);

            if (*atom == XCB_ATOM_NONE)
                return;
        }

        connection = std::move (candidate);
        window = newWindow;
        atoms = interned;
    }

    void disconnect()
    {
        connection.reset();
        window = XCB_WINDOW_NONE;
    }

    Result claim (const juce::File& file)
    {
        auto* c = connection->get();

        // A property change gives the server's current time, which the claim must carry.
        const juce::uint8 zero = 0;
        connection->replaceProperty (window, atoms.clipboardTime, XCB_ATOM_INTEGER, 8, 1, &zero);
        // Picks up the event for that change and stores its time in ownershipTime, so it must run
        // before the claim below.
        eventPass();

        publishedUri = FileClipboard::fileUri (file);

        const auto cookie = xcb_set_selection_owner_checked (c, window, atoms.clipboard, ownershipTime);
        const ReplyPointer<xcb_generic_error_t> error (xcb_request_check (c, cookie));

        if (error != nullptr || !connection->isUsable())
            return {false, "X11", "Could not take ownership of the file clipboard."};

        // The server ignores a claim with an outdated time without raising an error, so only
        // asking for the owner shows whether the claim took effect.
        const ReplyPointer<xcb_get_selection_owner_reply_t> owner (
            xcb_get_selection_owner_reply (c, xcb_get_selection_owner (c, atoms.clipboard), nullptr));

        if (owner != nullptr && owner->owner == window)
            return {true, "X11", {}};

        return {false, "X11", "File clipboard ownership was refused."};
    }

    // wl-copy moves itself to the background to serve the offer, so the started process should end
    // soon, and the offer then does not depend on this thread.
    Result runWlCopy (const juce::File& file) const
    {
        const juce::String stage ("Wayland wl-copy");
        juce::ChildProcess process;

        // An argument list: the path never passes through a shell.
        if (!process.start (
                juce::StringArray{"wl-copy", "--type", "text/uri-list", "--", FileClipboard::fileUri (file) + "\r\n"},
                0))
            return {false, stage, "Could not start wl-copy; install wl-clipboard in the DAW environment."};

        if (!process.waitForProcessToFinish (kWlCopyTimeoutMilliseconds))
        {
            process.kill();
            process.waitForProcessToFinish (kWlCopyTimeoutMilliseconds); // reaps it
            return {false, stage, "wl-copy timed out."};
        }

        if (const auto code = process.getExitCode(); code != 0)
            return {false, stage,
                    "wl-copy failed (exit " + juce::String (code) + "); check wl-clipboard and the Wayland session."};

        return {true, stage, {}};
    }

    void eventPass()
    {
        auto* c = connection->get();

        while (const ReplyPointer<xcb_generic_event_t> event{xcb_poll_for_event (c)})
        {
            // The top bit only marks events sent with SendEvent, so it is masked off. Errors from
            // unchecked requests arrive as type 0 and end in the default case.
            switch (event->response_type & ~0x80)
            {
            case XCB_PROPERTY_NOTIFY:
            {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*> (event.get());

                if (notify->window == window && notify->atom == atoms.clipboardTime)
                    ownershipTime = notify->time;

                break;
            }

            case XCB_SELECTION_REQUEST:
                answer (*reinterpret_cast<const xcb_selection_request_event_t*> (event.get()));
                break;

            default:
                break; // losing the selection to another client changes nothing here
            }
        }
    }

    // A refused request is answered too, with property None, since the requestor waits for the
    // notify. The data must be in the property before the notify goes out.
    void answer (const xcb_selection_request_event_t& request)
    {
        xcb_atom_t answered = XCB_ATOM_NONE;

        if (request.selection == atoms.clipboard)
        {
            if (request.property == XCB_ATOM_NONE)
            {
                // Old clients name no property: the target's name serves as one.
                if (request.target != XCB_ATOM_NONE && convert (request.requestor, request.target, request.target))
                    answered = request.target;
            }
            else if (request.target == atoms.multiple)
            {
                // This case comes before the plain conversion because convert does not handle
                // MULTIPLE and would refuse it.
                if (convertMultiple (request.requestor, request.property))
                    answered = request.property;
            }
            else if (convert (request.requestor, request.target, request.property))
            {
                answered = request.property;
            }
        }

        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered;

        auto* c = connection->get();
        xcb_send_event (c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&notify));
        // xcb buffers requests; without the flush the requestor could be left waiting.
        xcb_flush (c);
    }

    // The requestor's property lists pairs of target and property. Each pair is converted alone,
    // and a failed one gets None as its property before the list is written back: {uri-list, P,
    // unknown, Q} returns as {uri-list, P, unknown, None}. An odd count or a list over the limit,
    // seen by bytes_after, is refused whole.
    bool convertMultiple (xcb_window_t requestor, xcb_atom_t property)
    {
        auto* c = connection->get();
        const ReplyPointer<xcb_get_property_reply_t> reply (xcb_get_property_reply (
            c, xcb_get_property (c, 0, requestor, property, atoms.atomPair, 0, kMaximumMultipleValues), nullptr));

        if (reply == nullptr || reply->type != atoms.atomPair || reply->format != 32 || reply->bytes_after != 0 ||
            reply->value_len % 2 != 0)
            return false;

        const auto* values = static_cast<const xcb_atom_t*> (xcb_get_property_value (reply.get()));
        std::vector<xcb_atom_t> pairs (values, values + reply->value_len);

        for (size_t i = 0; i < pairs.size(); i += 2)
        {
            auto& pairProperty = pairs[i + 1];

            // A pair that names the list's own property would overwrite the list, so it counts as
            // failed.
            if (pairProperty == property || pairProperty == XCB_ATOM_NONE ||
                !convert (requestor, pairs[i], pairProperty))
                pairProperty = XCB_ATOM_NONE;
        }

        return connection->replaceProperty (requestor, property, atoms.atomPair, 32,
                                            static_cast<juce::uint32> (pairs.size()), pairs.data());
    }

    // Writes the target's data into the requestor's property; false for a refusal.
    bool convert (xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) const
    {
        if (publishedUri.isEmpty())
            return false;

        const auto writeText = [&] (const juce::String& text)
        {
            return connection->replaceProperty (requestor, property, target, 8,
                                                static_cast<juce::uint32> (text.getNumBytesAsUTF8()), text.toRawUTF8());
        };

        if (target == atoms.targets)
        {
            // The count of 5 passed below must match this list, and an atom added here needs its
            // own branch in convert.
            const xcb_atom_t offered[] = {atoms.targets, atoms.timestamp, atoms.multiple, atoms.uriList,
                                          atoms.gnomeFiles};
            return connection->replaceProperty (requestor, property, XCB_ATOM_ATOM, 32, 5, offered);
        }

        if (target == atoms.timestamp)
            return connection->replaceProperty (requestor, property, XCB_ATOM_INTEGER, 32, 1, &ownershipTime);

        // The text/uri-list format ends each line with CR LF; the GNOME format below instead
        // starts with the verb "copy" on its own line.
        if (target == atoms.uriList)
            return writeText (publishedUri + "\r\n");

        if (target == atoms.gnomeFiles)
            return writeText ("copy\n" + publishedUri);

        return false;
    }

    // A running clipboard manager keeps the offer alive after this process lets go of it.
    void handOver()
    {
        if (connection == nullptr || !connection->isUsable() || publishedUri.isEmpty())
            return;

        auto* c = connection->get();
        const auto managerAtom = connection->internAtom ("CLIPBOARD_MANAGER");
        const auto ownerOf = [c] (xcb_atom_t selection)
        {
            const ReplyPointer<xcb_get_selection_owner_reply_t> reply (
                xcb_get_selection_owner_reply (c, xcb_get_selection_owner (c, selection), nullptr));
            return reply != nullptr ? reply->owner : static_cast<xcb_window_t> (XCB_WINDOW_NONE);
        };

        // Without a manager nobody could take the offer over, and if another client owns the
        // clipboard by now, its content is the one to keep.
        if (managerAtom == XCB_ATOM_NONE || ownerOf (managerAtom) == XCB_WINDOW_NONE ||
            ownerOf (atoms.clipboard) != window)
            return;

        const auto saveTargets = connection->internAtom ("SAVE_TARGETS");
        // Asks the manager to save the clipboard. It then requests the data from this window like
        // any other client, so the loop below keeps answering events for the full 300 ms.
        xcb_convert_selection (c, window, managerAtom, saveTargets, XCB_ATOM_NONE, XCB_CURRENT_TIME);
        xcb_flush (c);

        const auto end = juce::Time::getMillisecondCounter() + kHandOverMilliseconds;

        while (juce::Time::getMillisecondCounter() < end)
        {
            eventPass();
            juce::Thread::sleep (5);
        }
    }

    // Guards jobs only. The fields after jobs are used by the worker alone, and window and atoms
    // have meaning only while connection is not null.
    juce::CriticalSection jobLock;
    std::deque<Job> jobs;
    std::unique_ptr<XcbConnection> connection;
    xcb_window_t window = XCB_WINDOW_NONE;
    Atoms atoms;
    // Time of the latest claim, also given out for TIMESTAMP requests; XCB_CURRENT_TIME until a
    // property event has arrived.
    juce::uint32 ownershipTime = XCB_CURRENT_TIME;
    juce::String publishedUri;
};
} // namespace

juce::String FileClipboard::Result::message (const juce::String& subject) const
{
    if (ok)
        return subject + " MIDI file copied to clipboard.";

    // detail is inserted as a whole sentence, so the failure texts above end with a full stop.
    return "Could not copy " + subject + " MIDI file. " + detail + " Use Save to Disk.";
}

// The clipboard carries only a path, so a file must stay in place until it is pasted. A new UUID
// folder for each call keeps a later export with the same name from overwriting it. Returns an
// empty File when the folder cannot be made.
juce::File FileClipboard::createExportDirectory (const juce::String& subject)
{
    const auto exports =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tarvik MIDI Exports");
    const auto folder = ExportFileNames::childOf (
        ExportFileNames::childOf (exports, juce::File::createLegalFileName (subject)), juce::Uuid().toString());

    if (folder.createDirectory().failed() || !folder.isDirectory())
        return {};

    return folder;
}

juce::String FileClipboard::fileUri (const juce::File& file)
{
    return juce::URL (file).toString (false);
}

void FileClipboard::copyFile (const juce::File& file, juce::Component*, std::function<void (Result)> onResult)
{
    if (!isPublishable (file))
    {
        report ({false, "validation", kMissingFile}, onResult);
        return;
    }

    // The pointer is tested without a lock, so calls have to come from one thread. JUCE deletes
    // the object at shutdown through DeletedAtShutdown, and its destructor stops the worker and
    // clears the pointer.
    if (LinuxClipboard::service == nullptr)
    {
        LinuxClipboard::service = new LinuxClipboard();
        LinuxClipboard::service->begin();
    }

    LinuxClipboard::service->add ({file, std::move (onResult)});
}
} // namespace tarvik
