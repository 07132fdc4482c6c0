/*
 * Runs the plugin instance: it owns the document, keeps the host's parameters in step with it,
 * compiles it into banks for playback and connects it to sync, the bridge and the maker's
 * services. A document change is written under stateLock, then raises the compile generation and
 * wakes the compile thread, which publishes a finished bank to the playback engine. Host parameter
 * changes are first parked in atomic slots and applied later by an asynchronous update, while
 * processBlock() reads atomics only. The constructor publishes a first bank before it starts any
 * background work, and teardown stops the callbacks before the compile thread.
 */
#include "processor/VelmoranProcessor.h"

#include "arrangement/OutputLayerRouting.h"
#include "editor/VelmoranEditor.h"
#include "kit/services/MessageThreadCall.h"
#include "kit/services/TelemetryHostName.h"
#include "processor/DescribeOnly.h"
#include "processor/DocumentNames.h"
#include "processor/ProductInfo.h"
#include "processor/VelmoranInstanceSync.h"
#include "processor/VelmoranSectionParameter.h"

#include <cmath>
#include <utility>

namespace
{
// The parameter store's parameters, in the order of the host's list and of the pending slots.
enum StoreParameter : size_t
{
    syncModeSlot,
    outputLayerModeSlot,
    bassLegatoSlot,
    bodyLegatoSlot,
    shimmerLegatoSlot,
    bodyVoicingSlot,
    shimmerVoicingSlot
};

// Indexed by StoreParameter, so the order must match the enum. The same table names the
// parameters, registers the listeners and finds the slot of a changed parameter.
constexpr std::array<const char*, 7> kStoreParameterIds {
    "syncMode", "outputLayerMode", "bassLegato", "bodyLegato", "shimmerLegato", "bodyVoicing", "shimmerVoicing"
};

constexpr std::array<const char*, 3> kSyncModeNames { "Off", "Leader", "Follower" };

template <size_t N>
juce::StringArray toStringArray (const std::array<const char*, N>& names)
{
    juce::StringArray result;
    for (auto* name : names)
        result.add (name);

    return result;
}

// Decides both isMidiEffect() and the bus layout, so the two cannot disagree. VST3, both Audio
// Unit kinds, Standalone and an undefined wrapper count as ordinary plugins with an output; the
// others are MIDI effects without buses.
bool wrapperIsMidiEffect (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST3:
        case juce::AudioProcessor::wrapperType_AudioUnit:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Standalone:
        case juce::AudioProcessor::wrapperType_Undefined:
            return false;
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_AAX:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_LV2:
            return true;
    }

    // Reached only by a value outside the cases above; it is treated as a MIDI effect.
    return true;
}

template <typename Parameter>
Parameter* storeParameter (juce::AudioProcessorValueTreeState& store, StoreParameter slot)
{
    // Gives null when the id is missing or the parameter is of another type. The setters that push
    // values to the host return on null.
    return dynamic_cast<Parameter*> (store.getParameter (kStoreParameterIds[slot]));
}

