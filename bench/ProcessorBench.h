#pragma once

// What the benchmarks that need a processor share: the framework up, a scratch home for the
// files it writes, a document loaded and compiled before the first measurement.

#include "processor/VelmoranProcessor.h"

#include <functional>

namespace velmoran::bench
{
/** Sections named A, B, C ... with these progressions and the tempo text; the first one is
    selected and applied. `adjust` may change each section before it is stored. */
void loadSections (VelmoranProcessor& processor,
                   const juce::StringArray& progressions,
                   const juce::String& suggestedBpm,
                   const std::function<void (SectionMode::SectionData&)>& adjust = {});

/** Waits until the compile thread has published a bank for the latest edit. */
bool waitForCompile (VelmoranProcessor& processor);

/** The benchmarks' main: makes the processor, lets `prepare` load its document, waits for the
    compile and runs the benchmarks with `processor` pointing at it. Returns the exit code. */
int runWithProcessor (int argc,
                      char** argv,
                      VelmoranProcessor*& processor,
                      const std::function<bool (VelmoranProcessor&)>& prepare);
} // namespace velmoran::bench
