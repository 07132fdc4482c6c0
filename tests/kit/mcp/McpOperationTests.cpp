/*
 * Runs each bridge operation from request to answer against a fake owner that holds the project
 * and can be told to misbehave. Most tests send a request and compare the answer's code and
 * message, then look at the owner's document and apply count to see what really happened. Tests
 * that need other callbacks copy the owner's config, replace some of them and build a new bridge
 * from it, stopping its timer so that only the test drives it. Revisions and change ids carry over
 * from one request to the next, so the order of the sends matters.
 */
#include "McpTestSupport.h"

#include "kit/mcp/McpJson.h"

namespace velmoran::test
{
namespace
{
using BridgeOperations = BridgeFixture;

TEST_F (BridgeOperations, GetJsonReturnsTheCurrentCanonicalProject)
{
    makeBridge();
    const auto response = send ("g", "get_json");
    expectOk (response);
    EXPECT_EQ (textOf (response["project"]), textOf (owner.document));
    EXPECT_EQ (response["revision"], juce::var (1));
    // The content revision is the hash of the canonical text, so a client can work it out from the
    // project it received.
    EXPECT_EQ (response["contentRevision"].toString(), tarvik::McpJson::contentRevision (textOf (owner.document)));
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_EQ (response["changeId"].toString(), "");
}

// Two different refusals are kept apart: a project that breaks the owner's rules gives
// VALIDATION_FAILED, while one that cannot be put into canonical form gives INVALID_PROJECT.
TEST_F (BridgeOperations, ValidateJsonChecksWithoutChanging)
{
    makeBridge();

    auto response = send (
        "v1", "validate_json",
        {{"project", juce::JSON::parse (R"({"sections": [{"name": "Q", "bars": 2.0}], "activeSectionIndex": 0})")}});
    expectOk (response);
    // Looks at the raw file, because parsing it would hide whether 2.0 was written as 2. The comma
    // is there because name sorts after bars.
    EXPECT_TRUE (responsesFolder().getChildFile ("v1.json").loadFileAsString().contains ("\"bars\": 2,\r\n"));
    EXPECT_EQ (response["revision"], juce::var (1));

    response = send ("v2", "validate_json", {{"project", juce::JSON::parse (R"({"sections": []})")}});
    expectError (response, "VALIDATION_FAILED", "Project needs at least one section");

    // An infinite number cannot be sent through a var as 1e999, so the request is written as text:
    // its closing brace is cut off, the project member is added, and the last brace closes the
    // request again.
    writeRawRequest ("v3.json", juce::JSON::toString (makeRequest ("v3", "validate_json")).dropLastCharacters (1) +
                                    ", \"project\": {\"sections\": [{\"name\": \"A\", \"bars\": 1e999}]}}");
    tick();
    expectError (readResponse ("v3"), "INVALID_PROJECT", "Project contains a non-finite number");

    EXPECT_EQ (owner.applyCount, 0);
}

TEST_F (BridgeOperations, SetJsonAppliesAndUndoRestores)
{
    // The revision counts changes and does not go back: set_json takes it from 1 to 2, and the
    // undo that restores the first text takes it to 3.
    makeBridge();
    const auto original = textOf (owner.document);
    const auto edited = FakeOwner::makeProject ({"Intro", "Verse"}, 1);

    auto response = send ("s1", "set_json", {{"project", edited}, {"expectedRevision", 1}, {"changeId", "c1"}});
    expectOk (response);
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_EQ (response["changeId"].toString(), "c1");
    EXPECT_EQ (response["revision"], juce::var (2));
    EXPECT_EQ (textOf (response["project"]), textOf (edited));
    EXPECT_EQ (textOf (owner.document), textOf (edited));
    EXPECT_EQ (owner.appliedChangeIds, juce::StringArray ("c1"));
    // The presence file already shows the new revision once the answer is there.
    EXPECT_EQ (juce::JSON::parse (instanceFolder().getChildFile ("presence.json"))["revision"], juce::var (2));

    // An undo counts as a change of its own, with its own change id, which also reaches the owner.
    response = send ("u1", "undo", {{"expectedRevision", 2}, {"changeId", "c2"}});
    expectOk (response);
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_EQ (response["revision"], juce::var (3));
    EXPECT_EQ (textOf (owner.document), original);
    EXPECT_EQ (owner.appliedChangeIds, juce::StringArray ("c1", "c2"));

    // Only the set_json could be undone. The undo leaves nothing behind to undo, so a second one
    // does not bring the edit back.
    response = send ("u2", "undo", {{"expectedRevision", 3}, {"changeId", "c3"}});
    expectError (response, "NO_UNDO", "No MCP change is available to undo");
}

TEST_F (BridgeOperations, SetJsonGuards)
{
    makeBridge();
    const auto edited = FakeOwner::makeProject ({"New"});

    // The project is at revision 1, so 2 is as wrong as an outdated number would be: the match
    // must be exact.
    auto response = send ("s1", "set_json", {{"project", edited}, {"expectedRevision", 2}, {"changeId", "c1"}});
    expectError (response, "REVISION_CONFLICT", "Project revision has changed");

    response = send ("s2", "set_json",
                     {{"project", FakeOwner::makeProject ({})}, {"expectedRevision", 1}, {"changeId", "c1"}});
    expectError (response, "VALIDATION_FAILED", "Project needs at least one section");
    // The error still carries the change id, so the client can tell which change failed.
    EXPECT_EQ (response["changeId"].toString(), "c1");
    EXPECT_EQ (owner.applyCount, 0);

    // Failed changes do not use up their change id.
    expectOk (send ("s3", "set_json", {{"project", edited}, {"expectedRevision", 1}, {"changeId", "c1"}}));

    // The expected revision is right this time and the project is valid, so the used change id is
    // the only reason left to refuse.
    response = send ("s4", "set_json",
                     {{"project", FakeOwner::makeProject ({"Other"})}, {"expectedRevision", 2}, {"changeId", "c1"}});
    expectError (response, "DUPLICATE_CHANGE", "changeId has already been used");
}

TEST_F (BridgeOperations, ASetJsonThatChangesNothingIsNotAppliedButUsesItsChangeId)
{
    makeBridge();

    // The same members in another order, whole numbers written as decimals.
    const auto same = juce::JSON::parse (R"({"sections": [{"bars": 4.0, "name": "A"}, {"name": "B", "bars": 4}],
                                             "sectionPlaybackMode": "loopSection", "activeSectionIndex": 0})");

