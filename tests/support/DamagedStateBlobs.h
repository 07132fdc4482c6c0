#pragma once

// Damaged session states made from a good one, for restoring through the processor and
// through a real host: every way a saved project can come back broken that has taken a host
// down (text that is not UTF-8, nesting that overflows a recursive parser, references that
// make a parser quadratic, numbers beyond an int, truncation and flipped bits).

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace velmoran::test
{
struct DamagedBlob
{
    std::string name;
    juce::MemoryBlock blob;
};

/** The framework's binary XML frame ("VC2!", the length, the bytes, a zero byte) around
    arbitrary bytes, valid UTF-8 or not. */
juce::MemoryBlock blobAroundBytes (const std::string& xmlBytes);

/** The damaged blobs made from a good state blob whose XML holds a "PersistentState" element
    with a "progression" attribute that holds a space. Bit flips use a fixed seed, so every run sees the same. */
std::vector<DamagedBlob> makeDamagedBlobs (const juce::MemoryBlock& goodBlob);
} // namespace velmoran::test
