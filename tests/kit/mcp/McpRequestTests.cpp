/*
 * Exercises the bridge's file exchange from the client's side: tests put JSON request files in the
 * requests folder, let the bridge run with a tick, then read the answer from the responses folder.
 * The fixture's bridge, fake owner and settable clock are shared within a test, so revisions, used
 * change ids and remembered answers carry over from one request to the next. A test therefore
 * creates its bridge first, and takes an answer away before it repeats that id and expects a fresh
 * file. Besides the answers, the tests check what was applied to the owner and which files remain.
 */
#include "McpTestSupport.h"

namespace velmoran::test
{
namespace
{
using BridgeRequests = BridgeFixture;

// Subfolders are not searched and the results come in no guaranteed order, so callers may count or
// scan them but not rely on positions.
juce::Array<juce::File> responseFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.json");
}

// Sends one broken request per table row through a single bridge and compares the exact code and
// message. Rows that break two rules at once also fix which check comes first.
TEST_F (BridgeRequests, ValidationRunsInOrderWithExactCodesAndMessages)
{
    makeBridge();

    // One row: the operation to build a request for, an edit that breaks it, and the error
    // expected.
    struct Case
    {
        const char* description;
        const char* operation;
        // Edits the request in place. The test clock's time is passed in so that timestamp rows
        // stay relative to the clock the bridge itself uses.
        std::function<void (juce::DynamicObject&, juce::int64 now)> change;
        const char* code;
        const char* message;
    };

    // Version 1.0 and revision 1.0 are refused although they equal a whole number, so the type
    // counts as well as the value. A creation time of now + 60000 meets the expiry and gives the
    // general timestamp error, not the "in the future" one, although it is far beyond the 5000 ms
    // allowance: the comparison with the expiry comes first. Rows with an empty edit rely on
    // makeRequest leaving the required member out.
    const Case cases[]{
        {"format missing", "get_json", [] (auto& r, auto) { r.removeProperty ("format"); }, "UNSUPPORTED_FORMAT",
         "Unsupported MCP request format"},
        {"format wrong, version wrong too", "get_json",
         [] (auto& r, auto)
         {
             // Both members are wrong, and the format error is expected, so the format is checked
             // before the version.
             r.setProperty ("format", "tarvik-mcp-response");
             r.setProperty ("version", 2);
         },
         "UNSUPPORTED_FORMAT", "Unsupported MCP request format"},
        {"version 1.0", "get_json", [] (auto& r, auto) { r.setProperty ("version", 1.0); }, "UNSUPPORTED_VERSION",
         "Unsupported MCP request version"},
        {"version text", "get_json", [] (auto& r, auto) { r.setProperty ("version", "1"); }, "UNSUPPORTED_VERSION",
         "Unsupported MCP request version"},
        {"request id unsafe", "get_json", [] (auto& r, auto) { r.setProperty ("requestId", "../x"); },
         "INVALID_REQUEST", "Request ID is invalid"},
        {"request id a number", "get_json", [] (auto& r, auto) { r.setProperty ("requestId", 5); }, "INVALID_REQUEST",
         "Request ID is invalid"},
        {"another instance", "get_json", [] (auto& r, auto) { r.setProperty ("instanceId", "0000"); }, "WRONG_INSTANCE",
         "Request targets a different plugin instance"},
        {"operation unknown", "get_json", [] (auto& r, auto) { r.setProperty ("operation", "GET_JSON"); },
         "UNSUPPORTED_OPERATION", "Unsupported MCP operation"},
        {"created missing", "get_json", [] (auto& r, auto) { r.removeProperty ("createdAtMs"); }, "INVALID_REQUEST",
         "Request timestamps are invalid"},
        {"created with a fraction", "get_json",
         [] (auto& r, auto now) { r.setProperty ("createdAtMs", (double)now + 0.5); }, "INVALID_REQUEST",
         "Request timestamps are invalid"},
        {"created zero", "get_json", [] (auto& r, auto) { r.setProperty ("createdAtMs", 0); }, "INVALID_REQUEST",
         "Request timestamps are invalid"},
        {"created equals expiry", "get_json", [] (auto& r, auto now) { r.setProperty ("createdAtMs", now + 60000); },
         "INVALID_REQUEST", "Request timestamps are invalid"},
        {"created 5001 ms ahead", "get_json", [] (auto& r, auto now) { r.setProperty ("createdAtMs", now + 5001); },
         "INVALID_REQUEST", "Request creation time is in the future"},
        {"expires now", "get_json",
         [] (auto& r, auto now)
         {
             // Creation moves back 10 ms so that it stays below the expiry; otherwise the request
             // would fail as having invalid timestamps. An expiry equal to the current time
             // already counts as expired.
             r.setProperty ("createdAtMs", now - 10);
             r.setProperty ("expiresAtMs", now);
         },
         "REQUEST_EXPIRED", "Request has expired"},
        {"expected revision 0", "get_json", [] (auto& r, auto) { r.setProperty ("expectedRevision", 0); },
         "INVALID_REQUEST", "expectedRevision is invalid"},
        {"expected revision 1.0", "set_json", [] (auto& r, auto) { r.setProperty ("expectedRevision", 1.0); },
         "INVALID_REQUEST", "expectedRevision is invalid"},
        {"payload an array", "get_json", [] (auto& r, auto) { r.setProperty ("payload", juce::Array<juce::var>{}); },
         "INVALID_REQUEST", "payload must be a JSON object"},
        {"transaction id unsafe", "get_json", [] (auto& r, auto) { r.setProperty ("transactionId", "a b"); },
         "INVALID_REQUEST", "transactionId is invalid"},
        {"change id empty", "get_json", [] (auto& r, auto) { r.setProperty ("changeId", ""); }, "INVALID_REQUEST",
         "changeId is invalid"},
        {"change id null", "get_json", [] (auto& r, auto) { r.setProperty ("changeId", juce::var()); },
         "INVALID_REQUEST", "changeId is invalid"},
        {"validate without project", "validate_json", [] (auto&, auto) {}, "INVALID_REQUEST",
         "This operation requires a project object"},
        {"set with an array project", "set_json",
         [] (auto& r, auto) { r.setProperty ("project", juce::Array<juce::var>{}); }, "INVALID_REQUEST",
         "This operation requires a project object"},
        {"set without revision", "set_json",
         [] (auto& r, auto)
         {
             // Project and change id are supplied so that the missing revision is the one thing
             // left to complain about.
             r.setProperty ("project", FakeOwner::makeProject ({"A"}));
             r.setProperty ("changeId", "c");
         },
         "INVALID_REQUEST", "This operation requires expectedRevision"},
        {"undo without revision", "undo", [] (auto& r, auto) { r.setProperty ("changeId", "c"); }, "INVALID_REQUEST",
         "This operation requires expectedRevision"},
        {"commit without transaction", "commit", [] (auto&, auto) {}, "INVALID_REQUEST",
         "This operation requires transactionId"},
        {"prepare without transaction", "prepare_set",
         [] (auto& r, auto)
         {
             // With project and revision in place, the missing transaction id is what gets
             // reported.
             r.setProperty ("project", FakeOwner::makeProject ({"A"}));
             r.setProperty ("expectedRevision", 1);
         },
         "INVALID_REQUEST", "This operation requires transactionId"},
        {"undo without change id", "undo", [] (auto& r, auto) { r.setProperty ("expectedRevision", 1); },
         "INVALID_REQUEST", "This operation requires changeId"},
        {"product resource without payload", "sorne_list_output_profiles", [] (auto&, auto) {}, "INVALID_REQUEST",
         "This operation requires a payload object"},
    };

    for (auto& c : cases)
    {
        // Each row needs a new id, because a repeated one would get its remembered answer instead
        // of being validated.
        const auto id = nextRequestId (nextId);
        auto request = makeRequest (id, c.operation);
        // The pointer leads to the object that request itself holds, so the edit ends up in the
        // file written next.
        c.change (*request.getDynamicObject(), clock.ms);

        writeRequestFile (id + ".json", request);
        tick();
        const auto response = readResponse (id);
        // Names the row in any failure reported by the checks below, until this pass of the loop
        // ends.
        SCOPED_TRACE (c.description);
        expectError (response, c.code, c.message);
        // The answer carries the id from the file name, even in the rows whose requestId is "../x"
        // or 5.
        EXPECT_EQ (response["requestId"].toString(), id);
        // The bridge reports its own instance, also to the request that was addressed to "0000".
        EXPECT_EQ (response["instanceId"].toString(), bridge->getInstanceId());
        EXPECT_EQ (response["revision"], juce::var (1));
        // A refused request is removed as well, so it is not picked up again on the next tick.
        EXPECT_FALSE (requestsFolder().getChildFile (id + ".json").exists());
    }

    // Covers the whole table, including the set, undo and commit rows: no refused request reached
    // the owner.
    EXPECT_EQ (owner.applyCount, 0);
}

TEST_F (BridgeRequests, ResponsesHaveTheDocumentedMembersAndEchoWhatWasRead)
{
    makeBridge();

    // The operation and change id read before a failure are echoed, an invalid change id included.
    auto response = send (withMembers (makeRequest ("r1", "set_json"), {{"changeId", "bad id"}}));
    expectError (response, "INVALID_REQUEST", "changeId is invalid");
    EXPECT_EQ (response["operation"].toString(), "set_json");
    EXPECT_EQ (response["changeId"].toString(), "bad id");

    // Listed in the order in which they must appear in the answer, not just as a set of names.
    const char* members[]{"format",  "version",  "requestId",       "instanceId",     "operation",
                          "ok",      "revision", "contentRevision", "contentChanged", "changeId",
                          "project", "payload",  "errorCode",       "errorMessage"};
    auto& properties = response.getDynamicObject()->getProperties();
    // Must stop the test on a mismatch, since the loop below indexes members with the number of
    // properties and would run past the array if there were more than 14.
    ASSERT_EQ (properties.size(), (int)std::size (members));

    // JUCE keeps properties in insertion order, so comparing by index checks the order in the
    // parsed file.
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), members[i]);

    EXPECT_EQ (response["format"].toString(), "tarvik-mcp-response");
    // Even a failed request gets an object here, so a client can look into payload without testing
    // for null.
    EXPECT_TRUE (response["payload"].isObject());
    EXPECT_EQ (response["contentRevision"].toString(), Access::current (*bridge).contentRevision);

    // Creation 5000 ms ahead of the clock is still accepted.
    response = send (withMembers (makeRequest ("r2", "get_json"), {{"createdAtMs", clock.ms + 5000}}));
    expectOk (response);
}

