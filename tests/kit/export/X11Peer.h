#pragma once

// The second X client of the clipboard and drag tests (velmoran_x11_peer), run from a test.
// A target using it defines VELMORAN_X11_PEER_PATH.

#include "tests/editor/support/MessageLoop.h"

#include <juce_core/juce_core.h>

namespace velmoran::test
{
/** Runs the peer with these arguments to its end and returns its answer lines. */
inline juce::StringArray askPeer (const juce::StringArray& arguments)
{
    juce::StringArray command{VELMORAN_X11_PEER_PATH};
    command.addArray (arguments);
    juce::ChildProcess peer;

    if (!peer.start (command, juce::ChildProcess::wantStdOut))
        return {"peer did not start"};

    const auto output = peer.readAllProcessOutput();
    peer.waitForProcessToFinish (5000);
    return juce::StringArray::fromLines (output.trimEnd());
}

/** The peer's XDND drop target over a screen area while it lives; reads its lines as they come. */
class PeerDropTarget
{
public:
    explicit PeerDropTarget (juce::Rectangle<int> area)
    {
        const juce::StringArray command{VELMORAN_X11_PEER_PATH,         "drop-target",
                                        juce::String (area.getX()),     juce::String (area.getY()),
                                        juce::String (area.getWidth()), juce::String (area.getHeight())};
        started = process.start (command, juce::ChildProcess::wantStdOut);
        ready = started && readLine().startsWith ("ready ");
    }

    ~PeerDropTarget() { process.kill(); }

    juce::String readLine()
    {
        juce::String line;
        char c = 0;

        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line += c;

        return line;
    }

    /** Everything it prints until it ends (it ends after a drop). */
    juce::StringArray rest()
    {
        // After a drop it asks this process for the data, which the message loop answers: keep
        // that running until the peer is done rather than block it in the read.
        waitUntil ([this] { return !process.isRunning(); }, 20000);
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (5000);
        return juce::StringArray::fromLines (output.trimEnd());
    }

    bool started = false, ready = false;

private:
    juce::ChildProcess process;
};
} // namespace velmoran::test
