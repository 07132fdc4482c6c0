#pragma once

namespace InstanceSync
{
/** How an instance takes part in sharing the musical context; stored in documents. */
enum class Mode : int
{
    off = 0,
    leader = 1,
    follower = 2
};

inline constexpr int kNumModes = 3;
} // namespace InstanceSync
