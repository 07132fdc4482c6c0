/*
 * Answers requests that arrive as JSON files in this instance's own folder, by way of the owner's
 * callbacks. A timer tick ends expired transactions, works through request files in name order and
 * renews the presence file when due. A new request goes from parseRequest to executeRequest to
 * publishResponse, and its file is deleted once an answer is on disk. The handlers share the
 * current snapshot, one open transaction, one undo step and lists of used ids. The snapshot must
 * be refreshed before a handler compares revisions; a change runs through setJson, or through
 * prepare, commit and finalize.
 */
#include "kit/mcp/McpPluginBridge.h"

#include "kit/mcp/McpFiles.h"
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "kit/mcp/McpProtocol.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace tarvik
{
namespace
{
namespace P = McpProtocol;
namespace E = McpProtocol::Error;

constexpr auto kLargestRevision = std::numeric_limits<juce::int64>::max();

// How many are waiting for the message thread for a closing owner (see MessageThreadWait).
std::atomic<int> messageThreadWaits{0};

// The 36 characters are lower-case hexadecimal digits and dashes, so the id passes
// isSafeIdentifier and can serve as a file name.
juce::String newRandomId()
{
    return juce::Uuid().toDashedString().toLowerCase();
}

bool isOneOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (auto* candidate : names)
        if (name == candidate)
            return true;

    return false;
}

template <size_t N> bool isListed (const juce::String& name, const std::array<std::string_view, N>& names)
{
    const auto utf8 = std::string_view (name.toRawUTF8());
    return std::find (names.begin(), names.end(), utf8) != names.end();
}

bool isProductResourceOperation (const juce::String& operation)
{
    return isListed (operation, P::kProductResourceOperations);
}

bool isKnownOperation (const juce::String& operation)
{
    return isListed (operation, P::kCoreOperations) || isProductResourceOperation (operation);
}

// These operations build on a project the client has read before, so it must say which revision
// that was. Commit, finalize and rollback are tied to the state stored in their transaction
// instead.
bool requiresExpectedRevision (const juce::String& operation)
{
    return isOneOf (operation, {P::Operation::setJson, P::Operation::undo, P::Operation::prepareSet});
}

bool requiresChangeId (const juce::String& operation)
{
    return requiresExpectedRevision (operation);
}

bool requiresProject (const juce::String& operation)
{
    return isOneOf (operation, {P::Operation::validateJson, P::Operation::setJson, P::Operation::prepareSet});
}

bool requiresTransactionId (const juce::String& operation)
{
    return isOneOf (operation, {P::Operation::prepareSet, P::Operation::commit, P::Operation::finalize,
                                P::Operation::rollback, P::Operation::abortTransaction});
}

// The code depends on the wording of the messages: "Project exceeds the 4 MB limit" gives
// messageTooLarge, a text without "4 MB" gives the other code. Rewording the limit messages passed
// to makeSnapshot would change what clients receive.
juce::String sizeAwareCode (const juce::String& message, const char* otherwise)
{
    return message.containsIgnoreCase ("4 MB") ? P::Code::messageTooLarge : otherwise;
}

// Members are written in the order given here. A name given twice would keep its last value.
juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

    for (auto& [name, value] : members)
        object->setProperty (name, value);

    return juce::var (object.get());
}

// The limit and the hash both apply to the canonical text, not to the text a client sent. The
// snapshot is filled only after the last check, and its revision 0 means that it has no number
// yet.
juce::Result makeSnapshot (const juce::var& project, McpPluginBridge::Snapshot& snapshot,
                           const char* notAnObjectMessage, const char* tooLargeMessage)
{
    if (!McpJson::isObject (project))
        return juce::Result::fail (notAnObjectMessage);

    juce::var canonical;

    if (auto outcome = McpJson::canonicalise (project, canonical); outcome.failed())
        return outcome;

    auto text = McpJson::toText (canonical);

    if ((juce::int64)McpJson::utf8Size (text) > P::kMaximumProjectTextBytes)
        return juce::Result::fail (tooLargeMessage);

    snapshot.contentRevision = McpJson::contentRevision (text);
    snapshot.json = McpJson::withCanonicalText (canonical, text);
    snapshot.text = std::move (text);
    snapshot.revision = 0;
    return juce::Result::ok();
}
} // namespace

//==============================================================================
void McpPluginBridge::RememberedIds::remember (const juce::String& id)
{
    // A known id keeps its place in the queue, so remembering it again does not delay its removal.
    if (id.isEmpty() || contains (id))
        return;

    ids.push_back (id);

    // The oldest ids leave first and are unknown from then on. Repeats are recognised as far back
    // as this limit reaches, and no further.
    while ((int)ids.size() > P::kMaximumRememberedIds)
        ids.pop_front();
}

bool McpPluginBridge::RememberedIds::contains (const juce::String& id) const
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

//==============================================================================
McpPluginBridge::McpPluginBridge (Config configToUse, Clock clockToUse)
    : config (std::move (configToUse)), clock (std::move (clockToUse)),
      instancesDirectory (getDefaultInstancesDirectory()), instanceId (newRandomId()),
      instanceDirectory (instancesDirectory.getChildFile (instanceId)),
      presenceFile (instanceDirectory.getChildFile (P::kPresenceFileName)),
      requestsDirectory (instanceDirectory.getChildFile (P::kRequestsFolderName)),
      responsesDirectory (instanceDirectory.getChildFile (P::kResponsesFolderName))
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Away from the message thread nothing is set up here. initialised stays false, and a later
    // tick does the work on the message thread.
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        auto outcome = initialise();

        if (outcome.wasOk())
        {
            initialised = true;
        }
        else
        {
            // A failure does not stop construction: it is kept as the last error, and the timer
            // started below tries again after the retry delay.
            setLastError (outcome.getErrorMessage());
            nextInitialiseAtMs = now() + P::kInitialiseRetryMs;
        }
    }

    startTimer (P::kTimerIntervalMs);
}

McpPluginBridge::~McpPluginBridge()
{
    close();
}

void McpPluginBridge::close()
{
    // The destructor calls this too, so a second call after an explicit close has to end here.
    if (closed.exchange (true))
        return;

    // A tick of this bridge under way gives up at its next request, so the wait below covers
    // at most the request it is answering.
    signalStop();
    stopTimer();

    // A host may free its plug-in away from the message thread while a tick is running there,
    // or while the message thread, as the host's UI thread, waits for that very host: only a
    // tick of this bridge under way is waited for, never the message thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // The message thread must not take this lock. Ticks run on that very thread, so none can be
    // under way beside it, and a close called from inside a tick would lock a mutex its own thread
    // already holds.
    if (messageManager != nullptr && !messageManager->isThisTheMessageThread())
    {
        // Returns once a tick under way has ended; none starts after it.
        const std::lock_guard<std::mutex> guard (tickMutex);
    }

    // A client that sends faster than it is answered leaves thousands of request files: they
    // go one directory entry at a time, never through a link, without looking at each.
    if (instanceDirectory.getParentDirectory() == instancesDirectory && instanceDirectory.getFileName() == instanceId)
    {
        // A client may drop a request in while the folder is being emptied, which leaves the
        // directory not empty: a few more passes take what came late.
        const auto path = instanceDirectory.getFullPathName().toStdString();
        // The overloads that take an error code do not throw for file system errors, which matters
        // because the destructor runs this code. The loop ends as soon as the path is gone.
        std::error_code ignored;
        for (int pass = 0; pass < 5 && std::filesystem::exists (path, ignored); ++pass)
            std::filesystem::remove_all (path, ignored);
    }
}

void McpPluginBridge::signalStop() noexcept
{
    // This sets a flag and waits for nothing. Work under way notices it at the next check, which
    // pollRequests makes between two requests.
    stopRequested.store (true);
}

