#pragma once

#include "engine/SectionMode.h"

/** Keeps track of one section of the document while other code renames, reorders, edits or
    replaces the list (the editor itself, the AI client, a host restore), so that a chord draft
    goes back into the section it was opened on. Sections carry no identity of their own: each
    newer list is matched against the section as last seen, from the closest likeness to the
    loosest, preferring the section's last place and otherwise a single candidate.
*/
class SectionFollower
{
public:
    /** Follows chain's section at index; a negative or out-of-range index follows nothing. */
    void start (const SectionMode::SectionChain& chain, int index);

    void stop();

    /** The section's index in chain, and from now on its state there; -1 once it is gone,
        and from then on until the next start, even if a like section comes back. */
    int follow (const SectionMode::SectionChain& chain);

    /** Started on a section and not stopped, whether or not that section still exists. */
    bool isFollowing() const noexcept { return following; }

private:
    bool following = false;
    int index = -1;
    SectionMode::SectionData lastSeen;
};