// Host values arrive as choice indexes or 0/1; halves round away from zero.
int roundHostValue (float value)
{
    return static_cast<int> (std::lround (value));
}
} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties VelmoranProcessor::makeBusesProperties()
{
    // A MIDI effect has no audio buses; the wrappers that cannot load one get a stereo output.
    if (wrapperIsMidiEffect (juce::PluginHostType::getPluginLoadedAs()))
        return {};

    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// The configs of the update checker and the telemetry client read serviceEndpoints, so that member
// has to be initialised before those two. In the body the parameters come first, then the state
// tree and sync, then the listeners, the first bank and last the background work.
VelmoranProcessor::VelmoranProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameterStore (*this, "VelmoranState", createParameterLayout()),
      compileThread (makeCompileThreadConfig()),
      serviceEndpoints (ServiceEndpoints::current()),
      updateChecker (makeUpdateCheckerConfig()),
      telemetryClient (makeTelemetryConfig()),
      describeOnly (isDescribeOnlyRun())
{
    // -1 marks a slot with no host value waiting; 0 cannot serve, being a real value such as Off
    // or the first choice.
    for (auto& slot : pendingHostParameterValues)
        slot.store (-1);

    syncModeParameter = storeParameter<juce::AudioParameterChoice> (parameterStore, syncModeSlot);
    outputLayerModeParameter = storeParameter<juce::AudioParameterChoice> (parameterStore, outputLayerModeSlot);
    bassLegatoParameter = storeParameter<juce::AudioParameterBool> (parameterStore, bassLegatoSlot);
    bodyLegatoParameter = storeParameter<juce::AudioParameterBool> (parameterStore, bodyLegatoSlot);
    shimmerLegatoParameter = storeParameter<juce::AudioParameterBool> (parameterStore, shimmerLegatoSlot);
    bodyVoicingParameter = storeParameter<juce::AudioParameterChoice> (parameterStore, bodyVoicingSlot);
    shimmerVoicingParameter = storeParameter<juce::AudioParameterChoice> (parameterStore, shimmerVoicingSlot);

    // The Section parameter goes straight to the processor, after the store's seven.
    auto section = std::make_unique<VelmoranSectionParameter> (*this);
    // addParameter() takes ownership, so the raw pointer is kept here for later access and must
    // not be deleted.
    sectionParameter = section.get();
    addParameter (section.release());

    {
        const juce::ScopedLock lock (stateLock);
        if (! parameterStore.state.isValid())
            parameterStore.state = juce::ValueTree ("VelmoranState");

        rebuildStateTreeLocked();
    }

    // A describe-only run gets neither sync here nor the bridge, compile thread and update check
    // below. Code that uses instanceSync or mcpBridge must allow for null.
    if (! describeOnly)
    {
        instanceSync = std::make_unique<InstanceSync::VelmoranInstanceSync> (*this);
        instanceSync->synchroniseModeFromProcessorState();
    }

    // Pushed before the listeners are added, so these first values cannot come back as changes
    // made by the host.
    syncHostParametersFromProcessorState();

    for (auto* id : kStoreParameterIds)
        parameterStore.addParameterListener (id, this);

    // The first bank is published before any audio can run. It must be whole: should a
    // request overtake it, it is compiled again for that request.
    for (;;)
    {
        // The generation is read before the document is copied. A request that arrives later makes
        // the two numbers differ, and the bank is then discarded and compiled again instead of
        // being published with old content.
        const auto generation = compileGeneration.load();
        auto bank = compileBank (copyPersistentState(), generation, nullptr);

        if (compileGeneration.load() == generation)
        {
            publishCompiledBank (std::make_shared<const CompiledSectionBank> (std::move (bank)));
            break;
        }
    }

    if (describeOnly)
        return;

    mcpBridge = std::make_unique<tarvik::McpPluginBridge> (makeBridgeConfig());

    // Started after the loop above, so the constructor and the thread never publish a first bank
    // side by side.
    compileThread.startThread();

    updateChecker.checkOnStartup();
}

// The callbacks are stopped first because they can still call requestRecompile(), which wakes the
// compile thread. The thread itself works through lambdas that capture this processor, so it has
// to end before the members are destroyed.
VelmoranProcessor::~VelmoranProcessor()
{
    stopMessageThreadUsers();
    compileThread.stop();
}

void VelmoranProcessor::stopMessageThreadUsers()
{
    // A second call returns at once, so the teardown steps run a single time.
    if (std::exchange (messageThreadUsersStopped, true))
        return;

    // From here on parameterChanged() drops what the host sends, and no further update is
    // triggered for it.
    shuttingDown.store (true);

    // Work under way gives up at its next step: the bridge between two requests, the
    // services' requests at once (cancelling one takes up to a second, so that starts now).
    if (mcpBridge != nullptr)
        mcpBridge->signalStop();

    updateChecker.signalStop();
    telemetryClient.signalStop();

    // The host frees the instance on its own thread, while the message thread may be in one of
    // the callbacks stopped below, or, as the host's UI thread, waiting for the host that is
    // freeing it. So nothing here waits for the message thread to run something: each user is
    // stopped under the lock its callbacks take, which waits for a callback under way only, and
    // what the message thread may already have taken up is released there.
    hostParameterUpdate.stop();

    for (auto* id : kStoreParameterIds)
        parameterStore.removeParameterListener (id, this);

    if (mcpBridge != nullptr)
    {
        // The bridge calls into this processor, so it is closed before its ownership is passed to
        // the message thread, where it may be released after the processor has gone.
        mcpBridge->close();
        tarvik::releaseOnMessageThread (std::move (mcpBridge));
    }

    // Sync callbacks read the pointer, so it stays until none can run.
    if (instanceSync != nullptr)
    {
        instanceSync->getCoordinator().shutDown(); // a leader deletes its leader file
        tarvik::releaseOnMessageThread (std::move (instanceSync));
    }

    // These two members are destroyed with the processor, so they are detached from the message
    // thread instead of being handed over to it.
    telemetryClient.detachFromMessageThread();
    updateChecker.detachFromMessageThread();
}

//==============================================================================
bool VelmoranProcessor::isMidiEffect() const
{
    return wrapperIsMidiEffect (wrapperType);
}

void VelmoranProcessor::prepareToPlay (double sampleRate, int)
{
    // The host may prepare the instance in a describe-only run too; telemetry is left out of that.
    if (! describeOnly)
        telemetryClient.prepareForHostPlayback (sampleRate);

    currentSampleRate = sampleRate;
    playback.prepare (sampleRate);
}

void VelmoranProcessor::releaseResources()
{
    playback.reset();
}

void VelmoranProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // No lock and no allocation here: the play head, the parameters and the playback state
    // are read through atomics. Incoming MIDI stays in the buffer and passes through; the
    // generated notes join it.
    const juce::ScopedNoDenormals noDenormals;
    // The plugin makes no sound of its own. Without this a wrapper with a stereo output would play
    // whatever the host left in the buffer.
    audio.clear();

    PlaybackEngine::Block block;
    // Without a play head the position stays as Block sets it up, and the engine has to cope with
    // that.
    if (auto* head = getPlayHead())
        block.position = head->getPosition();

    block.numSamples = audio.getNumSamples();
    // The step is worked out from the Section parameter's current value in every block, so
    // automation of that parameter reaches playback without passing through the document.
    block.sectionStep = getSectionParameterStep();
    block.outputLayerMode = playbackOutputLayerMode.load();

    // Only blocks for which the engine returns true are counted as host playback.
    if (playback.process (block, midi))
        telemetryClient.recordHostPlayback (block.numSamples, true);
}

