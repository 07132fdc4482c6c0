// The document's mirror in the state tree: writing it, reading it back (with the migration of
// older keys) and the conversions between the edited-section fields and a section.

#include "processor/VelmoranProcessor.h"

#include "processor/DocumentNames.h"
#include "processor/LegacyArrangementKeys.h"
#include "processor/StoredNumbers.h"

namespace
{
// The layer octaves are held to -5 to 5 both when a tree is read, through readLayerOctave, and
// when applySectionToState copies a section into the document.
constexpr int kMinLayerOctave = -5;
constexpr int kMaxLayerOctave = 5;

// The fallback is used when the property is absent. A property that is present but empty stays an
// empty text and does not bring the fallback back.
juce::String readText (const juce::ValueTree& tree, const char* key, const juce::String& fallback)
{
    return tree.getProperty (key, fallback).toString();
}

// A tree rebuilt from XML holds its properties as text, while one built in memory holds numbers.
// StoredNumbers takes the raw var so that both kinds go through one conversion.
int readInt (const juce::ValueTree& tree, const char* key, int fallback)
{
    return StoredNumbers::intFromVar (tree.getProperty (key, fallback));
}

// Booleans have the same two forms as the integers, text after XML and a real bool in memory,
// hence the shared conversion instead of a plain cast.
bool readBool (const juce::ValueTree& tree, const char* key, bool fallback)
{
    return StoredNumbers::boolFromVar (tree.getProperty (key, fallback));
}

// The limit is applied after the fallback is chosen, so a fallback outside the range is limited
// too. A stored 9 is read as 5 and a stored -7 as -5.
int readLayerOctave (const juce::ValueTree& tree, const char* key, int fallback)
{
    return juce::jlimit (kMinLayerOctave, kMaxLayerOctave, readInt (tree, key, fallback));
}

// The reader keeps a reference to the tree, not a handle of its own, so the tree must outlive it.
// Both callers build the reader inside the call that uses it, while their tree is still in scope.
LegacyArrangementKeys::Reader treeFlagReader (const juce::ValueTree& tree)
{
    return [&tree] (const char* key) -> std::optional<bool> {
        // A missing key has to stay distinct from a stored false: the first gives an empty
        // optional, the second an optional that holds false. Asking getProperty alone would turn
        // both into false.
        if (! tree.hasProperty (key))
            return std::nullopt;

        return static_cast<bool> (tree.getProperty (key));
    };
}

// Writes one section with the keys that sectionFromNode reads. A field added here needs its
// counterpart there, or it is lost on the next load. The null last argument means that no undo
// step is recorded.
juce::ValueTree makeSectionNode (const SectionMode::SectionData& section)
{
    juce::ValueTree node ("Section");
    node.setProperty ("name", section.name, nullptr);
    node.setProperty ("progression", section.progression, nullptr);
    // The general key carries the body voicing and not section.voicing. sectionFromNode treats it
    // as the fallback for the three layer keys written next, and sets voicing back to the body's
    // value at its end.
    node.setProperty ("voicing", section.bodyVoicing, nullptr);
    node.setProperty ("bassVoicing", section.bassVoicing, nullptr);
    node.setProperty ("bodyVoicing", section.bodyVoicing, nullptr);
    node.setProperty ("shimmerVoicing", section.shimmerVoicing, nullptr);
    node.setProperty ("bassMotion", section.bassMotion, nullptr);
    // The octaves are written as they stand. Their limits are applied on the way back in, by
    // sectionFromNode and applySectionToState.
    node.setProperty ("baseOctave", section.baseOctave, nullptr);
    node.setProperty ("arrangeBassLegato", section.arrangeBassLegato, nullptr);
    node.setProperty ("arrangeBodyLegato", section.arrangeBodyLegato, nullptr);
    node.setProperty ("arrangeShimmerLegato", section.arrangeShimmerLegato, nullptr);
    node.setProperty ("arrangeBassAddOctave", section.arrangeBassAddOctave, nullptr);
    node.setProperty ("arrangeBassAddFifth", section.arrangeBassAddFifth, nullptr);
    node.setProperty ("arrangeBodyAddRoot", section.arrangeBodyAddRoot, nullptr);
    node.setProperty ("arrangeBodyAddFifth", section.arrangeBodyAddFifth, nullptr);
    node.setProperty ("arrangeBodyWithShimmer", section.arrangeBodyWithShimmer, nullptr);
    node.setProperty ("arrangeShimmerTopNoteEnabled", section.arrangeShimmerTopNoteEnabled, nullptr);
    node.setProperty ("arrangeShimmerColorNotesEnabled", section.arrangeShimmerColorNotesEnabled, nullptr);
    node.setProperty ("bassOctave", section.bassOctave, nullptr);
    node.setProperty ("bodyOctave", section.bodyOctave, nullptr);
    node.setProperty ("shimmerOctave", section.shimmerOctave, nullptr);
    node.setProperty ("scale", section.scale, nullptr);
    node.setProperty ("rootKey", section.rootKey, nullptr);
    node.setProperty ("suggestedBpm", section.suggestedBpm, nullptr);
    return node;
}

// Starts from the defaults of a fresh SectionData and passes each field's current value as its own
// fallback, so a node that lacks a key keeps the default for it.
SectionMode::SectionData sectionFromNode (const juce::ValueTree& node)
{
    SectionMode::SectionData section;
    section.name = readText (node, "name", section.name);
    section.progression = readText (node, "progression", section.progression);
    // The general voicing has to be read before the layers, which fall back to it. A node with
    // voicing A and bassVoicing B gives B for the bass and A for body and shimmer; a node with
    // voicing A alone gives A three times.
    section.voicing = readText (node, "voicing", section.voicing);
    section.bassVoicing = readText (node, "bassVoicing", section.voicing);
    section.bodyVoicing = readText (node, "bodyVoicing", section.voicing);
    section.shimmerVoicing = readText (node, "shimmerVoicing", section.voicing);
    // Done after the shimmer read, which still needs the general voicing as its fallback. From
    // here on voicing and bodyVoicing agree, as they do in a node written by makeSectionNode.
    section.voicing = section.bodyVoicing;
    section.bassMotion = readText (node, "bassMotion", section.bassMotion);
    section.baseOctave = VelmoranProcessor::clampBaseOctave (readInt (node, "baseOctave", section.baseOctave));

    section.arrangeBassLegato = readBool (node, "arrangeBassLegato", section.arrangeBassLegato);
    section.arrangeBodyLegato = readBool (node, "arrangeBodyLegato", section.arrangeBodyLegato);
    section.arrangeShimmerLegato = readBool (node, "arrangeShimmerLegato", section.arrangeShimmerLegato);

    // The inner read is the fallback of the outer one. A stored arrangeBassAddOctave wins even
    // when it is false, then comes the older subOctave, then the default.
    section.arrangeBassAddOctave =
        readBool (node, "arrangeBassAddOctave", readBool (node, "subOctave", section.arrangeBassAddOctave));
    section.arrangeBassAddFifth = readBool (node, "arrangeBassAddFifth", section.arrangeBassAddFifth);
    section.arrangeBodyAddRoot = readBool (node, "arrangeBodyAddRoot", section.arrangeBodyAddRoot);
    section.arrangeBodyAddFifth = readBool (node, "arrangeBodyAddFifth", section.arrangeBodyAddFifth);
    section.arrangeBodyWithShimmer = readBool (node, "arrangeBodyWithShimmer", section.arrangeBodyWithShimmer);
    section.arrangeShimmerTopNoteEnabled =
        readBool (node, "arrangeShimmerTopNoteEnabled", section.arrangeShimmerTopNoteEnabled);
    section.arrangeShimmerColorNotesEnabled =
        readBool (node, "arrangeShimmerColorNotesEnabled", section.arrangeShimmerColorNotesEnabled);

    // Must stay below the reads of these five flags. If it ran earlier, the reads above would
    // overwrite what the older keys contribute. The subOctave key is not part of this step, since
    // its fallback is handled above.
    LegacyArrangementKeys::apply (treeFlagReader (node),
                                  { section.arrangeBassAddFifth,
                                    section.arrangeBodyAddRoot,
                                    section.arrangeBodyAddFifth,
                                    section.arrangeShimmerTopNoteEnabled,
                                    section.arrangeShimmerColorNotesEnabled });

    // Unlike the general baseOctave, which goes through clampBaseOctave, the layer octaves use the
    // range declared at the top of the file.
    section.bassOctave = readLayerOctave (node, "bassOctave", section.bassOctave);
    section.bodyOctave = readLayerOctave (node, "bodyOctave", section.bodyOctave);
    section.shimmerOctave = readLayerOctave (node, "shimmerOctave", section.shimmerOctave);

    section.scale = readText (node, "scale", section.scale);
    section.rootKey = readText (node, "rootKey", section.rootKey);
    section.suggestedBpm = readText (node, "suggestedBpm", section.suggestedBpm);
    return section;
}
} // namespace

