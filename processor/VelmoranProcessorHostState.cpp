// The processor's door to its document from outside: the host's session state (current and
// legacy layouts, damaged data), whole-document replacement and the editor's mutators.

#include "processor/VelmoranProcessor.h"

#include "processor/DocumentNames.h"
#include "processor/LegacyArrangementKeys.h"
#include "processor/StoredNumbers.h"
#include "processor/VelmoranSectionParameter.h"

#include "kit/json/UntrustedJson.h"
#include "kit/xml/UntrustedXml.h"

namespace
{
// JUCE's copyXmlToBinary writes this same word in front of its text, followed by a four-byte
// length, so blobs from getStateInformation pass the check in parseStateBlob.
constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!" read as a little-endian word

// The XML inside a state blob, or nothing when the blob is too short, has the wrong magic,
// a length that is not positive, or text that is not valid UTF-8 or not XML.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    // The order matters: the pointer and the size are tested before the first four bytes are read.
    // The header takes 8 bytes, so a blob needs at least 9 to hold any text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kStateMagic)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    // The length is read as unsigned and then made signed, so that four bytes of 0xFF become -1
    // and are rejected by the next test.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return nullptr;

    // A length beyond the data reads only the bytes that are present.
    const auto available = static_cast<size_t> (juce::jmin (length, sizeInBytes - 8));
    // With a header length of 500 in a blob of 108 bytes, available is 100, counted from the first
    // byte after the header.
    return tarvik::UntrustedXml::parse (bytes + 8, available);
}

// The fallback is for an absent attribute. One that is present is converted by intFromText
// whatever its text, so the fallback does not cover unreadable numbers.
int intAttribute (const juce::XmlElement& root, const char* name, int fallback)
{
    return root.hasAttribute (name) ? StoredNumbers::intFromText (root.getStringAttribute (name)) : fallback;
}

// The section list of a legacy "SectionChain" payload; empty when any part of it is unusable.
std::vector<SectionMode::SectionData> legacySections (const juce::XmlElement& root)
{
    const auto* chain = root.getChildByName ("SectionChain");
    if (chain == nullptr)
        return {};

    const auto payload = tarvik::UntrustedJson::parse (chain->getStringAttribute ("jsonPayload"));
    // The pointer leads into payload's own array, so payload has to stay alive until the loop is
    // done. It is null when sections is absent or is not an array.
    const auto* list = payload.isObject() ? payload["sections"].getArray() : nullptr;
    if (list == nullptr)
        return {};

    std::vector<SectionMode::SectionData> sections;
    // Entries past the maximum are not parsed at all, so an unusable one among them does not
    // discard the list.
    const auto count = juce::jmin (list->size(), VelmoranProcessor::kMaxSections);

    for (int i = 0; i < count; ++i)
    {
        SectionMode::SectionData section;
        juce::String error;
        // A single unusable section empties the whole result, including those already converted.
        // Skipping it would shift the later sections and make the stored selection point at a
        // different one.
        if (! SectionMode::SectionData::fromJson (list->getReference (i), section, error))
            return {};

        sections.push_back (std::move (section));
    }

    return sections;
}
} // namespace

//==============================================================================
void VelmoranProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        // stateLock first, then the store's own lock inside copyState(): the mirror cannot be
        // replaced while the tree is copied.
        const juce::ScopedLock lock (stateLock);
        copy = parameterStore.copyState();
    }

    // The XML is built from the private copy after both locks are released, so a large document
    // does not hold up other users of stateLock. An invalid tree gives no XML, and the host then
    // receives an empty block.
    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
    else
        destData.reset();
}

