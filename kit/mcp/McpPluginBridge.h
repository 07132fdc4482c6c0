#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvik
{

//==============================================================================
/**
    File bridge through which an outside MCP server finds this plug-in instance,
    reads its project and replaces it.

    Each bridge owns one folder under the user configuration folder, announces
    itself there with "presence.json", answers request files dropped into its
    "requests" folder with response files in its "responses" folder, and keeps
    revision-checked edits, a single-level undo and two-phase transactions.

    Everything, including every call into the owner's callbacks, happens on the
    message thread from a 100 ms timer. The bridge knows nothing of the product:
    the owner hands it callbacks that export, validate and apply the project.
*/
class McpPluginBridge : private juce::Timer
{
public:
    /** What productResource fills in for a product-specific operation. */
    struct ProductResourceResponse
    {
        juce::var payload;
        juce::String errorCode;
        bool contentChanged = false;
    };

    /** What the owner tells the outside client about this instance. */
    struct Description
    {
        juce::String product;
        juce::String pluginVersion;
        juce::String displayName;
        juce::String instanceName;
        juce::String roleId;
        juce::String instrumentId;
        juce::String activeSectionName;
        int sectionCount = 0;
        bool writable = true;
        juce::String readOnlyReason;
    };

    /** The owner's callbacks; the first four are required. */
    struct Config
    {
        std::function<juce::var()> exportJson;
        std::function<juce::Result (const juce::var&)> validateJson;
        std::function<juce::Result (const juce::var&)> applyJson;
        std::function<Description()> describe;
        std::function<void (const juce::String& changeId)> onApplied;
        std::function<juce::Result (const juce::String& operation, const juce::var& payload,
                                    ProductResourceResponse& response)>
            productResource;

        /** Optional: puts back a project that exportJson gave earlier (undo and rollback).
            Such a project may not pass the strict checks of applyJson (a new document can
            export an empty section, for instance), so the owner should check its structure
            only. Without it the bridge restores through applyJson. */
        std::function<juce::Result (const juce::var&)> restoreJson;

        /** Optional: a number the owner moves on whenever what exportJson returns may have
            changed. While it stays the same, the bridge keeps the outcome of its last export (the
            canonical project, its text and content revision, or the failure) instead of exporting
            again for every request. */
        std::function<juce::uint64()> documentRevision;
    };

    /** A project reduced to its canonical JSON, text and SHA-256 content revision. */
    struct Snapshot
    {
        juce::var json;
        juce::String text;
        juce::String contentRevision;
        juce::int64 revision = 0;
    };

    /** Milliseconds since the Unix epoch; replaceable so that expiry rules can be tested. */
    using Clock = std::function<juce::int64()>;

    /** Takes over the callbacks and starts the 100 ms timer; on the message thread the
        instance folder is created at once, elsewhere on the first tick. */
    explicit McpPluginBridge (Config config, Clock clock = {});

    /** Closes the bridge unless its owner did so first. */
    ~McpPluginBridge() override;

    /** Any thread: stops the timer for good and removes this instance's folder. Off the message
        thread it waits for a tick of its own under way to end (at its next request), never for
        the message thread itself. A tick the timer has already set off does nothing, but still
        reaches the object: an owner closing on another thread releases the bridge on the
        message thread. Later calls do nothing. */
    void close();

    /** Any thread: no tick starts after this, and a tick under way returns at its next
        request boundary. An owner that stops several things calls it first, so that the
        bridge winds down while the others stop. */
    void signalStop() noexcept;

    /** Held while waiting for the message thread on behalf of a closing owner: meanwhile every
        bridge in the process ends its tick at the next request boundary and starts none, so
        that the wait covers at most the one request under way, whichever bridge's it is. */
    class MessageThreadWait
    {
    public:
        MessageThreadWait() noexcept;
        ~MessageThreadWait();

        MessageThreadWait (const MessageThreadWait&) = delete;
        MessageThreadWait& operator= (const MessageThreadWait&) = delete;
    };

    juce::String getInstanceId() const;
    juce::String getLastError() const;
    Description getDescription() const;
    bool ensureWritable (juce::String& reason) const;
    void writePresenceNow();

    static juce::File getDefaultInstancesDirectory();
    static juce::Result canonicaliseJson (const juce::var& value, juce::var& result);
    static bool isSafeIdentifier (const juce::String& text);

private:
    friend struct McpPluginBridgeTestAccess;

    struct Request
    {
        juce::String requestId;
        juce::String instanceId;
        juce::String operation;
        juce::int64 createdAtMs = 0;
        juce::int64 expiresAtMs = 0;
        bool hasExpectedRevision = false;
        juce::int64 expectedRevision = 0;
        juce::var project;
        juce::var payload;
        juce::String transactionId;
        juce::String changeId;
    };

    struct LastChange
    {
        Snapshot before;
        juce::String appliedContentRevision;
        juce::String transactionId;
    };

    enum class TransactionPhase
    {
        prepared = 0,
        committed = 1
    };

    struct TransactionState
    {
        juce::String transactionId;
        juce::String changeId;
        Snapshot before;
        Snapshot next;
        Snapshot committed;
        juce::int64 leaseUntilMs = 0;
        TransactionPhase phase = TransactionPhase::prepared;
        juce::int64 recoveryRetryAtMs = 0;
        int recoveryAttempts = 0;
    };

    struct FinalizedTransaction
    {
        juce::String transactionId;
        juce::String changeId;
        Snapshot before;
        Snapshot committed;
        juce::int64 rollbackUntilMs = 0;
    };

    struct CachedResponse
    {
        juce::String requestId;
        juce::var response;
    };

    /** Ids remembered in order of arrival, the oldest dropped beyond the cap. */
    struct RememberedIds
    {
        void remember (const juce::String& id);
        bool contains (const juce::String& id) const;

        std::deque<juce::String> ids;
    };

    /** The outcome of the last export and the owner's document revision it was made at; when it
        succeeded, `current` holds what it read. */
    struct LastRead
    {
        juce::uint64 documentRevision = 0;
        juce::Result outcome = juce::Result::ok();
    };

    /** Which owner callback puts a snapshot in place: a client's candidate must pass the
        strict applyJson; an earlier export of our own goes through restoreJson. */
    enum class ApplySource
    {
        candidate,
        earlierExport
    };

    juce::int64 now() const;
    juce::Result initialise();
    void timerCallback() override;
    void tick();

    /** True once the owner has asked the bridge to stop, or while an owner waits for the
        message thread: no further request is started. */
    bool stopHasBeenRequested() const noexcept;

    // Snapshots and revisions
    juce::Result readSnapshot (Snapshot& snapshot) const;
    juce::Result makeCandidateSnapshot (const juce::var& project, Snapshot& snapshot) const;
    juce::Result refreshCurrentSnapshot();

    // Request and response files
    void pollRequests (juce::int64 tickStartedAtMs);
    void processRequestFile (const juce::File& file);
    bool parseRequest (const juce::var& json, const juce::String& fileStem, Request& request, juce::String& errorCode,
                       juce::String& errorMessage) const;
    bool publishResponse (const juce::String& requestId, const juce::var& response, bool cacheable);
    juce::var makeResponse (const Request& request, bool ok, bool contentChanged, const juce::String& changeId,
                            const juce::var& project, const juce::String& errorCode, const juce::String& errorMessage,
                            const juce::var& payload) const;
    juce::var makeErrorResponse (const Request& request, const juce::String& errorCode,
                                 const juce::String& errorMessage) const;
    juce::var makeSuccess (const Request& request, bool contentChanged, const juce::String& changeId,
                           const juce::var& project, const juce::var& payload = {}) const;
    const CachedResponse* findCachedResponse (const juce::String& requestId) const;
    void cacheResponse (const juce::String& requestId, const juce::var& response);

    // Operations
    juce::var executeRequest (const Request& request);
    juce::var executeGetJson (const Request& request);
    juce::var executeValidateJson (const Request& request);
    juce::var executeSetJson (const Request& request);
    juce::var executeUndo (const Request& request);
    juce::var executeProductResource (const Request& request);
    juce::var executePrepareSet (const Request& request);
    juce::var executeCommit (const Request& request);
    juce::var executeFinalize (const Request& request);
    juce::var executeRollback (const Request& request);
    juce::var executeAbortTransaction (const Request& request);
    juce::var executeGetTransactionStatus (const Request& request);

    /** The checks every change request passes, in order: change id not used, expected
        revision current, instance writable, candidate project acceptable. */
    std::optional<juce::var> checkChangeRequest (const Request& request, Snapshot& candidate) const;
    std::optional<juce::var> checkReadOnly (const Request& request) const;
    std::optional<juce::var> buildCandidate (const Request& request, Snapshot& candidate) const;
    juce::Result applySnapshot (const Snapshot& candidate, ApplySource source, const Snapshot& restore,
                                Snapshot& applied, juce::String& errorCode, juce::String& errorMessage);
    juce::Result applyThroughOwner (const Snapshot& snapshot, ApplySource source);
    void notifyApplied (const juce::String& changeId);
    static juce::String getReadOnlyErrorCode (const juce::String& reason);

    // Transactions
    void expireFinalizedTransactions (juce::int64 nowMs);
    void expireTransactionIfNeeded (juce::int64 nowMs);
    void failAutomaticRollback (const juce::String& message, juce::int64 nowMs);
    FinalizedTransaction* findFinalizedTransaction (const juce::String& transactionId);
    void removeFinalizedTransaction (const juce::String& transactionId);
    bool changeIdMatches (const Request& request, const juce::String& transactionChangeId) const;

    void setLastError (const juce::String& message);
    void clearLastError();

    Config config;
    Clock clock;
    juce::File instancesDirectory;
    juce::String instanceId;
    juce::File instanceDirectory;
    juce::File presenceFile;
    juce::File requestsDirectory;
    juce::File responsesDirectory;
    Snapshot current;
    std::optional<LastRead> lastRead;
    std::optional<LastChange> lastChange;
    std::optional<TransactionState> transaction;
    std::vector<FinalizedTransaction> finalizedTransactions;
    std::deque<CachedResponse> cachedResponses;
    RememberedIds completedChangeIds;
    RememberedIds terminalTransactionIds;
    RememberedIds completedRollbackTransactionIds;
    juce::String lastRecoveryTransactionId;
    juce::String lastRecoveryError;
    bool initialised = false;
    std::mutex tickMutex; // held by a tick, so that closing off the message thread can wait for it
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> closed{false};
    juce::int64 nextInitialiseAtMs = 0;
    juce::int64 nextPresenceAtMs = 0;

    mutable juce::SpinLock lastErrorLock;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (McpPluginBridge)
};

} // namespace tarvik
