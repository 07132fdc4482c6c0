#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** UTF-8 as text from outside must be before it is read at all. The framework's character
    pointers step by the lengths the lead bytes announce, so looser text can walk them past the
    end of a string; and its own check lets overlong forms through, which they then decode as
    the ASCII character hidden inside (a quote, a bracket) where a byte-wise scan sees none. */
namespace tarvik::StrictUtf8
{
inline constexpr juce::uint32 kReplacementCharacter = 0xfffd;

enum class Surrogates
{
    refused,
    allowed // encoded as if they were characters; the reader must then pair or replace them
};

/** True when the bytes are UTF-8 without overlong forms, without anything beyond U+10FFFF and,
    unless allowed, without encoded surrogates. */
bool isValid (const char* text, size_t numBytes, Surrogates surrogates = Surrogates::refused);

/** Appends the character as UTF-8; zero, a surrogate or anything beyond U+10FFFF appends
    U+FFFD instead. */
void append (std::string& out, juce::uint32 codePoint);

inline constexpr bool isHighSurrogate (juce::uint32 unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

inline constexpr bool isLowSurrogate (juce::uint32 unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

inline constexpr juce::uint32 fromSurrogatePair (juce::uint32 high, juce::uint32 low)
{
    return 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
}
} // namespace tarvik::StrictUtf8