juce::AudioProcessorEditor* VelmoranProcessor::createEditor()
{
    return new VelmoranEditor (*this);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VelmoranProcessor::createParameterLayout()
{
    const auto voicings = toStringArray (kVoicingNames);

    // Listed in slot order. Each 1 is JUCE's version hint for the parameter, not a default value;
    // the defaults are the last arguments.
    return {
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kStoreParameterIds[syncModeSlot], 1 },
                                                      "Sync Mode",
                                                      toStringArray (kSyncModeNames),
                                                      0),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kStoreParameterIds[outputLayerModeSlot], 1 },
                                                      "Output Layer",
                                                      toStringArray (VelmoranProcessor::kOutputLayerNames),
                                                      0),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kStoreParameterIds[bassLegatoSlot], 1 },
                                                    "Bass Legato",
                                                    false),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kStoreParameterIds[bodyLegatoSlot], 1 },
                                                    "Body Legato",
                                                    true),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kStoreParameterIds[shimmerLegatoSlot], 1 },
                                                    "Shimmer Legato",
                                                    true),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kStoreParameterIds[bodyVoicingSlot], 1 },
                                                      "Body Voicing",
                                                      voicings,
                                                      kSmoothVoicingIndex),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kStoreParameterIds[shimmerVoicingSlot], 1 },
                                                      "Shimmer Voicing",
                                                      voicings,
                                                      kSmoothVoicingIndex),
    };
}

