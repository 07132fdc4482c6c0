/*
 * Sends a small usage report once a day for each format and DAW, if the user has agreed, and keeps
 * the consent, the install id and the dates sent in a settings section. Playback is counted in
 * atomics by recordHostPlayback() and looked at by checkPlayback(), which, like an opening editor,
 * ends in sendDailyHeartbeatIfAllowed(). That starts the thread unless a run is in progress or a
 * stop was requested. run() then reads the stored state, posts the report and records the date
 * only after success. State changes go through updateState().
 */
#include "kit/services/TelemetryClient.h"

#include "kit/ui/SettingsStore.h"

namespace tarvik
{
namespace
{
const juce::Identifier kSection { "telemetry" };
constexpr int kSchemaVersion = 1;
constexpr int kMaximumDecimalPlaces = 15;

// A missing property, or one of another type such as the number 5, reads as empty instead of being
// converted to text.
juce::String stringProperty (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : juce::String();
}

// The framework counts a JSON array as an object too.
bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::String nowAsIso8601()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}

TelemetryClient::PersistentState stateFrom (const juce::var& section)
{
    TelemetryClient::PersistentState state;
    state.installId = stringProperty (section, "install_id");
    state.firstSeenAtUtc = stringProperty (section, "first_seen_at_utc");
    // A missing entry is void and reads as false, so telemetry stays off until it has been turned
    // on.
    state.telemetryEnabled = static_cast<bool> (section["telemetry_enabled"]);
    state.consentVersion = stringProperty (section, "consent_version");
    state.welcomeVersion = stringProperty (section, "welcome_version");
    state.lastPingDate = stringProperty (section, "last_ping_date");
    state.lastPingDatesByHost = section["last_ping_dates_by_host"];
    return state;
}

// The section is written whole, in this key order, whatever it held before.
void writeState (juce::DynamicObject& section, const TelemetryClient::PersistentState& state, bool internalBuild)
{
    // Anything but a JSON object is replaced by an empty one. The state holds its own reference to
    // the dates, so they outlive the clear() below.
    const auto datesByHost = isJsonObject (state.lastPingDatesByHost) ? state.lastPingDatesByHost
                                                                      : juce::var (new juce::DynamicObject());
    section.clear();
    section.setProperty ("schema", kSchemaVersion);
    section.setProperty ("install_id", state.installId);
    section.setProperty ("first_seen_at_utc", state.firstSeenAtUtc);
    section.setProperty ("telemetry_enabled", state.telemetryEnabled);
    section.setProperty ("consent_version", state.consentVersion);
    section.setProperty ("internal_build", internalBuild);
    section.setProperty ("welcome_version", state.welcomeVersion);
    section.setProperty ("last_ping_date", state.lastPingDate);
    section.setProperty ("last_ping_dates_by_host", datesByHost);
}

// The date without its dashes, so that it fits an atomic integer: "2025-03-07" becomes 20250307.
juce::int64 todayAsNumber()
{
    return TelemetryClient::getTodayDateString().removeCharacters ("-").getLargeIntValue();
}
} // namespace

TelemetryClient::TelemetryClient (TelemetryConfig configToUse)
    : juce::Thread ("TelemetryClient"), config (std::move (configToUse))
{
    addListener (this);
}

TelemetryClient::~TelemetryClient()
{
    // The timer goes first, since its callback could start the thread again. The listener goes
    // last, because stopping the thread relies on exitSignalSent() to cancel a request in flight.
    detachFromMessageThread();
    stopWorker (kStopTimeoutMs);
    removeListener (this);
}

void TelemetryClient::signalStop()
{
    // The exit signal alone would not last, as starting a thread clears it; this flag keeps later
    // requests from starting a new run.
    stopRequested.store (true);
    signalThreadShouldExit();
}

void TelemetryClient::detachFromMessageThread()
{
    playbackTimer.stop();
}

bool TelemetryClient::stopWorker (int timeoutMs)
{
    return stopThread (timeoutMs);
}

void TelemetryClient::exitSignalSent()
{
    request.cancel();
}

