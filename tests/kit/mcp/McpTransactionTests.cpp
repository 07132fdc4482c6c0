/*
 * Drives transactions through request files: a prepared candidate waits in the bridge, commit
 * applies it, finalize keeps it, and rollback or abort puts the earlier project back. The bridge
 * holds one active transaction at a time under a lease. The test clock moves only when a test
 * moves it, so the ends of leases are met to the millisecond. Each helper request runs a tick of
 * its own. The second fixture starts from a project the strict checks refuse, to show that the way
 * back takes the owner's restore path.
 */
#include "McpTestSupport.h"

#include "kit/mcp/McpJson.h"

namespace velmoran::test
{
namespace
{
class BridgeTransactions : public BridgeFixture
{
protected:
    // Takes the expected revision from the bridge at the moment of the call, so a refusal comes
    // from the ids or the active transaction and not from a stale number.
    juce::var prepare (const juce::String& transactionId, const juce::var& project, const juce::String& changeId)
    {
        return send (nextRequestId (nextId), "prepare_set",
                     {{"project", project},
                      {"expectedRevision", revision()},
                      {"changeId", changeId},
                      {"transactionId", transactionId}});
    }

    juce::var step (const juce::String& operation, const juce::String& transactionId)
    {
        return send (nextRequestId (nextId), operation, {{"transactionId", transactionId}});
    }

    // Asking is itself a request with its own tick, so it can set off timer work that is due at
    // the current time.
    juce::var status() { return send (nextRequestId (nextId), "get_transaction_status")["payload"]; }

    // The seconds pass without requests: one tick at the given time.
    void tickAt (juce::int64 ms)
    {
        clock.ms = ms;
        tick();
    }
};

// Counted from the prepare: its lease runs to 30 s, the commit at 1 s replaces it with one to 31
// s, and the repeated commit at 2 s leaves that alone. Finalize at 2 s opens a rollback window to
// 32 s, so the rollback at 31 s succeeds although the commit lease alone would be over.
TEST_F (BridgeTransactions, PrepareCommitFinalizeThenRollbackWithinTheWindow)
{
    makeBridge();
    const auto original = textOf (owner.document);
    const auto candidate = FakeOwner::makeProject ({"Chorus"});

    auto response = prepare ("t1", candidate, "c1");
    expectOk (response);
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_EQ (textOf (response["project"]), original);
    EXPECT_EQ (owner.applyCount, 0);

    auto state = status();
    EXPECT_EQ (state["phase"].toString(), "PREPARED");
    EXPECT_EQ ((juce::int64)state["leaseUntilMs"], clock.ms + 30000);
    EXPECT_EQ (state["nextRevision"], juce::var (2));
    EXPECT_EQ (textOf (state["nextJson"]), textOf (candidate));

    clock.ms += 1000;
    response = step ("commit", "t1");
    expectOk (response);
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_EQ (response["changeId"].toString(), "c1");
    EXPECT_EQ (textOf (owner.document), textOf (candidate));
    EXPECT_EQ (owner.appliedChangeIds, juce::StringArray ("c1"));
    const auto commitLease = clock.ms + 30000;
    EXPECT_EQ ((juce::int64)status()["leaseUntilMs"], commitLease);

    // A repeated commit answers the same and does not renew the lease.
    clock.ms += 1000;
    const auto repeat = step ("commit", "t1");
    expectOk (repeat);
    // The repeat reports contentChanged again though the owner is not called a second time, so a
    // client that lost the first answer gets the same one.
    EXPECT_TRUE ((bool)repeat["contentChanged"]);
    EXPECT_EQ (textOf (repeat["project"]), textOf (candidate));
    EXPECT_EQ ((juce::int64)status()["leaseUntilMs"], commitLease);
    EXPECT_EQ (owner.applyCount, 1);

    response = step ("finalize", "t1");
    expectOk (response);
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_EQ (status()["phase"].toString(), "IDLE");
    // Finalizing leaves an undo step for the change; the rollback below takes it away again.
    EXPECT_TRUE (Access::hasUndo (*bridge));
    expectOk (step ("finalize", "t1"));

    // The window is the later of 30 s after finalizing and the lease: rollback 29 s later works.
    clock.ms += 29000;
    response = step ("rollback", "t1");
    expectOk (response);
    EXPECT_TRUE ((bool)response["contentChanged"]);
    EXPECT_EQ (textOf (owner.document), original);
    EXPECT_FALSE (Access::hasUndo (*bridge));

    response = step ("rollback", "t1");
    expectOk (response);
    EXPECT_FALSE ((bool)response["contentChanged"]);

    expectError (step ("commit", "t1"), "DUPLICATE_TRANSACTION", "transactionId has already completed");
}

TEST_F (BridgeTransactions, RollbackAndAbortBehaveAlikeInEveryPhase)
{
    for (auto* operation : {"rollback", "abort_transaction"})
    {
        SCOPED_TRACE (operation);
        // The bridge is new in each pass, so the ids p and q are free again. The owner is the same
        // one, and its document is back at the start because the committed change was rolled back.
        makeBridge();
        const auto original = textOf (owner.document);

        // Prepared: ends, nothing applied.
        expectOk (prepare ("p", FakeOwner::makeProject ({"X"}), juce::String ("cp-") + operation));
        auto response = step (operation, "p");
        expectOk (response);
        EXPECT_FALSE ((bool)response["contentChanged"]);
        EXPECT_EQ (owner.applyCount, 0);

        // Committed: the earlier project is put back.
        expectOk (prepare ("q", FakeOwner::makeProject ({"Y"}), juce::String ("cq-") + operation));
        expectOk (step ("commit", "q"));
        response = step (operation, "q");
        expectOk (response);
        EXPECT_TRUE ((bool)response["contentChanged"]);
        EXPECT_EQ (textOf (owner.document), original);

        expectError (step ("finalize", "q"), "DUPLICATE_TRANSACTION", "transactionId has already completed");
        // An id the bridge has not met is told apart from one that has ended.
        expectError (step (operation, "never"), "TRANSACTION_NOT_FOUND", "Transaction is not active");

        // Done here because makeBridge would build the next bridge before destroying this one. The
        // count is cleared as well, since the commit of q raised it and the next pass expects 0
        // after its prepare.
        bridge.reset();
        owner.applyCount = 0;
    }
}

TEST_F (BridgeTransactions, GuardsOfEachStep)
{
    makeBridge();
    expectError (step ("commit", "t1"), "TRANSACTION_NOT_FOUND", "Transaction is not prepared");
    expectError (step ("finalize", "t1"), "TRANSACTION_NOT_FOUND", "Transaction is not active");

    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));

