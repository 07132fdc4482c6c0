#pragma once

// Helpers shared by the instance-sync tests: leader files written by hand and unique lock names.

#include "processor/InstanceSyncCoordinator.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/TestFolders.h"

#include <cstdlib>

namespace velmoran::test
{
/** A lock name of its own, so that tests running in parallel processes never contend. */
inline juce::String uniqueLockName()
{
    return "com.tarvik.velmoran.test-" + juce::Uuid().toString();
}

/** The file behind an inter-process lock of this name (where the framework puts it). */
inline juce::File lockFileFor (const juce::String& lockName)
{
    const juce::File varTmp ("/var/tmp");
    return (varTmp.isDirectory() ? varTmp : juce::File ("/tmp")).getChildFile (lockName);
}

/** A leader file as another instance would write it. */
inline void writeLeaderFile (const juce::File& file,
                             const juce::String& leaderId,
                             juce::int64 updatedAtMs,
                             juce::int64 leaseUntilMs,
                             int activeSectionIndex,
                             const juce::var& payload)
{
    auto* object = new juce::DynamicObject();
    const juce::var json (object);
    object->setProperty ("schemaVersion", 1);
    object->setProperty ("leaderId", leaderId);
    object->setProperty ("updatedAtMs", updatedAtMs);
    object->setProperty ("leaseUntilMs", leaseUntilMs);
    object->setProperty ("activeSectionIndex", activeSectionIndex);
    object->setProperty ("payload", payload);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::JSON::toString (json), false, false, nullptr);
}

inline juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    const juce::var json (object);
    for (const auto& [key, value] : properties)
        object->setProperty (key, value);

    return json;
}

/** Points XDG_CONFIG_HOME at a folder of the test's own while it lives. */
class ScopedConfigurationFolder
{
public:
    ScopedConfigurationFolder()
        : folder (makeScratchFolder ("config")),
          previous (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
    {
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigurationFolder()
    {
        ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    }

    const juce::File& path() const { return folder; }
    juce::File leaderFile() const { return folder.getChildFile ("TARVIK/Velmoran/leader-sync.json"); }

private:
    juce::File folder;
    juce::String previous;
};
} // namespace velmoran::test