//==============================================================================
juce::ValueTree VelmoranProcessor::makePersistentValueTree (const PersistentState& state)
{
    // The scalar fields become properties of one node, while the section list and the backup
    // become children. It works on the state it is given and takes no lock, so
    // rebuildStateTreeLocked can call it with the live document while holding stateLock. Keys must
    // match those in persistentStateFromValueTree.
    juce::ValueTree tree ("PersistentState");
    tree.setProperty ("progression", state.progression, nullptr);
    // state.inversionType itself is not written. The body voicing goes out under both this key and
    // its own, so a reader that knows just the general key still gets a voicing.
    tree.setProperty ("inversionType", state.bodyVoicing, nullptr);
    tree.setProperty ("bassVoicing", state.bassVoicing, nullptr);
    tree.setProperty ("bodyVoicing", state.bodyVoicing, nullptr);
    tree.setProperty ("shimmerVoicing", state.shimmerVoicing, nullptr);
    tree.setProperty ("bassMotion", state.bassMotion, nullptr);
    tree.setProperty ("baseOctave", state.baseOctave, nullptr);
    tree.setProperty ("defaultDuration", state.defaultDuration, nullptr);
    tree.setProperty ("locked", state.locked, nullptr);
    tree.setProperty ("arrangeBassAddOctave", state.arrangeBassAddOctave, nullptr);
    tree.setProperty ("arrangeBassAddFifth", state.arrangeBassAddFifth, nullptr);
    tree.setProperty ("arrangeBodyAddRoot", state.arrangeBodyAddRoot, nullptr);
    tree.setProperty ("arrangeBodyAddFifth", state.arrangeBodyAddFifth, nullptr);
    tree.setProperty ("arrangeBodyWithShimmer", state.arrangeBodyWithShimmer, nullptr);
    tree.setProperty ("arrangeShimmerTopNoteEnabled", state.arrangeShimmerTopNoteEnabled, nullptr);
    tree.setProperty ("arrangeShimmerColorNotesEnabled", state.arrangeShimmerColorNotesEnabled, nullptr);
    tree.setProperty ("bassOctave", state.bassOctave, nullptr);
    tree.setProperty ("bodyOctave", state.bodyOctave, nullptr);
    tree.setProperty ("shimmerOctave", state.shimmerOctave, nullptr);
    tree.setProperty ("outputLayerMode", state.outputLayerMode, nullptr);
    tree.setProperty ("selectedArrangementVoiceTab", state.selectedArrangementVoiceTab, nullptr);
    tree.setProperty ("bassLegato", state.bassLegato, nullptr);
    tree.setProperty ("bodyLegato", state.bodyLegato, nullptr);
    tree.setProperty ("shimmerLegato", state.shimmerLegato, nullptr);
    tree.setProperty ("moodVisible", state.moodVisible, nullptr);
    tree.setProperty ("moodId", state.moodId, nullptr);
    tree.setProperty ("moodKeyId", state.moodKeyId, nullptr);
    tree.setProperty ("moodFifthOfFifth", state.moodFifthOfFifth, nullptr);
    tree.setProperty ("moodTritone", state.moodTritone, nullptr);
    tree.setProperty ("moodChromaticMediant", state.moodChromaticMediant, nullptr);
    tree.setProperty ("moodSlashChords", state.moodSlashChords, nullptr);
    tree.setProperty ("moodBars", state.moodBars, nullptr);
    tree.setProperty ("currentScaleName", state.currentScaleName, nullptr);
    tree.setProperty ("currentRootKey", state.currentRootKey, nullptr);
    tree.setProperty ("currentSuggestedBpm", state.currentSuggestedBpm, nullptr);
    tree.setProperty ("selectedSectionViewIndex", state.selectedSectionViewIndex, nullptr);
    // The mode is stored as a text, so the order of the enum's values has no influence on stored
    // documents. The reader compares against the exact text, which makes a change of wording a
    // change of format.
    tree.setProperty ("sectionPlaybackMode", SectionMode::sectionPlaybackModeText (state.sectionPlaybackMode), nullptr);
    tree.setProperty ("syncMode", state.syncMode, nullptr);
    tree.setProperty ("syncInstanceId", state.syncInstanceId, nullptr);

    // The list is nested as Sections, then SectionChain, then one Section node per entry in
    // playing order. Both outer nodes are written for an empty list too, so no sections means a
    // SectionChain without children.
    juce::ValueTree sections ("Sections");
    juce::ValueTree chain ("SectionChain");
    for (const auto& section : state.sectionChain.sections)
        chain.appendChild (makeSectionNode (section), nullptr);

    sections.appendChild (chain, nullptr);
    tree.appendChild (sections, nullptr);

    // An invalid tree stands for no backup. In that case the child is left out, and reading the
    // document back leaves the field at its default.
    if (state.preFollowerState.isValid())
    {
        juce::ValueTree backup ("PreFollowerState");
        // A ValueTree is a handle on a shared node, and a node can have just one parent. The copy
        // keeps the document's own backup out of this mirror, which is thrown away at the next
        // rebuild.
        backup.appendChild (state.preFollowerState.createCopy(), nullptr);
        tree.appendChild (backup, nullptr);
    }

    return tree;
}

