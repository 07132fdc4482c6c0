#pragma once

/** How the chords of a progression are voiced. The values are stored in documents and
    used as indices into the voicing name list, so they must not change.
*/
enum class InversionType : int
{
    none = 0,
    firstInversion = 1,
    smooth = 2,
    guitarist = 3,
    pianist = 4,
    bassist = 5,
    jazz = 6
};

constexpr int kNumInversionTypes = 7;

/** How the bass line moves from one chord's bass note to the next. The values are stored
    in documents and used as indices into the bass-motion name list.
*/
enum class BassMotionMode : int
{
    strict = 0,
    balanced = 1,
    moving = 2
};

constexpr int kNumBassMotionModes = 3;