juce::String TelemetryClient::getSummaryDisclosureText()
{
    return "Send anonymous system information (OS and major version, CPU, plugin format, DAW name) and one daily "
           "usage event.";
}

//==============================================================================
bool TelemetryClient::hasCurrentConsent (const PersistentState& state) const
{
    // Consent counts only for the exact version it was given for, so a new consent version turns
    // sending off until the user chooses again. An empty configured version accepts any stored
    // one.
    return config.consentVersion.isEmpty() || state.consentVersion == config.consentVersion;
}

TelemetryClient::PersistentState TelemetryClient::loadState() const
{
    return stateFrom (SettingsStore (config.settingsFolder).getSection (kSection));
}

TelemetryClient::PersistentState TelemetryClient::updateState (const std::function<void (PersistentState&)>& change) const
{
    PersistentState changed;
    auto applied = false;

    SettingsStore (config.settingsFolder).updateSection (kSection, [&] (juce::DynamicObject& section) {
        // The change is applied to what the section holds now, not to a state loaded earlier, so
        // fields that it does not touch keep their latest stored values.
        changed = stateFrom (juce::var (&section));
        change (changed);
        writeState (section, changed, config.internalBuild);
        applied = true;
    });

    // A file that cannot be used is left alone; the change still holds for this run.
    if (! applied)
    {
        changed = loadState();
        change (changed);
    }

    return changed;
}

bool TelemetryClient::isTelemetryEnabled() const
{
    // Without a settings folder no consent can be stored, so telemetry counts as off.
    if (config.settingsFolder.isEmpty())
        return false;

    const auto state = loadState();
    return state.telemetryEnabled && hasCurrentConsent (state);
}

void TelemetryClient::setTelemetryEnabled (bool enabled)
{
    if (config.settingsFolder.isEmpty())
        return;

    updateState ([this, enabled] (PersistentState& state) {
        state.telemetryEnabled = enabled;

        // Recorded for a refusal as well, so the stored version tells which text the user last
        // decided on.
        if (config.consentVersion.isNotEmpty())
            state.consentVersion = config.consentVersion;

        // The id is made the first time telemetry is enabled and kept from then on; turning it off
        // and on again does not change it.
        if (enabled && state.installId.isEmpty())
        {
            state.installId = createInstallId();
            state.firstSeenAtUtc = nowAsIso8601();
        }
    });
}

bool TelemetryClient::shouldShowWelcome() const
{
    if (config.settingsFolder.isEmpty() || config.welcomeVersion.isEmpty())
        return false;

    return loadState().welcomeVersion != config.welcomeVersion;
}

void TelemetryClient::acknowledgeWelcome()
{
    if (config.settingsFolder.isEmpty() || config.welcomeVersion.isEmpty())
        return;

    updateState ([this] (PersistentState& state) { state.welcomeVersion = config.welcomeVersion; });
}

//==============================================================================
void TelemetryClient::prepareForHostPlayback (double sampleRate)
{
    // Five seconds of samples: 48000 Hz gives 240000. A rate of zero or less gives 0, which
    // recordHostPlayback() takes as counting switched off.
    const auto threshold = sampleRate > 0.0 ? static_cast<juce::int64> (sampleRate * 5.0) : juce::int64 { 0 };
    playbackThreshold.store (threshold);
    playbackSamples.store (0);
    thresholdReached.store (false);

    if (threshold > 0)
        playbackTimer.startTimer (kPlaybackTimerMs);
}

// Works on atomics alone, with no lock, allocation or file access; the slower work is left to
// checkPlayback(). Blocks that are not playing are skipped without resetting the count, so the
// five seconds may be made up of several stretches.
void TelemetryClient::recordHostPlayback (int numSamples, bool playing) noexcept
{
    const auto threshold = playbackThreshold.load (std::memory_order_relaxed);

    if (numSamples < 1 || ! playing || threshold < 1 || thresholdReached.load (std::memory_order_relaxed))
        return;

    // Only the call that crosses the threshold raises the flag. With 240000 and blocks of 512, the
    // 469th block goes from 239616 to 240128 and raises it; later blocks start above the threshold
    // and do not.
    const auto before = playbackSamples.fetch_add (numSamples, std::memory_order_relaxed);
    if (before < threshold && before + numSamples >= threshold)
        thresholdReached.store (true);
}

