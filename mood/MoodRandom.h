#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

/** The random engine of the mood generator and the two kinds of draw it makes. */
using MoodRandomEngine = std::mt19937;

/** A uniform number in [0, 1): one 32-bit draw scaled, so it can never reach 1. */
inline double drawUnit (MoodRandomEngine& engine)
{
    return static_cast<double> (engine()) * (1.0 / 4294967296.0);
}

/** A uniform index in [0, count); count must be at least 1. */
inline std::size_t drawIndex (MoodRandomEngine& engine, std::size_t count)
{
    return std::uniform_int_distribution<std::size_t> (0, count - 1) (engine);
}
