#pragma once

#include "arrangement/ChannelNoteSet.h"
#include "arrangement/CompiledData.h"

#include <array>
#include <vector>

/** Which notes go out on which MIDI channel. Channels 2, 3 and 4 always carry the bass, body
    and shimmer layers; channel 1 carries the layers that the output-layer mode selects
    (0 All, 1 Bass, 2 Body, 3 Shimmer, 4 Bass + Body, 5 Bass + Shimmer, 6 Body + Shimmer).
    Playback, the editor's previews and the MIDI files all route through here. Pure functions.
*/
namespace OutputLayerRouting
{
constexpr int kNumOutputLayerModes = 7;
constexpr int kMixChannel = 1;

/** The layers channel 1 carries per mode, in the order bass, body, shimmer. */
constexpr std::array<std::array<bool, kNumArrangementLayers>, kNumOutputLayerModes> kChannelOneLayers { {
    { true, true, true },   // All
    { true, false, false }, // Bass
    { false, true, false }, // Body
    { false, false, true }, // Shimmer
    { true, true, false },  // Bass + Body
    { true, false, true },  // Bass + Shimmer
    { false, true, true },  // Body + Shimmer
} };

/** The channel that carries one layer on its own: 2 bass, 3 body, 4 shimmer. */
constexpr int layerChannel (int layerIndex) noexcept
{
    return layerIndex + 2;
}

/** The mode as playback uses it: anything outside 0..6 plays as All. */
constexpr int playableMode (int mode) noexcept
{
    return mode >= 0 && mode < kNumOutputLayerModes ? mode : 0;
}

/** The bass, body and shimmer legato flags of a section. */
std::array<bool, kNumArrangementLayers> layerLegatoFlags (const SectionMode::SectionData& section) noexcept;

/** The chord's notes per channel with their legato flags (a note that several layers bring
    to channel 1 is legato when any of them is). A mode outside 0..6 gives channels 2 to 4
    only. Allocates nothing.
*/
ChannelNoteMap makeOutputLayerNoteLegatoMap (const CompiledChord& chord, int mode, const SectionMode::SectionData& section) noexcept;

/** The same from three note lists with explicit legato flags. */
ChannelNoteMap makeNoteLegatoMap (const std::array<const NoteList*, kNumArrangementLayers>& layers,
                                  int mode,
                                  const std::array<bool, kNumArrangementLayers>& legato) noexcept;

/** The chord's (channel, note) list: the channel-1 layers, then bass on 2, body on 3 and
    shimmer on 4, each layer's notes in stored order, duplicates kept. A mode outside 1..6
    counts as All. */
std::vector<ChannelNote> makeOutputLayerNoteList (const CompiledChord& chord, int mode);

/** The same list built from the three note lists of a chord being edited. */
std::vector<ChannelNote> previewArrangementChannelNotes (const NoteList& bass,
                                                         const NoteList& body,
                                                         const NoteList& shimmer,
                                                         int mode);
} // namespace OutputLayerRouting
