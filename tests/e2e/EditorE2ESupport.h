#pragma once

// What the end-to-end tests of the editor share: a first-run welcome already answered.

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmoran::e2e
{
// The first-run welcome answered already, so that the editor itself shows.
inline void acknowledgeWelcome()
{
    const auto folder = std::filesystem::path (std::getenv ("HOME")) / ".config" / "TARVIK" / "Velmoran";
    std::filesystem::create_directories (folder);
    std::ofstream (folder / "settings.json") << R"({"schema": 1, "telemetry": {"welcome_version": "2026-08-26"}})";
}
} // namespace velmoran::e2e
