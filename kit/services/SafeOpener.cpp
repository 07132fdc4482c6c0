#include "kit/services/SafeOpener.h"

#include "kit/services/WebAddress.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

namespace tarvik
{
namespace
{
constexpr const char* kOpenerProgram = "xdg-open";

// Unreserved and reserved characters of a web address; anything else (blanks, quotes,
// back-ticks, angle brackets, back-slashes, controls, non-ASCII) is refused.
constexpr const char* kAddressCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                           "-._~:/?#[]@!$&'()*+,;=%";

bool hasValidPercentEscapes (const juce::String& address)
{
    for (int i = address.indexOfChar ('%'); i >= 0; i = address.indexOfChar (i + 1, '%'))
        if (juce::CharacterFunctions::getHexDigitValue (address[i + 1]) < 0
            || juce::CharacterFunctions::getHexDigitValue (address[i + 2]) < 0)
            return false;

    return true;
}

bool isValidHost (const juce::String& host)
{
    if (host.isEmpty())
        return false;

    if (host.containsChar (':'))
        return host.containsOnly ("0123456789abcdef:.");

    return host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-");
}

/** Keeps the opener processes that are still running and collects the finished ones, so
    none is left behind as a zombie; the framework deletes it when it shuts down. */
class OpenerProcesses : private juce::DeletedAtShutdown
{
public:
    ~OpenerProcesses() override { clearSingletonInstance(); }

    bool start (const juce::StringArray& arguments)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        std::erase_if (processes, [] (const auto& process) { return ! process->isRunning(); });

        auto process = std::make_unique<juce::ChildProcess>();
        if (! process->start (arguments, 0))
            return false;

        processes.push_back (std::move (process));
        return true;
    }

    JUCE_DECLARE_SINGLETON (OpenerProcesses, false)

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

JUCE_IMPLEMENT_SINGLETON (OpenerProcesses)

bool startOpener (const juce::String& target)
{
    return OpenerProcesses::getInstance()->start (juce::StringArray { kOpenerProgram, target });
}
} // namespace

bool SafeOpener::isOpenableWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") && address.containsOnly (kAddressCharacters)
           && hasValidPercentEscapes (address) && isValidHost (WebAddress::hostOf (address));
}

bool SafeOpener::openWebAddress (const juce::String& address)
{
    return isOpenableWebAddress (address) && startOpener (address);
}

bool SafeOpener::openFolder (const juce::File& folder)
{
    return folder.isDirectory() && startOpener (folder.getFullPathName());
}
} // namespace tarvik
