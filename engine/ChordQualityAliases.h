#pragma once

#include <array>
#include <string_view>

/** Spellings of chord qualities and the one form the editor writes for each. No canonical
    form appears on the left, so rewriting twice gives the same text as once.
*/
struct ChordQualityAlias
{
    std::string_view written;
    std::string_view canonical;
};

inline constexpr std::array<ChordQualityAlias, 50> kChordQualityAliases { {
    { "major", "" }, { "Major", "" }, { "maj", "" }, { "M", "" },
    { "min", "m" },
    { "m5", "5" },
    { "+", "aug" },
    { "sus", "sus4" },
    { "(add2)", "add2" }, { "(add4)", "add4" }, { "(add9)", "add9" },
    { "madd2", "m(add2)" }, { "madd4", "m(add4)" }, { "madd9", "m(add9)" },
    { "maj6", "6" },
    { "min6", "m6" },
    { "M7", "maj7" }, { "M9", "maj9" }, { "M11", "maj11" }, { "M13", "maj13" },
    { "min7", "m7" }, { "min9", "m9" }, { "min11", "m11" }, { "min13", "m13" },
    { "mM7", "m(maj7)" }, { "mMaj7", "m(maj7)" }, { "mmaj7", "m(maj7)" },
    { "mM9", "m(maj9)" }, { "mMaj9", "m(maj9)" }, { "mmaj9", "m(maj9)" },
    { "mM11", "m(maj11)" }, { "mMaj11", "m(maj11)" }, { "mmaj11", "m(maj11)" },
    { "mM13", "m(maj13)" }, { "mMaj13", "m(maj13)" }, { "mmaj13", "m(maj13)" },
    { "7sus", "7sus4" }, { "9sus", "9sus4" }, { "13sus", "13sus4" },
    { "7aug", "7#5" },
    { "7(#11)", "7#11" },
    { "13(#11)", "13#11" },
    { "maj7#11", "maj7(#11)" }, { "M7#11", "maj7(#11)" },
    { "maj9#11", "maj9(#11)" }, { "M9#11", "maj9(#11)" },
    { "maj13#11", "maj13(#11)" }, { "M13#11", "maj13(#11)" },
    { "maj7(#5)", "maj7#5" }, { "M7#5", "maj7#5" },
} };
