#pragma once

#include <juce_core/juce_core.h>

namespace velmoran::test
{
// The per-executable scratch root that the test main points HOME, TMPDIR and
// XDG_CONFIG_HOME into; it is deleted when the executable ends.
juce::File scratchRoot();

// A fresh empty folder under the scratch root, unique per call.
juce::File makeScratchFolder (const juce::String& prefix = "case");

// Points HOME (and with it the framework's application-data folder), TMPDIR and
// XDG_CONFIG_HOME at a fresh folder while it lives, then restores the previous values.
class ScopedTestHome
{
public:
    ScopedTestHome();
    ~ScopedTestHome();

    const juce::File& home() const { return folder; }

private:
    juce::File folder;
    juce::StringPairArray previous;
};
} // namespace velmoran::test