// There are three ways through: a legacy root goes to restoreLegacyState, unreadable data resets
// to a default document, and the current layout is swapped into the store and read back from its
// mirror.
void VelmoranProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // This runs on the host's thread: instance sync's timer must not apply or publish a
    // snapshot between the document's replacement and the adoption of its sync mode.
    const juce::ScopedLock syncExclusion (instanceSyncExclusion());
    const auto xml = parseStateBlob (data, sizeInBytes);

    // The whole tag is compared, ignoring case, so the VelmoranState root that
    // rebuildStateTreeLocked creates is not mistaken for the legacy layout.
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase ("Velmoran"))
    {
        restoreLegacyState (*xml, syncIdentityEstablished.load());
        return;
    }

    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();

    if (! tree.isValid())
    {
        // Unreadable data does not leave the previous document in place. The sync identity is the
        // exception, and it survives if it was already established.
        resetToPersistentState (PersistentState(), syncIdentityEstablished.load());
        return;
    }

    PersistentState loaded;
    {
        // The swap happens under stateLock as well, so the mirror is never rebuilt into a tree
        // that is being replaced; the store's own lock is taken inside, after stateLock.
        const juce::ScopedLock lock (stateLock);

        // The earlier value is remembered and put back instead of a plain false, so that a
        // suppression already active around this call stays active.
        const auto wasSuppressed = suppressParameterCallbacks.exchange (true);
        parameterStore.replaceState (tree);
        suppressParameterCallbacks.store (wasSuppressed);

        loaded = persistentStateFromValueTree (parameterStore.state.getChildWithName ("PersistentState"));
    }

    // Read once, so that keeping the identity here and adopting the document's sync mode further
    // down cannot both happen, or both be skipped, if the flag changes in between.
    const auto keep = syncIdentityEstablished.load();
    if (keep)
        keepCurrentSyncIdentity (loaded);

    {
        const juce::ScopedLock lock (stateLock);
        persistentState = loaded;
        playbackOutputLayerMode.store (loaded.outputLayerMode);
        // Replaces the mirror that came with the blob by one written from the loaded state, so
        // that migrated keys, limited values and a kept sync identity reach the tree as well.
        rebuildStateTreeLocked();
    }
    documentReplacementCounter.fetch_add (1);

    resetPlaybackBookkeeping();

    if (! keep)
        adoptDocumentSyncMode();

    // Overrides the parameter values the store took from the blob.
    syncHostParametersFromProcessorState();
    requestRecompile();
    publishLeaderSnapshot();
}

