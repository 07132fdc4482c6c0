/*
 * Reads and writes one JSON file per store, section by section. The getters go through
 * readLocked() and the setters through changeLocked(); both take the process-wide lock, then the
 * file lock, before loadSettings() parses the file. A change edits the parsed object in memory and
 * saveSettings() swaps the result in. Throughout, a void value means "unusable" and an empty
 * object means "nothing stored yet", and only the latter may lead to a write.
 */
#include "kit/ui/SettingsStore.h"

#include "kit/json/UntrustedJson.h"

#include <algorithm>

namespace tarvik
{
namespace
{
// Shared by every store in the process: the inter-process lock is an fcntl lock, which keeps
// other processes out but never another thread of this one.
juce::CriticalSection settingsAccessLock;

constexpr int kMaximumDecimalPlaces = 15;
constexpr int kSchemaVersion = 1;

// Files of an older layout that the settings file replaces; their content is not migrated.
constexpr const char* kSupersededFileNames[] = {"telemetry.json", "update-check.json", "ui_scale.json"};

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var newObject()
{
    return juce::var (new juce::DynamicObject());
}
} // namespace

SettingsStore::SettingsStore (juce::String name, juce::File base)
    : storeName (std::move (name)), baseFolder (std::move (base))
{
}

juce::File SettingsStore::getSettingsFile() const
{
    if (baseFolder != juce::File())
        return baseFolder.getChildFile (storeName).getChildFile ("settings.json");

    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Empty parts are dropped, so "/A//B" gives the folders A and B below the user's folder rather
    // than an absolute path.
    for (const auto& part : juce::StringArray::fromTokens (storeName, "/\\", {}))
        if (part.isNotEmpty())
            folder = folder.getChildFile (part);

    return folder.getChildFile ("settings.json");
}

juce::String SettingsStore::getLockName() const
{
    // Stores whose full paths are the same text get the same lock.
    const auto hash = static_cast<juce::uint64> (getSettingsFile().getFullPathName().hashCode64());
    return "tarvik-settings-" + juce::String::toHexString (hash);
}

juce::var SettingsStore::loadSettings() const
{
    const auto file = getSettingsFile();

    // An empty object rather than void, so that the first save can create the file.
    if (!file.exists())
        return newObject();

    if (file.isDirectory())
        return {};

    juce::FileInputStream input (file);

    if (!input.openedOk())
        return {};

    // Raw bytes: the framework's text reading would take bytes that are not UTF-8 as another
    // encoding instead of reporting the file as damaged.
    juce::MemoryBlock data;
    input.readIntoMemoryBlock (data);

    // Checked after reading, since an error part-way would leave only the beginning of the file in
    // data.
    if (input.getStatus().failed())
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto parsed = tarvik::UntrustedJson::parseFile (data);

    if (isObject (parsed))
        return parsed;

    // An empty file holds nothing that a save could lose.
    if (std::all_of (bytes, bytes + data.getSize(), [] (char c) { return juce::CharacterFunctions::isWhitespace (c); }))
        return newObject();

    // Void makes changeLocked() give up before it writes, so the file keeps its content.
    return {};
}

bool SettingsStore::saveSettings (const juce::var& settings) const
{
    auto* object = settings.getDynamicObject();

    if (object == nullptr)
        return false;

    const auto file = getSettingsFile();
    const auto folder = file.getParentDirectory();

    if (folder.createDirectory().failed())
        return false;

    // The var is const but the object it refers to is shared, so the caller's object gains this
    // member too.
    object->setProperty ("schema", kSchemaVersion);

    // Readers in other processes take the lock too, but a crash half-way through a write must
    // still never leave a torn file behind.
    const juce::TemporaryFile temporary (file);

    {
        // The inner block closes the stream before the replacement below; an open file cannot be
        // replaced on every platform.
        juce::FileOutputStream output (temporary.getFile());

        if (!output.openedOk())
            return false;

        juce::JSON::writeToStream (output, settings, true, kMaximumDecimalPlaces);
        // Pushes buffered bytes out so that a late write error, such as a full disk, shows in the
        // status.
        output.flush();

        if (output.getStatus().failed())
            return false;
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        return false;

    // Only after the new file is in place, so a failed save deletes nothing. Whether these
    // deletions succeed does not affect the result.
    for (auto* name : kSupersededFileNames)
        folder.getChildFile (name).deleteFile();

    return true;
}

juce::var SettingsStore::readLocked() const
{
    if (storeName.isEmpty())
        return {};

    // Same order as in changeLocked(): threads queue here first, then one of them asks for the
    // file lock. Both are released on return, in reverse.
    const juce::ScopedLock processLock (settingsAccessLock);
    juce::InterProcessLock fileLock (getLockName());
    const juce::InterProcessLock::ScopedLockType fileLockScope (fileLock);

    if (!fileLockScope.isLocked())
        return {};

    return loadSettings();
}

bool SettingsStore::changeLocked (const std::function<void (juce::DynamicObject&)>& change) const
{
    if (storeName.isEmpty())
        return false;

    const juce::ScopedLock processLock (settingsAccessLock);
    juce::InterProcessLock fileLock (getLockName());
    const juce::InterProcessLock::ScopedLockType fileLockScope (fileLock);

    if (!fileLockScope.isLocked())
        return false;

    // Loading, changing and saving happen under one hold of the locks. Otherwise two instances
    // could load the same state and the later save would drop the section the earlier one had
    // written.
    const auto settings = loadSettings();
    auto* object = settings.getDynamicObject();

    // A file that exists but cannot be used is left alone rather than replaced by one section.
    if (object == nullptr)
        return false;

    change (*object);
    return saveSettings (settings);
}

juce::var SettingsStore::getSection (const juce::Identifier& section) const
{
    const auto settings = readLocked();
    // On a void var this gives void as well, so a failed read and an absent section look alike to
    // the caller.
    const auto value = settings.getProperty (section, {});
    return isObject (value) ? value : juce::var();
}

juce::var SettingsStore::getProperty (const juce::Identifier& section, const juce::Identifier& key) const
{
    return getSection (section).getProperty (key, {});
}

double SettingsStore::getDoubleProperty (const juce::Identifier& section, const juce::Identifier& key,
                                         double defaultValue) const
{
    const auto value = getProperty (section, key);

    // A whole number may arrive as an integer, so a stored 1 still counts as 1.0.
    if (value.isDouble() || value.isInt() || value.isInt64())
        return static_cast<double> (value);

    return defaultValue;
}

bool SettingsStore::setSection (const juce::Identifier& section, const juce::var& sectionObject) const
{
    if (!isObject (sectionObject))
        return false;

    return changeLocked ([&] (juce::DynamicObject& settings) { settings.setProperty (section, sectionObject); });
}

bool SettingsStore::setProperty (const juce::Identifier& section, const juce::Identifier& key,
                                 const juce::var& value) const
{
    return changeLocked (
        [&] (juce::DynamicObject& settings)
        {
            // An existing section is shared by reference, so setting the key below changes it
            // inside settings. A new one has to be attached first; it also replaces a member of
            // that name that is no object.
            auto sectionObject = settings.getProperty (section);

            if (!isObject (sectionObject))
            {
                sectionObject = newObject();
                settings.setProperty (section, sectionObject);
            }

            sectionObject.getDynamicObject()->setProperty (key, value);
        });
}

bool SettingsStore::updateSection (const juce::Identifier& section,
                                   const std::function<void (juce::DynamicObject&)>& update) const
{
    // Calling an empty std::function would throw.
    if (update == nullptr)
        return false;

    return changeLocked (
        [&] (juce::DynamicObject& settings)
        {
            auto sectionObject = settings.getProperty (section);

            if (!isObject (sectionObject))
                sectionObject = newObject();

            update (*sectionObject.getDynamicObject());
            // Needed for a newly created section; for an existing one it stores the same object
            // again.
            settings.setProperty (section, sectionObject);
        });
}
} // namespace tarvik
