#pragma once

#include "engine/SectionMode.h"

#include <vector>

/** All sections plus the selected section: the unit of section undo and redo. */
struct ProgressionUndoRedoSnapshot
{
    std::vector<SectionMode::SectionData> sections;
    int selectedSectionViewIndex = -1;   // -1 for none
};

/** The editor's section undo history. The editor drives it: the first commit only stores
    lastSnapshot; later commits that differ push lastSnapshot onto undoSnapshots (at most
    kMaxUndoSnapshots kept), clear redoSnapshots and become the last snapshot.
*/
struct ProgressionUndoRedoHistory
{
    static constexpr int kMaxUndoSnapshots = 64;

    std::vector<ProgressionUndoRedoSnapshot> undoSnapshots;   // oldest first
    std::vector<ProgressionUndoRedoSnapshot> redoSnapshots;   // oldest first
    ProgressionUndoRedoSnapshot lastSnapshot;
    bool hasLastSnapshot = false;

    /** Equal selection, and the same sections in the same order, every field equal. */
    static bool snapshotsMatch (const ProgressionUndoRedoSnapshot& a, const ProgressionUndoRedoSnapshot& b);
};
