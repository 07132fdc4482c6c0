#include "editor/chord/SectionFollower.h"

namespace
{
using SectionMode::SectionData;

// Sections compare as they are stored: a document handed over whole (the AI client, a host
// restore) comes back with the global key, scale and tempo text written into every section.
juce::String storedFormWithoutName (SectionData section)
{
    section.name = {};
    return juce::JSON::toString (section.toJson(), true);
}

bool allButName (const SectionData& a, const SectionData& b)
{
    // Asked at every refresh: the plain comparison settles the usual case, an unchanged
    // section, without writing either one out.
    auto renamed = a;
    renamed.name = b.name;
    return renamed == b || storedFormWithoutName (a) == storedFormWithoutName (b);
}

bool whole (const SectionData& a, const SectionData& b)
{
    return a.name == b.name && allButName (a, b);
}

bool sameName (const SectionData& a, const SectionData& b)
{
    return a.name == b.name;
}

bool sameProgression (const SectionData& a, const SectionData& b)
{
    return a.progression == b.progression;
}

struct Likeness
{
    bool (*matches) (const SectionData&, const SectionData&);
    bool elsewhere; // may the section have moved, or only changed in place?
};

// Unchanged and moved; renamed; edited; renamed and edited together only in place, since
// another section may well hold the same chords.
constexpr Likeness kLadder[] = {
    {whole, true},
    {allButName, true},
    {sameName, true},
    {sameProgression, false},
};
} // namespace

void SectionFollower::start (const SectionMode::SectionChain& chain, int sectionIndex)
{
    if (sectionIndex < 0 || sectionIndex >= static_cast<int> (chain.sections.size()))
    {
        stop();
        return;
    }

    following = true;
    index = sectionIndex;
    lastSeen = chain.sections[static_cast<size_t> (sectionIndex)];
}

void SectionFollower::stop()
{
    following = false;
    index = -1;
    lastSeen = {};
}

int SectionFollower::follow (const SectionMode::SectionChain& chain)
{
    if (index < 0)
        return -1;

    const auto& sections = chain.sections;
    const auto count = static_cast<int> (sections.size());

    for (const auto& likeness : kLadder)
    {
        auto found = -1;
        if (index < count && likeness.matches (sections[static_cast<size_t> (index)], lastSeen))
        {
            found = index;
        }
        else if (likeness.elsewhere)
        {
            for (int i = 0; i < count; ++i)
            {
                if (!likeness.matches (sections[static_cast<size_t> (i)], lastSeen))
                    continue;
                if (found >= 0)
                {
                    found = -1; // two candidates: this likeness cannot tell
                    break;
                }
                found = i;
            }
        }

        if (found >= 0)
        {
            start (chain, found);
            return found;
        }
    }

    index = -1;
    lastSeen = {};
    return -1;
}
