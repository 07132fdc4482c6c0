#pragma once

#include <cmath>

namespace ViewGeometry
{
/** Rounds halves away from zero (the framework's roundToInt rounds them to even). */
inline int nearest (double value) noexcept
{
    return static_cast<int> (std::lround (value));
}
} // namespace ViewGeometry
