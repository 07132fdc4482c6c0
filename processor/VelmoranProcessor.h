#pragma once

#include "arrangement/ChordGenerationThread.h"
#include "arrangement/PlaybackEngine.h"
#include "engine/SectionMode.h"
#include "kit/mcp/McpPluginBridge.h"
#include "kit/services/MessageThreadCallback.h"
#include "kit/services/TelemetryClient.h"
#include "kit/services/TelemetryHostContext.h"
#include "kit/services/UpdateChecker.h"
#include "processor/InstanceSyncMode.h"
#include "processor/ServiceEndpoints.h"
#include "processor/VelmoranParameterStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class VelmoranSectionParameter;

namespace InstanceSync
{
class VelmoranInstanceSync;
}

/** The plug-in as the host sees it: a MIDI effect with eight host parameters that owns the
    user's document, keeps it in the host's session state and hands it to the editor, the
    compiler and the AI-client bridge.

    The document (persistentState) is guarded by stateLock. Every change follows one
    pattern: take stateLock, change fields, call rebuildStateTreeLocked(), release; then
    requestRecompile() when compiled output is affected and syncHostParametersFromProcessorState()
    when a host parameter is affected. When both stateLock and the parameter store's own
    lock are needed, stateLock is always taken first. Instance sync's lock comes before both:
    never call setSyncMode() or anything that republishes the leader snapshot while holding
    stateLock.
*/
class VelmoranProcessor : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** The layers that MIDI channel 1 carries. */
    enum class OutputLayerMode : int
    {
        all = 0,
        bass = 1,
        body = 2,
        shimmer = 3,
        bassBody = 4,
        bassShimmer = 5,
        bodyShimmer = 6
    };

    static constexpr int kNumOutputLayerModes = 7;

    /** The output-layer modes' names, as the host parameter lists them and the editor shows them. */
    static constexpr std::array<const char*, kNumOutputLayerModes> kOutputLayerNames {
        "All", "Bass", "Body", "Shimmer", "Bass + Body", "Bass + Shimmer", "Body + Shimmer"
    };
    static constexpr int kMaxSections = 32;

    /** The whole user document of one instance. */
    struct PersistentState
    {
        juce::String progression;
        int inversionType = 2; // always equal to bodyVoicing
        int bassVoicing = 2;
        int bodyVoicing = 2;
        int shimmerVoicing = 2;
        int bassMotion = 1;
        int baseOctave = 3;
        juce::String defaultDuration { "1" };
        bool locked = false;
        bool arrangeBassAddOctave = false;
        bool arrangeBassAddFifth = false;
        bool arrangeBodyAddRoot = true;
        bool arrangeBodyAddFifth = true;
        bool arrangeBodyWithShimmer = false;
        bool arrangeShimmerTopNoteEnabled = false;
        bool arrangeShimmerColorNotesEnabled = false;
        int bassOctave = 0;
        int bodyOctave = 0;
        int shimmerOctave = 1;
        int outputLayerMode = 0;
        int selectedArrangementVoiceTab = 1;
        bool bassLegato = false;
        bool bodyLegato = true;
        bool shimmerLegato = true;
        bool moodVisible = false;
        int moodId = 1;
        int moodKeyId = 1;
        bool moodFifthOfFifth = false;
        bool moodTritone = false;
        bool moodChromaticMediant = false;
        bool moodSlashChords = true;
        int moodBars = 0;
        juce::String currentScaleName;
        juce::String currentRootKey;
        juce::String currentSuggestedBpm;
        int selectedSectionViewIndex = -1;
        SectionMode::SectionPlaybackMode sectionPlaybackMode = SectionMode::SectionPlaybackMode::loopSection;
        int syncMode = 0;
        juce::String syncInstanceId = juce::Uuid().toString();
        juce::ValueTree preFollowerState; // a "PersistentState" node, replaced but never changed in place
        SectionMode::SectionChain sectionChain;
    };

    // The arrangement compiler's data: shared and immutable once published.
    using CompiledChord = ::CompiledChord;
    using CompiledSnapshot = ::CompiledSnapshot;
    using CompileFeedback = ::CompileFeedback;
    using CompiledSectionBank = ::CompiledSectionBank;
    using ChordGenerationThread = ::ChordGenerationThread;

    VelmoranProcessor();
    ~VelmoranProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Velmoran"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    /** Stops everything of this instance that runs on the message thread: the host-parameter
        update, the bridge, instance sync, and the services' timer and notifications. Each of
        them checks under a lock of its own whether it was stopped before it does anything, so
        this never waits for the message thread itself, only for a callback already under way
        there (the bridge's ends at its next request); what the message thread may still be
        about to call is released there. Called on the host thread that frees the instance,
        before anything that listens to this processor is destroyed; the destructor calls it
        otherwise. Later calls do nothing.
    */
    void stopMessageThreadUsers();

    /** The object a VST3 wrapper would hand the host name to; unused as an LV2 plug-in. */
    tarvik::TelemetryHostContext& getTelemetryHostContext() noexcept { return telemetryHostContext; }

    //==============================================================================
    // Document model
    static juce::ValueTree makePersistentValueTree (const PersistentState& state);
    static PersistentState persistentStateFromValueTree (const juce::ValueTree& tree);

    /** A base octave as every reader of stored data keeps it, so that no octave arithmetic
        downstream can overflow. */
    static constexpr int kMinBaseOctave = 0;
    static constexpr int kMaxBaseOctave = 8;
    static int clampBaseOctave (int octave) noexcept { return juce::jlimit (kMinBaseOctave, kMaxBaseOctave, octave); }

    /** Replaces the document's mirror in the parameter store's tree; the caller holds stateLock. */
    void rebuildStateTreeLocked();

    PersistentState copyPersistentState() const;
    SectionMode::SectionData captureCurrentState() const;
    static void applySectionToState (PersistentState& state, const SectionMode::SectionData& section);
    static SectionMode::SectionData makeSectionDataFromState (const PersistentState& state);

    //==============================================================================
    // Getters and mutators of the document
    juce::String getProgression() const;
    SectionMode::SectionChain getSectionChain() const;
    int getSelectedSectionViewIndex() const;

    void setSelectedSectionViewIndex (int index);
    void applySection (const SectionMode::SectionData& section);
    void setMoodGeneratorVisible (bool visible);
    void setSectionChain (const SectionMode::SectionChain& chain);
    void resetToPersistentState (const PersistentState& state, bool keepSyncIdentity);

    //==============================================================================
    // Host parameters
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void syncHostParametersFromProcessorState();

    /** The seven store parameters alone, without moving the Section parameter. */
    void syncStoreParametersFromProcessorState();
    void setBoolParameterFromProcessor (juce::AudioParameterBool* parameter, bool value);
    void setChoiceParameterFromProcessor (juce::AudioParameterChoice* parameter, int index);
    void setActiveSectionParameterFromProcessor (int index);

    /** The Section parameter as the editor mirrors it; lock-free, no allocation. Without the
        parameter there are no steps and the step is -1, as with a parameter of no steps; one
        step is always step 0. The last step (the section count) is Auto-Advance.
    */
    bool hasSectionParameter() const noexcept { return sectionParameter != nullptr; }
    int getSectionParameterNumSteps() const noexcept;
    float getSectionParameterValue() const noexcept;
    int getSectionParameterStep() const noexcept;

    /** The section count as of the last change of the document, readable on the audio
        thread without a lock.
    */
    int getSectionCountForAudio() const noexcept { return sectionCountForAudio.load (std::memory_order_acquire); }

    //==============================================================================
    // Instance sync
    InstanceSync::Mode getSyncMode() const;
    bool setSyncMode (InstanceSync::Mode mode);

    /** Another instance's unexpired lease is in the leader file. */
    bool hasActiveExternalLeader() const;

    /** The editor's forced take-over: Leader even while another leader's lease runs. */
    bool takeOverSyncLeadership();

    /** Null in a describe-only run. */
    InstanceSync::VelmoranInstanceSync* getInstanceSync() const noexcept { return instanceSync.get(); }

    /** As leader, rewrites the leader file from the document (after the editor changed the
        progression); nothing in other modes. Never call it while holding stateLock. */
    void publishLeaderSnapshot();

    //==============================================================================
    // Portable project (the AI-client bridge, saved projects)
    juce::var exportPortableProject() const;
    juce::Result validatePortableProject (const juce::var& project) const;
    juce::Result applyPortableProject (const juce::var& project);
    /** Puts back a project this instance exported itself (the bridge's undo and rollback). */
    juce::Result restorePortableProject (const juce::var& project);
    static juce::Result validatePortableSectionProgression (const SectionMode::SectionData& section,
                                                            const juce::String& defaultDuration);

    //==============================================================================
    // Compile requests and the compiled bank

    /** Asks the compile thread for a new bank; call it after releasing stateLock. */
    void requestRecompile();
    juce::uint64 getCompileGeneration() const noexcept { return compileGeneration.load(); }
    bool isCompilePending() const noexcept { return compilePending.load(); }

    /** The bank published last; never null once construction has finished. */
    std::shared_ptr<const CompiledSectionBank> getCompiledBank() const noexcept { return compiledBank.load(); }

    /** Compiles a document against the previous bank, reusing unchanged snapshots; the bank
        comes back incomplete when a newer request overtakes it. */
    CompiledSectionBank compileBank (const PersistentState& document,
                                     juce::uint64 generation,
                                     const std::shared_ptr<const CompiledSectionBank>& previous) const;

    static SectionCompiler::Result compileSnapshot (const SectionMode::SectionData& section,
                                                    const juce::String& defaultDuration,
                                                    juce::uint64 generation,
                                                    const std::shared_ptr<const CompiledSnapshot>& previous)
    {
        return SectionCompiler::compileSnapshot (section, defaultDuration, generation, previous);
    }

    static NoteList uniqueSortedNotes (NoteList notes) { return SectionCompiler::uniqueSortedNotes (std::move (notes)); }
    static NoteList appendSubOctaveIfNeeded (NoteList notes, bool flag)
    {
        return SectionCompiler::appendSubOctaveIfNeeded (std::move (notes), flag);
    }

    /** The edited section compiled with another progression text, for the piano roll's
        preview of a chord being edited; message thread, publishes nothing. */
    PianoRollRenderData makePianoRollRenderDataForProgression (const juce::String& progression) const;

    //==============================================================================
    // Playback bookkeeping shared with the audio thread
    int getPendingSectionJump() const noexcept { return pendingSectionJump.load(); }
    int getLoopAdvanceRequest() const noexcept { return loopAdvanceRequest.load(); }
    int getPlaybackOutputLayerMode() const noexcept { return playbackOutputLayerMode.load(); }

    /** The audio thread's copy of the output-layer mode, written after the document; values
        outside the modes count as All. */
    void setPlaybackOutputLayerMode (int mode) noexcept
    {
        playbackOutputLayerMode.store (mode >= 0 && mode < kNumOutputLayerModes ? mode : 0);
    }

    /** Sets the output-layer mode everywhere it lives: the document, the host parameter and the
        audio thread's copy. Values outside the modes count as All. Message thread. */
    void setOutputLayerMode (int mode);

    //==============================================================================
    // Playback: channel routing, previews and what the editor and the MIDI export read

    /** The chord's notes per channel with their legato flags (channel 1 the mode's layers,
        channels 2, 3, 4 bass, body, shimmer). */
    static ChannelNoteMap makeOutputLayerNoteLegatoMap (const CompiledChord& chord, OutputLayerMode mode, const SectionMode::SectionData& section);

    /** The chord's (channel, note) list: channel-1 layers, then bass, body, shimmer on 2, 3, 4. */
    static std::vector<ChannelNote> makeOutputLayerNoteList (const CompiledChord& chord, OutputLayerMode mode);
    static std::vector<ChannelNote> previewArrangementChannelNotes (const NoteList& bass,
                                                                    const NoteList& body,
                                                                    const NoteList& shimmer,
                                                                    OutputLayerMode mode);

    /** Sends the pairs at the next audio block, replacing the sounding preview; message thread. */
    void publishPreviewCommand (const std::vector<ChannelNote>& pairs, int velocity, bool stop);
    void stopPreview();

    /** The editor's loop/advance toggle: the audio thread takes it at its next block. */
    void requestLoopAdvance (bool advance) noexcept { loopAdvanceRequest.store (advance ? 1 : 0); }

    /** The section shown as playing or selected (-1 for none); takes stateLock. */
    int getActiveSectionIndex() const;
    std::shared_ptr<const CompiledSnapshot> getActivePlaybackSnapshot() const;
    std::vector<ChordData> getChords() const;
    /** One layer (1 bass, 2 body, 3 shimmer) of one chord of the active snapshot. */
    NoteList getArrangementChannelNotesForChord (int chordIndex, int layer) const;
    CompileFeedback getFeedbackForSectionIndex (int sectionIndex) const;

    /** The active section as a MIDI file in folder, every output channel as playback sends
        it; an empty file when nothing was written. */
    juce::File createMidiFile (const juce::File& folder) const;
    /** One layer (1 bass, 2 body, 3 shimmer) on its own channel. */
    juce::File createMidiFileForChannel (const juce::File& folder, int layer) const;

    // Published by the audio thread for the editor.
    bool isHostPlaying() const noexcept { return playback.isHostPlaying(); }
    bool arePlaybackNotesActive() const noexcept { return playback.arePlaybackNotesActive(); }
    double getHostBpm() const noexcept { return playback.getHostBpm(); }
    double getHostPpqPosition() const noexcept { return playback.getHostPpqPosition(); }
    double getSectionPositionBars() const noexcept { return playback.getSectionPositionBars(); }
    int getCurrentSectionIndex() const noexcept { return currentSectionIndex.load(); }

    juce::uint64 getExternalChangeCount() const noexcept { return externalChangeCounter.load(); }

    /** Counts replacements of the whole document from outside the editor (host state restore,
        a leader's update, a portable project), so that an open editor shows the new one. */
    juce::uint64 getDocumentReplacementCount() const noexcept { return documentReplacementCounter.load(); }

    /** Moves on with every change of the document (every rebuildStateTreeLocked()), so that
        what is derived from the document can be kept until it does. */
    juce::uint64 getDocumentRevision() const noexcept { return documentRevision.load(); }

    //==============================================================================
    /** The service addresses this processor was built with. */
    const ServiceEndpoints& getServiceEndpoints() const noexcept { return serviceEndpoints; }
    tarvik::UpdateChecker& getUpdateChecker() noexcept { return updateChecker; }
    tarvik::TelemetryClient& getTelemetryClient() noexcept { return telemetryClient; }
    tarvik::McpPluginBridge* getMcpBridge() const noexcept { return mcpBridge.get(); }
    tarvik::McpPluginBridge::Description describeForBridge() const;

private:
    static constexpr int kNumStoreParameters = 7;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void applyHostParameterValues();

    void installPersistentState (const PersistentState& state, bool notifyParameterInfo, bool keepSyncIdentity);
    void keepCurrentSyncIdentity (PersistentState& state) const;
    void resetPlaybackBookkeeping();
    void notifyParameterInfoChanged();
    void adoptDocumentSyncMode();
    void restoreLegacyState (const juce::XmlElement& root, bool keepSyncIdentity);

    tarvik::McpPluginBridge::Config makeBridgeConfig();
    ChordGenerationThread::Config makeCompileThreadConfig();
    static BankCompileInput makeCompileInput (const PersistentState& document);
    void publishCompiledBank (std::shared_ptr<const CompiledSectionBank> bank);
    static BusesProperties makeBusesProperties();
    tarvik::UpdateChecker::Config makeUpdateCheckerConfig() const;
    tarvik::TelemetryConfig makeTelemetryConfig() const;

    //==============================================================================
    VelmoranParameterStore parameterStore;

    juce::AudioParameterChoice* syncModeParameter = nullptr;
    juce::AudioParameterChoice* outputLayerModeParameter = nullptr;
    juce::AudioParameterBool* bassLegatoParameter = nullptr;
    juce::AudioParameterBool* bodyLegatoParameter = nullptr;
    juce::AudioParameterBool* shimmerLegatoParameter = nullptr;
    juce::AudioParameterChoice* bodyVoicingParameter = nullptr;
    juce::AudioParameterChoice* shimmerVoicingParameter = nullptr;
    VelmoranSectionParameter* sectionParameter = nullptr;

public:
    /** Guards persistentState. Re-entrant. */
    mutable juce::CriticalSection stateLock;

    /** The document; read and written only while holding stateLock. */
    PersistentState persistentState;

private:
    // Written only by the compile thread (and the constructor's first compile) and read by
    // the audio thread and the editor, always with atomic loads and stores.
    std::atomic<std::shared_ptr<const CompiledSectionBank>> compiledBank;
    std::atomic<juce::uint64> compileGeneration { 0 };
    std::atomic<bool> compilePending { false };
    ChordGenerationThread compileThread; // started at the end of construction

    // Playback state shared with the audio thread.
    double currentSampleRate = 44100.0;
    std::atomic<int> pendingSectionJump { -1 };
    std::atomic<int> loopAdvanceRequest { -1 }; // 1 advance, 0 loop; taken by the audio thread
    std::atomic<int> currentSectionIndex { -1 };
    std::atomic<int> playbackOutputLayerMode { 0 };
    std::atomic<int> sectionCountForAudio { 0 };

    // What the audio thread plays; it reads the compiled bank through its own lock-free handoff.
    PlaybackEngine playback { { { pendingSectionJump, loopAdvanceRequest, currentSectionIndex },
                                [this] { return getSelectedSectionViewIndex(); } } };

    const ServiceEndpoints serviceEndpoints;
    tarvik::UpdateChecker updateChecker;
    tarvik::TelemetryHostContext telemetryHostContext;
    tarvik::TelemetryClient telemetryClient;

    // Created in the constructor body; stopMessageThreadUsers() releases them on the message thread.
    std::unique_ptr<InstanceSync::VelmoranInstanceSync> instanceSync;
    const juce::CriticalSection& instanceSyncExclusion() const;
    std::unique_ptr<tarvik::McpPluginBridge> mcpBridge;

    std::atomic<bool> syncIdentityEstablished { false };
    std::atomic<bool> suppressParameterCallbacks { false };
    std::atomic<bool> shuttingDown { false };
    bool messageThreadUsersStopped = false; // host thread only
    std::array<std::atomic<int>, kNumStoreParameters> pendingHostParameterValues;
    std::atomic<juce::uint64> externalChangeCounter { 0 };
    std::atomic<juce::uint64> documentReplacementCounter { 0 };
    std::atomic<juce::uint64> documentRevision { 0 }; // moved on under stateLock

    const bool describeOnly;

    // Applies the host's parameter changes on the message thread, holding its own lock before
    // instance sync's and stateLock; only stopMessageThreadUsers() takes that lock otherwise.
    tarvik::MessageThreadCallback hostParameterUpdate{[this] { applyHostParameterValues(); }};

    friend class InstanceSync::VelmoranInstanceSync;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranProcessor)
};