//==============================================================================
void VelmoranProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // While the processor pushes its own values to the host, the store reports them here as well.
    // Taking them for host input would send every document change round again.
    if (suppressParameterCallbacks.load() || shuttingDown.load())
        return;

    for (size_t slot = 0; slot < kStoreParameterIds.size(); ++slot)
    {
        if (parameterID == kStoreParameterIds[slot])
        {
            // The value is stored before the update is triggered, so the update finds it. Several
            // changes to one parameter before the update runs leave just the last one.
            pendingHostParameterValues[slot].store (roundHostValue (newValue));
            hostParameterUpdate.triggerAsync();
            return;
        }
    }
}

void VelmoranProcessor::applyHostParameterValues()
{
    // The exchange reads and empties the slot in one step. A value that arrives afterwards stays
    // in the slot for the next update and is not lost.
    const auto take = [this] (StoreParameter slot) { return pendingHostParameterValues[slot].exchange (-1); };

    // The mode is handled first, since it decides below whether the arrangement values are
    // accepted. An index past the last mode turns sync Off.
    if (const auto mode = take (syncModeSlot); mode != -1)
        setSyncMode (mode >= InstanceSync::kNumModes ? InstanceSync::Mode::off
                                                     : static_cast<InstanceSync::Mode> (mode));

    // Placed ahead of the follower check, so a follower can still choose its own output layer.
    if (const auto layer = take (outputLayerModeSlot); layer != -1)
        setOutputLayerMode (layer);

    constexpr std::array<StoreParameter, 5> arrangementSlots {
        bassLegatoSlot, bodyLegatoSlot, shimmerLegatoSlot, bodyVoicingSlot, shimmerVoicingSlot
    };

    if (getSyncMode() == InstanceSync::Mode::follower)
    {
        // A follower's arrangement comes from its leader: the host's values are put back.
        auto anyDropped = false;
        // take() must stand on the left of the ||. The other way round, the first dropped value
        // would end the evaluation and leave later slots filled, to be applied once the instance
        // stops following.
        for (auto slot : arrangementSlots)
            anyDropped = (take (slot) != -1) || anyDropped;

        if (anyDropped)
            syncHostParametersFromProcessorState();

        return;
    }

    // An index past the last voicing falls back to Smooth; lower ones are used as they are.
    const auto voicingOrSmooth = [] (int value) {
        return value >= static_cast<int> (kVoicingNames.size()) ? kSmoothVoicingIndex : value;
    };

    for (auto slot : arrangementSlots)
    {
        const auto value = take (slot);
        if (value == -1)
            continue;

        {
            // The lock covers only the write and the tree rebuild. Recompiling and notifying the
            // host come after it, so the host is not called back while this scope holds the
            // document lock.
            const juce::ScopedLock lock (stateLock);
            auto& state = persistentState;

            switch (slot)
            {
                case bassLegatoSlot:
                    state.bassLegato = value > 0;
                    break;
                case bodyLegatoSlot:
                    state.bodyLegato = value > 0;
                    break;
                case shimmerLegatoSlot:
                    state.shimmerLegato = value > 0;
                    break;
                case bodyVoicingSlot:
                    state.bodyVoicing = voicingOrSmooth (value);
                    // inversionType is kept equal to the body voicing; a change to one has to be
                    // written to both.
                    state.inversionType = state.bodyVoicing;
                    break;
                case shimmerVoicingSlot:
                    state.shimmerVoicing = voicingOrSmooth (value);
                    break;
                // Neither slot is in arrangementSlots, so these cases are not reached here; they
                // make the switch cover the whole enum.
                case syncModeSlot:
                case outputLayerModeSlot:
                    break;
            }

            rebuildStateTreeLocked();
        }

        requestRecompile();
        syncHostParametersFromProcessorState();
    }
}

