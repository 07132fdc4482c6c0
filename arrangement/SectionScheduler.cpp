/*
 * Answers, for each block, which section sounds at the host's position, and remembers where that
 * section's current pass began so that later blocks can go on from there. When the parameter step
 * asks for the chain, schedule() first tries to derive everything from the position alone.
 * Otherwise it continues from the stored state or restarts it, and then steps over the section
 * ends passed since. Both routes finish in settle(), which publishes the section and records the
 * position against which the next block detects a jump.
 */
#include "arrangement/SectionScheduler.h"

#include <cmath>

namespace
{
// Bounds the walk over section ends in one block; only sections of a few ticks played with
// very long blocks come near it.
constexpr int kMaxSectionEndsPerBlock = 1024;

// The smallest jump of the play position that counts as a relocation by the host.
constexpr double kMinimumSeekBeats = 0.25;
} // namespace

SectionScheduler::SectionScheduler (SharedState shared, SelectedSectionReader reader)
    : pendingSectionJump (shared.pendingSectionJump),
      loopAdvanceRequest (shared.loopAdvanceRequest),
      currentSectionIndex (shared.currentSectionIndex),
      readSelectedSection (std::move (reader))
{
}

int SectionScheduler::sectionParameterStep (int numSteps, float normalisedValue) noexcept
{
    if (numSteps <= 0)
        return -1;

    if (numSteps == 1)
        return 0;

    // With 5 steps the highest index is 4, so 0.6 scales to 2.4 and gives step 2. The clamp below
    // catches values outside 0..1.
    const auto step = juce::roundToInt (static_cast<float> (numSteps - 1) * normalisedValue);
    return juce::jlimit (0, numSteps - 1, step);
}

double SectionScheduler::scheduledLength (const std::vector<CompiledSnapshotPtr>& sections, int index) noexcept
{
    if (index < 0 || index >= static_cast<int> (sections.size()) || sections[static_cast<size_t> (index)] == nullptr)
        return kMinimumSectionBeats;

    const auto length = sections[static_cast<size_t> (index)]->lengthBeats;
    // Written so that NaN fails the comparison and takes the minimum; infinity passes through,
    // which is why layChainOverTimeline() tests each length. A result above zero also means that
    // every pass of walkPastSectionEnds() has a length to add.
    return length > kMinimumSectionBeats ? length : kMinimumSectionBeats;
}

int SectionScheduler::schedule (double ppq, double blockBeats, int sectionStep, const std::vector<CompiledSnapshotPtr>& sections)
{
    const auto numSections = static_cast<int> (sections.size());
    const auto previous = currentSectionIndex.load (std::memory_order_relaxed);
    // With blocks of 0.5 beats, a move of more than 1 beat in either direction is a jump; very
    // short blocks use the 0.25 floor. A negative last position switches the test off.
    const auto isSeek = lastPpqPosition >= 0.0 && std::abs (ppq - lastPpqPosition) > std::max (2.0 * blockBeats, kMinimumSeekBeats);

    // A start that is not a number (left by a position that was not one) can only be
    // replaced, never walked forward from.
    const auto canContinue = previous >= 0 && ! isSeek && (std::isfinite (sectionStartPpq) || ! std::isfinite (ppq));

    int section = -1;

    if (sectionStep >= numSections)
    {
        if (layChainOverTimeline (ppq, sectionStep, sections))
        {
            settle (scheduledSectionIndex, previous, ppq);
            return scheduledSectionIndex;
        }

        // Without a usable timeline position the chain has no place to start from, so a restart
        // begins at the selected section, or at section 0 when there is no reader.
        section = canContinue ? continuePlaying (ppq, sectionStep, numSections)
                              : restart (readSelectedSection != nullptr ? readSelectedSection() : -1, ppq, sectionStep, numSections);
    }
    else
    {
        section = canContinue ? continuePlaying (ppq, sectionStep, numSections) : restart (sectionStep, ppq, sectionStep, numSections);
    }

    section = walkPastSectionEnds (section, ppq, sections);
    settle (section, previous, ppq);
    return section;
}

// Derives section and start from the position alone, so a host jump needs no special handling. For
// lengths 4 and 8 at position 30, the total is 12 and the offset 6, which lies in section 1, whose
// pass began at 30 - 6 + 4 = 28. Returning false leaves the state and the waiting requests
// untouched for the fallback.
bool SectionScheduler::layChainOverTimeline (double ppq, int sectionStep, const std::vector<CompiledSnapshotPtr>& sections)
{
    if (! std::isfinite (ppq))
        return false;

    const auto numSections = static_cast<int> (sections.size());
    auto total = 0.0;

    for (int i = 0; i < numSections; ++i)
    {
        const auto length = scheduledLength (sections, i);
        if (! std::isfinite (length))
            return false;

        total += length;
    }

    if (! std::isfinite (total) || total <= 0.0)
        return false;

    // fmod keeps the sign of the position, so with a total of 12, position -1 gives -1 and is
    // lifted to 11.
    auto offset = std::fmod (ppq, total);
    if (offset < 0.0)
        offset += total;

    // Preset to the last section, because rounding can leave the offset equal to the total, and
    // then no interval in the loop contains it.
    auto chosen = numSections - 1;
    auto chosenStart = total - scheduledLength (sections, chosen);
    auto start = 0.0;

    for (int i = 0; i < numSections; ++i)
    {
        const auto length = scheduledLength (sections, i);
        if (offset < start + length)
        {
            chosen = i;
            chosenStart = start;
            break;
        }

        start += length;
    }

    scheduledSectionIndex = chosen;
    pendingSectionAtEnd = -1;
    advanceThroughSections = true;
    lastSectionParameterStep = sectionStep;
    sectionStartPpq = ppq - offset + chosenStart;
    // The timeline alone decides here, so waiting editor requests are dropped and cannot take
    // effect later, when the chain is left.
    pendingSectionJump.store (-1);
    loopAdvanceRequest.store (-1);
    return true;
}