// Reads the older flat layout, where the settings are attributes of the root. The fallbacks are
// spelled out here per attribute and do not depend on the defaults of PersistentState. The result
// goes through resetToPersistentState like any other whole document.
void VelmoranProcessor::restoreLegacyState (const juce::XmlElement& root, bool keepSyncIdentity)
{
    PersistentState state;
    state.progression = root.getStringAttribute ("progression", {});

    // This layout is read with one voicing for the whole arrangement, so the three layers start
    // out equal.
    const auto voicing = intAttribute (root, "inversionType", 2);
    state.inversionType = state.bassVoicing = state.bodyVoicing = state.shimmerVoicing = voicing;

    state.bassMotion = intAttribute (root, "bassMotionMode", 1);
    // The name takes precedence over the number, but only if it is known. With bassMotionMode 2
    // and an unknown name in bassMotion, the value stays 2.
    if (root.hasAttribute ("bassMotion"))
    {
        const auto motion = indexOfNameIgnoringCase (kBassMotionNames, root.getStringAttribute ("bassMotion"));
        if (motion >= 0)
            state.bassMotion = motion;
    }

    state.baseOctave = clampBaseOctave (intAttribute (root, "baseOctave", 3));
    state.defaultDuration = root.getStringAttribute ("defaultDuration", "1");
    state.locked = root.getBoolAttribute ("locked", false);
    state.moodVisible = root.getBoolAttribute ("moodVisible", false);
    state.moodId = intAttribute (root, "moodId", 1);
    state.moodKeyId = intAttribute (root, "moodKeyId", 1);

    state.arrangeBassAddOctave =
        root.getBoolAttribute ("arrangeBassAddOctave", root.getBoolAttribute ("subOctaveBass", false));
    state.arrangeBassAddFifth = root.getBoolAttribute ("arrangeBassAddFifth", false);
    state.arrangeBodyAddRoot = root.getBoolAttribute ("arrangeBodyAddRoot", true);
    state.arrangeBodyAddFifth = root.getBoolAttribute ("arrangeBodyAddFifth", true);
    state.arrangeBodyWithShimmer = root.getBoolAttribute ("arrangeBodyWithShimmer", false);
    state.arrangeShimmerTopNoteEnabled = root.getBoolAttribute ("arrangeShimmerTopNoteEnabled", false);
    state.arrangeShimmerColorNotesEnabled = root.getBoolAttribute ("arrangeShimmerColorNotesEnabled", false);

    // Follows the reads of the five flags for the same reason as in the state tree, and again
    // reports an absent attribute as an empty optional instead of false.
    LegacyArrangementKeys::apply (
        [&root] (const char* key) -> std::optional<bool> {
            if (! root.hasAttribute (key))
                return std::nullopt;

            return root.getBoolAttribute (key);
        },
        { state.arrangeBassAddFifth,
          state.arrangeBodyAddRoot,
          state.arrangeBodyAddFifth,
          state.arrangeShimmerTopNoteEnabled,
          state.arrangeShimmerColorNotesEnabled });

    state.bassOctave = intAttribute (root, "bassOctave", 0);
    state.bodyOctave = intAttribute (root, "bodyOctave", 0);
    state.shimmerOctave = intAttribute (root, "shimmerOctave", 1);

    state.outputLayerMode = intAttribute (root, "outputLayerMode", 0);
    if (state.outputLayerMode < 0 || state.outputLayerMode >= kNumOutputLayerModes)
        state.outputLayerMode = 0;

    state.moodFifthOfFifth = root.getBoolAttribute ("moodFifthOfFifth", false);
    state.moodTritone = root.getBoolAttribute ("moodTritone", false);
    state.moodChromaticMediant = root.getBoolAttribute ("moodChromaticMediant", false);
    state.moodSlashChords = root.getBoolAttribute ("moodSlashChords", true);
    state.currentScaleName = root.getStringAttribute ("currentScaleName", {});
    state.currentRootKey = root.getStringAttribute ("currentRootKey", {});
    state.currentSuggestedBpm = root.getStringAttribute ("currentSuggestedBpm", {});
    state.selectedSectionViewIndex = intAttribute (root, "selectedSectionViewIndex", -1);

    // An unusable list costs just the sections; the attributes read above are kept. The selection
    // is not matched to the list here, but getSelectedSectionViewIndex limits it whenever it is
    // asked for.
    state.sectionChain.sections = legacySections (root);

    resetToPersistentState (state, keepSyncIdentity);
}

// Overwrites the mode, the instance id and the backup in the given state with the current ones, so
// the three always move together. It takes stateLock for the stored fields, while the mode is
// fetched before that.
void VelmoranProcessor::keepCurrentSyncIdentity (PersistentState& state) const
{
    state.syncMode = static_cast<int> (getSyncMode());

    const juce::ScopedLock lock (stateLock);
    state.syncInstanceId = persistentState.syncInstanceId;
    // The copy gives the new state a node of its own instead of a second handle on the one that
    // the current document holds.
    state.preFollowerState =
        persistentState.preFollowerState.isValid() ? persistentState.preFollowerState.createCopy() : juce::ValueTree();
}

// Replaces the whole document. The swap and the mirror happen under stateLock; the host, the
// recompile and the leader snapshot follow after it is released and therefore see the finished
// document. setStateInformation may already hold the sync exclusion, which works because a JUCE
// CriticalSection can be entered again by the same thread.
void VelmoranProcessor::resetToPersistentState (const PersistentState& state, bool keepSyncIdentity)
{
    const juce::ScopedLock syncExclusion (instanceSyncExclusion());
    auto next = state;
    if (keepSyncIdentity)
        keepCurrentSyncIdentity (next);

    bool listChanged = false;
    {
        const juce::ScopedLock lock (stateLock);
        // Has to be compared before the assignment below, after which the two chains would be
        // identical.
        listChanged = ! persistentState.sectionChain.hasSameNamesAs (next.sectionChain);
        persistentState = next;
        rebuildStateTreeLocked();
        playbackOutputLayerMode.store (next.outputLayerMode);
    }
    documentReplacementCounter.fetch_add (1);

    resetPlaybackBookkeeping();

    if (! keepSyncIdentity)
        adoptDocumentSyncMode();

    syncHostParametersFromProcessorState();

    if (listChanged)
        notifyParameterInfoChanged();

    requestRecompile();
    publishLeaderSnapshot();
}

