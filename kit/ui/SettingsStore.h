#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tarvik
{
/**
    Small user settings that outlive one run of the host, kept as one JSON object per store in
    "settings.json" below the user's configuration folder; each member of that object is the
    section of one feature.

    Several instances and processes share a store, so every read and every read-change-write runs
    under one process-wide lock and an inter-process lock named after the file. Nothing is cached:
    each call reads the whole file, each change replaces it whole through a temporary file.

    A store is a cheap value; construct one wherever it is needed. Every function may be called
    from any thread.
*/
class SettingsStore
{
public:
    /** storeName is a relative folder such as "TARVIK/Velmoran" ("/" or "\" between parts); an
        empty baseFolder stands for the user configuration folder. */
    explicit SettingsStore (juce::String storeName, juce::File baseFolder = {});

    /** The store's "settings.json"; takes no lock and touches no file. */
    juce::File getSettingsFile() const;

    /** "tarvik-settings-" and the hexadecimal 64-bit hash of the file's full path. */
    juce::String getLockName() const;

    /** The file's top-level object, or a new empty object when the file is missing or empty.
        Gives void when the file exists but cannot be read, does not parse or holds no object:
        such a file must not be replaced, or every other section in it would be lost.
        Takes no lock; call it only with the locks held. */
    juce::var loadSettings() const;

    /** Writes the object (with "schema": 1) to a temporary file that then replaces the store's
        file; true when the file was replaced. Takes no lock; call it only with the locks held. */
    bool saveSettings (const juce::var& settings) const;

    /** The section object, or void when it is absent, not an object or unreadable. */
    juce::var getSection (const juce::Identifier& section) const;

    /** One key of a section, or void. */
    juce::var getProperty (const juce::Identifier& section, const juce::Identifier& key) const;

    /** The key's value when it is a JSON number, else defaultValue (texts and booleans are not
        converted). */
    double getDoubleProperty (const juce::Identifier& section, const juce::Identifier& key, double defaultValue) const;

    /** Replaces a whole section with the given object; true when saved. */
    bool setSection (const juce::Identifier& section, const juce::var& sectionObject) const;

    /** Sets one key, creating the section when it is absent; true when saved. */
    bool setProperty (const juce::Identifier& section, const juce::Identifier& key, const juce::var& value) const;

    /** Lets update change the section in place (created empty when absent) and saves; true when
        saved. update runs with both locks held: keep it short, and never let it wait for another
        thread that may use a store. */
    bool updateSection (const juce::Identifier& section,
                        const std::function<void (juce::DynamicObject&)>& update) const;

private:
    bool changeLocked (const std::function<void (juce::DynamicObject&)>& change) const;
    juce::var readLocked() const;

    juce::String storeName;
    juce::File baseFolder;
};
} // namespace tarvik
