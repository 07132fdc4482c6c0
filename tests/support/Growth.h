#pragma once

// Growth checks for work that must stay linear in its input (a parse that a careless reader
// makes quadratic). The same work is timed at sizes ten times apart in the same run, and the
// check bounds how much longer each step takes, not how long it takes: a sanitizer build slows
// every size alike. Linear work takes about ten times as long at ten times the size, quadratic
// work about a hundred times. The steps are timed by the processor time of the calling thread:
// on a busy machine a short run fits between two turns of the other processes while a long one
// waits through many, so wall-clock time would grow faster than the work.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <limits>

namespace velmoran::test
{
/** How many times longer work may take at ten times the size: well above linear, to leave room
    for caches and a disturbed run, and far below quadratic. */
constexpr double kTenfoldGrowthBound = 30.0;

/** How long work() took, in ms. */
template <typename Work> double timeMs (Work&& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** The shortest of `runs` timings of work(), in ms: the run the machine disturbed least. */
template <typename Work> double bestTimeMs (int runs, Work&& work)
{
    auto best = std::numeric_limits<double>::max();

    for (int i = 0; i < runs; ++i)
        best = std::min (best, timeMs (work));

    return best;
}

/** The processor time the calling thread spent in work(), in ms. */
template <typename Work> double threadCpuTimeMs (Work&& work)
{
    const auto now = []
    {
        timespec time{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
        return static_cast<double> (time.tv_sec) * 1000.0 + static_cast<double> (time.tv_nsec) / 1.0e6;
    };

    const auto start = now();
    work();
    return now() - start;
}

struct Growth
{
    bool withinBound = true;
    juce::String steps; // "100000: 1.2 ms, 1000000: 11.9 ms (x9.9), ..."
};

/** Times the work at each size, smallest first, each ten times the one before, by the least
    processor time of `runs` runs. makeWork (size) builds the input and returns the work to time,
    so that building is not timed. Stops at the first step that grows by more than
    kTenfoldGrowthBound: a quadratic parse is then caught at the small sizes instead of running
    for minutes at the largest. */
template <typename MakeWork> Growth tenfoldGrowth (std::initializer_list<int> sizes, int runs, MakeWork&& makeWork)
{
    Growth growth;
    double previousMs = 0.0;

    for (const auto size : sizes)
    {
        const auto work = makeWork (size);
        auto ms = std::numeric_limits<double>::max();

        for (int run = 0; run < runs; ++run)
            ms = std::min (ms, threadCpuTimeMs (work));

        growth.steps << (growth.steps.isEmpty() ? "" : ", ") << size << ": " << juce::String (ms, 2) << " ms";

        if (previousMs > 0.0)
        {
            const auto ratio = ms / previousMs;
            growth.steps << " (x" << juce::String (ratio, 1) << ")";

            if (ratio > kTenfoldGrowthBound)
            {
                growth.withinBound = false;
                break;
            }
        }

        previousMs = ms;
    }

    return growth;
}
} // namespace velmoran::test
