// The processor's side of the portable project: the document copied under its lock, and a
// validated project installed whole, keeping this instance's sync identity.

#include "processor/VelmoranProcessor.h"

#include "processor/PortableProject.h"

juce::var VelmoranProcessor::exportPortableProject() const
{
    return PortableProject::exportProject (copyPersistentState());
}

juce::Result VelmoranProcessor::validatePortableProject (const juce::var& project) const
{
    // The check also depends on this instance's own default duration, taken from a copy of the
    // state.
    return PortableProject::validate (project, copyPersistentState().defaultDuration);
}

juce::Result VelmoranProcessor::validatePortableSectionProgression (const SectionMode::SectionData& section,
                                                                   const juce::String& defaultDuration)
{
    return PortableProject::validateSectionProgression (section, defaultDuration);
}

juce::Result VelmoranProcessor::applyPortableProject (const juce::var& project)
{
    // Tested before the validation, so that a value of the wrong shape gets this message.
    if (! PortableProject::isProjectObject (project))
        return juce::Result::fail ("Portable project must be an object.");

    if (auto validation = validatePortableProject (project); validation.failed())
        return validation;

    // The project is written over a copy of the current state, so whatever the apply step leaves
    // alone keeps its present value.
    auto next = copyPersistentState();
    PortableProject::applyValidatedProject (project, next);
    resetToPersistentState (next, true);

    // Raised only after the reset call has returned, and not on the failure paths above.
    externalChangeCounter.fetch_add (1);
    return juce::Result::ok();
}

juce::Result VelmoranProcessor::restorePortableProject (const juce::var& project)
{
    auto next = copyPersistentState();

    // A failure returns before the reset, so a partly written copy is dropped and the document and
    // the counter stay as they were.
    if (auto result = PortableProject::applyOwnExport (project, next); result.failed())
        return result;

    resetToPersistentState (next, true);
    externalChangeCounter.fetch_add (1);
    return juce::Result::ok();
}
