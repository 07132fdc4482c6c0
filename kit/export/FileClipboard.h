#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvik
{
/**
    Puts one exported file on the desktop clipboard, so that it pastes into a host or a file
    manager as a file, and makes the folders exported clips are written into.

    A process-wide service thread owns the X11 CLIPBOARD selection through its own libxcb
    connection and answers other clients' requests while it holds it. Without an X11 display but
    with a Wayland one, the external command wl-copy serves the clipboard instead.
*/
class FileClipboard
{
public:
    struct Result
    {
        bool ok = false;
        juce::String stage; // "validation", "Linux", "X11" or "Wayland wl-copy"
        juce::String detail;

        /** The status sentence for the clip named by subject. */
        juce::String message (const juce::String& subject) const;
    };

    FileClipboard() = delete;

    /** A new, empty folder "Tarvik MIDI Exports"/subject/UUID under the temporary folder, or the
        empty file when it cannot be created. Nothing deletes these folders. */
    static juce::File createExportDirectory (const juce::String& subject);

    /** The file as a "file://" URI with escaped path components. */
    static juce::String fileUri (const juce::File& file);

    /** Publishes the file; onResult is called once, later, on the message thread. owner is not
        consulted. Message thread only. */
    static void copyFile (const juce::File& file, juce::Component* owner, std::function<void (Result)> onResult);
};
} // namespace tarvik