// Covers both the order within a tick and the limit per tick, which leaves the surplus waiting for
// the next one.
TEST_F (BridgeRequests, FilesAreAnsweredInNameOrderAtMost32PerTick)
{
    makeBridge();

    // Three changes against revision 1: only the first in name order can succeed.
    for (auto* id : {"c", "a", "b"})
        writeRequestFile (juce::String (id) + ".json",
                          withMembers (makeRequest (id, "set_json"), {{"project", FakeOwner::makeProject ({id})},
                                                                      {"expectedRevision", 1},
                                                                      {"changeId", juce::String ("change-") + id}}));
    // One tick takes all three, although they were written as c, a, b. Request a moves the
    // revision from 1 to 2, so b and c, which still expect 1, conflict. Their change ids differ,
    // which rules out a duplicate error.
    tick();

    expectOk (readResponse ("a"));
    expectError (readResponse ("b"), "REVISION_CONFLICT", "Project revision has changed");
    expectError (readResponse ("c"), "REVISION_CONFLICT", "Project revision has changed");

    // The zero padding makes name order equal number order; unpadded, "many-10" would sort before
    // "many-2".
    for (int i = 0; i < 40; ++i)
        writeRequestFile ("many-" + juce::String (i).paddedLeft ('0', 2) + ".json",
                          makeRequest ("many-" + juce::String (i).paddedLeft ('0', 2), "get_json"));

    tick();
    // Of 40 files, 00 to 31 are answered and 32 to 39 remain, which makes 8.
    EXPECT_EQ (requestsFolder().getNumberOfChildFiles (juce::File::findFiles), 8);
    EXPECT_TRUE (responsesFolder().getChildFile ("many-31.json").existsAsFile());
    EXPECT_FALSE (responsesFolder().getChildFile ("many-32.json").existsAsFile());

    tick();
    EXPECT_EQ (requestsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (responsesFolder().getChildFile ("many-39.json").existsAsFile());
}

TEST_F (BridgeRequests, OnlyNamesEndingInLowerCaseJsonAreRequests)
{
    makeBridge();

    const auto request = juce::JSON::toString (makeRequest ("x", "get_json"));
    // The three names must be separate files, so this needs a file system that distinguishes upper
    // and lower case.
    for (auto* name : {"x.JSON", "x.Json", "x.json"})
        writeRawRequest (name, request);

    tick();

    expectOk (readResponse ("x"));
    EXPECT_EQ (responseFiles (responsesFolder()).size(), 1);
    EXPECT_FALSE (requestsFolder().getChildFile ("x.json").exists());

    // The other spellings are left in place with their content unchanged, rather than removed as
    // bad requests.
    for (auto* name : {"x.JSON", "x.Json"})
        EXPECT_EQ (requestsFolder().getChildFile (name).loadFileAsString(), request) << name;
}

TEST_F (BridgeRequests, RequestFileSizeLimits)
{
    makeBridge();

    // There is no content to take an id from, so the answer is found under the file's name.
    writeRawRequest ("empty.json", "");
    tick();
    expectError (readResponse ("empty"), "INVALID_REQUEST", "Request file is empty");

    // Exactly 4 MiB is read (padded with white space inside a valid request); one more byte is not.
    const auto text = juce::JSON::toString (makeRequest ("exact", "get_json"), true);
    // The closing brace is dropped, the spaces go in, and the brace is put back, so the size is
    // the text's bytes plus the padding. A text of 300 bytes gets 4194004 spaces: 299 + 4194004 +
    // 1 = 4194304.
    const auto padding = 4194304 - (int)text.getNumBytesAsUTF8();
    writeRawRequest ("exact.json", text.dropLastCharacters (1) + juce::String::repeatedString (" ", padding) + "}");
    // Confirms that the file sits exactly on the limit; otherwise the accepted answer would prove
    // nothing about the boundary.
    ASSERT_EQ (requestsFolder().getChildFile ("exact.json").getSize(), 4194304);
    tick();
    expectOk (readResponse ("exact"));

    const auto textOver = juce::JSON::toString (makeRequest ("over", "get_json"), true);
    // Same construction with a total of 4194305, the smallest size that is refused.
    writeRawRequest ("over.json", textOver.dropLastCharacters (1) +
                                      juce::String::repeatedString (" ", 4194305 - (int)textOver.getNumBytesAsUTF8()) +
                                      "}");
    tick();
    expectError (readResponse ("over"), "MESSAGE_TOO_LARGE", "Request exceeds the 4 MB limit");
}

TEST_F (BridgeRequests, AFileNamedAfterAnotherIdIsAnsweredUnderItsOwnName)
{
    makeBridge();

    // "y" has been answered already; a file x.json that claims to be "y" must not overwrite that.
    expectOk (send ("y", "get_json"));
    // Kept as text so that the later comparison notices any rewrite of the file, not just a
    // changed result.
    const auto answerForY = responsesFolder().getChildFile ("y.json").loadFileAsString();

    writeRequestFile ("x.json", makeRequest ("y", "get_json"));
    tick();

    const auto answerForX = readResponse ("x");
    expectError (answerForX, "INVALID_REQUEST", "Request filename must match requestId");
    EXPECT_EQ (answerForX["requestId"].toString(), "x");
    EXPECT_EQ (responsesFolder().getChildFile ("y.json").loadFileAsString(), answerForY);
    EXPECT_FALSE (requestsFolder().getChildFile ("x.json").exists());

    // Neither id is blocked for a genuine request once the client has taken the answers away.
    ASSERT_TRUE (responsesFolder().getChildFile ("x.json").deleteFile());
    expectOk (send ("x", "get_json"));

    // Here the claimed id has not been answered before. Being named in someone else's file must
    // not mark "w" as used, so its own request still succeeds.
    writeRequestFile ("z.json", makeRequest ("w", "get_json"));
    tick();
    expectError (readResponse ("z"), "INVALID_REQUEST", "Request filename must match requestId");
    expectOk (send ("w", "get_json"));
}

TEST_F (BridgeRequests, UnsafeFileNamesAreAnsweredUnderARandomId)
{
    makeBridge();

    // One claims a different id, the other none that is valid.
    for (auto* name : {".hidden.json", "a b.json"})
    {
        // The hidden file claims an acceptable id that differs from its name. The other claims "a
        // b", which matches its name but is not a valid id.
        auto request = makeRequest (name[0] == '.' ? "not-this" : "a b", "get_json");
        writeRequestFile (name, request);
        tick();
        EXPECT_FALSE (requestsFolder().getChildFile (name).exists()) << name;
    }

    // The ids are not known in advance, so the answers have to be found by listing the folder.
    const auto answers = responseFiles (responsesFolder());
    ASSERT_EQ (answers.size(), 2);

    for (auto& file : answers)
    {
        const auto response = juce::JSON::parse (file);
        EXPECT_EQ (file.getFileNameWithoutExtension(), response["requestId"].toString());
        // Neither "not-this" nor "a b" is this long, so the id was generated and not taken from
        // the request.
        EXPECT_EQ (response["requestId"].toString().length(), 36);
        EXPECT_EQ (response["errorCode"].toString(), "INVALID_REQUEST");
        // The listing order is open, so either message is accepted for either file.
        EXPECT_TRUE (response["errorMessage"] == "Request filename must match requestId" ||
                     response["errorMessage"] == "Request ID is invalid");
    }
}

TEST_F (BridgeRequests, RepeatedRequestIdsAreNeverExecutedTwice)
{
    makeBridge();
    const auto setRequest =
        withMembers (makeRequest ("once", "set_json"),
                     {{"project", FakeOwner::makeProject ({"New"})}, {"expectedRevision", 1}, {"changeId", "c1"}});
    const auto first = send (setRequest);
    expectOk (first);
    EXPECT_EQ (owner.applyCount, 1);

    // While the answer is still there the repeat is just removed.
    writeRequestFile ("once.json", setRequest);
    tick();
    EXPECT_FALSE (requestsFolder().getChildFile ("once.json").exists());
    EXPECT_EQ (owner.applyCount, 1);

    // Once the answer was taken away, the cached answer comes back unchanged even though the
    // project has moved on meanwhile.
    owner.document = FakeOwner::makeProject ({"Edited"});
    // Without this the repeat would merely be removed, as in the step above, and no replay would
    // be written.
    ASSERT_TRUE (responsesFolder().getChildFile ("once.json").deleteFile());
    const auto replay = send (setRequest);
    // Compares the complete answers, so the replay also has to carry the original revision and not
    // the current one.
    EXPECT_EQ (juce::JSON::toString (replay), juce::JSON::toString (first));
    EXPECT_EQ (owner.applyCount, 1);

    // After 256 newer answers it is forgotten and runs again (its change id is used up by now).
    for (int i = 0; i < 256; ++i)
    {
        // New ids are needed because a replayed answer would not count as a newer one.
        const auto id = nextRequestId (nextId);
        send (id, "get_json");
        responsesFolder().getChildFile (id + ".json").deleteFile();
    }

    // The replay above published this file again, so it has to be taken away a second time.
    ASSERT_TRUE (responsesFolder().getChildFile ("once.json").deleteFile());
    owner.document = FakeOwner::makeProject ({"Edited"});
    // The current revision is filled in so that a revision conflict cannot hide the duplicate
    // change id. Getting this error instead of the earlier success shows that the cached answer is
    // gone.
    const auto again = send (withMembers (setRequest, {{"expectedRevision", revision()}}));
    expectError (again, "DUPLICATE_CHANGE", "changeId has already been used");
}

TEST_F (BridgeRequests, SymbolicLinksAreRefusedAndRemovedWithoutTouchingTheirTarget)
{
    makeBridge();

    // The target holds a well-formed request whose id matches the link's name, so the link itself
    // is the reason for the refusal.
    const auto target = home->home().getChildFile ("target.json");
    ASSERT_TRUE (target.replaceWithText (juce::JSON::toString (makeRequest ("z", "get_json"))));
    // The links are created directly in this folder, so it has to exist beforehand.
    requestsFolder().createDirectory();
    ASSERT_TRUE (target.createSymbolicLink (requestsFolder().getChildFile ("z.json"), true));
    // Nothing exists under "nowhere". The link must still be noticed, although a check that
    // follows it would find no file.
    ASSERT_TRUE (home->home().getChildFile ("nowhere").createSymbolicLink (
        requestsFolder().getChildFile ("dangling.json"), true));

    tick();

    expectError (readResponse ("z"), "INVALID_REQUEST", "Request files cannot be symbolic links");
    expectError (readResponse ("dangling"), "INVALID_REQUEST", "Request files cannot be symbolic links");
    // Asks about the link itself, because exists() follows links and would be false for the
    // dangling one even if it were still there.
    EXPECT_FALSE (requestsFolder().getChildFile ("z.json").isSymbolicLink());
    EXPECT_FALSE (requestsFolder().getChildFile ("dangling.json").isSymbolicLink());
    EXPECT_TRUE (target.existsAsFile());
}

TEST_F (BridgeRequests, AnOversizedAnswerBecomesAReadableErrorAndIsNotReplayed)
{
    int calls = 0;
    auto config = owner.makeConfig();
    // Stands in for a product operation that succeeds and changes content, but whose 9 MiB payload
    // is above the 8 MB response limit. The counter shows how often it really ran.
    config.productResource = [&calls] (const juce::String&, const juce::var&, Bridge::ProductResourceResponse& response)
    {
        ++calls;
        response.payload = withMembers (juce::var (new juce::DynamicObject()),
                                        {{"blob", juce::String::repeatedString ("x", 9 * 1048576)}});
        response.contentChanged = true;
        return juce::Result::ok();
    };

    // Built here because the configuration needs the callback above. The timer is stopped so that
    // requests are handled just when the test ticks.
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);

    // This operation requires a payload object, so an empty one is sent to get past validation.
    const auto request = withMembers (makeRequest ("huge", "sorne_list_output_profiles"),
                                      {{"payload", juce::var (new juce::DynamicObject())}});
    // The flag stays, so that a client knows whether something changed.
    const auto expectSubstitute = [] (const juce::var& response)
    {
        EXPECT_FALSE ((bool)response["ok"]);
        EXPECT_EQ (response["errorCode"].toString(), "MESSAGE_TOO_LARGE");
        EXPECT_EQ (response["errorMessage"].toString(), "Response exceeds the 8 MB limit");
        EXPECT_TRUE ((bool)response["contentChanged"]);
        // The large payload is replaced by an empty object, which keeps the member's type for the
        // client.
        EXPECT_EQ (response["payload"].getDynamicObject()->getProperties().size(), 0);
    };

    auto response = send (request);
    expectSubstitute (response);
    EXPECT_EQ (response["operation"].toString(), "sorne_list_output_profiles");
    EXPECT_EQ (bridge->getLastError(), "MCP JSON output exceeds the 8 MB limit");
    // The substitute counts as an answer, so the request file is removed and not retried.
    EXPECT_FALSE (requestsFolder().getChildFile ("huge.json").exists());

    // A repeat gets the same small error, without running the operation again.
    ASSERT_TRUE (responsesFolder().getChildFile ("huge.json").deleteFile());
    expectSubstitute (send (request));
    EXPECT_EQ (calls, 1);
}