    // While active: other transactions and one-step changes are busy, reads still work.
    expectError (prepare ("t2", FakeOwner::makeProject ({"Y"}), "c2"), "TRANSACTION_BUSY",
                 "Another MCP transaction is active");
    // Revision 1 is still current, as a prepare does not change the document; the refusal comes
    // from the active transaction.
    expectError (send ("s", "set_json",
                       {{"project", FakeOwner::makeProject ({"Z"})}, {"expectedRevision", 1}, {"changeId", "c3"}}),
                 "TRANSACTION_BUSY", "Another MCP transaction is active");
    expectError (step ("commit", "t2"), "TRANSACTION_BUSY", "Another MCP transaction is active");
    expectOk (send ("g", "get_json"));
    expectOk (send ("v", "validate_json", {{"project", FakeOwner::makeProject ({"Z"})}}));

    expectError (step ("finalize", "t1"), "TRANSACTION_NOT_COMMITTED", "Transaction must be committed first");
    expectError (send (nextRequestId (nextId), "commit", {{"transactionId", "t1"}, {"changeId", "other"}}),
                 "CHANGE_ID_MISMATCH", "changeId does not match the transaction");

    // The change id of a prepare is used up, and so is the transaction id once it ended.
    expectOk (step ("rollback", "t1"));
    // These two calls each reuse one id and pair it with a fresh one, t1 with c9 and then t3 with
    // c1, so the error points at the reused id.
    expectError (prepare ("t1", FakeOwner::makeProject ({"X"}), "c9"), "DUPLICATE_TRANSACTION",
                 "transactionId has already been used");
    expectError (prepare ("t3", FakeOwner::makeProject ({"X"}), "c1"), "DUPLICATE_CHANGE",
                 "changeId has already been used");

