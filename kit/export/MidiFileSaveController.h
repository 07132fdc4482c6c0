#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tarvik
{
/**
    Saves one exported MIDI file where the user chooses: proposes a destination, lets a platform
    dialog (the Backend) pick the file, asks before replacing an existing file, writes through a
    temporary file, lets the dialog recover from a failure without closing, and reports exactly
    one Result, or none when the request was superseded, cancelled or its owner was deleted.

    One request is open at a time. Every callback handed to the backend holds a weak reference
    to the request state and the request's generation numbers, so late or repeated answers of an
    older dialog or an older selection do nothing. Message thread only; no locks.
*/
class MidiFileSaveController
{
public:
    /** How the dialog looks: one line under its title and its colours. */
    struct Presentation
    {
        juce::String description;
        juce::Colour backgroundColour{0xff181926};
        juce::Colour headerColour{0xff1e2030};
        juce::Colour surfaceColour{0xff24273a};
        juce::Colour textColour{0xffcad3f5};
        juce::Colour mutedTextColour{0xffa5adcb};
        juce::Colour borderColour{0xff5b6078};
        juce::Colour accentColour{0xff8bd5ca};
        juce::Colour errorColour{0xffed8796};
        juce::Colour fieldColour{0xff1e2030};
        juce::Colour primaryButtonColour{0xff24273a};
        juce::Colour primaryButtonTextColour{0xff8bd5ca};
    };

    struct Result
    {
        enum Kind : int
        {
            saved = 0,
            cancelled = 1,
            failed = 2
        };

        Kind kind = cancelled;
        juce::File file;
        juce::String detail;

        /** The status sentence for the clip named by subject; empty for a cancel. */
        juce::String message (const juce::String& subject) const;
    };

    using FileCallback = std::function<void (juce::File)>;

    /** The platform dialog. A backend answers a FileCallback with the chosen file, or an empty
        file for a cancel, synchronously or later on the message thread, possibly several times. */
    struct Backend
    {
        /** A plain chooser, used only when browse is empty. */
        std::function<void (juce::Component& owner, const juce::File& initialFile, const juce::String& title,
                            FileCallback onSelected)>
            chooseFile;

        /** Asks whether an existing file may be replaced (required). */
        std::function<void (juce::Component& owner, const juce::File& file, std::function<void (bool)> onAnswer)>
            confirmOverwrite;

        /** Closes whatever dialog is open (required). */
        std::function<void()> dismiss;

        /** The themed save dialog, preferred over chooseFile. */
        std::function<void (juce::Component& owner, const juce::File& initialFile, const Presentation& presentation,
                            FileCallback onSelected)>
            browse;

        /** Optional: keeps the open dialog, shows the result and takes the next choice. */
        std::function<void (const Result& result, FileCallback onSelected)> recover;

        /** Optional: the folder in which the dialog starts. */
        std::function<juce::File()> initialDirectory;

        /** Optional: told about every successful save. */
        std::function<void (const juce::File& savedFile)> recordSave;

        bool isComplete() const { return (chooseFile || browse) && confirmOverwrite && dismiss; }
    };

    /** An incomplete backend is replaced by the Linux save dialog with its remembered folders. */
    explicit MidiFileSaveController (Backend backend = {});
    ~MidiFileSaveController();

    /** Starts a request (closing any open one without reporting it). onComplete is called once
        the request ends by itself; for empty bytes before save returns. */
    void save (juce::Component& owner, juce::MemoryBlock bytes, const juce::String& suggestedFileName,
               const juce::String& subject, Presentation presentation, std::function<void (Result)> onComplete);

    void save (juce::Component& owner, juce::MemoryBlock bytes, const juce::String& suggestedFileName,
               const juce::String& subject, std::function<void (Result)> onComplete);

    /** Closes the open request and its dialog without calling its completion. */
    void cancel();

    class State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (MidiFileSaveController)
};
} // namespace tarvik
