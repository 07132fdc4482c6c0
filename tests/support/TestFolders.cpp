/*
 * Gives each test process its own folder tree under /tmp and can redirect the home, temporary and
 * configuration variables into it. The root is made on first use and shared by later calls. Its
 * path is fixed rather than taken from TMPDIR, so a redirected environment doesn't move it.
 */
#include "tests/support/TestFolders.h"

#include <cstdlib>
#include <unistd.h>

namespace velmoran::test
{
namespace
{
const char* const kIsolatedVariables[] = { "HOME", "TMPDIR", "XDG_CONFIG_HOME" };

void setVariable (const char* name, const juce::String& value)
{
    // Empty stands for unset, so a variable that was set but empty is unset on restore.
    if (value.isEmpty())
        ::unsetenv (name);
    else
        ::setenv (name, value.toRawUTF8(), 1);
}
} // namespace

juce::File scratchRoot()
{
    static const juce::File root = [] {
        auto base = juce::File ("/tmp").getChildFile ("velmoran-tests");
        base.createDirectory();
        auto folder = base.getNonexistentChildFile ("run-" + juce::String ((int) ::getpid()), "");
        folder.createDirectory();
        return folder;
    }();
    return root;
}

juce::File makeScratchFolder (const juce::String& prefix)
{
    auto folder = scratchRoot().getNonexistentChildFile (prefix, "");
    folder.createDirectory();
    return folder;
}

ScopedTestHome::ScopedTestHome() : folder (makeScratchFolder ("home"))
{
    // The old values must be read before the calls below overwrite them.
    for (auto* name : kIsolatedVariables)
        previous.set (name, juce::SystemStats::getEnvironmentVariable (name, {}));

    folder.getChildFile (".config").createDirectory();
    folder.getChildFile ("tmp").createDirectory();
    setVariable ("HOME", folder.getFullPathName());
    setVariable ("TMPDIR", folder.getChildFile ("tmp").getFullPathName());
    setVariable ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName());
}

ScopedTestHome::~ScopedTestHome()
{
    // The environment belongs to the whole process, so nested homes must end in reverse order.
    for (auto* name : kIsolatedVariables)
        setVariable (name, previous[name]);
}
} // namespace velmoran::test