    auto state = status();
    EXPECT_EQ (state["phase"].toString(), "IDLE");
    EXPECT_TRUE (state["nextJson"].isVoid());
    EXPECT_EQ (state["nextRevision"], juce::var (0));
    EXPECT_EQ (state["transactionId"].toString(), "");
}

TEST_F (BridgeTransactions, CommitNoticesChangesSincePrepareEvenWhenReverted)
{
    makeBridge();
    const auto original = owner.document;
    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));

    // The owner reports no revision here, so the bridge learns of an edit by exporting. The
    // refresh is its one look at the edited document; without it the content at commit would equal
    // the content at prepare and the conflict would go unnoticed.
    owner.document = FakeOwner::makeProject ({"Edited"});
    ASSERT_TRUE (Access::refresh (*bridge).wasOk());
    owner.document = original;

    expectError (step ("commit", "t1"), "TRANSACTION_CONFLICT", "Project changed after prepare_set");
    EXPECT_EQ (owner.applyCount, 0);
}

TEST_F (BridgeTransactions, ACandidateEqualToTheProjectCommitsWithoutApplying)
{
    makeBridge();
    expectOk (prepare ("t1", owner.document, "c1"));

    // Nothing differs, so the commit succeeds without calling the owner, reports no applied change
    // and leaves finalize no undo step to offer.
    auto response = step ("commit", "t1");
    expectOk (response);
    EXPECT_FALSE ((bool)response["contentChanged"]);
    EXPECT_EQ (owner.applyCount, 0);
    EXPECT_TRUE (owner.appliedChangeIds.isEmpty());

    expectOk (step ("finalize", "t1"));
    EXPECT_FALSE (Access::hasUndo (*bridge));
}

TEST_F (BridgeTransactions, LeasesEndTransactionsOnTheTimer)
{
    makeBridge();
    const auto original = textOf (owner.document);
    const auto start = clock.ms;

    // A prepared transaction left alone ends quietly; a late commit finds it completed.
    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));
    // The end of a lease already counts as over: prepared at start, the transaction is gone at
    // exactly start + 30000. The commit lease below behaves alike, holding at 29999 and ending at
    // 30000.
    tickAt (start + 30000);
    auto state = status();
    EXPECT_EQ (state["phase"].toString(), "IDLE");
    EXPECT_EQ (state["lastRecoveryTransactionId"].toString(), "t1");
    EXPECT_EQ (state["lastRecoveryError"].toString(), "");
    expectError (step ("commit", "t1"), "DUPLICATE_TRANSACTION", "transactionId has already completed");

    // A committed one is rolled back 30 s after its commit.
    expectOk (prepare ("t2", FakeOwner::makeProject ({"Y"}), "c2"));
    const auto commitAt = clock.ms;
    expectOk (step ("commit", "t2"));
    tickAt (commitAt + 29999);
    EXPECT_EQ (status()["phase"].toString(), "COMMITTED");
    tickAt (commitAt + 30000);
    state = status();
    EXPECT_EQ (state["phase"].toString(), "IDLE");
    EXPECT_EQ (state["lastRecoveryTransactionId"].toString(), "t2");
    EXPECT_EQ (state["lastRecoveryError"].toString(), "");
    EXPECT_EQ (textOf (owner.document), original);
    // The id is reported twice, for the commit and for the automatic rollback. c1 is absent
    // because t1 was not applied.
    EXPECT_EQ (owner.appliedChangeIds, juce::StringArray ("c2", "c2"));
    // The project is already back, so asking for that again succeeds. t3 below ends without a
    // rollback and gets an error instead.
    expectOk (step ("rollback", "t2"));

    // One edited after its commit is left as it is.
    expectOk (prepare ("t3", FakeOwner::makeProject ({"Z"}), "c3"));
    expectOk (step ("commit", "t3"));
    // The document no longer equals the committed project at the next tick, and putting the
    // earlier one back would wipe out this edit.
    owner.document = FakeOwner::makeProject ({"Edited"});
    tickAt (clock.ms + 30000);
    state = status();
    EXPECT_EQ (state["phase"].toString(), "IDLE");
    EXPECT_EQ (state["lastRecoveryError"].toString(),
               "Committed project changed independently; automatic rollback was skipped");
    EXPECT_EQ (textOf (owner.document), textOf (FakeOwner::makeProject ({"Edited"})));
    expectError (step ("rollback", "t3"), "DUPLICATE_TRANSACTION", "transactionId has already completed");
}