// Both indices refer to sections of the previous document, and -1 stands for none. Without this, a
// pending jump could land on an unrelated section of the new one.
void VelmoranProcessor::resetPlaybackBookkeeping()
{
    currentSectionIndex.store (-1);
    pendingSectionJump.store (-1);
    playback.forgetDocument(); // the next block compares its notes afresh
}

void VelmoranProcessor::notifyParameterInfoChanged()
{
    updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
}

//==============================================================================
juce::String VelmoranProcessor::getProgression() const
{
    const juce::ScopedLock lock (stateLock);
    return persistentState.progression;
}

SectionMode::SectionChain VelmoranProcessor::getSectionChain() const
{
    const juce::ScopedLock lock (stateLock);
    return persistentState.sectionChain;
}

// Limited again on reading, because a state from restoreLegacyState can carry an index that was
// never matched to its sections. An empty list gives -1.
int VelmoranProcessor::getSelectedSectionViewIndex() const
{
    const juce::ScopedLock lock (stateLock);
    const auto count = static_cast<int> (persistentState.sectionChain.sections.size());
    return juce::jlimit (-1, count - 1, persistentState.selectedSectionViewIndex);
}

void VelmoranProcessor::setSelectedSectionViewIndex (int index)
{
    int sectionCount = 0;
    {
        const juce::ScopedLock lock (stateLock);
        sectionCount = static_cast<int> (persistentState.sectionChain.sections.size());
        // With four sections, an index of 9 selects 3 and one of -5 selects nothing.
        persistentState.selectedSectionViewIndex = juce::jlimit (-1, sectionCount - 1, index);
        rebuildStateTreeLocked();
    }

    // On the Auto-Advance step the chain keeps playing: no jump is asked for.
    if (sectionParameter != nullptr && getSectionParameterStep() >= sectionCount)
        pendingSectionJump.store (-1);
    else
        pendingSectionJump.store (getSelectedSectionViewIndex());

    // Comes after the test above, which has to see the Section parameter's step as it was before
    // this call.
    setActiveSectionParameterFromProcessor (getSelectedSectionViewIndex());
    publishLeaderSnapshot();
}

// Copies the section's settings into the edited fields in one step under the lock. The section
// list and the selection stay as they are.
void VelmoranProcessor::applySection (const SectionMode::SectionData& section)
{
    {
        const juce::ScopedLock lock (stateLock);
        applySectionToState (persistentState, section);
        rebuildStateTreeLocked();
    }

    requestRecompile();
    syncHostParametersFromProcessorState();
    publishLeaderSnapshot();
}

// Stored with the document, so the revision goes up, but neither a recompile nor a leader snapshot
// is requested.
void VelmoranProcessor::setMoodGeneratorVisible (bool visible)
{
    const juce::ScopedLock lock (stateLock);
    persistentState.moodVisible = visible;
    rebuildStateTreeLocked();
}

void VelmoranProcessor::setSectionChain (const SectionMode::SectionChain& chain)
{
    bool listChanged = false;
    {
        const juce::ScopedLock lock (stateLock);
        listChanged = ! persistentState.sectionChain.hasSameNamesAs (chain);
        persistentState.sectionChain = chain;

        const auto count = static_cast<int> (chain.sections.size());
        auto& selected = persistentState.selectedSectionViewIndex;
        // The selection keeps its index, not its section. An index of 4 becomes 1 when the new
        // chain has two sections, and -1 when it is empty.
        selected = juce::jlimit (-1, count - 1, selected);
        rebuildStateTreeLocked();
    }

    setActiveSectionParameterFromProcessor (getSelectedSectionViewIndex());

    if (listChanged)
        notifyParameterInfoChanged();

    // A jump still waiting was asked for with an index into the old list, so it is dropped.
    pendingSectionJump.store (-1);
    requestRecompile();
    publishLeaderSnapshot();
}