// Accepts an invalid tree and answers with a default document, which is what setStateInformation
// gets when a loaded tree has no PersistentState child. Otherwise absent keys keep their defaults,
// and several numbers are brought into range before the state is returned.
VelmoranProcessor::PersistentState VelmoranProcessor::persistentStateFromValueTree (const juce::ValueTree& tree)
{
    PersistentState state;
    if (! tree.isValid())
        return state;

    state.progression = readText (tree, "progression", state.progression);

    // The body voicing is stored as "inversionType"; the layer keys came later.
    const auto general = readInt (tree, "inversionType", state.inversionType);
    // A tree with inversionType 3 and bassVoicing 1 gives 1 for the bass and 3 for body and
    // shimmer. With no layer keys at all, the three layers get 3.
    state.bassVoicing = readInt (tree, "bassVoicing", general);
    state.bodyVoicing = readInt (tree, "bodyVoicing", general);
    state.shimmerVoicing = readInt (tree, "shimmerVoicing", general);
    // Keeps inversionType equal to the body voicing, the same rule that applySectionToState
    // follows. The value read as the general fallback may differ from it when bodyVoicing is
    // stored separately.
    state.inversionType = state.bodyVoicing;

    state.bassMotion = readInt (tree, "bassMotion", state.bassMotion);
    state.baseOctave = clampBaseOctave (readInt (tree, "baseOctave", state.baseOctave));
    state.defaultDuration = readText (tree, "defaultDuration", state.defaultDuration);
    state.locked = readBool (tree, "locked", state.locked);

    // The document's older key is subOctaveBass, while a section uses subOctave. The newer key
    // wins if it is present, and with neither of them the flag is false.
    state.arrangeBassAddOctave = readBool (tree, "arrangeBassAddOctave", readBool (tree, "subOctaveBass", false));
    state.arrangeBassAddFifth = readBool (tree, "arrangeBassAddFifth", state.arrangeBassAddFifth);
    state.arrangeBodyAddRoot = readBool (tree, "arrangeBodyAddRoot", state.arrangeBodyAddRoot);
    state.arrangeBodyAddFifth = readBool (tree, "arrangeBodyAddFifth", state.arrangeBodyAddFifth);
    state.arrangeBodyWithShimmer = readBool (tree, "arrangeBodyWithShimmer", state.arrangeBodyWithShimmer);
    state.arrangeShimmerTopNoteEnabled =
        readBool (tree, "arrangeShimmerTopNoteEnabled", state.arrangeShimmerTopNoteEnabled);
    state.arrangeShimmerColorNotesEnabled =
        readBool (tree, "arrangeShimmerColorNotesEnabled", state.arrangeShimmerColorNotesEnabled);

    // As in sectionFromNode, this has to follow the plain reads of the five flags, which would
    // otherwise undo its result.
    LegacyArrangementKeys::apply (treeFlagReader (tree),
                                  { state.arrangeBassAddFifth,
                                    state.arrangeBodyAddRoot,
                                    state.arrangeBodyAddFifth,
                                    state.arrangeShimmerTopNoteEnabled,
                                    state.arrangeShimmerColorNotesEnabled });

    state.bassOctave = readLayerOctave (tree, "bassOctave", state.bassOctave);
    state.bodyOctave = readLayerOctave (tree, "bodyOctave", state.bodyOctave);
    state.shimmerOctave = readLayerOctave (tree, "shimmerOctave", state.shimmerOctave);

    state.outputLayerMode = readInt (tree, "outputLayerMode", state.outputLayerMode);
    // A mode outside 0 to kNumOutputLayerModes - 1 becomes 0 instead of the nearest valid mode,
    // because neighbouring mode numbers are choices and not amounts.
    if (state.outputLayerMode < 0 || state.outputLayerMode >= kNumOutputLayerModes)
        state.outputLayerMode = 0;

    state.selectedArrangementVoiceTab =
        readInt (tree, "selectedArrangementVoiceTab", state.selectedArrangementVoiceTab);
    // The valid tabs are 0, 1 and 2, and anything else selects 1. A stored 3 therefore gives 1,
    // where a limit would have given 2.
    if (state.selectedArrangementVoiceTab < 0 || state.selectedArrangementVoiceTab > 2)
        state.selectedArrangementVoiceTab = 1;

    state.bassLegato = readBool (tree, "bassLegato", state.bassLegato);
    state.bodyLegato = readBool (tree, "bodyLegato", state.bodyLegato);
    state.shimmerLegato = readBool (tree, "shimmerLegato", state.shimmerLegato);
    state.moodVisible = readBool (tree, "moodVisible", state.moodVisible);
    state.moodId = readInt (tree, "moodId", state.moodId);
    state.moodKeyId = readInt (tree, "moodKeyId", state.moodKeyId);
    state.moodFifthOfFifth = readBool (tree, "moodFifthOfFifth", state.moodFifthOfFifth);
    state.moodTritone = readBool (tree, "moodTritone", state.moodTritone);
    state.moodChromaticMediant = readBool (tree, "moodChromaticMediant", state.moodChromaticMediant);
    state.moodSlashChords = readBool (tree, "moodSlashChords", state.moodSlashChords);
    state.moodBars = readInt (tree, "moodBars", state.moodBars);
    state.currentScaleName = readText (tree, "currentScaleName", state.currentScaleName);
    state.currentRootKey = readText (tree, "currentRootKey", state.currentRootKey);
    state.currentSuggestedBpm = readText (tree, "currentSuggestedBpm", state.currentSuggestedBpm);
    // Taken as stored for now. Its upper bound depends on the number of sections, which is known
    // once the list has been read further down.
    state.selectedSectionViewIndex = readInt (tree, "selectedSectionViewIndex", state.selectedSectionViewIndex);

    // Only the exact texts count; anything else stays on loop.
    if (readText (tree, "sectionPlaybackMode", {}) == "advanceSections")
        state.sectionPlaybackMode = SectionMode::SectionPlaybackMode::advanceSections;

    state.syncMode = readInt (tree, "syncMode", state.syncMode);
    // An unknown mode number becomes 0, so later code that converts this int to the sync mode's
    // enum meets a value inside its range.
    if (state.syncMode < 0 || state.syncMode >= InstanceSync::kNumModes)
        state.syncMode = 0;

    state.syncInstanceId = readText (tree, "syncInstanceId", state.syncInstanceId);

    // The list node is written as "SectionChain", but whatever comes first holds the sections.
    if (const auto sections = tree.getChildWithName ("Sections"); sections.getNumChildren() > 0)
    {
        const auto chain = sections.getChild (0);
        // Sections past kMaxSections are dropped from the end, and the ones kept stay in their
        // stored order. A first child without children gives a count of 0 and leaves the list
        // empty.
        const auto count = juce::jmin (chain.getNumChildren(), kMaxSections);

        for (int i = 0; i < count; ++i)
            state.sectionChain.sections.push_back (sectionFromNode (chain.getChild (i)));
    }

    // The PreFollowerState node is a wrapper whose first child is the backup itself. Copying
    // detaches the backup from the tree being read, which the next rebuild may discard. An empty
    // wrapper counts as no backup.
    if (const auto backup = tree.getChildWithName ("PreFollowerState"); backup.getNumChildren() > 0)
        state.preFollowerState = backup.getChild (0).createCopy();

    const auto sectionCount = static_cast<int> (state.sectionChain.sections.size());
    // -1 means that no section is selected. With three sections the range is -1 to 2, so a stored
    // 7 becomes 2; with none, both limits are -1 and the selection is cleared.
    state.selectedSectionViewIndex = juce::jlimit (-1, sectionCount - 1, state.selectedSectionViewIndex);
    return state;
}