TEST_F (BridgeRequests, AnAnswerThatCannotBePublishedIsNotExecutedAgainOnEveryTick)
{
    makeBridge();

    // Something in the way of the response file.
    ASSERT_TRUE (responsesFolder().getChildFile ("blocked.json").getChildFile ("x").create().wasOk());

    const auto request =
        withMembers (makeRequest ("blocked", "set_json"),
                     {{"project", FakeOwner::makeProject ({"New"})}, {"expectedRevision", 1}, {"changeId", "c1"}});
    // The response name is now taken by a folder with something in it, so the answer cannot be
    // written there as a file.
    writeRequestFile ("blocked.json", request);
    tick();

    // The change is applied before the answer is written, so a failed write does not undo it.
    EXPECT_EQ (owner.applyCount, 1);
    EXPECT_EQ (bridge->getLastError(),
               "Could not publish MCP JSON file: " + responsesFolder().getChildFile ("blocked.json").getFullPathName());
    // The request stays while no answer is out; this is what lets a later tick try again.
    EXPECT_TRUE (requestsFolder().getChildFile ("blocked.json").existsAsFile());

    // Each of these ticks finds the request file still waiting. The owner's counts must stay at
    // one, or a blocked answer would apply the same change repeatedly.
    for (int i = 0; i < 5; ++i)
        tick();

    EXPECT_EQ (owner.applyCount, 1);
    EXPECT_EQ (owner.appliedChangeIds.size(), 1);

    // Once the way is clear the client learns that its answer was lost, and that the project changed.
    ASSERT_TRUE (responsesFolder().getChildFile ("blocked.json").deleteRecursively());
    // No new request is written: the file left behind is enough to get the answer out.
    tick();
    const auto response = readResponse ("blocked");
    EXPECT_FALSE ((bool)response["ok"]);
    EXPECT_EQ (response["errorCode"].toString(), "RESPONSE_WRITE_FAILED");
    EXPECT_EQ (response["errorMessage"].toString(), "Response could not be written");
    // Although ok is false, this flag and the revision, up from 1 to 2, tell the client that its
    // change took effect and should not simply be sent again.
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_EQ (response["changeId"].toString(), "c1");
    EXPECT_EQ (response["revision"], juce::var (2));
    // With an answer finally published, the request is finished and its file goes.
    EXPECT_FALSE (requestsFolder().getChildFile ("blocked.json").exists());
}
} // namespace
} // namespace velmoran::test