bool McpPluginBridge::stopHasBeenRequested() const noexcept
{
    // The second test is shared by the bridges in this binary: while a MessageThreadWait exists
    // their ticks do nothing, and they resume when the count returns to 0. The first is this
    // bridge's own and stays set after close.
    return stopRequested.load() || messageThreadWaits.load() > 0;
}

McpPluginBridge::MessageThreadWait::MessageThreadWait() noexcept
{
    // A count, not a flag, lets waits overlap: of two waits the first to end leaves 1, and the
    // ticks stay paused until the second ends as well.
    ++messageThreadWaits;
}

McpPluginBridge::MessageThreadWait::~MessageThreadWait()
{
    --messageThreadWaits;
}

juce::int64 McpPluginBridge::now() const
{
    // A clock given by the owner replaces the system time for leases, expiry, retries and the
    // tick's work budget alike, so these remain comparable with one another.
    return clock ? clock() : juce::Time::currentTimeMillis();
}

juce::String McpPluginBridge::getInstanceId() const
{
    return instanceId;
}

juce::String McpPluginBridge::getLastError() const
{
    // The lock covers the copy made for the return value, so a caller on another thread does not
    // read the string while a tick replaces it.
    const juce::SpinLock::ScopedLockType lock (lastErrorLock);
    return lastError;
}

void McpPluginBridge::setLastError (const juce::String& message)
{
    const juce::SpinLock::ScopedLockType lock (lastErrorLock);
    lastError = message;
}

void McpPluginBridge::clearLastError()
{
    setLastError ({});
}

juce::File McpPluginBridge::getDefaultInstancesDirectory()
{
    auto directory = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Either slash separates components, and empty ones are skipped, so "a//b" gives the same
    // folder as "a/b".
    for (auto& component : juce::StringArray::fromTokens (P::kInstancesRelativePath, "/\\", ""))
        if (component.isNotEmpty())
            directory = directory.getChildFile (component);

    return directory;
}

juce::Result McpPluginBridge::canonicaliseJson (const juce::var& value, juce::var& result)
{
    return McpJson::canonicalise (value, result);
}

bool McpPluginBridge::isSafeIdentifier (const juce::String& text)
{
    return McpJson::isSafeIdentifier (text);
}

//==============================================================================
juce::Result McpPluginBridge::initialise()
{
    // This may run again after a failure: it starts from the first step and accepts folders that
    // already exist. The order matters, as the presence file needs its folder and carries the
    // revision that the first snapshot receives.
    if (!config.exportJson)
        return juce::Result::fail ("Missing MCP exportJson callback");
    if (!config.validateJson)
        return juce::Result::fail ("Missing MCP validateJson callback");
    if (!config.applyJson)
        return juce::Result::fail ("Missing MCP applyJson callback");
    if (!config.describe)
        return juce::Result::fail ("Missing MCP describe callback");

    // Parents stand before their children, so a folder is already closed to other users when the
    // next one is created inside it.
    for (auto* directory : {&instancesDirectory, &instanceDirectory, &requestsDirectory, &responsesDirectory})
        if (auto outcome = McpFiles::createPrivateDirectory (*directory); outcome.failed())
            return outcome;

    if (auto outcome = refreshCurrentSnapshot(); outcome.failed())
        return outcome;

    writePresenceNow();

    // writePresenceNow returns nothing and reports through the last error. It clears that error on
    // success, so an error left from an earlier attempt is not mistaken for a new one.
    if (auto error = getLastError(); error.isNotEmpty())
        return juce::Result::fail (error);

    if (!presenceFile.existsAsFile())
        return juce::Result::fail ("Could not publish MCP instance presence");

    return juce::Result::ok();
}

void McpPluginBridge::timerCallback()
{
    // A host closing away from the message thread waits for this lock, not for the message
    // thread: it keeps the bridge alive until a tick under way has ended, and no later tick starts.
    const std::lock_guard<std::mutex> guard (tickMutex);

    // The flag is tested under the lock. Once close has set it and passed its wait, a tick that
    // gets the lock later finds it set and does no work.
    if (!stopHasBeenRequested())
        tick();
}

void McpPluginBridge::tick()
{
    // One reading of the time serves the retry, both expiry steps and the presence check, and
    // pollRequests counts its work budget from it. Time spent on an automatic rollback therefore
    // shortens the time left for requests.
    const auto nowMs = now();

    if (!initialised)
    {
        if (nowMs < nextInitialiseAtMs)
            return;

        if (auto outcome = initialise(); outcome.failed())
        {
            setLastError (outcome.getErrorMessage());
            nextInitialiseAtMs = nowMs + P::kInitialiseRetryMs;
            return;
        }

        initialised = true;
        clearLastError();
    }

    // Expiry runs ahead of the requests, so a prepared transaction whose lease has run out no
    // longer makes a setJson in the same tick fail as busy.
    expireFinalizedTransactions (nowMs);
    expireTransactionIfNeeded (nowMs);
    pollRequests (nowMs);

    // A handler that has just applied a change has written the presence already and moved
    // nextPresenceAtMs on, so the tick does not write it twice.
    if (nowMs >= nextPresenceAtMs && !stopHasBeenRequested())
        writePresenceNow();
}

//==============================================================================
McpPluginBridge::Description McpPluginBridge::getDescription() const
{
    // Without the callback the instance counts as read-only, so changes are refused instead of
    // being made blindly.
    if (!config.describe)
    {
        Description unavailable;
        unavailable.writable = false;
        unavailable.readOnlyReason = "MCP describe callback is unavailable";
        return unavailable;
    }

    auto description = config.describe();
    description.sectionCount = juce::jmax (0, description.sectionCount);

    // A missing display name is put together from what is known: product "Synth", section "Bass"
    // and an id that starts with 1a2b3c4d give "Synth - Bass - 1a2b3c4d". The part of the id tells
    // apart instances that agree in the rest.
    if (description.displayName.trim().isEmpty())
    {
        auto name = description.product.trim();

        if (name.isEmpty())
            name = "Plugin";

        if (auto section = description.activeSectionName.trim(); section.isNotEmpty())
            name << " - " << section;

        name << " - " << instanceId.substring (0, 8);
        description.displayName = name;
    }

    // Callers may rely on the pair: a writable instance has no reason, and a read-only one has a
    // reason that is not empty.
    if (description.writable)
        description.readOnlyReason = {};
    else if (description.readOnlyReason.isEmpty())
        description.readOnlyReason = P::Code::instanceReadOnly;

    return description;
}

// The owner is asked anew on every call, so an instance that became read-only after a prepare
// refuses the commit. reason is written only when the answer is false.
bool McpPluginBridge::ensureWritable (juce::String& reason) const
{
    const auto description = getDescription();

    if (!description.writable)
        reason = description.readOnlyReason;

    return description.writable;
}

void McpPluginBridge::writePresenceNow()
{
    // After a failed export nothing is written and nextPresenceAtMs stays, so a following tick
    // tries again. The file on disk keeps its old leaseUntilMs meanwhile.
    if (auto outcome = refreshCurrentSnapshot(); outcome.failed())
    {
        setLastError (outcome.getErrorMessage());
        return;
    }

    const auto description = getDescription();
    const auto nowMs = now();

    const auto presence = makeObject ({
        {"format", P::kPresenceFormat},
        {"version", P::kProtocolVersion},
        {"instanceId", instanceId},
        {"product", description.product},
        {"pluginVersion", description.pluginVersion},
        {"displayName", description.displayName},
        {"instanceName", description.instanceName},
        {"roleId", description.roleId},
        {"instrumentId", description.instrumentId},
        {"activeSectionName", description.activeSectionName},
        {"sectionCount", description.sectionCount},
        {"writable", description.writable},
        {"readOnlyReason", description.readOnlyReason},
        {"revision", current.revision},
        {"contentRevision", current.contentRevision},
        {"updatedAtMs", nowMs},
        {"leaseUntilMs", nowMs + P::kPresenceLeaseMs},
    });

    if (auto written = McpFiles::writeJsonAtomically (presenceFile, presence, P::kMaximumPresenceBytes);
        written.failed())
        setLastError (written.getErrorMessage());
    else
        clearLastError();

    // This also happens after a failed write, which is then retried after a full interval and not
    // on every tick.
    nextPresenceAtMs = nowMs + P::kPresenceIntervalMs;
}