    // Both sides are compared in canonical form, where member order and 4.0 against 4 make no
    // difference.
    auto response = send ("s1", "set_json", {{"project", same}, {"expectedRevision", 1}, {"changeId", "c1"}});
    expectOk (response);
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_EQ (owner.applyCount, 0);
    EXPECT_TRUE (owner.appliedChangeIds.isEmpty());
    // Had an undo been stored here, a later undo would count as a change without altering
    // anything.
    EXPECT_FALSE (Access::hasUndo (*bridge));

    // Revision 1 is still current because nothing was applied, so the request gets past the
    // revision check and fails on the used id.
    response = send ("s2", "set_json", {{"project", same}, {"expectedRevision", 1}, {"changeId", "c1"}});
    expectError (response, "DUPLICATE_CHANGE", "changeId has already been used");
}

TEST_F (BridgeOperations, UndoRefusesWhenTheProjectChangedSince)
{
    makeBridge();
    expectOk (send ("s1", "set_json",
                    {{"project", FakeOwner::makeProject ({"New"})}, {"expectedRevision", 1}, {"changeId", "c1"}}));

    // An edit in the editor after the change.
    owner.document = FakeOwner::makeProject ({"Edited"});
    // The document was changed behind the bridge's back; the refresh makes the bridge notice it
    // and move on to a new revision.
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());