void VelmoranProcessor::setOutputLayerMode (int mode)
{
    // The mode that comes back from the routing is what gets stored, played and pushed. If it
    // differs from the one asked for, the host's parameter is corrected at the end.
    const auto layer = OutputLayerRouting::playableMode (mode);
    {
        const juce::ScopedLock lock (stateLock);
        persistentState.outputLayerMode = layer;
        rebuildStateTreeLocked();
    }

    // No recompile: channel 1's mix is chosen at playback.
    playbackOutputLayerMode.store (layer);
    syncHostParametersFromProcessorState();
}

//==============================================================================
void VelmoranProcessor::syncHostParametersFromProcessorState()
{
    syncStoreParametersFromProcessorState();
    // The Section parameter is set separately because it does not belong to the parameter store. A
    // selection of -1 leaves it where it is.
    setActiveSectionParameterFromProcessor (copyPersistentState().selectedSectionViewIndex);
}

void VelmoranProcessor::syncStoreParametersFromProcessorState()
{
    const auto state = copyPersistentState();
    // Taken from getSyncMode(), while the values below come from the document copy.
    const auto mode = getSyncMode();

    setChoiceParameterFromProcessor (syncModeParameter, static_cast<int> (mode));
    setChoiceParameterFromProcessor (outputLayerModeParameter, state.outputLayerMode);
    setBoolParameterFromProcessor (bassLegatoParameter, state.bassLegato);
    setBoolParameterFromProcessor (bodyLegatoParameter, state.bodyLegato);
    setBoolParameterFromProcessor (shimmerLegatoParameter, state.shimmerLegato);
    setChoiceParameterFromProcessor (bodyVoicingParameter, state.bodyVoicing);
    setChoiceParameterFromProcessor (shimmerVoicingParameter, state.shimmerVoicing);
}

void VelmoranProcessor::setBoolParameterFromProcessor (juce::AudioParameterBool* parameter, bool value)
{
    // An unchanged value is not sent, so a full sync after a small edit notifies the host about
    // real differences only.
    if (parameter == nullptr || parameter->get() == value)
        return;

    // The earlier flag is remembered and put back, not simply cleared. If a push happens inside
    // another one, the inner push then does not open the callbacks again too soon.
    const auto wasSuppressed = suppressParameterCallbacks.exchange (true);
    parameter->setValueNotifyingHost (value ? 1.0f : 0.0f);
    suppressParameterCallbacks.store (wasSuppressed);
}

void VelmoranProcessor::setChoiceParameterFromProcessor (juce::AudioParameterChoice* parameter, int index)
{
    if (parameter == nullptr)
        return;

    // A stored index may lie outside the list, so it is limited before the comparison and the
    // conversion. Of the three sync modes, index 1 is sent to the host as 0.5.
    const auto clamped = juce::jlimit (0, parameter->choices.size() - 1, index);
    if (parameter->getIndex() == clamped)
        return;

    const auto wasSuppressed = suppressParameterCallbacks.exchange (true);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (clamped)));
    suppressParameterCallbacks.store (wasSuppressed);
}