//==============================================================================
juce::Result McpPluginBridge::readSnapshot (Snapshot& snapshot) const
{
    if (!config.exportJson)
        return juce::Result::fail ("Missing MCP exportJson callback");

    Snapshot fresh;
    auto outcome = makeSnapshot (config.exportJson(), fresh, "exportJson must return a JSON object",
                                 "Exported project exceeds the 4 MB limit");

    // The revision number is the caller's to keep: only numbering assigns it.
    if (outcome.wasOk())
    {
        snapshot.json = std::move (fresh.json);
        snapshot.text = std::move (fresh.text);
        snapshot.contentRevision = std::move (fresh.contentRevision);
    }

    return outcome;
}

juce::Result McpPluginBridge::makeCandidateSnapshot (const juce::var& project, Snapshot& snapshot) const
{
    // The candidate keeps revision 0. It is compared by contentRevision, and a number comes later,
    // from executePrepareSet or from the refresh that follows its application.
    Snapshot fresh;
    auto outcome = makeSnapshot (project, fresh, "Project must be a JSON object", "Project exceeds the 4 MB limit");

    if (outcome.wasOk())
        snapshot = std::move (fresh);

    return outcome;
}

// Brings current in line with the owner's document and numbers it. Content A gets 1, a change to B
// gets 2, and a return to A gets 3, so a number is not reused for earlier content. Equal content
// keeps its number, and on failure current stays as it was.
juce::Result McpPluginBridge::refreshCurrentSnapshot()
{
    // Read before the export, so that a change made meanwhile leaves the new snapshot under an
    // older revision and the next refresh exports again: never an older document under a newer
    // revision. While the revision stays, the last read stands, a failed one included.
    std::optional<juce::uint64> documentRevision;

    if (config.documentRevision)
    {
        documentRevision = config.documentRevision();

        // The owner's number is tested for equality alone: it has to differ after a change but
        // need not grow. Without the callback every refresh exports, formats and hashes the whole
        // project.
        if (lastRead.has_value() && lastRead->documentRevision == *documentRevision)
            return lastRead->outcome;
    }

    Snapshot fresh;

    if (auto outcome = readSnapshot (fresh); outcome.failed())
    {
        if (documentRevision.has_value())
            lastRead = LastRead{*documentRevision, outcome};

        return outcome;
    }

    if (current.contentRevision.isEmpty())
    {
        fresh.revision = 1;
    }
    else if (fresh.contentRevision != current.contentRevision)
    {
        // Counting on would overflow. The refusal leaves current alone and is not stored in
        // lastRead, so the next refresh exports again.
        if (current.revision == kLargestRevision)
            return juce::Result::fail ("MCP project revision is exhausted");

        fresh.revision = current.revision + 1;
    }
    else
    {
        fresh.revision = current.revision;
    }

    current = std::move (fresh);

    if (documentRevision.has_value())
        lastRead = LastRead{*documentRevision, juce::Result::ok()};

    return juce::Result::ok();
}

//==============================================================================
void McpPluginBridge::pollRequests (juce::int64 tickStartedAtMs)
{
    // A requests folder swapped for a link could point anywhere; answering would delete
    // files there.
    if (instanceDirectory.isSymbolicLink() || requestsDirectory.isSymbolicLink() || !requestsDirectory.isDirectory())
        return;

    // The framework's wildcard match ignores case; "x.JSON" is not a request.
    auto files = requestsDirectory.findChildFiles (juce::File::findFiles, false);
    // Other endings are ignored, so a client can write its file under another name and rename it
    // to ".json" once it is complete.
    files.removeIf ([] (const juce::File& file) { return !file.getFileName().endsWith (".json"); });

    // File names decide the order of execution, not createdAtMs. They are compared as text, so
    // "r10.json" runs before "r2.json".
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    for (int i = 0; i < juce::jmin (files.size(), P::kMaximumRequestsPerTick); ++i)
    {
        // Between requests the tick gives way: to an owner that is going away, to the framework
        // stopping this thread (a host opening an editor waits for that), and once its time is
        // spent to the rest of the host's UI thread. The requests left are listed again by the
        // next tick, in the same order.
        if (stopHasBeenRequested() || juce::Thread::currentThreadShouldExit())
            return;

        // The first request is exempt from the budget. Otherwise a tick that spent its time on an
        // automatic rollback would answer nothing at all.
        if (i > 0 && now() - tickStartedAtMs >= P::kTickWorkBudgetMs)
            return;

        processRequestFile (files.getReference (i));
    }
}

// Takes one file to its answer. The file goes only once an answer is on disk; if none could be
// written it stays for a later tick, where a cached answer keeps the operation from running twice.
void McpPluginBridge::processRequestFile (const juce::File& file)
{
    // The result is ignored here because executeRequest refreshes again and reports a failure for
    // core operations. This call lets answers that never get that far carry the current revision.
    refreshCurrentSnapshot();

    const auto stem = file.getFileNameWithoutExtension();
    const bool stemIsSafe = isSafeIdentifier (stem);
    // An unusable name is replaced by a random id, so the answer still gets a valid file name
    // within the responses folder.
    const auto fallbackId = stemIsSafe ? stem : newRandomId();

    Request request;
    request.requestId = fallbackId;
    request.instanceId = instanceId;

    if (file.isSymbolicLink())
    {
        if (publishResponse (fallbackId, makeErrorResponse (request, E::symbolicLink.code, E::symbolicLink.message),
                             false))
            file.deleteFile();

        return;
    }

    // An answer with this name is still waiting, so the request was handled before. Running it
    // again could repeat a change and would overwrite that answer.
    if (stemIsSafe && responsesDirectory.getChildFile (stem + ".json").existsAsFile())
    {
        file.deleteFile();
        return;
    }

    // The same id has come again after its answer was taken, or the answer could not be written
    // before. The stored answer goes out once more without running the operation; a random
    // fallback id finds nothing here.
    if (auto* cached = findCachedResponse (fallbackId))
    {
        const auto target = responsesDirectory.getChildFile (fallbackId + ".json");

        if (auto written = McpFiles::writeJsonAtomically (target, cached->response, P::kMaximumResponseBytes);
            written.wasOk())
            file.deleteFile();
        else
            setLastError (written.getErrorMessage());

        return;
    }

    auto read = McpFiles::readRegularFile (file, P::kMaximumRequestBytes);
    juce::var response;
    bool claimsItsName = false;

    switch (read.status)
    {
    case McpFiles::ReadOutcome::Status::symbolicLink:
        response = makeErrorResponse (request, E::symbolicLink.code, E::symbolicLink.message);
        break;

    case McpFiles::ReadOutcome::Status::empty:
        response = makeErrorResponse (request, E::emptyFile.code, E::emptyFile.message);
        break;

    case McpFiles::ReadOutcome::Status::tooLarge:
        response = makeErrorResponse (request, E::requestTooLarge.code, E::requestTooLarge.message);
        break;

    case McpFiles::ReadOutcome::Status::ok:
    {
        // Text that does not parse gives a void value, which parseRequest refuses as not being an
        // object.
        const auto json =
            UntrustedJson::parse (static_cast<const char*> (read.bytes.getData()), read.bytes.getSize());
        juce::String claimedId;
        // This is settled before the full check, so a refused request that carries its own file
        // name as id is cached too, and a repeat gets the same error.
        claimsItsName = stemIsSafe && McpJson::readStringProperty (json, "requestId", claimedId) && claimedId == stem;

        juce::String code, message;

        if (parseRequest (json, stem, request, code, message))
            response = executeRequest (request);
        else
            response = makeErrorResponse (request, code, message);

        break;
    }
    }

    // Only a request that names itself after its file is replayed under that name: anything
    // else must not stand in for a later request that really carries the id.
    if (publishResponse (request.requestId, response, claimsItsName))
        file.deleteFile();
}