TEST_F (BridgeTransactions, ALeaseRunningOutDuringTheTickThatReadsTheRequestAnswersExpired)
{
    makeBridge();
    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));
    const auto lease = (juce::int64)status()["leaseUntilMs"];

    // The tick starts a millisecond before the lease ends, so the timer leaves the transaction
    // alone; by the time the commit itself looks at the clock the lease is over.
    writeRequestFile ("late.json", withMembers (makeRequest ("late", "commit"), {{"transactionId", "t1"}}));
    clock.ms = lease - 1;
    // The first reading gives lease - 1 and moves the clock to lease, so later readings in the
    // tick are past the limit. The request itself lasts 60 s against the lease's 30 s, so it is
    // the transaction that has expired.
    clock.advancePerReading = 1;
    tick();
    clock.advancePerReading = 0;

    expectError (readResponse ("late"), "TRANSACTION_EXPIRED", "Transaction has expired");
    EXPECT_EQ (owner.applyCount, 0);
}

TEST_F (BridgeTransactions, FinalizedTransactionsCanBeRolledBackOnlyWithinTheirWindow)
{
    makeBridge();
    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));
    expectOk (step ("commit", "t1"));
    expectOk (step ("finalize", "t1"));
    const auto finalizedAt = clock.ms;

    // Commit and finalize happen at one time, so the lease and the window end together at
    // finalizedAt + 30000, and that moment is already outside. The committed project stays.
    tickAt (finalizedAt + 30000);
    expectError (step ("rollback", "t1"), "DUPLICATE_TRANSACTION", "transactionId has already completed");
    EXPECT_EQ (textOf (owner.document), textOf (FakeOwner::makeProject ({"X"})));
}

TEST_F (BridgeTransactions, UndoAfterFinalizeThenRollbackConflicts)
{
    makeBridge();
    const auto original = textOf (owner.document);
    expectOk (prepare ("t1", FakeOwner::makeProject ({"X"}), "c1"));
    expectOk (step ("commit", "t1"));
    expectOk (step ("finalize", "t1"));

    expectOk (send ("u", "undo", {{"expectedRevision", revision()}, {"changeId", "c2"}}));
    EXPECT_EQ (textOf (owner.document), original);
    // The document already equals what a rollback would restore, yet the request is refused: the
    // committed project it would replace is no longer the current one.
    expectError (step ("rollback", "t1"), "ROLLBACK_CONFLICT", "Project changed after finalize");
}

TEST_F (BridgeTransactions, OldTransactionIdsAreForgottenAfter256Newer)
{
    makeBridge();
    expectOk (prepare ("old", FakeOwner::makeProject ({"X"}), "c-old"));
    expectOk (step ("rollback", "old"));

    // The ids t0 to t255 push "old" out of the bridge's memory. Each is rolled back before the
    // next prepare, since a second active transaction would be refused as busy, and none is
    // committed, so the document stays as it is.
    for (int i = 0; i < 256; ++i)
    {
        const auto id = "t" + juce::String (i);
        expectOk (prepare (id, FakeOwner::makeProject ({"X"}), "c" + juce::String (i)));
        expectOk (step ("rollback", id));
    }

    expectOk (prepare ("old", FakeOwner::makeProject ({"X"}), "c-new"));
}

//==============================================================================
// A new document can export what the strict checks refuse (here: no sections). Undo and
// rollback must still put it back, through the owner's restore path.
class BridgeRestores : public BridgeTransactions
{
protected:
    void SetUp() override
    {
        BridgeTransactions::SetUp();
        owner.document = FakeOwner::makeProject ({});
        original = textOf (owner.document);
    }

    juce::String original;
};

