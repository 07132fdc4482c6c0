#pragma once

#include "kit/export/MidiExportHistory.h"
#include "kit/export/MidiFileSaveController.h"

namespace tarvik
{
/**
    The save flow's dialog on Linux: one themed, modal "Export MIDI" window with its own folder
    browser, which asks inside itself before replacing a file, stays open after a failed or
    declined attempt, starts in the newest remembered export folder and remembers every folder
    saved into. Every copy of the backend shares the one open window. Message thread only.
*/
MidiFileSaveController::Backend createLinuxMidiSaveBackend (MidiExportHistory history);
} // namespace tarvik