// Returns true when the client has something to read, be it the answer or the small substitute.
// The caller may delete the request file only then.
bool McpPluginBridge::publishResponse (const juce::String& requestId, const juce::var& response, bool cacheable)
{
    const auto target = responsesDirectory.getChildFile (requestId + ".json");
    const auto written = McpFiles::writeJsonAtomically (target, response, P::kMaximumResponseBytes);

    if (written.wasOk())
    {
        if (cacheable)
            cacheResponse (requestId, response);

        clearLastError();
        return true;
    }

    setLastError (written.getErrorMessage());

    // The answer itself cannot be delivered: give the client a small error it can read, and
    // replay that one (not the undeliverable answer, and not a new execution) while the
    // request file remains.
    const auto& failure =
        written.getErrorMessage().contains (" MB limit") ? E::responseTooLarge : E::responseNotWritten;
    auto substitute = response.clone();

    if (auto* object = substitute.getDynamicObject())
    {
        // parseRequest stores the operation and the change id before it checks them, so an error
        // answer may echo a text of any length within the request limit. Emptying both here keeps
        // the substitute small enough to write.
        if (!isKnownOperation (object->getProperty ("operation").toString()))
            object->setProperty ("operation", juce::String());

        if (!isSafeIdentifier (object->getProperty ("changeId").toString()))
            object->setProperty ("changeId", juce::String());

        // contentChanged, revision and contentRevision stay as they were. A client whose change
        // was applied can thus still see that it took effect, although ok is false.
        object->setProperty ("ok", false);
        object->setProperty ("project", juce::var());
        object->setProperty ("payload", makeObject ({}));
        object->setProperty ("errorCode", failure.code);
        object->setProperty ("errorMessage", failure.message);
    }

    // Cached before the write is tried: should that fail as well, the next tick finds the entry
    // and only repeats the write.
    if (cacheable)
        cacheResponse (requestId, substitute);

    return McpFiles::writeJsonAtomically (target, substitute, P::kMaximumResponseBytes).wasOk();
}

// Fills the request step by step, so an error answer carries what had been read up to the failing
// check. The first failing check decides the code. Members that may be absent are tested for
// presence first, but once present they must be valid.
bool McpPluginBridge::parseRequest (const juce::var& json, const juce::String& fileStem, Request& request,
                                    juce::String& errorCode, juce::String& errorMessage) const
{
    const auto fail = [&errorCode, &errorMessage] (const P::WireError& error)
    {
        errorCode = error.code;
        errorMessage = error.message;
        return false;
    };

    if (request.requestId.isEmpty())
        request.requestId = isSafeIdentifier (fileStem) ? fileStem : newRandomId();

    if (!McpJson::isObject (json))
        return fail (E::notAnObject);

    auto* object = json.getDynamicObject();
    juce::String text;
    juce::int64 number = 0;

    if (!McpJson::readStringProperty (json, "format", text) || text != P::kRequestFormat)
        return fail (E::badFormat);

    if (!McpJson::readIntegerProperty (json, "version", number) || number != P::kProtocolVersion)
        return fail (E::badVersion);

    if (!McpJson::readStringProperty (json, "requestId", text) || !isSafeIdentifier (text))
        return fail (E::badRequestId);

    // Answered under the file's own name, so that it cannot overwrite another request's answer.
    if (text != fileStem)
        return fail (E::fileNameMismatch);

    request.requestId = text;

    if (!McpJson::readStringProperty (json, "instanceId", text) || text != instanceId)
        return fail (E::wrongInstance);

    if (!McpJson::readStringProperty (json, "operation", text))
        return fail (E::badOperation);

    // Stored ahead of the check so that the error answer names the operation that was refused.
    request.operation = text;

    if (!isKnownOperation (text))
        return fail (E::badOperation);

    juce::int64 createdAtMs = 0, expiresAtMs = 0;

    // Equal times are refused as well, since such a request would have no lifetime: created at
    // 1000 it must expire at 1001 or later.
    if (!McpJson::readIntegerProperty (json, "createdAtMs", createdAtMs) ||
        !McpJson::readIntegerProperty (json, "expiresAtMs", expiresAtMs) || createdAtMs <= 0 ||
        createdAtMs >= expiresAtMs)
        return fail (E::badTimestamps);

    request.createdAtMs = createdAtMs;
    request.expiresAtMs = expiresAtMs;

    const auto nowMs = now();

    // The tolerance is taken from createdAtMs, which is above 0 here. Added to a time instead, a
    // huge value from the client could overflow.
    if (createdAtMs - P::kMaximumClockSkewMs > nowMs)
        return fail (E::createdInFuture);

    // The end is exclusive: a request that expires at 5000 is still accepted at 4999 and refused
    // at 5000.
    if (nowMs >= expiresAtMs)
        return fail (E::expired);

    if (object->hasProperty ("expectedRevision"))
    {
        // Numbering starts at 1, so a smaller number cannot name a state the client has read.
        if (!McpJson::readIntegerProperty (json, "expectedRevision", number) || number < 1)
            return fail (E::badExpectedRevision);

        request.hasExpectedRevision = true;
        request.expectedRevision = number;
    }

    // The type is not tested here. Operations that need a project refuse a wrong one below, and
    // the others do not look at it.
    if (object->hasProperty ("project"))
        request.project = object->getProperty ("project").clone();

    if (object->hasProperty ("payload"))
    {
        request.payload = object->getProperty ("payload").clone();

        if (!McpJson::isObject (request.payload))
            return fail (E::badPayload);
    }

    if (object->hasProperty ("transactionId"))
    {
        if (!McpJson::readStringProperty (json, "transactionId", text) || !isSafeIdentifier (text))
            return fail (E::badTransactionId);

        request.transactionId = text;
    }

    if (object->hasProperty ("changeId"))
    {
        if (!McpJson::readStringProperty (json, "changeId", text))
            return fail (E::badChangeId);

        request.changeId = text;

        if (!isSafeIdentifier (text))
            return fail (E::badChangeId);
    }

    const auto& operation = request.operation;

    // A missing project is a void value and fails this test too, so absence and a wrong type give
    // the same error.
    if (requiresProject (operation) && !McpJson::isObject (request.project))
        return fail (E::needsProject);

    if (requiresExpectedRevision (operation) && !request.hasExpectedRevision)
        return fail (E::needsExpectedRevision);

    if (requiresTransactionId (operation) && request.transactionId.isEmpty())
        return fail (E::needsTransactionId);

    if (requiresChangeId (operation) && request.changeId.isEmpty())
        return fail (E::needsChangeId);

    if (isProductResourceOperation (operation) && !McpJson::isObject (request.payload))
        return fail (E::needsPayload);

    return true;
}

