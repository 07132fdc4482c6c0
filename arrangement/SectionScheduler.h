#pragma once

#include "arrangement/CompiledData.h"

#include <atomic>
#include <functional>
#include <vector>

/** Decides, block by block, which section plays at the host's position: it loops the
    selected section, walks on to a section the editor asked for when the playing one ends,
    follows the host's Section parameter, or (on its last step, Auto-Advance) lays the chain
    of sections over the host timeline from beat 0.

    Audio thread, apart from the atomics named below. Constant work per block (plus the
    Auto-Advance sum over the sections); no lock and no allocation, except the fallback for a
    position or section length that is not a finite number, which reads the document's
    selected section through a callback that takes the document lock.
*/
class SectionScheduler
{
public:
    /** The atomics the schedule shares with other threads (their owner keeps them). */
    struct SharedState
    {
        std::atomic<int>& pendingSectionJump;  // the editor's section to start when the playing one ends; taken by exchange
        std::atomic<int>& loopAdvanceRequest;  // the editor's 1 advance through the sections, 0 loop; taken by exchange
        std::atomic<int>& currentSectionIndex; // the section playing, -1 for none; -1 from outside starts over
    };

    /** The document's selected section (clamped to the list), read under the document lock. */
    using SelectedSectionReader = std::function<int()>;

    /** Section lengths at or below this many beats (or not a number) count as this long. */
    static constexpr double kMinimumSectionBeats = 0.0001;

    SectionScheduler (SharedState shared, SelectedSectionReader readSelectedSection);

    /** The section that plays at ppq in this block: an index into sections, which is not
        empty, or -1 for the edited section. blockBeats is the block's length in beats and
        sectionStep the Section parameter's step (-1 without one; sections.size() or more
        means Auto-Advance). */
    int schedule (double ppq, double blockBeats, int sectionStep, const std::vector<CompiledSnapshotPtr>& sections);

    /** The transport stopped or lost its position: the next playing block starts over. */
    void stop() noexcept;

    /** Forgets the last position only (the host re-prepared playback). */
    void forgetLastPosition() noexcept { lastPpqPosition = -1.0; }

    /** The section playing, -1 for none; any thread. */
    int getCurrentSectionIndex() const noexcept { return currentSectionIndex.load (std::memory_order_relaxed); }

    /** Makes the next block start over (the document was replaced); any thread. */
    void forgetCurrentSection() noexcept { currentSectionIndex.store (-1, std::memory_order_relaxed); }

    /** Position on the host timeline where the playing section's current pass began. */
    double getSectionStartPpq() const noexcept { return sectionStartPpq; }
    bool isAdvancingThroughSections() const noexcept { return advanceThroughSections; }
    int getPendingSectionAtEnd() const noexcept { return pendingSectionAtEnd; }

    /** The step of a Section parameter with numSteps steps at a normalised value: -1 without
        steps, 0 with one, else the nearest step (halves to the even neighbour), clamped. */
    static int sectionParameterStep (int numSteps, float normalisedValue) noexcept;

    /** The length the schedule gives section index of sections. */
    static double scheduledLength (const std::vector<CompiledSnapshotPtr>& sections, int index) noexcept;

private:
    bool layChainOverTimeline (double ppq, int sectionStep, const std::vector<CompiledSnapshotPtr>& sections);
    int continuePlaying (double ppq, int sectionStep, int numSections);
    int restart (int target, double ppq, int sectionStep, int numSections);
    int walkPastSectionEnds (int section, double ppq, const std::vector<CompiledSnapshotPtr>& sections);
    void settle (int section, int previous, double ppq) noexcept;

    std::atomic<int>& pendingSectionJump;
    std::atomic<int>& loopAdvanceRequest;
    std::atomic<int>& currentSectionIndex;
    SelectedSectionReader readSelectedSection;

    int scheduledSectionIndex = -1;
    int pendingSectionAtEnd = -1;
    bool advanceThroughSections = false;
    int lastSectionParameterStep = -1;
    double sectionStartPpq = 0.0;
    double lastPpqPosition = -1.0;
};