TEST_F (BridgeRestores, UndoAndRollbackPutBackAProjectThatStrictChecksRefuse)
{
    makeBridge();

    expectOk (send ("s", "set_json",
                    {{"project", FakeOwner::makeProject ({"A"})}, {"expectedRevision", 1}, {"changeId", "c1"}}));
    expectOk (send ("u", "undo", {{"expectedRevision", revision()}, {"changeId", "c2"}}));
    EXPECT_EQ (textOf (owner.document), original);

    expectOk (prepare ("t1", FakeOwner::makeProject ({"B"}), "c3"));
    expectOk (step ("commit", "t1"));
    expectOk (step ("rollback", "t1"));
    EXPECT_EQ (textOf (owner.document), original);

    expectOk (prepare ("t2", FakeOwner::makeProject ({"C"}), "c4"));
    expectOk (step ("commit", "t2"));
    tickAt (clock.ms + 30000);
    EXPECT_EQ (status()["lastRecoveryError"].toString(), "");
    EXPECT_EQ (textOf (owner.document), original);
    // The applies come from c1, c3 and c4; the restores from the undo, the requested rollback and
    // the rollback at the end of the lease. Through strictCheck those three would fail for want of
    // a section.
    EXPECT_EQ (owner.applyCount, 3) << "each client candidate through the strict apply";
    EXPECT_EQ (owner.restoreCount, 3) << "each way back through the restore path";
}

TEST_F (BridgeRestores, WithoutARestorePathTheStrictApplyDecides)
{
    // With no restoreJson the undo reaches applyJson, whose strictCheck refuses the empty sections
    // array; the owner's text becomes the error message.
    makeBridge (false);

    expectOk (send ("s", "set_json",
                    {{"project", FakeOwner::makeProject ({"A"})}, {"expectedRevision", 1}, {"changeId", "c1"}}));
    expectError (send ("u", "undo", {{"expectedRevision", revision()}, {"changeId", "c2"}}), "APPLY_FAILED",
                 "Project needs at least one section");
}

// The rollback is tried at 30, 31 and 32 s after the commit. The first two failures leave the
// transaction COMMITTED and the third ends it, so an owner that keeps refusing cannot block other
// changes for good. The failed restores leave the document alone, so the committed project
// remains.
TEST_F (BridgeRestores, AnAutomaticRollbackThatKeepsFailingEndsTheTransaction)
{
    makeBridge();
    expectOk (prepare ("t1", FakeOwner::makeProject ({"A"}), "c1"));
    const auto commitAt = clock.ms;
    expectOk (step ("commit", "t1"));
    owner.failRestore = true;

    tickAt (commitAt + 30000);
    auto state = status();
    EXPECT_EQ (state["phase"].toString(), "COMMITTED");
    EXPECT_EQ (state["lastRecoveryTransactionId"].toString(), "t1");
    EXPECT_EQ (state["lastRecoveryError"].toString(), "Restore refused");

    // Retried once a second, not sooner.
    const auto restoresAfterFirst = owner.restoreCount;
    tickAt (commitAt + 30999);
    EXPECT_EQ (owner.restoreCount, restoresAfterFirst);
    tickAt (commitAt + 31000);
    EXPECT_GT (owner.restoreCount, restoresAfterFirst);
    EXPECT_EQ (bridge->getLastError(), "Automatic MCP rollback failed: Restore refused");
    EXPECT_EQ (status()["phase"].toString(), "COMMITTED");

    tickAt (commitAt + 32000);
    state = status();
    EXPECT_EQ (state["phase"].toString(), "IDLE");
    EXPECT_EQ (state["lastRecoveryTransactionId"].toString(), "t1");
    EXPECT_EQ (state["lastRecoveryError"].toString(), "Restore refused");

    // The bridge is free again for other changes.
    owner.failRestore = false;
    expectOk (
        send ("s", "set_json",
              {{"project", FakeOwner::makeProject ({"B"})}, {"expectedRevision", revision()}, {"changeId", "c2"}}));
    // The transaction ended without its project being put back, so a later rollback is refused as
    // for any completed id.
    expectError (step ("rollback", "t1"), "DUPLICATE_TRANSACTION", "transactionId has already completed");
}
} // namespace
} // namespace velmoran::test
