#pragma once

#include <juce_core/juce_core.h>

/** The JSON object of a saved project file (and of the support snapshot): the portable
    project wrapped with a format tag, a version, a stable identity, the plug-in's name, the
    user's name and description and the time of saving.
*/

/** Any UUID in the dashed 8-4-4-4-12 form, either case, blanks around it allowed. */
bool isValidProjectId (const juce::String& text);

/** A fresh identity: a random UUID in the dashed form, lower case. */
juce::String makeProjectId();

/** A new envelope with its eight members in file order; savedAt is the local time now. */
juce::var createProjectEnvelope (const juce::String& projectId,
                                 const juce::String& name,
                                 const juce::String& description,
                                 const juce::var& project);

/** The envelope checks of a load, in order: the first failure's message ("Invalid project
    file", "Not an TARVIK project", ...). The project member itself is checked by the processor. */
juce::Result checkProjectEnvelope (const juce::var& json);

/** The projectId of a file that a save overwrites, kept as written when the file is an
    envelope of this plug-in with a valid identity; empty otherwise. Looser than the load
    check: a version of 2.0 or "2" counts. */
juce::String reusableProjectId (const juce::var& json);

/** The text form of a project file: the framework's single-line JSON, except that characters
    outside ASCII are written as UTF-8 rather than escaped. No line break anywhere. */
juce::String projectJsonText (const juce::var& value);