// The revision and its hash are taken from current at the moment of the call. A handler must
// therefore build its answer after applying a change, not before.
juce::var McpPluginBridge::makeResponse (const Request& request, bool ok, bool contentChanged,
                                         const juce::String& changeId, const juce::var& project,
                                         const juce::String& errorCode, const juce::String& errorMessage,
                                         const juce::var& payload) const
{
    return makeObject ({
        {"format", P::kResponseFormat},
        {"version", P::kProtocolVersion},
        {"requestId", request.requestId},
        {"instanceId", instanceId},
        {"operation", request.operation},
        {"ok", ok},
        {"revision", current.revision},
        {"contentRevision", current.contentRevision},
        {"contentChanged", contentChanged},
        {"changeId", changeId},
        {"project", project},
        {"payload", McpJson::isObject (payload) ? payload : makeObject ({})},
        {"errorCode", errorCode},
        {"errorMessage", errorMessage},
    });
}

juce::var McpPluginBridge::makeErrorResponse (const Request& request, const juce::String& errorCode,
                                              const juce::String& errorMessage) const
{
    return makeResponse (request, false, false, request.changeId, {}, errorCode, errorMessage, {});
}

juce::var McpPluginBridge::makeSuccess (const Request& request, bool contentChanged, const juce::String& changeId,
                                        const juce::var& project, const juce::var& payload) const
{
    return makeResponse (request, true, contentChanged, changeId, project, {}, {}, payload);
}

// The pointer refers to an entry of the cache and ends with it, so it must be used before anything
// else is cached.
const McpPluginBridge::CachedResponse* McpPluginBridge::findCachedResponse (const juce::String& requestId) const
{
    for (auto& entry : cachedResponses)
        if (entry.requestId == requestId)
            return &entry;

    return nullptr;
}

void McpPluginBridge::cacheResponse (const juce::String& requestId, const juce::var& response)
{
    // The first answer stored for an id stands, and later ones for that id are dropped.
    if (findCachedResponse (requestId) != nullptr)
        return;

    // A clone is stored because the response shares its project with the snapshots, and the cached
    // answer must stay as it was sent.
    cachedResponses.push_back ({requestId, response.clone()});

    while ((int)cachedResponses.size() > P::kMaximumRememberedIds)
        cachedResponses.pop_front();
}

//==============================================================================
juce::var McpPluginBridge::executeRequest (const Request& request)
{
    const auto& operation = request.operation;

    // Product resources do not depend on the exported project, so they come before the refresh and
    // still work while the export fails.
    if (isProductResourceOperation (operation))
        return executeProductResource (request);

    // A failure here stops every core operation, status and rollback included, because they
    // compare or report current.
    if (auto refreshed = refreshCurrentSnapshot(); refreshed.failed())
        return makeErrorResponse (request, sizeAwareCode (refreshed.getErrorMessage(), P::Code::exportFailed),
                                  refreshed.getErrorMessage());

    using Handler = juce::var (McpPluginBridge::*) (const Request&);
    // A core operation needs an entry both here and in P::kCoreOperations. Listed only here it is
    // refused while parsing; listed only there it ends at the error after the loop.
    static constexpr std::pair<const char*, Handler> handlers[]{
        {P::Operation::getJson, &McpPluginBridge::executeGetJson},
        {P::Operation::validateJson, &McpPluginBridge::executeValidateJson},
        {P::Operation::setJson, &McpPluginBridge::executeSetJson},
        {P::Operation::undo, &McpPluginBridge::executeUndo},
        {P::Operation::prepareSet, &McpPluginBridge::executePrepareSet},
        {P::Operation::commit, &McpPluginBridge::executeCommit},
        {P::Operation::finalize, &McpPluginBridge::executeFinalize},
        {P::Operation::rollback, &McpPluginBridge::executeRollback},
        {P::Operation::getTransactionStatus, &McpPluginBridge::executeGetTransactionStatus},
        {P::Operation::abortTransaction, &McpPluginBridge::executeAbortTransaction},
    };

    for (auto& [name, handler] : handlers)
        if (operation == name)
            return (this->*handler) (request);

    return makeErrorResponse (request, E::badOperation.code, E::badOperation.message);
}

juce::var McpPluginBridge::executeGetJson (const Request& request)
{
    return makeSuccess (request, false, {}, current.json);
}

juce::var McpPluginBridge::executeValidateJson (const Request& request)
{
    // The candidate goes through the same steps as for a change, but nothing is applied. The
    // client gets its project back in canonical form.
    Snapshot candidate;

    if (auto refused = buildCandidate (request, candidate))
        return *refused;

    return makeSuccess (request, false, {}, candidate.json);
}

juce::var McpPluginBridge::executeSetJson (const Request& request)
{
    // A direct change would alter the state that an open transaction recorded as its start and has
    // to return to.
    if (transaction.has_value())
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    Snapshot candidate;

    if (auto refused = checkChangeRequest (request, candidate))
        return *refused;

    // Equal content is not sent to the owner, and no undo step is recorded. The change id is used
    // up all the same, so a repeat is reported as a duplicate.
    if (candidate.contentRevision == current.contentRevision)
    {
        completedChangeIds.remember (request.changeId);
        return makeSuccess (request, false, request.changeId, current.json);
    }

    // This must be a copy: applySnapshot replaces current while it still needs the earlier project
    // to restore.
    const auto before = current;
    Snapshot applied;
    juce::String code, message;

    // A failure leaves the change id unused and the earlier undo step in place, so the client may
    // try again with the same id.
    if (applySnapshot (candidate, ApplySource::candidate, before, applied, code, message).failed())
        return makeErrorResponse (request, code, message);

    // There is one undo step, and this replaces it. The empty third member marks a change made
    // without a transaction.
    lastChange = LastChange{before, applied.contentRevision, {}};
    completedChangeIds.remember (request.changeId);
    notifyApplied (request.changeId);
    writePresenceNow();
    return makeSuccess (request, true, request.changeId, applied.json);
}

juce::var McpPluginBridge::executeUndo (const Request& request)
{
    if (transaction.has_value())
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    if (completedChangeIds.contains (request.changeId))
        return makeErrorResponse (request, E::duplicateChange.code, E::duplicateChange.message);

    if (auto refused = checkReadOnly (request))
        return *refused;

    if (!lastChange.has_value())
        return makeErrorResponse (request, E::noUndo.code, E::noUndo.message);

    // Content is compared, not the number. If the change gave content B at revision 2 and later
    // edits led to C at 3 and back to B at 4, undo is still possible, with expectedRevision 4.
    if (current.contentRevision != lastChange->appliedContentRevision)
        return makeErrorResponse (request, E::undoConflict.code, E::undoConflict.message);

    if (current.revision != request.expectedRevision)
        return makeErrorResponse (request, E::revisionConflict.code, E::revisionConflict.message);

    const auto restore = current;
    Snapshot applied;
    juce::String code, message;

    if (applySnapshot (lastChange->before, ApplySource::earlierExport, restore, applied, code, message).failed())
        return makeErrorResponse (request, code, message);

    // An undo leaves no step of its own, so a second undo in a row finds nothing to take back.
    lastChange.reset();
    completedChangeIds.remember (request.changeId);
    notifyApplied (request.changeId);
    writePresenceNow();
    return makeSuccess (request, true, request.changeId, applied.json);
}

