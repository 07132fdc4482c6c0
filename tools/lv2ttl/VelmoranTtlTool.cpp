// Writes the bundle's Turtle files for a freshly linked plug-in binary, then corrects them.
// Usage: juce_lv2_helper <path to the plug-in's .so>

#include "TtlFixer.h"

#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace
{
// Mirrors the struct that the binary hands back as an untyped pointer from extension_data, so the
// member's position and signature must match the plug-in's side; the cast below checks nothing.
struct RecallFeature
{
    int (*doRecall) (const char*);
};

struct ParameterTypesFeature
{
    const char* (*describe)();
};

// Fills types and has the binary write its Turtle files, returning 0 on success. The result
// becomes the process's exit status, so any other value from doRecall also ends the run before
// fixBundle.
int describe (const char* libraryPath, velmoran::ttl::ParameterTypes& types)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a dlerror text, rather than in a later
    // call into the plug-in.
    auto* handle = dlopen (libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", libraryPath, dlerror());
        return 1;
    }

    // Only descriptor index 0 is asked for. Each lookup from here yields null if an earlier one
    // did, so the single check below covers a missing entry point, descriptor or extension.
    auto* getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;
    const auto* recall = descriptor != nullptr && descriptor->extension_data != nullptr
                             ? static_cast<const RecallFeature*> (
                                   descriptor->extension_data ("https://lv2-extensions.juce.com/turtle_recall"))
                             : nullptr;

    const auto* parameterTypes = descriptor != nullptr && descriptor->extension_data != nullptr
                                     ? static_cast<const ParameterTypesFeature*> (
                                           descriptor->extension_data ("urn:tarvik:velmoran#parameterTypes"))
                                     : nullptr;

    if (recall == nullptr || recall->doRecall == nullptr || parameterTypes == nullptr || parameterTypes->describe == nullptr)
    {
        std::fprintf (stderr, "%s does not describe itself\n", libraryPath);
        return 1;
    }

    // The text is parsed into types' own strings, so nothing in the map points into the library.
    types = velmoran::ttl::parseParameterTypes (parameterTypes->describe());
    return recall->doRecall (libraryPath);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <plug-in binary>\n", argv[0]);
        return 2;
    }

    // The processor starts no threads, timers, files or network requests while it is only
    // being described at build time.
    ::setenv ("VELMORAN_DESCRIBE_ONLY", "1", 1);

    velmoran::ttl::ParameterTypes types;
    // Must follow the setenv above, because loading the library can already run plug-in code.
    if (const auto status = describe (argv[1], types); status != 0)
        return status;

    // Made absolute first, so a bare file name such as "x.so" yields the current directory rather
    // than an empty path.
    const auto bundle = std::filesystem::absolute (argv[1]).parent_path();
    std::string error;
    if (! velmoran::ttl::fixBundle (bundle, types, error))
    {
        std::fprintf (stderr, "cannot correct the bundle's Turtle files: %s\n", error.c_str());
        return 1;
    }

    return 0;
}