    // Sending the current revision gets the request past the revision check. What stops it is that
    // the content is no longer what the MCP change left, and undoing would throw away the editor's
    // work.
    auto response = send ("u1", "undo", {{"expectedRevision", revision()}, {"changeId", "c2"}});
    expectError (response, "UNDO_CONFLICT", "Project changed after the MCP update");
    EXPECT_EQ (textOf (owner.document), textOf (FakeOwner::makeProject ({"Edited"})));
}

TEST_F (BridgeOperations, ApplyVerifyRestore)
{
    makeBridge();
    const auto original = textOf (owner.document);
    const auto candidate = FakeOwner::makeProject ({"New"});
    int counter = 1;
    // Each call uses a fresh id for both the request and the change and asks for the revision
    // anew, since a failed apply that is put back may have moved it. The first call sends c1, the
    // second c2.
    auto setJson = [&]
    {
        const auto id = "c" + juce::String (counter++);
        return send (id, "set_json", {{"project", candidate}, {"expectedRevision", revision()}, {"changeId", id}});
    };

    // The owner stores something other than the candidate: put back and reported.
    owner.storeSomethingElse = true;
    // Success reported by the owner is not enough: the bridge exports again and compares the
    // result with the candidate.
    expectError (setJson(), "APPLY_MISMATCH", "Applied project differs from the validated candidate");
    EXPECT_EQ (textOf (owner.document), original);
    owner.storeSomethingElse = false;

    owner.failApply = true;
    expectError (setJson(), "APPLY_FAILED", "Apply refused");
    EXPECT_EQ (textOf (owner.document), original);
    owner.failApply = false;

    // A failed apply that left a changed document behind and could not be put back.
    owner.applyError = "Half done";
    auto config = owner.makeConfig();
    config.applyJson = [this] (const juce::var&)
    {
        owner.document = FakeOwner::makeProject ({"Broken"});
        return juce::Result::fail ("Half done");
    };
    // Both callbacks fail, so the changed document stays. The expected message quotes the apply's
    // error, not the restore's, because the apply is what went wrong first.
    config.restoreJson = [] (const juce::var&) { return juce::Result::fail ("No way back"); };
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);
    // The new bridge must see a whole document before the request, or the failure would not come
    // from the apply.
    owner.document = FakeOwner::makeProject ({"A"});
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());
    expectError (setJson(), "ROLLBACK_FAILED",
                 "Apply failed and the previous project could not be restored: Half done");
    // None of the failed attempts may be announced to the owner as an applied change.
    EXPECT_EQ (owner.appliedChangeIds.size(), 0);
}

TEST_F (BridgeOperations, AnExportThatFailsAfterTheApplyIsReportedAndRestored)
{
    makeBridge();
    const auto original = textOf (owner.document);

    auto config = owner.makeConfig();
    auto exportJson = config.exportJson;
    int failOnce = 0;
    // Returns a string once, when failOnce is exactly 1, and the real export otherwise. From 1 it
    // drops to 0 and then below, so the exports that follow the broken one work again.
    config.exportJson = [&] { return failOnce-- == 1 ? juce::var ("broken") : exportJson(); };
    auto applyJson = config.applyJson;
    config.applyJson = [&] (const juce::var& project)
    {
        // Arms the failure just for the first apply, so the export right after it breaks. Once an
        // apply has been counted this sets 0, and a restore that came through here would not fail
        // as well.
        failOnce = owner.applyCount == 0 ? 1 : 0;
        return applyJson (project);
    };
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);

    const auto response = send (
        "s1", "set_json", {{"project", FakeOwner::makeProject ({"New"})}, {"expectedRevision", 1}, {"changeId", "c1"}});
    // The apply itself worked, yet its result cannot be checked, so it is treated as a failure and
    // the old project is put back.
    expectError (response, "EXPORT_FAILED", "exportJson must return a JSON object");
    EXPECT_EQ (textOf (owner.document), original);
}