juce::var McpPluginBridge::executeProductResource (const Request& request)
{
    if (!config.productResource)
        return makeErrorResponse (request, E::noProductResources.code, E::noProductResources.message);

    ProductResourceResponse filled;
    const auto outcome = config.productResource (request.operation, request.payload, filled);

    // The payload is written into the response file, so it must be plain JSON too.
    juce::var payload;

    // A void payload is allowed and becomes an empty object in the answer. The check comes before
    // the outcome is looked at because a failure answer carries the payload too.
    if (!filled.payload.isVoid() &&
        (!McpJson::isObject (filled.payload) || McpJson::canonicalise (filled.payload, payload).failed()))
        return makeErrorResponse (request, E::badProductPayload.code, E::badProductPayload.message);

    if (outcome.failed())
    {
        // The owner's code is passed on only if it is a valid identifier; an empty or free-form
        // text gives the general code.
        const auto code = isSafeIdentifier (filled.errorCode) ? filled.errorCode : juce::String (E::productFailed.code);
        const auto message = outcome.getErrorMessage().isNotEmpty() ? outcome.getErrorMessage()
                                                                    : juce::String (E::productFailed.message);
        return makeResponse (request, false, false, {}, {}, code, message, payload);
    }

    return makeSuccess (request, filled.contentChanged, {}, {}, payload);
}

// Returns the refusal to send, or nothing when the change may go on with candidate filled. The
// duplicate test comes first: a repeat of a change that led from revision 3 to 4 still expects 3,
// and should hear that it is a duplicate, not that revisions conflict.
std::optional<juce::var> McpPluginBridge::checkChangeRequest (const Request& request, Snapshot& candidate) const
{
    if (completedChangeIds.contains (request.changeId))
        return makeErrorResponse (request, E::duplicateChange.code, E::duplicateChange.message);

    if (current.revision != request.expectedRevision)
        return makeErrorResponse (request, E::revisionConflict.code, E::revisionConflict.message);

    if (auto refused = checkReadOnly (request))
        return refused;

    return buildCandidate (request, candidate);
}

std::optional<juce::var> McpPluginBridge::checkReadOnly (const Request& request) const
{
    juce::String reason;

    if (ensureWritable (reason))
        return std::nullopt;

    return makeErrorResponse (request, getReadOnlyErrorCode (reason), reason);
}

std::optional<juce::var> McpPluginBridge::buildCandidate (const Request& request, Snapshot& candidate) const
{
    if (auto built = makeCandidateSnapshot (request.project, candidate); built.failed())
        return makeErrorResponse (request, sizeAwareCode (built.getErrorMessage(), P::Code::invalidProject),
                                  built.getErrorMessage());

    // The owner gets a clone. Changing the candidate itself would separate it from the text and
    // hash computed for it.
    if (auto validated = config.validateJson (candidate.json.clone()); validated.failed())
        return makeErrorResponse (request, P::Code::validationFailed, validated.getErrorMessage());

    return std::nullopt;
}

juce::Result McpPluginBridge::applyThroughOwner (const Snapshot& snapshot, ApplySource source)
{
    auto copy = snapshot.json.clone();

    // Projects exported earlier take the restore callback if there is one; otherwise they go
    // through applyJson like a client's project.
    if (source == ApplySource::earlierExport && config.restoreJson)
        return config.restoreJson (copy);

    if (!config.applyJson)
        return juce::Result::fail ("Missing MCP applyJson callback");

    return config.applyJson (copy);
}

// Applies a project and believes only what the owner exports afterwards. Success means that this
// export equals the candidate. On failure the project in restore is put back; a rollbackFailed
// code says that this could not be confirmed, the other codes that the earlier content is in
// place. restore must not refer to current, which changes on the way.
juce::Result McpPluginBridge::applySnapshot (const Snapshot& candidate, ApplySource source, const Snapshot& restore,
                                             Snapshot& applied, juce::String& errorCode, juce::String& errorMessage)
{
    const auto fail = [&errorCode, &errorMessage] (const juce::String& code, const juce::String& message)
    {
        errorCode = code;
        errorMessage = message;
        return juce::Result::fail (message);
    };

    // An ok from the owner is not enough here either: the project is exported again and must match
    // the earlier content.
    const auto restoreAndCheck = [this, &restore]
    {
        const auto restored = applyThroughOwner (restore, ApplySource::earlierExport);
        const auto checked = refreshCurrentSnapshot();
        return restored.wasOk() && checked.wasOk() && current.contentRevision == restore.contentRevision;
    };

    const auto applyOutcome = applyThroughOwner (candidate, source);
    // The refresh runs after a failed apply as well, since the owner may have changed part of the
    // project before it gave up.
    const auto check = refreshCurrentSnapshot();

    if (applyOutcome.failed())
    {
        const auto applyMessage = applyOutcome.getErrorMessage();
        const bool unchanged = check.wasOk() && current.contentRevision == restore.contentRevision;

        // Nothing is restored when the content is still the earlier one, which spares the owner a
        // needless reload.
        if (unchanged || restoreAndCheck())
            return fail (P::Code::applyFailed,
                         applyMessage.isNotEmpty() ? applyMessage : juce::String ("Could not apply project"));

        return fail (P::Code::rollbackFailed,
                     "Apply failed and the previous project could not be restored: " +
                         (applyMessage.isNotEmpty() ? applyMessage : juce::String ("Unknown apply error")));
    }

    if (check.failed())
    {
        if (restoreAndCheck())
            return fail (P::Code::exportFailed, check.getErrorMessage());

        return fail (P::Code::rollbackFailed, "Project applied, but its state could not be verified or restored");
    }

    // An owner that rounds a value or drops a member exports other text than the candidate, and
    // the hashes differ even though it reported success.
    if (current.contentRevision != candidate.contentRevision)
    {
        // The attempt uses up numbers: from revision 4 the differing content became 5 and the
        // restored project 6. A client that retries with 4 gets a revision conflict and has to
        // read again.
        if (restoreAndCheck())
            return fail (E::applyMismatch.code, E::applyMismatch.message);

        return fail (P::Code::rollbackFailed, "Applied project differed from the candidate and rollback failed");
    }

    applied = current;
    return juce::Result::ok();
}

void McpPluginBridge::notifyApplied (const juce::String& changeId)
{
    if (config.onApplied)
        config.onApplied (changeId);
}