// The caller must hold stateLock, since this reads persistentState and swaps a child of the
// store's tree. Any change to persistentState has to be followed by this call before the lock is
// released, or the tree that the host saves would lag behind the document.
void VelmoranProcessor::rebuildStateTreeLocked()
{
    // A reference, so that the assignment below replaces the store's own root. An invalid root
    // cannot take children, which is why it is created before the mirror is added.
    auto& root = parameterStore.state;
    if (! root.isValid())
        root = juce::ValueTree ("VelmoranState");

    // The mirror is replaced as a whole and not patched key by key, so nothing from an earlier
    // document can linger in it. Other children of the root, such as the parameter values, are
    // left alone.
    const auto oldMirror = root.getChildWithName ("PersistentState");
    auto mirror = makePersistentValueTree (persistentState);

    // getChildWithName returns the first match. If the old mirror stayed, the new one would sit
    // behind it and a later load would read the outdated document.
    if (oldMirror.isValid())
        root.removeChild (oldMirror, nullptr);

    root.appendChild (mirror, nullptr);

    // The audio thread reads the Section parameter's step count from here, without a lock.
    sectionCountForAudio.store (static_cast<int> (persistentState.sectionChain.sections.size()),
                                std::memory_order_release);

    // Every writer of the document ends here, still holding the lock: a reader that takes the
    // revision before it copies the document never pairs a revision with an older document.
    documentRevision.fetch_add (1);
}

