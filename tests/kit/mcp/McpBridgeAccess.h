/*
 * Forwards to private members of the bridge and keeps no state, so it adds no behaviour between a
 * test and the code it drives.
 */
#pragma once

#include "kit/mcp/McpPluginBridge.h"

namespace tarvik
{
// Reaches the bridge's private steps so that tests and benchmarks drive ticks by hand and look
// at its state.
struct McpPluginBridgeTestAccess
{
    // Runs the timer step on the calling thread, before returning.
    static void tick (McpPluginBridge& bridge) { bridge.timerCallback(); }
    static void stopTimer (McpPluginBridge& bridge) { bridge.stopTimer(); }
    // Refers to the bridge's own snapshot: a later refresh shows through it, and it must not
    // outlive the bridge.
    static const McpPluginBridge::Snapshot& current (const McpPluginBridge& bridge) { return bridge.current; }
    static juce::Result refresh (McpPluginBridge& bridge) { return bridge.refreshCurrentSnapshot(); }
    static juce::Result readSnapshot (const McpPluginBridge& bridge, McpPluginBridge::Snapshot& snapshot)
    {
        return bridge.readSnapshot (snapshot);
    }
    // Leaves the snapshot's content alone, so a test can reach the end of the number range without
    // making the changes.
    static void setCurrentRevision (McpPluginBridge& bridge, juce::int64 revision)
    {
        bridge.current.revision = revision;
    }
    static bool isInitialised (const McpPluginBridge& bridge) { return bridge.initialised; }
    static bool hasTransaction (const McpPluginBridge& bridge) { return bridge.transaction.has_value(); }
    static bool hasUndo (const McpPluginBridge& bridge) { return bridge.lastChange.has_value(); }
    static juce::String readOnlyCode (const juce::String& reason)
    {
        return McpPluginBridge::getReadOnlyErrorCode (reason);
    }
};
} // namespace tarvik
