/*
 * Converts between a document's state and the JSON payload that a leader publishes. One direction
 * builds the payload from the state; the other lays a received payload over a follower's current
 * state, keeping the present value wherever a key is absent, and then compares the result with the
 * starting state to classify the change. Sections are matched by position, so the follower's own
 * section at the same index supplies what the payload leaves out. The functions work on their
 * arguments and share no state.
 */
#include "processor/InstanceSyncPayload.h"

namespace InstanceSync
{
namespace
{
// A key that is present wins even when its value is empty or not a string, because toString
// converts whatever is there.
juce::String stringProperty (const juce::DynamicObject& object, const char* key, const juce::String& fallback)
{
    return object.hasProperty (key) ? object.getProperty (key).toString() : fallback;
}

// Fields left out here, such as baseOctave and bassMotion, do not count as a difference. A field
// added to the payload must be added here too, or a follower would take a change in it for no
// change.
bool sameSyncedSection (const SectionMode::SectionData& a, const SectionMode::SectionData& b)
{
    // Strings compare exactly (juce::String's == is case-sensitive).
    return a.name == b.name && a.progression == b.progression && a.rootKey == b.rootKey && a.scale == b.scale
           && a.suggestedBpm == b.suggestedBpm && a.bassVoicing == b.bassVoicing && a.bodyVoicing == b.bodyVoicing
           && a.shimmerVoicing == b.shimmerVoicing && a.arrangeBassLegato == b.arrangeBassLegato
           && a.arrangeBodyLegato == b.arrangeBodyLegato && a.arrangeShimmerLegato == b.arrangeShimmerLegato
           && a.arrangeBassAddOctave == b.arrangeBassAddOctave && a.arrangeBassAddFifth == b.arrangeBassAddFifth
           && a.arrangeBodyAddRoot == b.arrangeBodyAddRoot && a.arrangeBodyAddFifth == b.arrangeBodyAddFifth
           && a.arrangeBodyWithShimmer == b.arrangeBodyWithShimmer
           && a.arrangeShimmerTopNoteEnabled == b.arrangeShimmerTopNoteEnabled
           && a.arrangeShimmerColorNotesEnabled == b.arrangeShimmerColorNotesEnabled && a.bassOctave == b.bassOctave
           && a.bodyOctave == b.bodyOctave && a.shimmerOctave == b.shimmerOctave;
}

SectionMode::SectionData sectionFromPayload (const juce::var& json, const SectionMode::SectionData& base)
{
    auto section = base;
    juce::String ignored;

    // Starting again from base discards whatever a failed parse has written; the five texts below
    // are still taken from the JSON.
    if (! SectionMode::SectionData::fromJson (json, section, ignored))
        section = base;

    // The pointer is used without a test, so the caller must already have checked that json is an
    // object.
    const auto& object = *json.getDynamicObject();
    section.name = stringProperty (object, "name", section.name);
    section.progression = stringProperty (object, "progression", section.progression);
    section.rootKey = stringProperty (object, "rootKey", section.rootKey);
    section.scale = stringProperty (object, "scale", section.scale);
    section.suggestedBpm = stringProperty (object, "suggestedBpm", section.suggestedBpm);
    return section;
}
} // namespace

juce::var makeLeaderPayload (const VelmoranProcessor::PersistentState& state)
{
    juce::Array<juce::var> sections;

    for (const auto& section : state.sectionChain.sections)
    {
        auto json = section.toJson();
        // The object is shared with json by reference count, so the properties set through it are
        // part of the var added to the list.
        auto* object = json.getDynamicObject();
        object->setProperty ("rootKey", section.rootKey);
        object->setProperty ("scale", section.scale);
        object->setProperty ("suggestedBpm", section.suggestedBpm);
        sections.add (json);
    }

    auto* payload = new juce::DynamicObject();
    // The var takes ownership of the new object at once; payload stays usable because json
    // outlives it here.
    juce::var json (payload);
    payload->setProperty ("progression", state.progression);
    payload->setProperty ("rootKey", state.currentRootKey);
    payload->setProperty ("scale", state.currentScaleName);
    payload->setProperty ("suggestedBpm", state.currentSuggestedBpm);
    payload->setProperty ("sectionPlaybackMode", SectionMode::sectionPlaybackModeText (state.sectionPlaybackMode));
    payload->setProperty ("sections", sections);
    return json;
}

bool haveEqualSyncedSections (const SectionMode::SectionChain& a, const SectionMode::SectionChain& b)
{
    // Equal sizes let the loop index both lists. Order counts: the same sections in another order
    // are different.
    if (a.sections.size() != b.sections.size())
        return false;

    for (size_t i = 0; i < a.sections.size(); ++i)
        if (! sameSyncedSection (a.sections[i], b.sections[i]))
            return false;

    return true;
}

FollowerUpdate mergeFollowerSnapshot (const VelmoranProcessor::PersistentState& current,
                                      const SharedSnapshot& snapshot,
                                      const juce::String& syncInstanceId)
{
    // Starts as a full copy, so whatever the payload does not carry stays as it is.
    FollowerUpdate update { FollowerOutcome::unchanged, current };
    auto* payload = snapshot.payload.getDynamicObject();

    // This return comes before the sync fields are set, so such a payload does not mark the
    // document as following either.
    if (payload == nullptr || snapshot.payload.isArray())
        return update;

    auto& next = update.next;
    // Taken before the payload's texts go into next, so a section without a counterpart here
    // inherits the follower's earlier values.
    const auto fallbackSection = VelmoranProcessor::makeSectionDataFromState (next);

    next.progression = stringProperty (*payload, "progression", next.progression);
    next.currentRootKey = stringProperty (*payload, "rootKey", next.currentRootKey);
    next.currentScaleName = stringProperty (*payload, "scale", next.currentScaleName);
    next.currentSuggestedBpm = stringProperty (*payload, "suggestedBpm", next.currentSuggestedBpm);

    auto playbackMode = next.sectionPlaybackMode;

    if (SectionMode::parseSectionPlaybackMode (payload->getProperty ("sectionPlaybackMode"), playbackMode))
        next.sectionPlaybackMode = playbackMode;

    if (const auto* sections = payload->getProperty ("sections").getArray())
    {
        std::vector<SectionMode::SectionData> collected;
        const auto& own = next.sectionChain.sections;
        const auto count = juce::jmin (sections->size(), VelmoranProcessor::kMaxSections);

        for (int i = 0; i < count; ++i)
        {
            const auto& element = sections->getReference (i);

            // A skipped element leaves no gap: if element 1 of 0 to 2 is not an object, element 2
            // lands at index 1 but still takes its base from own section 2.
            if (element.getDynamicObject() == nullptr || element.isArray())
                continue;

            const auto& base = static_cast<size_t> (i) < own.size() ? own[static_cast<size_t> (i)] : fallbackSection;
            collected.push_back (sectionFromPayload (element, base));
        }

        // Without a usable section the follower keeps its own chain and selection.
        if (! collected.empty())
        {
            // The limit is the number of sections collected, not sent: with 3 collected, -1
            // becomes 0 and 7 becomes 2.
            const auto selected = juce::jlimit (0, static_cast<int> (collected.size()) - 1, snapshot.activeSectionIndex);
            next.sectionChain.sections = std::move (collected);
            VelmoranProcessor::applySectionToState (next, next.sectionChain.sections[static_cast<size_t> (selected)]);
            next.selectedSectionViewIndex = selected;
        }
    }

    next.syncMode = static_cast<int> (Mode::follower);
    next.syncInstanceId = syncInstanceId;

    const auto sameSections = haveEqualSyncedSections (next.sectionChain, current.sectionChain);

    // Mode and id take part, so a document not yet marked as following with this id counts as
    // changed even when its musical content already matches.
    if (sameSections && next.progression == current.progression && next.currentRootKey == current.currentRootKey
        && next.currentScaleName == current.currentScaleName && next.currentSuggestedBpm == current.currentSuggestedBpm
        && next.selectedSectionViewIndex == current.selectedSectionViewIndex
        && next.sectionPlaybackMode == current.sectionPlaybackMode && next.syncMode == current.syncMode
        && next.syncInstanceId == current.syncInstanceId)
    {
        update.outcome = FollowerOutcome::unchanged;
        return update;
    }

    const auto selected = next.selectedSectionViewIndex;
    const auto& list = next.sectionChain.sections;
    // Equal sections alone do not allow an in-place update: the edited texts must also agree with
    // the selected section. A mismatch, or a selection outside the list such as -1, leads to
    // replaceDocument.
    const auto selectionMatchesTexts = [&]
    {
        if (selected < 0 || selected >= static_cast<int> (list.size()))
            return false;

        const auto& section = list[static_cast<size_t> (selected)];
        return section.progression == next.progression && section.rootKey == next.currentRootKey
               && section.scale == next.currentScaleName && section.suggestedBpm == next.currentSuggestedBpm;
    }();

    update.outcome = sameSections && selectionMatchesTexts ? FollowerOutcome::updateInPlace : FollowerOutcome::replaceDocument;
    return update;
}
} // namespace InstanceSync