// The returned copy is made before the lock is released, so its fields belong to one moment of the
// document. Callers then work on it without holding stateLock.
VelmoranProcessor::PersistentState VelmoranProcessor::copyPersistentState() const
{
    const juce::ScopedLock lock (stateLock);
    return persistentState;
}

// The lock is held just for the copy. The conversion, with its name lookups, runs afterwards on
// that copy.
SectionMode::SectionData VelmoranProcessor::captureCurrentState() const
{
    return makeSectionDataFromState (copyPersistentState());
}

// Loads a section into the edited-section fields. The section list, the selection, the mood
// settings, the sync fields and the output layer mode are not touched. It takes no lock itself: a
// caller that passes the live document must hold stateLock and rebuild the mirror, as applySection
// does.
void VelmoranProcessor::applySectionToState (PersistentState& state, const SectionMode::SectionData& section)
{
    // Sections store voicings by name, the document by index. A name that is not in the list,
    // compared without regard to case, becomes the smooth voicing, so a negative index never
    // reaches the state.
    const auto voicingIndex = [] (const juce::String& name) {
        const auto index = indexOfNameIgnoringCase (kVoicingNames, name);
        return index >= 0 ? index : kSmoothVoicingIndex;
    };

    state.progression = section.progression;
    state.bassVoicing = voicingIndex (section.bassVoicing);
    // The three layer voicings are used and section.voicing is ignored. The body's index is then
    // copied to inversionType to keep the two equal.
    state.bodyVoicing = voicingIndex (section.bodyVoicing);
    state.shimmerVoicing = voicingIndex (section.shimmerVoicing);
    state.inversionType = state.bodyVoicing;

    const auto motion = indexOfNameIgnoringCase (kBassMotionNames, section.bassMotion);
    // An unknown motion name falls back to the balanced motion, for the same reason as with the
    // voicings.
    state.bassMotion = motion >= 0 ? motion : kBalancedBassMotionIndex;
    state.baseOctave = clampBaseOctave (section.baseOctave);

    state.bassLegato = section.arrangeBassLegato;
    state.bodyLegato = section.arrangeBodyLegato;
    state.shimmerLegato = section.arrangeShimmerLegato;
    state.arrangeBassAddOctave = section.arrangeBassAddOctave;
    state.arrangeBassAddFifth = section.arrangeBassAddFifth;
    state.arrangeBodyAddRoot = section.arrangeBodyAddRoot;
    state.arrangeBodyAddFifth = section.arrangeBodyAddFifth;
    state.arrangeBodyWithShimmer = section.arrangeBodyWithShimmer;
    state.arrangeShimmerTopNoteEnabled = section.arrangeShimmerTopNoteEnabled;
    state.arrangeShimmerColorNotesEnabled = section.arrangeShimmerColorNotesEnabled;

    // A section can come from JSON or from a caller and need not have passed through
    // readLayerOctave, so the range is applied again. A section octave of 7 reaches the document
    // as 5.
    state.bassOctave = juce::jlimit (kMinLayerOctave, kMaxLayerOctave, section.bassOctave);
    state.bodyOctave = juce::jlimit (kMinLayerOctave, kMaxLayerOctave, section.bodyOctave);
    state.shimmerOctave = juce::jlimit (kMinLayerOctave, kMaxLayerOctave, section.shimmerOctave);

    state.currentScaleName = section.scale;
    state.currentRootKey = section.rootKey;
    state.currentSuggestedBpm = section.suggestedBpm;
}

