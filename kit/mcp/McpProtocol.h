/*
 * Fixed vocabulary of the file exchange between a plug-in instance and the outside MCP server:
 * format names, folder layout, size and time limits, operation names and error replies. It holds
 * no state and runs no code; every value is a compile-time constant, and inline lets many source
 * files include it and share one definition. A message is named by its format and version, its
 * operation is looked up in one of two lists, and a refusal is described by a code and a message.
 * Since both sides rely on these spellings, altering one changes the protocol itself.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik::McpProtocol
{

// File formats and limits shared with the outside MCP server.
inline constexpr const char* kRequestFormat = "tarvik-mcp-request";
inline constexpr const char* kResponseFormat = "tarvik-mcp-response";
inline constexpr const char* kPresenceFormat = "tarvik-mcp-instance";
// The "v1" in the instances path below is a separate literal and does not follow this number, so a
// new version has to be entered in both.
inline constexpr int kProtocolVersion = 1;

inline constexpr const char* kInstancesRelativePath = "TARVIK/MCP/bridge/v1/instances";
inline constexpr const char* kPresenceFileName = "presence.json";
inline constexpr const char* kRequestsFolderName = "requests";
inline constexpr const char* kResponsesFolderName = "responses";

inline constexpr std::int64_t kMaximumRequestBytes = 4194304;
// 4194304 is 4 * 1024 * 1024, and the response limit is twice that. The wire messages for
// oversized requests and responses spell out "4 MB" and "8 MB" as plain text, so they must be
// edited along with these limits.
inline constexpr std::int64_t kMaximumPresenceBytes = 4194304;
inline constexpr std::int64_t kMaximumResponseBytes = 8388608;
// 4194304 - 4190208 = 4096: project text stays 4096 bytes below the request limit, which leaves
// room for the fields that surround a project in its message.
inline constexpr std::int64_t kMaximumProjectTextBytes = 4190208;
// A request ID also has to match the name of its file (see fileNameMismatch), so this length
// carries over into file names.
inline constexpr int kMaximumIdentifierLength = 128;
inline constexpr int kMaximumRememberedIds = 256;
inline constexpr int kMaximumRequestsPerTick = 32;
// The tick runs on the host's UI thread: once this much time has gone, the requests left wait
// for the next tick (each tick answers at least one).
inline constexpr std::int64_t kTickWorkBudgetMs = 10;

// Deadlines below are noticed only when a tick runs, so they are accurate to about this interval
// at best.
inline constexpr int kTimerIntervalMs = 100;
inline constexpr std::int64_t kInitialiseRetryMs = 1000;
inline constexpr std::int64_t kPresenceIntervalMs = 5000;
// Three presence intervals: a presence written at 0 is good until 15000, while rewrites fall due
// at 5000 and 10000. Keep the lease longer than the interval, or a live instance would look
// expired between two writes.
inline constexpr std::int64_t kPresenceLeaseMs = 15000;
inline constexpr std::int64_t kMaximumClockSkewMs = 5000;
inline constexpr std::int64_t kTransactionLeaseMs = 30000;
// Equal to the transaction lease but independent of it: the lease belongs to a transaction still
// open, this window to one already finalized.
inline constexpr std::int64_t kFinalizedRollbackWindowMs = 30000;
inline constexpr std::int64_t kRecoveryRetryMs = 1000;
// An automatic rollback that keeps failing ends the transaction after this many attempts,
// so that a broken restore cannot keep the instance busy for ever.
inline constexpr int kMaximumRecoveryAttempts = 3;

//==============================================================================
namespace Operation
{
// These are plain pointers, so == between two of them compares addresses; compare through a string
// type to compare the text.
inline constexpr const char* getJson = "get_json";
inline constexpr const char* validateJson = "validate_json";
inline constexpr const char* setJson = "set_json";
inline constexpr const char* undo = "undo";
inline constexpr const char* prepareSet = "prepare_set";
inline constexpr const char* commit = "commit";
inline constexpr const char* finalize = "finalize";
inline constexpr const char* rollback = "rollback";
inline constexpr const char* getTransactionStatus = "get_transaction_status";
inline constexpr const char* abortTransaction = "abort_transaction";
} // namespace Operation

// Repeats the spellings of the Operation constants, so a new operation goes into both and raises
// the count. Too small a count does not compile, but too large a one leaves empty names at the
// end, which an empty operation would match.
inline constexpr std::array<std::string_view, 10> kCoreOperations{
    "get_json", "validate_json",          "set_json",         "undo", "prepare_set", "commit", "finalize",
    "rollback", "get_transaction_status", "abort_transaction"};

// Kept apart from the core list because these go to the owner's optional productResource callback.
// The rule about the array's count holds here too.
inline constexpr std::array<std::string_view, 7> kProductResourceOperations{
    "sorne_list_output_profiles",     "sorne_get_output_profile",    "sorne_validate_output_profile",
    "sorne_create_output_profile",    "sorne_update_output_profile", "sorne_delete_output_profile",
    "sorne_set_active_output_profile"};

//==============================================================================
// Wire errors: an upper-case code and an English message without a closing period.
struct WireError
{
    // Both pointers are non-owning and here refer to string literals, which live as long as the
    // program. Several errors share one code, so only the message tells those cases apart.
    const char* code;
    const char* message;
};

namespace Error
{
inline constexpr WireError notAnObject{"INVALID_REQUEST", "Request is not a JSON object"};
inline constexpr WireError badFormat{"UNSUPPORTED_FORMAT", "Unsupported MCP request format"};
inline constexpr WireError badVersion{"UNSUPPORTED_VERSION", "Unsupported MCP request version"};
inline constexpr WireError badRequestId{"INVALID_REQUEST", "Request ID is invalid"};
inline constexpr WireError fileNameMismatch{"INVALID_REQUEST", "Request filename must match requestId"};
inline constexpr WireError wrongInstance{"WRONG_INSTANCE", "Request targets a different plugin instance"};
inline constexpr WireError badOperation{"UNSUPPORTED_OPERATION", "Unsupported MCP operation"};
inline constexpr WireError badTimestamps{"INVALID_REQUEST", "Request timestamps are invalid"};
inline constexpr WireError createdInFuture{"INVALID_REQUEST", "Request creation time is in the future"};
inline constexpr WireError expired{"REQUEST_EXPIRED", "Request has expired"};
inline constexpr WireError badExpectedRevision{"INVALID_REQUEST", "expectedRevision is invalid"};
inline constexpr WireError badPayload{"INVALID_REQUEST", "payload must be a JSON object"};
inline constexpr WireError badTransactionId{"INVALID_REQUEST", "transactionId is invalid"};
inline constexpr WireError badChangeId{"INVALID_REQUEST", "changeId is invalid"};
inline constexpr WireError needsProject{"INVALID_REQUEST", "This operation requires a project object"};
inline constexpr WireError needsExpectedRevision{"INVALID_REQUEST", "This operation requires expectedRevision"};
inline constexpr WireError needsTransactionId{"INVALID_REQUEST", "This operation requires transactionId"};
inline constexpr WireError needsChangeId{"INVALID_REQUEST", "This operation requires changeId"};
inline constexpr WireError needsPayload{"INVALID_REQUEST", "This operation requires a payload object"};
inline constexpr WireError emptyFile{"INVALID_REQUEST", "Request file is empty"};
inline constexpr WireError symbolicLink{"INVALID_REQUEST", "Request files cannot be symbolic links"};
inline constexpr WireError requestTooLarge{"MESSAGE_TOO_LARGE", "Request exceeds the 4 MB limit"};
inline constexpr WireError responseTooLarge{"MESSAGE_TOO_LARGE", "Response exceeds the 8 MB limit"};
inline constexpr WireError responseNotWritten{"RESPONSE_WRITE_FAILED", "Response could not be written"};

inline constexpr WireError noProductResources{"UNSUPPORTED_OPERATION",
                                              "Product resource operations are not supported by this plugin"};
inline constexpr WireError badProductPayload{"INVALID_PRODUCT_RESOURCE_RESPONSE",
                                             "Product resource response payload must be a JSON object"};
inline constexpr WireError productFailed{"PRODUCT_RESOURCE_FAILED", "Product resource operation failed"};

inline constexpr WireError busy{"TRANSACTION_BUSY", "Another MCP transaction is active"};
inline constexpr WireError duplicateChange{"DUPLICATE_CHANGE", "changeId has already been used"};
inline constexpr WireError revisionConflict{"REVISION_CONFLICT", "Project revision has changed"};
inline constexpr WireError noUndo{"NO_UNDO", "No MCP change is available to undo"};
inline constexpr WireError undoConflict{"UNDO_CONFLICT", "Project changed after the MCP update"};

// Shares its code with the next entry: this message speaks of an ID already used, the other of a
// transaction that has already completed.
inline constexpr WireError transactionUsed{"DUPLICATE_TRANSACTION", "transactionId has already been used"};
inline constexpr WireError transactionCompleted{"DUPLICATE_TRANSACTION", "transactionId has already completed"};
inline constexpr WireError notPrepared{"TRANSACTION_NOT_FOUND", "Transaction is not prepared"};
inline constexpr WireError notActive{"TRANSACTION_NOT_FOUND", "Transaction is not active"};
inline constexpr WireError notCommitted{"TRANSACTION_NOT_COMMITTED", "Transaction must be committed first"};
inline constexpr WireError transactionExpired{"TRANSACTION_EXPIRED", "Transaction has expired"};
// The two conflict entries differ by the stage at which the project moved on, after prepare_set or
// after commit; the code is the same for both.
inline constexpr WireError changedAfterPrepare{"TRANSACTION_CONFLICT", "Project changed after prepare_set"};
inline constexpr WireError changedAfterCommit{"TRANSACTION_CONFLICT", "Project changed after commit"};
inline constexpr WireError changeIdMismatch{"CHANGE_ID_MISMATCH", "changeId does not match the transaction"};
inline constexpr WireError rollbackAfterFinalize{"ROLLBACK_CONFLICT", "Project changed after finalize"};
inline constexpr WireError rollbackAfterCommit{"ROLLBACK_CONFLICT", "Project changed after commit"};

inline constexpr WireError applyMismatch{"APPLY_MISMATCH", "Applied project differs from the validated candidate"};
} // namespace Error

namespace Code
{
// Codes without a fixed message: whoever reports one supplies the text. MESSAGE_TOO_LARGE also
// appears in two WireError entries, and the spellings must stay equal for a client to treat them
// alike.
inline constexpr const char* exportFailed = "EXPORT_FAILED";
inline constexpr const char* messageTooLarge = "MESSAGE_TOO_LARGE";
inline constexpr const char* invalidProject = "INVALID_PROJECT";
inline constexpr const char* validationFailed = "VALIDATION_FAILED";
inline constexpr const char* applyFailed = "APPLY_FAILED";
inline constexpr const char* rollbackFailed = "ROLLBACK_FAILED";
inline constexpr const char* instanceReadOnly = "INSTANCE_READ_ONLY";
} // namespace Code

} // namespace tarvik::McpProtocol
