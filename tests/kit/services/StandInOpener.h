#pragma once

#include <juce_core/juce_core.h>

namespace velmoran::test
{
/** Puts a stand-in "xdg-open" first on PATH while it lives; the stand-in records every call
    it gets in its log: a line "call N" with the argument count, then one line per argument. */
class StandInOpener
{
public:
    StandInOpener();
    ~StandInOpener();

    /** The recorded lines once at least `lines` are there, or after a generous wait. */
    juce::StringArray waitForLines (int lines) const;
    juce::StringArray readLines() const;

    const juce::File folder;
    const juce::File log;

private:
    juce::String previousPath;

    JUCE_DECLARE_NON_COPYABLE (StandInOpener)
};
} // namespace velmoran::test