// Takes the first word of the owner's reason, up to a space or colon, as the code if it has the
// right form. "INSTANCE_BUSY: saving" gives INSTANCE_BUSY, while "Locked by the host" gives the
// general read-only code.
juce::String McpPluginBridge::getReadOnlyErrorCode (const juce::String& reason)
{
    auto head = reason;

    for (int i = 0; i < head.length(); ++i)
    {
        if (juce::CharacterFunctions::isWhitespace (head[i]))
        {
            head = head.substring (0, i);
            break;
        }
    }

    head = head.upToFirstOccurrenceOf (":", false, false).trim();

    if (head.isNotEmpty() && head.length() <= P::kMaximumIdentifierLength &&
        head.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") && head.startsWith ("INSTANCE_"))
        return head;

    return P::Code::instanceReadOnly;
}

//==============================================================================
bool McpPluginBridge::changeIdMatches (const Request& request, const juce::String& transactionChangeId) const
{
    // The change id is optional after the prepare. If one is sent it must be the one the
    // transaction was prepared with.
    return request.changeId.isEmpty() || request.changeId == transactionChangeId;
}

McpPluginBridge::FinalizedTransaction* McpPluginBridge::findFinalizedTransaction (const juce::String& transactionId)
{
    for (auto& entry : finalizedTransactions)
        if (entry.transactionId == transactionId)
            return &entry;

    return nullptr;
}

void McpPluginBridge::removeFinalizedTransaction (const juce::String& transactionId)
{
    finalizedTransactions.erase (std::remove_if (finalizedTransactions.begin(), finalizedTransactions.end(),
                                                 [&transactionId] (const FinalizedTransaction& entry)
                                                 { return entry.transactionId == transactionId; }),
                                 finalizedTransactions.end());
}

juce::var McpPluginBridge::executePrepareSet (const Request& request)
{
    if (transaction.has_value())
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    // A used id is refused even after its transaction has ended, so a late commit or rollback for
    // the old one cannot hit a new one.
    if (findFinalizedTransaction (request.transactionId) != nullptr ||
        terminalTransactionIds.contains (request.transactionId))
        return makeErrorResponse (request, E::transactionUsed.code, E::transactionUsed.message);

    Snapshot candidate;

    if (auto refused = checkChangeRequest (request, candidate))
        return *refused;

    TransactionState state;
    state.transactionId = request.transactionId;
    state.changeId = request.changeId;
    state.before = current;
    state.next = candidate;

    // This is a forecast for the status answer: with current at 7, other content gets 8 and equal
    // content stays at 7. The number that counts is assigned by the refresh after the commit.
    if (candidate.contentRevision != current.contentRevision && current.revision != kLargestRevision)
        state.next.revision = current.revision + 1;
    else
        state.next.revision = current.revision;

    state.leaseUntilMs = now() + P::kTransactionLeaseMs;
    transaction = std::move (state);

    // The change id is used up from here on, even if the transaction is rolled back later. The
    // answer still shows the current project, as nothing has been applied.
    completedChangeIds.remember (request.changeId);
    return makeSuccess (request, false, request.changeId, current.json);
}

juce::var McpPluginBridge::executeCommit (const Request& request)
{
    // A client that missed the first answer may commit again under a new request id. It gets the
    // committed project once more, and the owner is not called.
    if (auto* finalized = findFinalizedTransaction (request.transactionId))
    {
        if (!changeIdMatches (request, finalized->changeId))
            return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

        return makeSuccess (request, finalized->before.contentRevision != finalized->committed.contentRevision,
                            finalized->changeId, finalized->committed.json);
    }

    if (terminalTransactionIds.contains (request.transactionId))
        return makeErrorResponse (request, E::transactionCompleted.code, E::transactionCompleted.message);

    if (!transaction.has_value())
        return makeErrorResponse (request, E::notPrepared.code, E::notPrepared.message);

    auto& active = *transaction;

    if (active.transactionId != request.transactionId)
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    if (!changeIdMatches (request, active.changeId))
        return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

    // A repeated commit is answered before the lease is looked at, and it does not extend the
    // lease.
    if (active.phase == TransactionPhase::committed)
        return makeSuccess (request, active.before.contentRevision != active.committed.contentRevision, active.changeId,
                            active.committed.json);

    const auto nowMs = now();

    // The lease can run out within a tick, after the expiry step has passed. The transaction is
    // only refused here; a later tick ends it.
    if (nowMs >= active.leaseUntilMs)
        return makeErrorResponse (request, E::transactionExpired.code, E::transactionExpired.message);

    // Both content and number must be as prepared. An edit that was made and taken back leaves
    // equal content but a higher number, and is refused, unlike in executeUndo.
    if (current.contentRevision != active.before.contentRevision || current.revision != active.before.revision)
        return makeErrorResponse (request, E::changedAfterPrepare.code, E::changedAfterPrepare.message);

    if (auto refused = checkReadOnly (request))
        return *refused;

    // Nothing differs, so neither the owner nor onApplied is called. The phase still moves on,
    // because a finalize requires a committed transaction.
    if (active.next.contentRevision == active.before.contentRevision)
    {
        active.committed = current;
        active.phase = TransactionPhase::committed;
        active.leaseUntilMs = nowMs + P::kTransactionLeaseMs;
        return makeSuccess (request, false, active.changeId, current.json);
    }

    Snapshot applied;
    juce::String code, message;

    // After a failure the transaction stays in the prepared phase, so the client can roll it back,
    // or its lease ends it.
    if (applySnapshot (active.next, ApplySource::candidate, active.before, applied, code, message).failed())
        return makeErrorResponse (request, code, message);

    active.committed = applied;
    active.phase = TransactionPhase::committed;
    // The lease starts again at the commit, giving the client a full period to finalize before the
    // change is rolled back automatically.
    active.leaseUntilMs = nowMs + P::kTransactionLeaseMs;

    const auto changeId = active.changeId;
    notifyApplied (changeId);
    writePresenceNow();
    return makeSuccess (request, true, changeId, applied.json);
}

// Leaves the project alone. It moves the transaction to the finalized list, so a new one can begin
// while this one can still be rolled back for a time.
juce::var McpPluginBridge::executeFinalize (const Request& request)
{
    if (auto* finalized = findFinalizedTransaction (request.transactionId))
    {
        if (!changeIdMatches (request, finalized->changeId))
            return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

        return makeSuccess (request, false, finalized->changeId, finalized->committed.json);
    }

    if (terminalTransactionIds.contains (request.transactionId))
        return makeErrorResponse (request, E::transactionCompleted.code, E::transactionCompleted.message);

    if (!transaction.has_value())
        return makeErrorResponse (request, E::notActive.code, E::notActive.message);

    const auto& active = *transaction;

    if (active.transactionId != request.transactionId)
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    if (!changeIdMatches (request, active.changeId))
        return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

    if (active.phase != TransactionPhase::committed)
        return makeErrorResponse (request, E::notCommitted.code, E::notCommitted.message);

    const auto nowMs = now();

    if (nowMs >= active.leaseUntilMs)
        return makeErrorResponse (request, E::transactionExpired.code, E::transactionExpired.message);

    if (current.contentRevision != active.committed.contentRevision)
        return makeErrorResponse (request, E::changedAfterCommit.code, E::changedAfterCommit.message);

    // The rollback stays open for the later of the two times: at 1000, with a window of 500 and a
    // lease until 2000, it ends at 2000. Finalizing thus does not shorten the time the client
    // already had.
    FinalizedTransaction entry{active.transactionId, active.changeId, active.before, active.committed,
                               juce::jmax (nowMs + P::kFinalizedRollbackWindowMs, active.leaseUntilMs)};

    // A transaction becomes the undo step only here, and only if it changed something; otherwise
    // the earlier step stays. Its id lets executeRollback drop the step again.
    if (active.before.contentRevision != active.committed.contentRevision)
        lastChange = LastChange{active.before, active.committed.contentRevision, active.transactionId};

    // The id is copied because the reset below destroys the transaction that active refers to.
    const auto changeId = active.changeId;
    finalizedTransactions.push_back (std::move (entry));
    transaction.reset();

    return makeSuccess (request, false, changeId, current.json);
}

// Handles three kinds of transaction: finalized ones within their rollback window, those already
// ended, and the open one. An id goes into its lists only once the rollback has succeeded, so a
// failed one can be tried again.
juce::var McpPluginBridge::executeRollback (const Request& request)
{
    const auto& transactionId = request.transactionId;

    if (auto* finalized = findFinalizedTransaction (transactionId))
    {
        if (!changeIdMatches (request, finalized->changeId))
            return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

        // The project must still be what the commit left. Otherwise going back would discard work
        // done since then.
        if (current.contentRevision != finalized->committed.contentRevision)
            return makeErrorResponse (request, E::rollbackAfterFinalize.code, E::rollbackAfterFinalize.message);

        // A copy is needed: removing the entry below would leave the pointer dangling while its
        // ids are still in use.
        const auto entry = *finalized;

        if (entry.before.contentRevision == entry.committed.contentRevision)
        {
            removeFinalizedTransaction (transactionId);
            terminalTransactionIds.remember (transactionId);
            completedRollbackTransactionIds.remember (transactionId);
            return makeSuccess (request, false, entry.changeId, current.json);
        }

        Snapshot applied;
        juce::String code, message;

        if (applySnapshot (entry.before, ApplySource::earlierExport, entry.committed, applied, code, message).failed())
            return makeErrorResponse (request, code, message);

        notifyApplied (entry.changeId);

        // The undo step of this transaction is void now, as its change is gone. A step that came
        // from elsewhere is kept.
        if (lastChange.has_value() && lastChange->transactionId == transactionId)
            lastChange.reset();

        removeFinalizedTransaction (transactionId);
        terminalTransactionIds.remember (transactionId);
        completedRollbackTransactionIds.remember (transactionId);
        writePresenceNow();
        return makeSuccess (request, true, entry.changeId, applied.json);
    }

    // A transaction that was rolled back is in both lists. This test has to come first, so that a
    // repeated rollback succeeds and is not refused as completed.
    if (completedRollbackTransactionIds.contains (transactionId))
        return makeSuccess (request, false, request.changeId, current.json);

    if (terminalTransactionIds.contains (transactionId))
        return makeErrorResponse (request, E::transactionCompleted.code, E::transactionCompleted.message);

    if (!transaction.has_value())
        return makeErrorResponse (request, E::notActive.code, E::notActive.message);

    // This is a copy because the branches below reset the transaction and then still read its
    // change id.
    const auto active = *transaction;

    if (active.transactionId != transactionId)
        return makeErrorResponse (request, E::busy.code, E::busy.message);

    if (!changeIdMatches (request, active.changeId))
        return makeErrorResponse (request, E::changeIdMismatch.code, E::changeIdMismatch.message);

    const auto endWithoutChange = [&]
    {
        transaction.reset();
        completedRollbackTransactionIds.remember (transactionId);
        terminalTransactionIds.remember (transactionId);
        return makeSuccess (request, false, active.changeId, current.json);
    };

    // No commit has succeeded in this phase, so ending the transaction needs no call to the owner.
    if (active.phase == TransactionPhase::prepared)
        return endWithoutChange();

    if (current.contentRevision != active.committed.contentRevision)
        return makeErrorResponse (request, E::rollbackAfterCommit.code, E::rollbackAfterCommit.message);

    if (active.before.contentRevision == active.committed.contentRevision)
        return endWithoutChange();

    Snapshot applied;
    juce::String code, message;

    // A failure returns before the reset, so the transaction remains open for another rollback or
    // for its lease to end it.
    if (applySnapshot (active.before, ApplySource::earlierExport, active.committed, applied, code, message).failed())
        return makeErrorResponse (request, code, message);

    notifyApplied (active.changeId);
    transaction.reset();
    completedRollbackTransactionIds.remember (transactionId);
    terminalTransactionIds.remember (transactionId);
    writePresenceNow();
    return makeSuccess (request, true, active.changeId, applied.json);
}

juce::var McpPluginBridge::executeAbortTransaction (const Request& request)
{
    // An abort is a full rollback, so it also takes back a change that was committed but not
    // finalized.
    return executeRollback (request);
}

juce::var McpPluginBridge::executeGetTransactionStatus (const Request& request)
{
    // Without an open transaction the phase is IDLE and its members are empty, 0 or void. The two
    // recovery members describe the latest automatic rollback and outlive it; an id with an empty
    // error means that it succeeded.
    const bool active = transaction.has_value();
    const char* phase = !active ? "IDLE" : transaction->phase == TransactionPhase::committed ? "COMMITTED" : "PREPARED";

    const auto status = makeObject ({
        {"phase", phase},
        {"transactionId", active ? transaction->transactionId : juce::String()},
        {"changeId", active ? transaction->changeId : juce::String()},
        {"leaseUntilMs", active ? transaction->leaseUntilMs : (juce::int64)0},
        {"currentRevision", current.revision},
        {"currentContentRevision", current.contentRevision},
        {"currentJson", current.json},
        {"nextRevision", active ? transaction->next.revision : (juce::int64)0},
        {"nextContentRevision", active ? transaction->next.contentRevision : juce::String()},
        {"nextJson", active ? transaction->next.json : juce::var()},
        {"lastRecoveryTransactionId", lastRecoveryTransactionId},
        {"lastRecoveryError", lastRecoveryError},
    });

    return makeSuccess (request, false, {}, {}, status);
}

//==============================================================================
void McpPluginBridge::expireFinalizedTransactions (juce::int64 nowMs)
{
    // The id is marked as ended before its entry goes. A late commit or rollback then hears that
    // the transaction is completed, not that it never existed.
    for (auto& entry : finalizedTransactions)
        if (nowMs >= entry.rollbackUntilMs)
            terminalTransactionIds.remember (entry.transactionId);

    finalizedTransactions.erase (std::remove_if (finalizedTransactions.begin(), finalizedTransactions.end(),
                                                 [nowMs] (const FinalizedTransaction& entry)
                                                 { return nowMs >= entry.rollbackUntilMs; }),
                                 finalizedTransactions.end());
}

// Ends a transaction whose client let the lease run out. A prepared one is dropped, while a
// committed one that was not finalized is rolled back, since the client did not confirm it.
void McpPluginBridge::expireTransactionIfNeeded (juce::int64 nowMs)
{
    if (!transaction.has_value() || nowMs < transaction->leaseUntilMs)
        return;

    const auto active = *transaction;
    // This refers to the id in the copy, so it stays valid after the transaction is reset.
    const auto& transactionId = active.transactionId;

    const auto endAsRolledBack = [&]
    {
        lastRecoveryTransactionId = transactionId;
        lastRecoveryError = {};
        completedRollbackTransactionIds.remember (transactionId);
        terminalTransactionIds.remember (transactionId);
        transaction.reset();
    };

    if (active.phase == TransactionPhase::prepared)
    {
        endAsRolledBack();
        return;
    }

    // A failed attempt sets this time, so the owner is not asked to restore the project on every
    // tick.
    if (nowMs < active.recoveryRetryAtMs)
        return;

    // The expiry step runs before any request of this tick, so current may date from an earlier
    // one and has to be renewed before it is compared.
    if (auto refreshed = refreshCurrentSnapshot(); refreshed.failed())
    {
        setLastError (refreshed.getErrorMessage());
        failAutomaticRollback (refreshed.getErrorMessage(), nowMs);
        return;
    }

    // Someone has changed the project since the commit, and that work is kept. The id is marked as
    // ended but not as rolled back, so a later rollback request is refused as completed.
    if (current.contentRevision != active.committed.contentRevision)
    {
        lastRecoveryTransactionId = transactionId;
        lastRecoveryError = "Committed project changed independently; automatic rollback was skipped";
        terminalTransactionIds.remember (transactionId);
        transaction.reset();
        return;
    }

    if (active.before.contentRevision == active.committed.contentRevision)
    {
        endAsRolledBack();
        return;
    }

    Snapshot applied;
    juce::String code, message;

    if (applySnapshot (active.before, ApplySource::earlierExport, active.committed, applied, code, message).failed())
    {
        setLastError ("Automatic MCP rollback failed: " + message);
        failAutomaticRollback (message, nowMs);
        return;
    }

    // The owner hears the same change id as at the commit, this time for the return to the earlier
    // project.
    notifyApplied (active.changeId);
    endAsRolledBack();
    writePresenceNow();
}

// Requires an open transaction. Both callers return straight afterwards, as it may be gone by
// then.
void McpPluginBridge::failAutomaticRollback (const juce::String& message, juce::int64 nowMs)
{
    auto& active = *transaction;
    lastRecoveryTransactionId = active.transactionId;
    lastRecoveryError = message;

    // A rollback that keeps failing would keep every later change refused as busy: after a
    // few attempts the transaction ends as failed, its error kept for the status.
    if (++active.recoveryAttempts >= P::kMaximumRecoveryAttempts)
    {
        // The attempt is counted before it is compared: with a limit of 3, the first two failures
        // plan a retry and the third ends the transaction. The id and message for the status were
        // copied above, so they survive the reset.
        terminalTransactionIds.remember (active.transactionId);
        transaction.reset();
        return;
    }

    active.recoveryRetryAtMs = nowMs + P::kRecoveryRetryMs;
}

} // namespace tarvik
