/*
 * Derives arrangement flags from their older counterparts, leaving a flag as the caller set it
 * when a newer key settles it or the older key is missing.
 */
#include "processor/LegacyArrangementKeys.h"

void LegacyArrangementKeys::apply (const Reader& read, Flags flags)
{
    // Presence decides, not the value: a newer key stored as false still blocks the older one.
    if (! read ("arrangeBassAddFifth"))
        if (const auto noFifth = read ("arrangeBassNoFifth"))
            flags.bassAddFifth = ! *noFifth;

    const auto addRoot = read ("arrangeBodyAddRoot");
    const auto addFifth = read ("arrangeBodyAddFifth");

    if (! (addRoot && addFifth))
    {
        if (const auto noRootFifth = read ("arrangeBodyNoRootFifth"))
        {
            if (! addRoot)
                flags.bodyAddRoot = ! *noRootFifth;

            if (! addFifth)
                flags.bodyAddFifth = ! *noRootFifth;
        }
    }

    // The two shimmer flags are set as a pair, so either newer key is enough to ignore the older
    // ones.
    if (! read ("arrangeShimmerTopNoteEnabled") && ! read ("arrangeShimmerColorNotesEnabled"))
    {
        if (const auto colour = read ("arrangeShimmerColorEnabled"))
        {
            const auto extensionsOnly = read ("arrangeShimmerColorExtensionsOnly").value_or (false);
            flags.shimmerTopNote = *colour && ! extensionsOnly;
            flags.shimmerColorNotes = *colour && extensionsOnly;
        }
    }
}
