#pragma once

#include <functional>
#include <optional>

/** Older arrangement keys that documents and sections may still carry, each used only where
    the newer keys are absent: "arrangeBassNoFifth", "arrangeBodyNoRootFifth", and
    "arrangeShimmerColorEnabled" with "arrangeShimmerColorExtensionsOnly".
*/
struct LegacyArrangementKeys
{
    /** Reads a boolean key; nothing when the key is absent. */
    using Reader = std::function<std::optional<bool> (const char* key)>;

    /** The flags the older keys can set. */
    struct Flags
    {
        bool& bassAddFifth;
        bool& bodyAddRoot;
        bool& bodyAddFifth;
        bool& shimmerTopNote;
        bool& shimmerColorNotes;
    };

    static void apply (const Reader& read, Flags flags);
};
