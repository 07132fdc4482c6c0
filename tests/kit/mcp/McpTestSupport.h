#pragma once

#include "kit/mcp/McpPluginBridge.h"
#include "kit/mcp/McpProtocol.h"
#include "tests/kit/mcp/McpBridgeAccess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmoran::test
{
using Bridge = tarvik::McpPluginBridge;
using Access = tarvik::McpPluginBridgeTestAccess;

// A small stand-in for the processor: one JSON document with a strict content rule (at least
// one section, each with a text "name") that validate and apply enforce, and a restore path
// that checks only the shape.
struct FakeOwner
{
    FakeOwner();

    static juce::var makeProject (std::initializer_list<const char*> sectionNames, int activeIndex = 0);
    static juce::Result strictCheck (const juce::var& project);
    static juce::Result structureCheck (const juce::var& project);

    Bridge::Config makeConfig (bool withRestore = true);

    /** An edit made outside the bridge (the editor, a host restore). */
    void edit (const juce::var& project);

    juce::var document;
    Bridge::Description description;

    // Hands the bridge a document revision that every change of the document moves on.
    bool reportsRevision = false;
    juce::uint64 revision = 0;

    // Runs inside every validation, e.g. to let time pass as a slow owner would.
    std::function<void()> whileValidating;

    // Scripted misbehaviour
    bool failApply = false;
    juce::String applyError = "Apply refused";
    bool failRestore = false;
    bool storeSomethingElse = false;
    bool failExport = false;
    std::optional<juce::var> exportOverride;

    int exportCount = 0;
    int validateCount = 0;
    int applyCount = 0;
    int restoreCount = 0;
    juce::StringArray appliedChangeIds;
};

struct TestClock
{
    juce::int64 ms = 1700000000000;
    // Lets time pass between the readings made within one tick.
    juce::int64 advancePerReading = 0;

    Bridge::Clock function()
    {
        return [this]
        {
            const auto reading = ms;
            ms += advancePerReading;
            return reading;
        };
    }
};

// One bridge over a FakeOwner in a fresh HOME, with helpers to write request files, run a tick
// and read the responses back.
class BridgeFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void makeBridge (bool withRestore = true);
    void tick();

    juce::File requestsFolder() const;
    juce::File responsesFolder() const;
    juce::File instanceFolder() const;

    // A valid request object for the operation; members can then be changed before writing.
    juce::var makeRequest (const juce::String& requestId, const juce::String& operation) const;
    void writeRequestFile (const juce::String& fileName, const juce::var& request) const;
    void writeRawRequest (const juce::String& fileName, const juce::String& text) const;
    juce::var readResponse (const juce::String& requestId) const;

    // Writes the request, runs one tick and returns the response.
    juce::var send (const juce::var& request);
    juce::var send (const juce::String& requestId, const juce::String& operation,
                    std::initializer_list<std::pair<const char*, juce::var>> members = {});

    juce::int64 revision() const;
    juce::var currentJson() const;

    std::unique_ptr<ScopedTestHome> home;
    FakeOwner owner;
    TestClock clock;
    std::unique_ptr<Bridge> bridge;
    int nextId = 1;
};

juce::var withMembers (const juce::var& object, std::initializer_list<std::pair<const char*, juce::var>> members);

void expectError (const juce::var& response, const juce::String& code, const juce::String& message);
void expectOk (const juce::var& response);

juce::String nextRequestId (int& counter);

/** A value as the bridge writes it: canonical JSON text, for comparing documents. */
juce::String textOf (const juce::var& value);
} // namespace velmoran::test