void TelemetryClient::checkPlayback()
{
    // Taking the flag with an exchange makes each crossing count once; the sample count then
    // starts again from zero.
    if (! thresholdReached.exchange (false))
        return;

    playbackSamples.store (0);

    const auto today = todayAsNumber();
    auto previous = lastPlaybackDay.load();

    // The day is used up whether or not the user agreed: playback triggers once a day.
    if (today == previous || ! lastPlaybackDay.compare_exchange_strong (previous, today))
        return;

    const auto state = loadState();
    if (! state.telemetryEnabled || ! hasCurrentConsent (state))
        return;

    // Set before the run is requested, so that run() finds it and skips the start-up delay.
    playbackTriggered.store (true);
    sendDailyHeartbeatIfAllowed();
}

bool TelemetryClient::hasRequiredConfig() const
{
    return config.productId.isNotEmpty() && config.version.isNotEmpty() && config.endpointUrl.isNotEmpty()
           && config.settingsFolder.isNotEmpty();
}

void TelemetryClient::sendDailyHeartbeatIfAllowed()
{
    // The playback timer or the editor may still ask while the owner is closing.
    if (!hasRequiredConfig() || stopRequested.load())
        return;

    // The exchange lets one caller through and turns the others away. The flag is released by
    // run() when it ends, or just below when the thread did not start.
    if (runInProgress.exchange (true))
        return;

    if (! startThread())
        runInProgress.store (false);
}

void TelemetryClient::sendHeartbeatOnOpenIfAllowed()
{
    // Lets the run send even if today's report has already gone out. If a run is under way, no
    // second one starts: that run honours the flag if it has not read it yet, otherwise the next
    // one does.
    editorOpeningRequested.store (true);
    sendDailyHeartbeatIfAllowed();
}

//==============================================================================
bool TelemetryClient::waitForStartupDelay()
{
    auto remaining = juce::jmax (0, config.startupDelayMs);

    while (remaining > 0)
    {
        if (threadShouldExit())
            return false;

        // Waiting in short steps lets an exit signal end the delay after about one step instead of
        // after all of it.
        const auto step = juce::jmin (remaining, kDelayStepMs);
        wait (step);
        remaining -= step;
    }

    return ! threadShouldExit();
}

juce::String TelemetryClient::getCurrentDaw() const
{
    // A provider takes precedence over the fixed name and is asked anew for each run, on the
    // worker thread.
    const auto name = (config.dawNameProvider != nullptr ? config.dawNameProvider() : config.dawName).trim();
    return name.isNotEmpty() ? name : "Unknown";
}

juce::String TelemetryClient::getHostHeartbeatKey (const juce::String& daw) const
{
    return config.format + ":" + daw;
}

bool TelemetryClient::hasSentHeartbeatToday (const PersistentState& state, const juce::String& daw) const
{
    // The key joins format and DAW, as in "VST3:Unknown", so each pair has its own report per day.
    // A missing entry is not a string and counts as not sent.
    const auto& date = state.lastPingDatesByHost[juce::Identifier (getHostHeartbeatKey (daw))];
    return date.isString() && date.toString() == getTodayDateString();
}

juce::String TelemetryClient::buildHeartbeatPayload (const PersistentState& state, const juce::String& daw) const
{
    auto* body = new juce::DynamicObject();
    body->setProperty ("schema", kSchemaVersion);
    body->setProperty ("product", config.productId);
    body->setProperty ("version", config.version);
    body->setProperty ("install_id", state.installId);
    body->setProperty ("first_seen_at", state.firstSeenAtUtc);
    body->setProperty ("platform", getPlatformName());
    body->setProperty ("os_major_version", getOperatingSystemMajorVersion (juce::SystemStats::getOperatingSystemName()));
    body->setProperty ("arch", getArchitectureName());
    body->setProperty ("format", config.format);
    body->setProperty ("daw", daw);
    body->setProperty ("consent_version", state.consentVersion);
    body->setProperty ("internal_build", config.internalBuild);
    body->setProperty ("event_type", "daily_heartbeat");
    body->setProperty ("event_at", nowAsIso8601());
    return juce::JSON::toString (juce::var (body), false, kMaximumDecimalPlaces);
}

