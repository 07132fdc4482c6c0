#include "editor/projects/ProjectFiles.h"

#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "processor/ProductInfo.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <sys/stat.h>

namespace
{
// A full project is well under a megabyte: 32 sections of at most 16 KB of progression each.
constexpr juce::int64 kMaximumProjectFileBytes = 16 * 1024 * 1024;

// Longest file name the usual Linux file systems accept, in bytes.
constexpr int kMaximumFileNameBytes = 255;

constexpr const char* kProjectExtension = ".json";

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

struct ProjectFileSummary
{
    juce::String name;
    juce::String description;
};

// Name and description from one reading of the file.
ProjectFileSummary summarise (const juce::File& file)
{
    ProjectFileSummary summary;

    if (const auto bytes = readProjectFileBytes (file))
    {
        const auto json =
            tarvik::UntrustedJson::parse (static_cast<const char*> (bytes->getData()), bytes->getSize());

        if (tarvik::McpJson::isObject (json))
        {
            summary.name = json.getProperty ("name", {}).toString().trim();
            summary.description = json.getProperty ("description", {}).toString().trim();
        }
    }

    if (summary.name.isEmpty())
        summary.name = file.getFileNameWithoutExtension();

    return summary;
}

bool naturallyBefore (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false) < 0;
}
} // namespace

juce::File getProjectDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (ProductInfo::kSettingsFolder)
        .getChildFile ("projects");
}

std::vector<juce::File> getSortedProjectFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    // The framework's wildcard match ignores case; only a lower-case ".json" counts.
    std::vector<juce::File> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWith (kProjectExtension))
            files.push_back (file);

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return naturallyBefore (a.getFileNameWithoutExtension(), b.getFileNameWithoutExtension()); });
    return files;
}

juce::String getProjectDisplayName (const juce::File& file)
{
    return summarise (file).name;
}

juce::String getProjectDescription (const juce::File& file)
{
    return summarise (file).description;
}

std::vector<ProjectLibraryOverlay::ProjectEntry> makeProjectEntries (const std::vector<juce::File>& files)
{
    std::vector<ProjectLibraryOverlay::ProjectEntry> entries;
    entries.reserve (files.size());

    for (const auto& file : files)
    {
        auto summary = summarise (file);
        entries.push_back ({ file, std::move (summary.name), std::move (summary.description) });
    }

    std::sort (entries.begin(), entries.end(),
               [] (const auto& a, const auto& b) { return naturallyBefore (a.name, b.name); });
    return entries;
}

std::optional<juce::MemoryBlock> readProjectFileBytes (const juce::File& file)
{
    if (! isRegularFile (file) || file.getSize() > kMaximumProjectFileBytes)
        return std::nullopt;

    juce::FileInputStream input (file);

    if (! input.openedOk())
        return std::nullopt;

    juce::MemoryBlock bytes;

    // One byte beyond the limit tells a file that grew meanwhile.
    if (input.readIntoMemoryBlock (bytes, kMaximumProjectFileBytes + 1)
        > static_cast<size_t> (kMaximumProjectFileBytes))
        return std::nullopt;

    return bytes;
}

juce::String projectBytesHash (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes).toHexString();
}

juce::File defaultProjectFileForName (const juce::File& folder, const juce::String& name)
{
    const auto legalName = juce::File::createLegalFileName (name.trim());

    // "." and ".." are legal names to the framework, yet name the folder and its parent.
    if (legalName.isEmpty() || legalName == "." || legalName == "..")
        return {};

    auto baseName = legalName.containsChar ('.') ? legalName.upToLastOccurrenceOf (".", false, false) : legalName;

    while (baseName.isNotEmpty()
           && static_cast<int> ((baseName + kProjectExtension).getNumBytesAsUTF8()) > kMaximumFileNameBytes)
        baseName = baseName.dropLastCharacters (1);

    // Built from the path text: getChildFile would read a leading "~" as a home folder.
    const juce::File target (folder.getFullPathName() + juce::File::getSeparatorString() + baseName
                             + kProjectExtension);

    if (target.getParentDirectory() != folder)
        return {};

    return target;
}
