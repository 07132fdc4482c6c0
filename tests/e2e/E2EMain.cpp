// Main of the end-to-end test executables: the plug-in under test never sees the real home
// folder (its configuration, bridge and leader files go to a temporary one).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-e2e-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path home = pattern;
    std::filesystem::create_directories (home / ".config");
    std::filesystem::create_directories (home / "tmp");
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv ("TMPDIR", (home / "tmp").c_str(), 1);

    const auto result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
