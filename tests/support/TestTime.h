#pragma once

// How long the tests wait, scaled to the build and the machine. A wait ends as soon as what it
// waits for happens, so a generous limit costs nothing when things work: it only bounds how long
// a hang takes to fail. Sanitizer builds run several times slower than an optimised one, and a
// small or busy machine slower still; there VELMORAN_TEST_TIME_SCALE (a number, e.g. 3, at most
// 20) multiplies every limit. Figures belong in the benchmarks: no test bounds how fast work is
// done.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace velmoran::test
{
// Past this a scaled limit stops meaning anything: every wait becomes a hang, and beyond about
// a thousand times the limits no longer fit their counters.
inline constexpr double kMaximumTimeScale = 20.0;

/** The factor a VELMORAN_TEST_TIME_SCALE text asks for: 1 when it is unset or empty, otherwise
    the number clamped to 1 ... kMaximumTimeScale; nothing when the text is not a finite number
    above zero. */
inline std::optional<double> timeScaleFrom (const char* text)
{
    if (text == nullptr || *text == '\0')
        return 1.0;

    char* end = nullptr;
    const auto value = std::strtod (text, &end);

    if (end == text || *end != '\0' || !std::isfinite (value) || value <= 0.0)
        return std::nullopt;

    return std::clamp (value, 1.0, kMaximumTimeScale);
}

/** How many times slower than an optimised build on a quiet machine this build is taken to run:
    3 with AddressSanitizer, 10 with ThreadSanitizer, 2 without optimisation, times the factor
    VELMORAN_TEST_TIME_SCALE asks for. A value that is not a finite number above zero ends the
    process with a message: no test could mean anything with it. */
inline double slowdown()
{
    static const double factor = []
    {
        double build = 1.0;
#if defined(__SANITIZE_THREAD__)
        build = 10.0;
#elif defined(__SANITIZE_ADDRESS__)
        build = 3.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
        build = 10.0;
#elif __has_feature(address_sanitizer)
        build = 3.0;
#endif
#endif
#if !defined(__OPTIMIZE__)
        build *= 2.0;
#endif
        const auto* text = std::getenv ("VELMORAN_TEST_TIME_SCALE");
        const auto machine = timeScaleFrom (text);

        if (!machine)
        {
            std::fprintf (stderr,
                          "VELMORAN_TEST_TIME_SCALE must be a finite number above zero (1 to %g is used), not "
                          "\"%s\"\n",
                          kMaximumTimeScale, text);
            std::exit (2);
        }

        return build * *machine;
    }();

    return factor;
}

/** A bound that scales with slowdown(), for a test that tells work that returns promptly from a
    fault that takes far longer (a wait for a long compile, a hang): base is the bound on a quiet
    optimised build. */
inline double scaledBoundMs (double baseMs)
{
    return baseMs * slowdown();
}

/** The limit of a wait for something that takes well under baseMs on a quiet machine: four times
    that (room for a busy one), times slowdown(). */
inline int waitLimitMs (int baseMs)
{
    return static_cast<int> (4.0 * slowdown() * baseMs);
}

inline std::chrono::milliseconds waitLimit (std::chrono::milliseconds base)
{
    return std::chrono::milliseconds (waitLimitMs (static_cast<int> (base.count())));
}
} // namespace velmoran::test