// The reverse of applySectionToState: indices become names again and the same group of fields is
// carried over. What a section does not hold, such as the lock, the default duration or the mood
// settings, is left behind.
SectionMode::SectionData VelmoranProcessor::makeSectionDataFromState (const PersistentState& state)
{
    SectionMode::SectionData section;
    // The name comes from the chain in the given state and not from any section it may contain.
    // The state is const, so the chain is not changed; adding the section to it is up to the
    // caller.
    section.name = state.sectionChain.nextAutoName();
    section.progression = state.progression;
    // persistentStateFromValueTree does not limit the voicing indices, so each lookup passes the
    // smooth voicing as its substitute. The general voicing is taken from the body, as in the
    // stored form.
    section.voicing = nameAtIndexOr (kVoicingNames, state.bodyVoicing, kSmoothVoicingIndex);
    section.bassVoicing = nameAtIndexOr (kVoicingNames, state.bassVoicing, kSmoothVoicingIndex);
    section.bodyVoicing = nameAtIndexOr (kVoicingNames, state.bodyVoicing, kSmoothVoicingIndex);
    section.shimmerVoicing = nameAtIndexOr (kVoicingNames, state.shimmerVoicing, kSmoothVoicingIndex);
    section.bassMotion = nameAtIndexOr (kBassMotionNames, state.bassMotion, kBalancedBassMotionIndex);

    // The octaves are copied without a limit, because both ways back into the document apply one.
    section.baseOctave = state.baseOctave;
    section.bassOctave = state.bassOctave;
    section.bodyOctave = state.bodyOctave;
    section.shimmerOctave = state.shimmerOctave;

    section.arrangeBassLegato = state.bassLegato;
    section.arrangeBodyLegato = state.bodyLegato;
    section.arrangeShimmerLegato = state.shimmerLegato;
    section.arrangeBassAddOctave = state.arrangeBassAddOctave;
    section.arrangeBassAddFifth = state.arrangeBassAddFifth;
    section.arrangeBodyAddRoot = state.arrangeBodyAddRoot;
    section.arrangeBodyAddFifth = state.arrangeBodyAddFifth;
    section.arrangeBodyWithShimmer = state.arrangeBodyWithShimmer;
    section.arrangeShimmerTopNoteEnabled = state.arrangeShimmerTopNoteEnabled;
    section.arrangeShimmerColorNotesEnabled = state.arrangeShimmerColorNotesEnabled;

    section.scale = state.currentScaleName;
    section.rootKey = state.currentRootKey;
    section.suggestedBpm = state.currentSuggestedBpm;
    return section;
}