bool TelemetryClient::sendHeartbeat (const juce::String& body)
{
    const auto response = request.perform (*this,
                                           juce::URL (config.endpointUrl).withPOSTData (body),
                                           true,
                                           "Accept: application/json\r\nContent-Type: application/json\r\n",
                                           config.connectionTimeoutMs);
    // Only a complete 2xx answer counts as sent; what the body says is not looked at.
    return response.succeeded();
}

void TelemetryClient::run()
{
    // Clears the flag on every way out, including the early returns; otherwise no further run
    // could start.
    const juce::ScopeGuard clearRunFlag { [this] { runInProgress.store (false); } };

    // A run triggered by playback skips the delay, since the host has been playing for a while.
    // The exchange uses the trigger up, so the next run waits again.
    if (! playbackTriggered.exchange (false) && ! waitForStartupDelay())
        return;

    // Read after the delay, so consent withdrawn in the meantime still stops the report.
    auto state = loadState();
    if (! state.telemetryEnabled || ! hasCurrentConsent (state))
        return;

    // Taken once before sending, so a request that runs past midnight is recorded under the day it
    // began.
    const auto today = getTodayDateString();
    const auto daw = getCurrentDaw();
    const auto editorOpening = editorOpeningRequested.exchange (false);

    if (hasSentHeartbeatToday (state, daw) && ! editorOpening)
        return;

    if (state.installId.isEmpty() || state.firstSeenAtUtc.isEmpty())
    {
        // The fields are tested again inside the update, because another instance may have stored
        // an id since loadState(). An existing id is kept, while a new one gets a new first-seen
        // time; the returned state is what the report uses.
        state = updateState ([] (PersistentState& stored) {
            if (stored.installId.isEmpty())
            {
                stored.installId = createInstallId();
                stored.firstSeenAtUtc = nowAsIso8601();
            }
            else if (stored.firstSeenAtUtc.isEmpty())
            {
                stored.firstSeenAtUtc = nowAsIso8601();
            }
        });
    }

    // A failed attempt records no date, so a later request on the same day can try again.
    if (! sendHeartbeat (buildHeartbeatPayload (state, daw)))
        return;

    const auto hostKey = juce::Identifier (getHostHeartbeatKey (daw));

    updateState ([&] (PersistentState& stored) {
        stored.lastPingDate = today;

        if (! isJsonObject (stored.lastPingDatesByHost))
            stored.lastPingDatesByHost = juce::var (new juce::DynamicObject());

        // Sets only this pair's entry and keeps the dates of the others.
        stored.lastPingDatesByHost.getDynamicObject()->setProperty (hostKey, today);
    });
}

//==============================================================================
juce::String TelemetryClient::getOperatingSystemMajorVersion (const juce::String& osName)
{
    for (auto* prefix : { "Windows ", "Mac OSX ", "iOS " })
    {
        if (! osName.startsWith (prefix))
            continue;

        // Keeps what stands between the prefix and the first dot: "Mac OSX 14.2" gives "14" and
        // "Windows 11" gives "11".
        const auto major = osName.substring (juce::String (prefix).length()).upToFirstOccurrenceOf (".", false, false);

        // Only one to four digits without a leading zero pass, so a name such as "Windows Server
        // 2022" gives "Unknown" instead of sending free text.
        if (major.length() >= 1 && major.length() <= 4 && major.containsOnly ("0123456789") && ! major.startsWithChar ('0'))
            return major;

        return "Unknown";
    }

    return "Unknown";
}

juce::String TelemetryClient::createInstallId()
{
    return juce::Uuid().toDashedString();
}

juce::String TelemetryClient::getTodayDateString()
{
    // The first ten characters of a local time such as "2025-03-07T14:05:09.123+01:00" are its
    // date, so the day changes at local midnight.
    return juce::Time::getCurrentTime().toISO8601 (true).substring (0, 10);
}
} // namespace tarvik