// Moves the Section parameter to a section, or to the auto-advance step when the document is in
// that playback mode; the index then only has to be non-negative. With three sections and nine
// steps, auto-advance is step 3, sent as 3 / 8 = 0.375.
void VelmoranProcessor::setActiveSectionParameterFromProcessor (int index)
{
    if (index < 0 || sectionParameter == nullptr)
        return;

    const auto steps = sectionParameter->getNumSteps();
    if (steps < 1)
        return;

    SectionMode::SectionPlaybackMode mode;
    {
        // Only the mode is read under the lock, which is released before the host is notified.
        const juce::ScopedLock lock (stateLock);
        mode = persistentState.sectionPlaybackMode;
    }

    const auto last = steps - 1;
    const auto target = mode == SectionMode::SectionPlaybackMode::advanceSections
                            ? juce::jlimit (0, last, static_cast<int> (getSectionChain().sections.size()))
                            : juce::jmin (index, last);
    // A single step would mean dividing by zero, so it maps to 0.
    const auto normalised = steps == 1 ? 0.0f : static_cast<float> (target) / static_cast<float> (last);

    // Compared with a small tolerance, so that float rounding does not count as a move and notify
    // the host again.
    if (std::abs (sectionParameter->getValue() - normalised) <= 1.0e-6f)
        return;

    // No suppression is needed, because parameterChanged() is registered for the store's
    // parameters and not for this one.
    sectionParameter->setValueNotifyingHost (normalised);
}

int VelmoranProcessor::getSectionParameterNumSteps() const noexcept
{
    return sectionParameter != nullptr ? sectionParameter->getNumSteps() : 0;
}

float VelmoranProcessor::getSectionParameterValue() const noexcept
{
    return sectionParameter != nullptr ? sectionParameter->getValue() : 0.0f;
}

// Reverses the scaling of setActiveSectionParameterFromProcessor(): with nine steps, 0.375 * 8
// gives step 3. Returns -1 when there is no parameter or it has no steps. Called from
// processBlock(), so it must stay free of locks and allocation.
int VelmoranProcessor::getSectionParameterStep() const noexcept
{
    const auto steps = getSectionParameterNumSteps();

    if (steps <= 0)
        return -1;

    if (steps == 1)
        return 0;

    const auto step = juce::roundToInt (getSectionParameterValue() * static_cast<float> (steps - 1));
    return juce::jlimit (0, steps - 1, step);
}

//==============================================================================
void VelmoranProcessor::requestRecompile()
{
    // The order matters. The new generation makes a compile under way give up, and compilePending
    // is raised before the thread wakes; set afterwards, it could overwrite the clearing done by a
    // quick publish and stay true.
    compileGeneration.fetch_add (1);
    compilePending.store (true);
    compileThread.wake();
}

VelmoranProcessor::CompiledSectionBank VelmoranProcessor::compileBank (const PersistentState& document,
                                                                       juce::uint64 generation,
                                                                       const std::shared_ptr<const CompiledSectionBank>& previous) const
{
    // The last argument is the cancel test: it turns true as soon as a newer request raises the
    // generation. A cancelled bank may be incomplete, so the caller has to compare generations
    // before publishing it.
    return BankCompiler::compileBank (makeCompileInput (document), generation, previous, [this, generation]
    {
        return compileGeneration.load() != generation;
    });
}

BankCompileInput VelmoranProcessor::makeCompileInput (const PersistentState& document)
{
    // Built from a document copy, so compiling does not need stateLock.
    return { makeSectionDataFromState (document), document.sectionChain.sections, document.defaultDuration };
}

void VelmoranProcessor::publishCompiledBank (std::shared_ptr<const CompiledSectionBank> bank)
{
    // The engine receives its own reference first, because the next line moves the pointer away.
    // compilePending is cleared last, so whoever sees it false finds this bank already in place.
    playback.publishBank (bank);
    compiledBank.store (std::move (bank));
    compilePending.store (false);
}

// The thread works through these lambdas: it asks for the newest generation, takes a fresh
// document copy, reads the last published bank and hands over the new one. They capture this
// processor and are valid until compileThread.stop() returns.
ChordGenerationThread::Config VelmoranProcessor::makeCompileThreadConfig()
{
    return {
        [this] { return compileGeneration.load(); },
        [this] { return makeCompileInput (copyPersistentState()); },
        [this] { return compiledBank.load(); },
        [this] (std::shared_ptr<const CompiledSectionBank> bank) { publishCompiledBank (std::move (bank)); },
    };
}

