/*
 * Floods a live bridge with damaged request files and checks that it neither breaks nor changes
 * the project. Files are first piled up in the requests folder, then the bridge is ticked until
 * the folder is empty, and only then are the answers examined. One counter, raised for each file
 * stored, both names the generated files and gives the number of answers expected. A normal change
 * at the end proves that the bridge still accepts work at the original revision.
 */
#include "McpTestSupport.h"

#include "kit/mcp/McpJson.h"

namespace velmoran::test
{
namespace
{
// Feeds many malformed, truncated, oversized and hostile request files through the real folder:
// each one must be answered or refused, the bridge must keep working and the project must stay
// as it was.
class BridgeHostileInput : public BridgeFixture
{
protected:
    void addFile (const juce::String& name, const juce::String& text)
    {
        writeRawRequest (name, text);
        ++written;
    }

    // Takes bytes that need not be valid UTF-8. The folder is created first because this path
    // bypasses the fixture's own writer, and a failed write returns before the counter is raised.
    void addFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        requestsFolder().createDirectory();
        ASSERT_TRUE (requestsFolder().getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
        ++written;
    }

    // The number changes only when a file is added, so a caller that needs the same name in
    // several places must take it once, before calling addFile.
    juce::String freshName() { return "f-" + juce::String (written).paddedLeft ('0', 5); }

    // Every member of a request replaced by raw JSON text, so that values the framework could
    // not produce itself (huge literals, deep nesting) reach the parser too.
    juce::String withRawMember (const juce::var& request, const juce::String& name, const juce::String& rawValue)
    {
        // A var shares its object, so without the deep copy the placeholder would end up in the
        // caller's request.
        auto copy = request.clone();
        copy.getDynamicObject()->setProperty (name, "@@RAW@@");
        // The quotes are replaced along with the placeholder, so the value lands as bare JSON:
        // "version": "@@RAW@@" with 1e999 becomes "version": 1e999.
        return juce::JSON::toString (copy, true).replace ("\"@@RAW@@\"", rawValue);
    }

    int written = 0;
};

TEST_F (BridgeHostileInput, EveryFileIsAnsweredOrRefusedAndNothingChanges)
{
    makeBridge();
    const auto before = textOf (owner.document);

    const juce::String hostileValues[]{
        "null",
        "true",
        "-1",
        "0",
        "1.5",
        "1e308",
        "1e999",
        "-1e999",
        "99999999999999999999999",
        "-9223372036854775809",
        "1e4294967297",
        "\"\"",
        "\"" + juce::String::repeatedString ("x", 20000) + "\"",
        "[]",
        "{}",
        "\"../../../etc/passwd\"",
        "\"a/b\"",
        "\"\\u0000\"",
        "\"caf\\u00e9\"",
        "\"\\ud800\"",
        juce::String::repeatedString ("[", 400) + juce::String::repeatedString ("]", 400),
        juce::String::repeatedString ("{\"a\":", 300) + "1" + juce::String::repeatedString ("}", 300),
    };

    const char* members[]{"format",      "version",          "requestId", "instanceId", "operation",     "createdAtMs",
                          "expiresAtMs", "expectedRevision", "project",   "payload",    "transactionId", "changeId"};

    // Bases whose own content cannot change the project: a read, and a change to the very same
    // project (answered without applying).
    for (auto* operation : {"get_json", "set_json", "commit", "sorne_list_output_profiles"})
    {
        // Four operations, 12 members and 22 values give 1056 files, each with a single bad member
        // in an otherwise filled request.
        for (auto* member : members)
        {
            for (auto& value : hostileValues)
            {
                const auto name = freshName();
                auto request =
                    withMembers (makeRequest (name, operation), {{"project", owner.document},
                                                                 {"expectedRevision", 1},
                                                                 {"transactionId", "t"},
                                                                 {"changeId", "c-" + name},
                                                                 {"payload", juce::var (new juce::DynamicObject())}});
                addFile (name + ".json", withRawMember (request, member, value));
            }
        }
    }

    // Truncations of a valid change at every kind of place, and random bytes.
    juce::Random random (20240611);
    const auto valid = juce::JSON::toString (
        withMembers (makeRequest ("x", "set_json"),
                     {{"project", FakeOwner::makeProject ({"Z"})}, {"expectedRevision", 1}, {"changeId", "cx"}}));

    // nextInt stays below the length, so the complete text is never written; a cut at 0 gives an
    // empty file.
    for (int i = 0; i < 120; ++i)
        addFile (freshName() + ".json", valid.substring (0, random.nextInt (valid.length())));

    for (int i = 0; i < 80; ++i)
    {
        juce::MemoryBlock bytes ((size_t)(1 + random.nextInt (3000)));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        addFile (freshName() + ".json", bytes);
    }

    // Whole-file attacks: nesting, oversize, odd names.
    addFile (freshName() + ".json", juce::String::repeatedString ("[", 1000000));
    addFile (freshName() + ".json", "{\"a\":" + juce::String::repeatedString ("-", 100) + "}");
    addFile (freshName() + ".json", "[-");
    // One byte more than 4 * 1048576.
    addFile (freshName() + ".json", juce::String::repeatedString (" ", 4194305));
    addFile ("..json", juce::JSON::toString (makeRequest (".", "get_json")));
    // The id inside the file does not match the file's own name, and it contains a path step. The
    // answer must still be named after a usable id, as the loop over the answers checks.
    addFile ("-.json", juce::JSON::toString (makeRequest ("../-", "get_json")));
    addFile ("%2e%2e.json", juce::JSON::toString (makeRequest ("%2e%2e", "get_json")));
    addFile (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9.json")),
             juce::JSON::toString (makeRequest ("ete", "get_json")));

    // The cap turns a stuck bridge into a failed check instead of an endless loop. With 1264 files
    // in all, 200 ticks suffice if a tick clears seven on average.
    for (int ticks = 0; ticks < 200 && requestsFolder().getNumberOfChildFiles (juce::File::findFiles) > 0; ++ticks)
        tick();

    EXPECT_EQ (requestsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    const auto answers = responsesFolder().findChildFiles (juce::File::findFiles, false, "*.json");
    // One answer per file: fewer would mean a request dropped in silence or two answers sharing a
    // name.
    EXPECT_EQ (answers.size(), written);

    for (auto& file : answers)
    {
        const auto response = juce::JSON::parse (file);
        ASSERT_TRUE (response.isObject()) << file.getFileName();
        EXPECT_EQ (response["format"].toString(), "tarvik-mcp-response");
        EXPECT_EQ (response["instanceId"].toString(), bridge->getInstanceId());
        EXPECT_FALSE ((bool)response["contentChanged"]) << file.getFileName();
        EXPECT_EQ (response["requestId"].toString() + ".json", file.getFileName());
    }

    // The text, the apply count and the revision are checked separately, since a change that was
    // applied and then put back would leave the text equal.
    EXPECT_EQ (textOf (owner.document), before);
    EXPECT_EQ (owner.applyCount, 0);
    EXPECT_EQ (revision(), 1);

    // Still working.
    expectOk (
        send ("after", "set_json",
              {{"project", FakeOwner::makeProject ({"After"})}, {"expectedRevision", 1}, {"changeId", "c-after"}}));
    EXPECT_EQ (textOf (owner.document), textOf (FakeOwner::makeProject ({"After"})));
}
} // namespace
} // namespace velmoran::test
