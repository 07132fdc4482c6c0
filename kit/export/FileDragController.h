#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tarvik
{
/**
    Drags one exported file out of the plug-in window as a native file drag: at most one
    attempt per mouse gesture, and at most one native drag at a time in the whole process (every
    instance and editor a host has loaded). Checks the file first and reports a small outcome.

    With TARVIK_MIDI_DRAG_TRACE set to "1", each step is traced on standard error.
    Message thread only.
*/
class FileDragController
{
public:
    enum Result
    {
        ignored = 0,
        started = 1,
        unreadable = 2,
        startFailed = 3
    };

    /** Starts the native drag of the files; true when it started. onDragEnd runs when it ends. */
    using Performer = std::function<bool (const juce::StringArray& files, bool canMoveFiles, juce::Component* source,
                                          std::function<void()> onDragEnd)>;

    /** An empty performer stands for the framework's external file drag. */
    explicit FileDragController (Performer performer = {});
    ~FileDragController();

    /** A new press: the next start may try again. */
    void beginGesture();

    /** The gesture's one attempt; later calls within the gesture, or while another native drag
        runs, are ignored without calling fileFactory. onComplete runs when the drag ends, unless
        a new gesture began or the source was deleted meanwhile. */
    Result start (juce::Component& source, std::function<juce::File()> fileFactory, const juce::String& description,
                  std::function<void()> onComplete);

    /** The file's URI (encodedUri) or its full path. */
    static juce::String fileArgument (const juce::File& file, bool encodedUri);

    /** The status text of an outcome; empty for ignored. */
    static juce::String message (Result result, const juce::String& subject);

private:
    struct State
    {
        bool started = true; // no start before the first press
        juce::uint64 gesture = 0;
    };

    struct Operation
    {
        bool active = true;
    };

    // Owned only by the callback the drag mechanism holds while the drag runs.
    static std::weak_ptr<Operation> activeOperation_;

    std::shared_ptr<State> state;
    Performer performer;

    JUCE_DECLARE_NON_COPYABLE (FileDragController)
};
} // namespace tarvik
