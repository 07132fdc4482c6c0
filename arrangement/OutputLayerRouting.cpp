/*
 * Turns the three layer note lists of a chord into channel and note pairs, in two forms: a map
 * with legato flags, which playback compares with the notes already sounding, and a plain list
 * that keeps order and duplicates. Both forms take the channel-1 notes first, from the row of
 * kChannelOneLayers that the mode selects, and then put each layer on its own channel. The
 * functions that accept a CompiledChord only unpack its layers and pass them on.
 */
#include "arrangement/OutputLayerRouting.h"

namespace OutputLayerRouting
{
std::array<bool, kNumArrangementLayers> layerLegatoFlags (const SectionMode::SectionData& section) noexcept
{
    return { section.arrangeBassLegato, section.arrangeBodyLegato, section.arrangeShimmerLegato };
}

ChannelNoteMap makeNoteLegatoMap (const std::array<const NoteList*, kNumArrangementLayers>& layers,
                                  int mode,
                                  const std::array<bool, kNumArrangementLayers>& legato) noexcept
{
    ChannelNoteMap map;

    // The range check guards the table index: mode 4 reads the row { true, true, false }, so bass
    // and body also go to channel 1, while mode -1 skips channel 1 altogether.
    if (mode >= 0 && mode < kNumOutputLayerModes)
        for (size_t layer = 0; layer < layers.size(); ++layer)
            if (kChannelOneLayers[static_cast<size_t> (mode)][layer])
                for (auto note : *layers[layer])
                    map.add (kMixChannel, note, legato[layer]);

    for (size_t layer = 0; layer < layers.size(); ++layer)
        for (auto note : *layers[layer])
            map.add (layerChannel (static_cast<int> (layer)), note, legato[layer]);

    return map;
}

ChannelNoteMap makeOutputLayerNoteLegatoMap (const CompiledChord& chord, int mode, const SectionMode::SectionData& section) noexcept
{
    return makeNoteLegatoMap ({ &chord.layerNotes[0], &chord.layerNotes[1], &chord.layerNotes[2] },
                              mode,
                              layerLegatoFlags (section));
}

std::vector<ChannelNote> previewArrangementChannelNotes (const NoteList& bass,
                                                         const NoteList& body,
                                                         const NoteList& shimmer,
                                                         int mode)
{
    const std::array<const NoteList*, kNumArrangementLayers> layers { &bass, &body, &shimmer };
    // Mode 0 and everything out of range share row 0, so mode 9 lists all three layers on channel
    // 1, where makeNoteLegatoMap would add none.
    const auto& channelOne = kChannelOneLayers[static_cast<size_t> (mode >= 1 && mode < kNumOutputLayerModes ? mode : 0)];

    std::vector<ChannelNote> list;

    for (size_t layer = 0; layer < layers.size(); ++layer)
        if (channelOne[layer])
            for (auto note : *layers[layer])
                list.push_back ({ kMixChannel, note });

    for (size_t layer = 0; layer < layers.size(); ++layer)
        for (auto note : *layers[layer])
            list.push_back ({ layerChannel (static_cast<int> (layer)), note });

    return list;
}

std::vector<ChannelNote> makeOutputLayerNoteList (const CompiledChord& chord, int mode)
{
    return previewArrangementChannelNotes (chord.layerNotes[0], chord.layerNotes[1], chord.layerNotes[2], mode);
}
} // namespace OutputLayerRouting
