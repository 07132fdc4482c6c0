#pragma once

// The plug-in's saved state as the test host's state text carries it: a base-64 property whose
// blob frames the state tree's XML ("VC2!", a length, the UTF-8 text, a zero byte). The
// end-to-end tests and the demo read and rewrite documents through these.

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace velmoran::lv2host
{
juce::MemoryBlock stateBlobOf (const std::string& stateText);
std::string withStateBlob (const std::string& stateText, const juce::MemoryBlock& blob);

juce::MemoryBlock blobAroundXmlText (const juce::String& text);

std::unique_ptr<juce::XmlElement> stateRootOf (const std::string& stateText);
std::string withStateRoot (const std::string& stateText, const juce::XmlElement& root);
} // namespace velmoran::lv2host