TEST_F (BridgeOperations, RefreshFailuresBeforeAnOperation)
{
    makeBridge();

    // Even a plain read refreshes first, so an owner that cannot export makes get_json fail
    // instead of returning an older copy.
    owner.failExport = true;
    expectError (send ("g1", "get_json"), "EXPORT_FAILED", "exportJson must return a JSON object");

    owner.failExport = false;
    // 4200000 characters of padding are already more than 4 * 1048576 = 4194304, before the rest
    // of the project is counted.
    owner.exportOverride = withMembers (owner.document, {{"pad", juce::String::repeatedString ("x", 4200000)}});
    expectError (send ("g2", "get_json"), "MESSAGE_TOO_LARGE", "Exported project exceeds the 4 MB limit");

    // A candidate over the limit is refused the same way.
    owner.exportOverride.reset();
    // The padding is 4096 characters below 4 * 1048576. That room is for the rest of the request,
    // written on one line to stay small, so that the project is what gets refused and not the
    // file.
    const auto big =
        withMembers (FakeOwner::makeProject ({"A"}), {{"pad", juce::String::repeatedString ("y", 4190208)}});
    writeRawRequest ("v.json",
                     juce::JSON::toString (withMembers (makeRequest ("v", "validate_json"), {{"project", big}}), true));
    tick();
    expectError (readResponse ("v"), "MESSAGE_TOO_LARGE", "Project exceeds the 4 MB limit");
}

TEST_F (BridgeOperations, ReadOnlyInstancesRefuseChangesOnly)
{
    // Set before the bridge is built, so it is read-only from its first request on.
    owner.description.writable = false;
    owner.description.readOnlyReason = "INSTANCE_READ_ONLY_SYNC_FOLLOWER";
    makeBridge();
    const auto project = FakeOwner::makeProject ({"New"});

    expectError (send ("s1", "set_json", {{"project", project}, {"expectedRevision", 1}, {"changeId", "c1"}}),
                 "INSTANCE_READ_ONLY_SYNC_FOLLOWER", "INSTANCE_READ_ONLY_SYNC_FOLLOWER");
    // There is nothing to undo, yet the answer is not NO_UNDO: the read-only check comes first.
    expectError (send ("u1", "undo", {{"expectedRevision", 1}, {"changeId", "c2"}}), "INSTANCE_READ_ONLY_SYNC_FOLLOWER",
                 "INSTANCE_READ_ONLY_SYNC_FOLLOWER");
    expectError (send ("p1", "prepare_set",
                       {{"project", project}, {"expectedRevision", 1}, {"changeId", "c3"}, {"transactionId", "t1"}}),
                 "INSTANCE_READ_ONLY_SYNC_FOLLOWER", "INSTANCE_READ_ONLY_SYNC_FOLLOWER");

    // Reading, validating and asking for a transaction's status change nothing, so they stay open.
    expectOk (send ("g", "get_json"));
    expectOk (send ("v", "validate_json", {{"project", project}}));
    expectOk (send ("t", "get_transaction_status"));
    EXPECT_EQ (owner.applyCount, 0);
}

TEST_F (BridgeOperations, ReadOnlyCodesComeFromTheReason)
{
    // The code is the leading run of the reason, up to the colon or space, if it starts with
    // INSTANCE_ and goes on in capitals. Other reasons, the empty one included, fall back to
    // INSTANCE_READ_ONLY.
    const std::pair<const char*, const char*> cases[]{
        {"INSTANCE_READ_ONLY_SYNC_FOLLOWER", "INSTANCE_READ_ONLY_SYNC_FOLLOWER"},
        {"INSTANCE_LOCKED: the user locked it", "INSTANCE_LOCKED"},
        {"INSTANCE_BUSY saving", "INSTANCE_BUSY"},
        {"read only while following", "INSTANCE_READ_ONLY"},
        {"LOCKED", "INSTANCE_READ_ONLY"},
        {"INSTANCE_lower", "INSTANCE_READ_ONLY"},
        {"", "INSTANCE_READ_ONLY"},
    };

    for (auto& [reason, code] : cases)
        EXPECT_EQ (Access::readOnlyCode (reason), code) << reason;

    // The prefix has 9 characters, so this reason has 129. Cut to 128 it is still taken as a code;
    // at full length it is not shortened but replaced by the general one.
    const auto longReason = "INSTANCE_" + juce::String::repeatedString ("X", 120);
    EXPECT_EQ (Access::readOnlyCode (longReason.substring (0, 128)), longReason.substring (0, 128));
    EXPECT_EQ (Access::readOnlyCode (longReason), "INSTANCE_READ_ONLY");

    // The message is the whole reason.
    owner.description.writable = false;
    owner.description.readOnlyReason = "INSTANCE_LOCKED: the user locked it";
    makeBridge();
    expectError (send ("s", "set_json",
                       {{"project", FakeOwner::makeProject ({"N"})}, {"expectedRevision", 1}, {"changeId", "c"}}),
                 "INSTANCE_LOCKED", "INSTANCE_LOCKED: the user locked it");
}

