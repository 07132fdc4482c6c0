/*
 * Compares the selected index first, so snapshots with different selections skip the longer
 * comparison of their sections.
 */
#include "engine/ProgressionUndoRedoHistory.h"

bool ProgressionUndoRedoHistory::snapshotsMatch (const ProgressionUndoRedoSnapshot& a,
                                                 const ProgressionUndoRedoSnapshot& b)
{
    return a.selectedSectionViewIndex == b.selectedSectionViewIndex && a.sections == b.sections;
}