// Renders any progression text with the document's present settings and default duration, without
// storing the text or touching the published bank.
PianoRollRenderData VelmoranProcessor::makePianoRollRenderDataForProgression (const juce::String& progression) const
{
    const auto document = copyPersistentState();
    return BankCompiler::makePianoRollRenderData (makeSectionDataFromState (document),
                                                  progression,
                                                  document.defaultDuration,
                                                  compileGeneration.load());
}

//==============================================================================
tarvik::McpPluginBridge::Description VelmoranProcessor::describeForBridge() const
{
    const auto state = copyPersistentState();
    const auto& sections = state.sectionChain.sections;
    // A follower is reported as read-only, because its leader's snapshots replace its document.
    // The reason code is empty for a writable instance.
    const auto follower = getSyncMode() == InstanceSync::Mode::follower;
    const auto selected = state.selectedSectionViewIndex;

    tarvik::McpPluginBridge::Description description;
    description.product = ProductInfo::kProductName;
    description.pluginVersion = ProductInfo::kVersion;

    // The selection can be -1 or lie past the end of the list; the section name then stays unset.
    if (selected >= 0 && selected < static_cast<int> (sections.size()))
        description.activeSectionName = sections[static_cast<size_t> (selected)].name;

    description.sectionCount = static_cast<int> (sections.size());
    description.writable = ! follower;
    description.readOnlyReason = follower ? "INSTANCE_READ_ONLY_SYNC_FOLLOWER" : "";
    return description;
}

// Every callback captures this processor, which is why teardown closes the bridge before the rest
// of the instance goes.
tarvik::McpPluginBridge::Config VelmoranProcessor::makeBridgeConfig()
{
    tarvik::McpPluginBridge::Config config;

    config.exportJson = [this] { return exportPortableProject(); };
    config.validateJson = [this] (const juce::var& project) { return validatePortableProject (project); };
    config.applyJson = [this] (const juce::var& project) { return applyPortableProject (project); };
    config.describe = [this] { return describeForBridge(); };
    config.restoreJson = [this] (const juce::var& project) { return restorePortableProject (project); };
    config.documentRevision = [this] { return getDocumentRevision(); };
    return config;
}

tarvik::UpdateChecker::Config VelmoranProcessor::makeUpdateCheckerConfig() const
{
    // Filled by position, so the order has to follow the fields of UpdateChecker::Config.
    return { ProductInfo::kProductId,
             ProductInfo::kProductName,
             ProductInfo::kVersion,
             serviceEndpoints.updateManifestUrl,
             ProductInfo::kSettingsFolder };
}

// Called from the constructor's initialiser list, so it may read only what is set by then:
// wrapperType from the base class, and members initialised before telemetryClient.
tarvik::TelemetryConfig VelmoranProcessor::makeTelemetryConfig() const
{
    tarvik::TelemetryConfig config;
    config.productId = ProductInfo::kProductId;
    config.productName = ProductInfo::kProductName;
    config.version = ProductInfo::kVersion;
    config.endpointUrl = serviceEndpoints.telemetryUrl;
    config.settingsFolder = ProductInfo::kSettingsFolder;
    config.format = tarvik::TelemetryHostName::formatName (wrapperType);
    config.dawName = "Unknown";
    config.dawNameProvider = tarvik::TelemetryHostName::makeProvider (wrapperType, telemetryHostContext);
    config.consentVersion = ProductInfo::kConsentVersion;
    config.welcomeVersion = ProductInfo::kWelcomeVersion;
    config.internalBuild = false;
    config.startupDelayMs = 15000;
    config.connectionTimeoutMs = 10000;
    return config;
}