TEST_F (BridgeOperations, ProductResourceOperations)
{
    makeBridge();
    const auto payload = juce::JSON::parse (R"({"profile": "x"})");

    // Without a callback the known product operations still get an answer of their own, and each
    // send needs a new request id.
    for (auto* operation : {"sorne_list_output_profiles", "sorne_get_output_profile", "sorne_validate_output_profile",
                            "sorne_create_output_profile", "sorne_update_output_profile", "sorne_delete_output_profile",
                            "sorne_set_active_output_profile"})
        expectError (send (nextRequestId (nextId), operation, {{"payload", payload}}), "UNSUPPORTED_OPERATION",
                     "Product resource operations are not supported by this plugin");

    // With a callback: its payload, code and flag pass through; no refresh happens before it.
    Bridge::ProductResourceResponse scripted;
    juce::Result outcome = juce::Result::ok();
    juce::var seenPayload;
    auto config = owner.makeConfig();
    config.productResource =
        [&] (const juce::String&, const juce::var& given, Bridge::ProductResourceResponse& response)
    {
        seenPayload = given;
        response = scripted;
        return outcome;
    };
    bridge = std::make_unique<Bridge> (config, clock.function());
    Access::stopTimer (*bridge);

    scripted.payload = juce::JSON::parse (R"({"profiles": []})");
    scripted.contentChanged = true;
    // Taken after the new bridge is built, so exports made while building it are not counted.
    const auto exportsBefore = owner.exportCount;
    auto response = send ("p1", "sorne_list_output_profiles", {{"payload", payload}});
    expectOk (response);
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_TRUE (response["payload"]["profiles"].isArray());
    EXPECT_EQ (seenPayload["profile"].toString(), "x");
    EXPECT_EQ (owner.exportCount, exportsBefore + 1) << "only the refresh of reading the file";

    // A failure does not drop the payload: it travels with the callback's own code and message.
    outcome = juce::Result::fail ("No such profile");
    scripted.errorCode = "PROFILE_MISSING";
    response = send ("p2", "sorne_get_output_profile", {{"payload", payload}});
    EXPECT_EQ (response["errorCode"].toString(), "PROFILE_MISSING");
    EXPECT_EQ (response["errorMessage"].toString(), "No such profile");
    EXPECT_TRUE (response["payload"]["profiles"].isArray());

    // The space and the exclamation mark make this no valid identifier, so a general code takes
    // its place while the message is kept.
    scripted.errorCode = "not safe!";
    response = send ("p3", "sorne_get_output_profile", {{"payload", payload}});
    EXPECT_EQ (response["errorCode"].toString(), "PRODUCT_RESOURCE_FAILED");
    EXPECT_EQ (response["errorMessage"].toString(), "No such profile");

    outcome = juce::Result::ok();
    // The callback reports success, but an array is not an object, so the bridge turns the answer
    // into an error.
    scripted.payload = juce::Array<juce::var>{1};
    expectError (send ("p4", "sorne_get_output_profile", {{"payload", payload}}), "INVALID_PRODUCT_RESOURCE_RESPONSE",
                 "Product resource response payload must be a JSON object");
}
} // namespace
} // namespace velmoran::test
