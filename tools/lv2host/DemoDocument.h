#pragma once

// The demo document: two sections played one after the other (Auto-Advance), written into a
// state the plug-in saved, in its own state format. The demo and the tests in real hosts
// play it.

#include <juce_core/juce_core.h>

#include <array>
#include <string>

namespace velmoran::lv2host
{
struct DemoSection
{
    const char* name;
    const char* progression;
};

inline constexpr const char* kDemoPresetLabel = "Velmoran demo";

inline constexpr std::array<DemoSection, 2> kDemoSections{{{"Verse", "C Am F G"}, {"Chorus", "F G Em Am:0.5 E7:0.5"}}};

// The saved state with its document replaced by the demo document; empty when the state
// holds no document.
std::string withDemoDocument (const std::string& savedState);

// The same on the state tree's XML ("VelmoranState"); false when it holds no document.
bool applyDemoDocument (juce::XmlElement& stateRoot);
} // namespace velmoran::lv2host