int SectionScheduler::continuePlaying (double ppq, int sectionStep, int numSections)
{
    // Both requests are taken before either is examined, so each acts in one block only.
    const auto toggle = loopAdvanceRequest.exchange (-1);
    const auto request = pendingSectionJump.exchange (-1);

    if (toggle >= 0)
    {
        // Recording the step along with the toggle keeps a parameter change that arrives with it
        // from being read as a host move in the next block.
        lastSectionParameterStep = sectionStep;
        advanceThroughSections = toggle != 0;
    }

    if (request >= 0)
    {
        // The requested section follows when the playing one ends; a Section parameter
        // change that explains the request does not jump.
        lastSectionParameterStep = sectionStep;
        pendingSectionAtEnd = std::min (request, numSections - 1);
    }
    else if (toggle < 0 && sectionStep != lastSectionParameterStep)
    {
        // The host moved the Section parameter: its section starts now, from its beginning.
        if (sectionStep < 0)
        {
            scheduledSectionIndex = 0;
            pendingSectionAtEnd = -1;
            advanceThroughSections = false;
            lastSectionParameterStep = -1;
            sectionStartPpq = ppq;
        }
        else if (sectionStep < numSections)
        {
            scheduledSectionIndex = sectionStep;
            pendingSectionAtEnd = -1;
            advanceThroughSections = false;
            sectionStartPpq = ppq;
            lastSectionParameterStep = sectionStep;
        }
        else
        {
            // Only the advance mode changes; the playing section and its start stay, so the
            // current pass runs to its end.
            advanceThroughSections = true;
            lastSectionParameterStep = sectionStep;
        }
    }

    return scheduledSectionIndex;
}

int SectionScheduler::restart (int target, double ppq, int sectionStep, int numSections)
{
    pendingSectionAtEnd = -1;
    lastSectionParameterStep = sectionStep;
    sectionStartPpq = ppq;
    advanceThroughSections = sectionStep >= numSections;
    scheduledSectionIndex = target < 0 ? 0 : std::min (target, numSections - 1);
    pendingSectionJump.store (-1);
    return scheduledSectionIndex;
}

// Brings the section start up to the pass that contains ppq. A section of 4 beats that began at 0
// and loops has its start moved to 4 and then 8 for position 9. Adding lengths, not copying ppq,
// keeps the start on the section boundary when a block begins past it.
int SectionScheduler::walkPastSectionEnds (int section, double ppq, const std::vector<CompiledSnapshotPtr>& sections)
{
    const auto numSections = static_cast<int> (sections.size());
    auto steps = 0;

    // An end exactly at ppq counts as passed, so the next pass begins on that beat.
    while (section >= 0 && std::isfinite (ppq) && sectionStartPpq + scheduledLength (sections, section) <= ppq)
    {
        if (++steps > kMaxSectionEndsPerBlock)
        {
            // Far too many section ends for one block: the section reached so far begins here.
            sectionStartPpq = ppq;
            break;
        }

        sectionStartPpq += scheduledLength (sections, section);

        // A requested section takes precedence over advancing and is used up at the first end;
        // further ends in the same block loop or advance from it. With neither set, the section
        // repeats.
        if (pendingSectionAtEnd >= 0)
        {
            scheduledSectionIndex = std::min (pendingSectionAtEnd, numSections - 1);
            pendingSectionAtEnd = -1;
        }
        else if (advanceThroughSections)
        {
            // The inner limit brings an index beyond the list back to the last section before the
            // step, and the remainder wraps the last section to the first.
            scheduledSectionIndex = (std::min (section, numSections - 1) + 1) % numSections;
        }

        section = scheduledSectionIndex;
    }

    return section;
}

void SectionScheduler::settle (int section, int previous, double ppq) noexcept
{
    if (section != previous)
        currentSectionIndex.store (section, std::memory_order_relaxed);

    lastPpqPosition = ppq;
}

void SectionScheduler::stop() noexcept
{
    // A negative index is what makes schedule() restart in the next block and not continue.
    currentSectionIndex.store (-1, std::memory_order_relaxed);
    pendingSectionJump.store (-1);
    lastPpqPosition = -1.0;
}
