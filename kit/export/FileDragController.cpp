/*
 * Turns a mouse gesture into at most one native drag by passing the attempt through a chain of
 * tests: gesture already used, another drag active, file unreadable, drag refused. start builds
 * the file, wraps the end of the drag in a callback and hands both to the performer. That callback
 * shares an Operation with the process-wide weak pointer and sees the controller through a weak
 * State, so it can outlive the controller. beginGesture must run before start can do anything.
 */
#include "kit/export/FileDragController.h"

#include "kit/export/FileClipboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef TARVIK_PLUGIN_REVISION
#define TARVIK_PLUGIN_REVISION "unknown"
#endif
#ifndef TARVIK_KIT_REVISION
#define TARVIK_KIT_REVISION "unknown"
#endif
#ifndef TARVIK_JUCE_REVISION
#define TARVIK_JUCE_REVISION "unknown"
#endif

namespace tarvik
{
namespace
{
// Constants of this build reported by the trace: the framework's X11 layer of this version has
// no XInput; files go as encoded URIs, with permission to move.
constexpr int kFrameworkUsesXInput = 0;
constexpr int kEncodedUri = 1;
constexpr int kAllowMove = 1;

void trace (const juce::String& context, const juce::String& text)
{
    const auto* setting = std::getenv ("TARVIK_MIDI_DRAG_TRACE");

    if (setting == nullptr || std::strcmp (setting, "1") != 0)
        return;

    std::fprintf (stderr, "[Tarvik MIDI drag] %s: %s\n", context.toRawUTF8(), text.toRawUTF8());
    std::fflush (stderr);
}

// A file of zero bytes counts as unreadable, and the trial open catches one that exists but may
// not be read.
bool isReadable (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > 0 && juce::FileInputStream (file).openedOk();
}
} // namespace

std::weak_ptr<FileDragController::Operation> FileDragController::activeOperation_;

FileDragController::FileDragController (Performer performerToUse)
    : state (std::make_shared<State>()), performer (std::move (performerToUse))
{
    if (!performer)
        performer = [] (const juce::StringArray& files, bool canMoveFiles, juce::Component* source,
                        std::function<void()> onDragEnd)
        {
            return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, source,
                                                                               std::move (onDragEnd));
        };
}

FileDragController::~FileDragController() = default;

void FileDragController::beginGesture()
{
    // A drag still running keeps the number it started with, so raising the count here also
    // silences its completion.
    ++state->gesture;
    state->started = false;
}

FileDragController::Result FileDragController::start (juce::Component& source, std::function<juce::File()> fileFactory,
                                                      const juce::String& description, std::function<void()> onComplete)
{
    if (state->started)
        return ignored;

    // Set before the other tests, so an attempt that ends as ignored, unreadable or failed uses up
    // the gesture too and further mouse movement does not retry it.
    state->started = true;
    const auto context = description + " gesture=" + juce::String (state->gesture);

    // The lock also fails once the drag mechanism has dropped its callback uncalled, so a lost
    // drag does not block later ones.
    if (const auto running = activeOperation_.lock(); running != nullptr && running->active)
    {
        trace (context, "ignored: another native drag is active");
        return ignored;
    }

    // Without a factory the empty file goes on to isReadable and the result is unreadable.
    const auto file = fileFactory ? fileFactory() : juce::File();

    trace (context, juce::String ("build=plugin:") + TARVIK_PLUGIN_REVISION + ",kit:" + TARVIK_KIT_REVISION +
                        ",juce:" + TARVIK_JUCE_REVISION + " " + juce::SystemStats::getJUCEVersion() +
                        " peer=" + (source.getPeer() != nullptr ? "present" : "missing") +
                        " file=" + file.getFullPathName() + " bytes=" + juce::String (file.getSize()));

    if (!isReadable (file))
    {
        trace (context, "invalid or unreadable file");
        return unreadable;
    }

    // An unescaped path would get a scheme added by the drag mechanism.
    const juce::StringArray files{fileArgument (file, true)};
    trace (context, "argument=" + files[0]);

    const auto* session = std::getenv ("XDG_SESSION_TYPE");
    trace (context, "JUCE_USE_XINPUT=" + juce::String (kFrameworkUsesXInput) +
                        " encoded_uri=" + juce::String (kEncodedUri) + " allow_move=" + juce::String (kAllowMove) +
                        " session_hint=" + (session != nullptr ? juce::String (session) : juce::String ("unknown")) +
                        " (session hint does not identify the process backend)");

    const auto operation = std::make_shared<Operation>();
    // Registered before the performer runs, so a start made from inside that call already finds a
    // drag active.
    activeOperation_ = operation;

    auto onDragEnd = [operation, weakState = std::weak_ptr<State> (state), gesture = state->gesture,
                      weakSource = juce::WeakReference<juce::Component> (&source), context,
                      completion = std::move (onComplete)]
    {
        // Makes a repeated call, or one after a failed start, do nothing.
        if (!operation->active)
            return;

        operation->active = false;
        trace (context, "native operation ended (import outcome unknown)");

        const auto owner = weakState.lock();

        // A drag begun in gesture 3 that ends after the next press finds gesture 4 here and skips
        // the completion.
        if (owner != nullptr && owner->gesture == gesture && weakSource != nullptr && completion)
            completion();
    };

    const bool nativeStarted = performer (files, kAllowMove != 0, &source, std::move (onDragEnd));
    trace (context, nativeStarted ? "native start=true" : "native start=false");

    if (nativeStarted)
        return started;

    // Clears the way for the next gesture even if the performer kept a copy of the callback.
    operation->active = false;
    return startFailed;
}

juce::String FileDragController::fileArgument (const juce::File& file, bool encodedUri)
{
    return encodedUri ? FileClipboard::fileUri (file) : file.getFullPathName();
}

juce::String FileDragController::message (Result result, const juce::String& subject)
{
    switch (result)
    {
    case started:
        return subject + " MIDI drag started";
    case unreadable:
        return "Could not create a readable " + subject + " MIDI file.";
    case startFailed:
        return "Could not start " + subject + " MIDI drag. Try again or use Save to Disk.";
    case ignored:
        break;
    }

    return {};
}
} // namespace tarvik
