#include "editor/views/PianoRollComponent.h"

#include "arrangement/OutputLayerRouting.h"
#include "editor/views/ViewPainting.h"
#include "editor/widgets/EditorPalette.h"
#include "processor/VelmoranProcessor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

using ViewPainting::nearest;
using ViewPainting::withAlpha;

namespace
{
constexpr int kNumPitches = 128;

// The layers that play a pitch, as bits.
constexpr juce::uint8 kBassBit = 1;
constexpr juce::uint8 kBodyBit = 2;
constexpr juce::uint8 kShimmerBit = 4;

struct LayerStyle
{
    int layer; // 1 bass, 2 body, 3 shimmer
    juce::uint8 bit;
    juce::uint32 colour;
    float aloneAlpha; // alpha of a heard note that only this layer plays
};

// Top to bottom, as the strips of a shared note are drawn.
constexpr std::array<LayerStyle, kNumArrangementLayers> kStripOrder{{
    {3, kShimmerBit, EditorPalette::kShimmerLayer, 0.9f},
    {2, kBodyBit, EditorPalette::kBodyLayer, 0.7f},
    {1, kBassBit, EditorPalette::kBassLayer, 0.8f},
}};

constexpr float kSharedHeardAlpha = 0.95f;
constexpr float kNotHeardAlpha = 0.16f;

using PitchBits = std::array<juce::uint8, kNumPitches>;

juce::Colour accentColour()
{
    return juce::Colour (EditorPalette::kWarning).interpolatedWith (juce::Colour (EditorPalette::kText), 0.06f);
}

/** The layer bits a mode plays on channel 1 (a mode outside the table plays as All). */
juce::uint8 heardLayerBits (int mode)
{
    const auto& layers =
        OutputLayerRouting::kChannelOneLayers[static_cast<size_t> (OutputLayerRouting::playableMode (mode))];
    return static_cast<juce::uint8> ((layers[0] ? kBassBit : 0) | (layers[1] ? kBodyBit : 0) |
                                     (layers[2] ? kShimmerBit : 0));
}

bool isRest (const ChordData& chord)
{
    return !chord.recognised && chord.symbol.equalsIgnoreCase ("R");
}

juce::String surpriseMarkerText (int surprise)
{
    switch (static_cast<SurpriseType> (surprise))
    {
    case SurpriseType::fifthOfFifth:
        return "V/V";
    case SurpriseType::tritoneSubstitute:
        return "TT";
    case SurpriseType::chromaticMediant:
        return "CM";
    case SurpriseType::none:
        break;
    }

    return {};
}

void fillIntoGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (!area.isEmpty())
        g.fillRect (area);
}
} // namespace

PianoRollComponent::PianoRollComponent (VelmoranProcessor& processorToUse) : processor (processorToUse) {}

PianoRollComponent::~PianoRollComponent() = default;

//==============================================================================
PianoRollComponent::Geometry PianoRollComponent::getGeometry() const
{
    Geometry geometry;
    const auto width = static_cast<float> (getWidth());

    geometry.chordAreaWidth = std::max (width - (showAddChordColumn ? std::min (kAddColumnWidth, width) : 0.0f), 1.0f);

    double totalTicks = 0.0;

    for (const auto& chord : chords)
        totalTicks += chord.durationTicks;

    geometry.totalBars = totalTicks / kTicksPerBar;

    if (geometry.totalBars < 1.0)
    {
        geometry.totalBars = 1.0;
        geometry.pixelsPerBar = geometry.chordAreaWidth;
    }
    else
    {
        geometry.pixelsPerBar = static_cast<float> (geometry.chordAreaWidth / geometry.totalBars);
    }

    geometry.gridHeight = std::max (static_cast<float> (getHeight()) - kHeaderHeight, 1.0f);
    geometry.rowHeight = geometry.gridHeight / static_cast<float> (highestPitch - lowestPitch + 1);
    return geometry;
}

juce::Rectangle<float> PianoRollComponent::getChordSpan (const Geometry& geometry, const ChordData& chord) const
{
    return {static_cast<float> (chord.startTick / kTicksPerBar * geometry.pixelsPerBar), kHeaderHeight,
            static_cast<float> (chord.durationTicks / kTicksPerBar * geometry.pixelsPerBar), geometry.gridHeight};
}

int PianoRollComponent::getChordAtX (const Geometry& geometry, float x) const
{
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto span = getChordSpan (geometry, chords[i]);

        if (span.getX() <= x && x < span.getRight())
            return static_cast<int> (i);
    }

    return -1;
}

int PianoRollComponent::getChordAtPosition (juce::Point<float> position) const
{
    if (chords.empty() || position.y < kHeaderHitHeight)
        return -1;

    return getChordAtX (getGeometry(), position.x);
}

juce::Rectangle<float> PianoRollComponent::getAddChordColumnBounds() const
{
    if (!showAddChordColumn)
        return {};

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (chords.empty())
        return {10.0f, 46.0f, std::max (width - 20.0f, 0.0f), std::max (height - 56.0f, 0.0f)};

    if (width <= 0.0f)
        return {};

    const auto columnWidth = std::min (kAddColumnWidth, width);
    return {width - columnWidth, kHeaderHitHeight, columnWidth, std::max (height - kHeaderHitHeight, 1.0f)};
}

//==============================================================================
const NoteList& PianoRollComponent::layerNotesOf (int index, int layer, const CompiledSnapshot* snapshot) const
{
    static const NoteList none;

    if (index < 0 || layer < 1 || layer > kNumArrangementLayers)
        return none;

    const auto layerIndex = static_cast<size_t> (layer - 1);

    if (index < static_cast<int> (draftLayerNotes.size()))
        return draftLayerNotes[static_cast<size_t> (index)][layerIndex];

    if (snapshot != nullptr && index < static_cast<int> (snapshot->chords.size()))
        return snapshot->chords[static_cast<size_t> (index)].layerNotes[layerIndex];

    return none;
}

NoteList PianoRollComponent::getArrangementChannelNotesForChord (int index, int layer) const
{
    const auto snapshot = processor.getActivePlaybackSnapshot();
    return layerNotesOf (index, layer, snapshot.get());
}

void PianoRollComponent::recalculateSize()
{
    const auto snapshot = processor.getActivePlaybackSnapshot();
    auto lowest = kNumPitches;
    auto highest = -1;

    const auto see = [&] (const NoteList& notes)
    {
        for (auto note : notes)
        {
            if (note >= 0 && note < kNumPitches)
            {
                lowest = std::min (lowest, note);
                highest = std::max (highest, note);
            }
        }
    };

    for (size_t i = 0; i < chords.size(); ++i)
    {
        if (!chords[i].recognised)
            continue;

        const auto index = static_cast<int> (i);
        const auto& bass = layerNotesOf (index, 1, snapshot.get());
        const auto& body = layerNotesOf (index, 2, snapshot.get());
        const auto& shimmer = layerNotesOf (index, 3, snapshot.get());

        if (bass.empty() && body.empty() && shimmer.empty() && outputLayerDisplayMode == 0)
        {
            see (chords[i].notes);
            continue;
        }

        see (bass);
        see (body);
        see (shimmer);
    }

    const auto sawNotes = highest >= 0;
    int lo = 0;
    int hi = 0;

    if (sawNotes)
    {
        lo = std::max (lowest - 2, 0);
        hi = std::min (highest + 2, kNumPitches - 1);
    }
    else
    {
        lo = viewportHeight > 0 ? 46 : 37;
        hi = viewportHeight > 0 ? 74 : 84;
    }

    auto minimumRows = 0;

    if (viewportHeight > 0)
        minimumRows = std::max (viewportHeight - static_cast<int> (kHeaderHeight), 8) / kNominalRowHeight;
    else if (sawNotes)
        minimumRows = 48;

    auto rows = hi - lo + 1;

    if (rows < minimumRows)
    {
        lo = std::max (lo - (minimumRows - rows) / 2, 0);
        hi = lo + minimumRows - 1;

        if (hi > kNumPitches - 1)
        {
            hi = kNumPitches - 1;
            lo = std::max (kNumPitches - minimumRows, 0);
        }

        rows = hi - lo + 1;
    }

    lowestPitch = lo;
    highestPitch = hi;

    auto height = static_cast<int> (kHeaderHeight) + kNominalRowHeight * rows;

    // A height within a few pixels of the view fills it exactly instead of leaving a sliver.
    if (viewportHeight > 0 && std::abs (height - viewportHeight) <= 7)
        height = viewportHeight;

    if (getWidth() > 0 || height > 0)
        setBounds (getX(), getY(), getWidth(), height);

    if (onSizeChanged)
        onSizeChanged();
}

//==============================================================================
PianoRollComponent::ChordInfo PianoRollComponent::getChordInfoForIndex (int index, const ChordData& chord) const
{
    auto info = index >= 0 && index < static_cast<int> (chordInfos.size()) ? chordInfos[static_cast<size_t> (index)]
                                                                           : ChordInfo{};

    if (info.symbol.isEmpty())
        info.symbol = isRest (chord) ? juce::String ("Rest") : chord.symbol;

    if (info.lengthText.isEmpty())
        info.lengthText = formatBarsForDisplay (chord.durationTicks / kTicksPerBar);

    if (info.marker.isEmpty())
        info.marker = surpriseMarkerText (chord.surprise);

    return info;
}

juce::String PianoRollComponent::formatBarsForDisplay (double bars)
{
    if (!(bars > 0.0))
        return "0 bars";

    juce::String number;

    if (bars - std::floor (bars) < 0.001)
    {
        // A typed length can be any size; only whole numbers an int64 holds are cast.
        number = bars < 1.0e15 ? juce::String (static_cast<juce::int64> (std::floor (bars)))
                               : juce::String (std::floor (bars));
    }
    else
    {
        number = juce::String (bars, 2);

        while (number.endsWithChar ('0'))
            number = number.dropLastCharacters (1);

        if (number.endsWithChar ('.'))
            number = number.dropLastCharacters (1);
    }

    return number + (std::abs (bars - 1.0) < 0.001 ? " bar" : " bars");
}

juce::Colour PianoRollComponent::getColumnFill (int index) const
{
    if (index == selectedIndex)
        return juce::Colour (EditorPalette::kSurfaceHover);

    if (index == hoveredIndex)
        return withAlpha (EditorPalette::kBackground, 0xB8);

    return juce::Colour (EditorPalette::kBackground)
        .withAlpha (isRest (chords[static_cast<size_t> (index)]) ? 0.42f : 0.26f);
}

bool PianoRollComponent::isAccented (int index) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto scaleFit =
        index < static_cast<int> (chordInfos.size()) ? chordInfos[static_cast<size_t> (index)].scaleFit : 0;
    return chord.surprise != static_cast<int> (SurpriseType::none) || scaleFit == 2;
}

//==============================================================================
void PianoRollComponent::paint (juce::Graphics& g)
{
    const auto snapshot = processor.getActivePlaybackSnapshot();

    juce::Path outline;
    outline.addRoundedRectangle (getLocalBounds().toFloat(), kCornerRadius);

    // Clipping every fill to the rounded outline costs as much as the fills themselves, so
    // the roll is painted once clipped to its bounds less the corners, where the outline
    // changes nothing, and once more into each corner through the outline.
    const auto width = getWidth();
    const auto height = getHeight();
    const auto corner = std::min ({static_cast<int> (kCornerRadius), width / 2, height / 2});
    const std::array<juce::Rectangle<int>, 4> corners{{{0, 0, corner, corner},
                                                       {width - corner, 0, corner, corner},
                                                       {0, height - corner, corner, corner},
                                                       {width - corner, height - corner, corner, corner}}};

    {
        juce::Graphics::ScopedSaveState state (g);

        for (const auto& area : corners)
            g.excludeClipRegion (area);

        paintContents (g, snapshot.get());
    }

    for (const auto& area : corners)
    {
        juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (area))
        {
            g.reduceClipRegion (outline);
            paintContents (g, snapshot.get());
        }
    }
}

void PianoRollComponent::paintContents (juce::Graphics& g, const CompiledSnapshot* snapshot) const
{
    g.fillAll (juce::Colour (EditorPalette::kDeepBackground));

    if (chords.empty())
    {
        paintEmptyRoll (g);
        return;
    }

    const auto geometry = getGeometry();

    // The translucent column fills are laid over the background and the bar lines. Blending
    // them over the whole grid is most of a paint's cost, so each column is filled once with
    // its colour already composited over the background, and the bar lines are then drawn in
    // the colour they have under the column that covers them.
    const juce::Colour background (EditorPalette::kDeepBackground);

    for (size_t i = 0; i < chords.size(); ++i)
    {
        g.setColour (background.overlaidWith (getColumnFill (static_cast<int> (i))));
        fillIntoGrid (g, getChordSpan (geometry, chords[i]));
    }

    const auto barLine = background.overlaidWith (withAlpha (EditorPalette::kSurface, 0xBD));

    for (auto bar = 0; bar <= static_cast<int> (geometry.totalBars); ++bar)
    {
        const auto x = std::floor (static_cast<float> (bar) * geometry.pixelsPerBar);
        const auto column = getChordAtX (geometry, x + 0.5f);
        g.setColour (column >= 0 ? barLine.overlaidWith (getColumnFill (column)) : barLine);
        g.fillRect (juce::Rectangle<float> (x, kHeaderHeight, 1.0f, geometry.gridHeight));
    }

    for (size_t i = 0; i < chords.size(); ++i)
        paintChordColumn (g, geometry, static_cast<int> (i), snapshot);

    if (showAddChordColumn && interactive)
        drawAddChordColumn (g, getAddChordColumnBounds(), 18.0f);

    if (showPlayhead && playheadBars >= 0.0 && geometry.totalBars > 0.0)
    {
        const auto px = static_cast<float> (std::fmod (playheadBars, geometry.totalBars) * geometry.pixelsPerBar);

        if (px >= 0.0f && px <= geometry.chordAreaWidth)
        {
            g.setColour (juce::Colour (EditorPalette::kText));
            g.fillRect (juce::Rectangle<float> (std::floor (px), kHeaderHeight, 1.0f, geometry.gridHeight));
        }
    }

    const auto headerTop = getHeaderTop (geometry.gridHeight);
    g.setColour (withAlpha (EditorPalette::kDeepBackground, 0xE0));
    g.fillRect (juce::Rectangle<float> (0.0f, headerTop, geometry.chordAreaWidth, 42.0f));

    for (size_t i = 0; i < chords.size(); ++i)
        paintHeaderCell (g, geometry, static_cast<int> (i), headerTop);
}

float PianoRollComponent::getHeaderTop (float gridHeight) const
{
    // The band follows the scroll position so it stays at the top of what is visible.
    auto scrolled = 0.0f;

    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        scrolled = juce::jlimit (0.0f, gridHeight, static_cast<float> (viewport->getViewPositionY()));

    return kHeaderHitHeight + scrolled;
}

void PianoRollComponent::paintEmptyRoll (juce::Graphics& g) const
{
    if (showAddChordColumn)
    {
        if (interactive)
            drawAddChordColumn (g, getAddChordColumnBounds(), 30.0f);

        return;
    }

    if (!interactive)
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto half = height / 2;

    g.setColour (juce::Colour (EditorPalette::kSecondaryText));
    g.setFont (juce::Font (17.0f, juce::Font::plain));
    g.drawFittedText ("Get started", {0, 0, width, std::min (half - 50, height)}, juce::Justification::centredBottom,
                      1);

    g.setColour (juce::Colour (EditorPalette::kMutedText));
    g.setFont (juce::Font (13.0f, juce::Font::plain));

    auto y = half - 20;

    for (const auto* line : {"Click the piano roll to add your first chord", "Tap chords to edit, hold to audition",
                             "Use {} above to import or export JSON chord ideas"})
    {
        const auto band = std::min (22, height - y);
        g.drawFittedText (line, {0, y, width, band}, juce::Justification::centred, 1);
        y += band;
    }
}

void PianoRollComponent::paintChordColumn (juce::Graphics& g, const Geometry& geometry, int index,
                                           const CompiledSnapshot* snapshot) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto span = getChordSpan (geometry, chord);
    const auto x = span.getX();
    const auto w = span.getWidth();
    const auto gridHeight = geometry.gridHeight;
    const auto selected = index == selectedIndex;
    const auto rest = isRest (chord);

    if (selected)
    {
        const juce::Rectangle<float> frame (x + 1.0f, kHeaderHeight + 1.0f, std::max (w - 2.0f, 0.0f),
                                            std::max (gridHeight - 2.0f, 0.0f));

        if (isAccented (index))
        {
            g.setColour (accentColour().withAlpha (static_cast<juce::uint8> (0xC2)));
            g.drawRoundedRectangle (frame, 4.0f, 1.5f);
        }
        else
        {
            g.setColour (juce::Colour (EditorPalette::kAccent));
            g.drawRoundedRectangle (frame, 4.0f, 2.0f);
        }
    }

    if (rest)
    {
        g.setColour (juce::Colour (selected ? EditorPalette::kSecondaryText : EditorPalette::kMutedText));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawFittedText ("Rest",
                          {static_cast<int> (x) + 6, 84, std::max (static_cast<int> (w) - 12, 0),
                           std::max (static_cast<int> (gridHeight) - 12, 0)},
                          juce::Justification::centred, 1);
        return;
    }

    if (!chord.recognised)
        return;

    const auto bitsOf = [this, snapshot] (int chordIndex)
    {
        PitchBits bits{};

        for (const auto& style : kStripOrder)
            for (auto note : layerNotesOf (chordIndex, style.layer, snapshot))
                if (note >= 0 && note < kNumPitches)
                    bits[static_cast<size_t> (note)] |= style.bit;

        return bits;
    };

    const auto bits = bitsOf (index);
    const auto nextIndex = index + 1;
    const auto nextIsRecognised =
        nextIndex < static_cast<int> (chords.size()) && chords[static_cast<size_t> (nextIndex)].recognised;
    const auto nextBits = nextIsRecognised ? bitsOf (nextIndex) : PitchBits{};
    const auto legatoBits = static_cast<juce::uint8> ((bassLegato ? kBassBit : 0) | (bodyLegato ? kBodyBit : 0) |
                                                      (shimmerLegato ? kShimmerBit : 0));
    const auto heardBits = heardLayerBits (outputLayerDisplayMode);
    const auto noteHeight = geometry.rowHeight - 1.0f;
    const auto background = juce::Colour (EditorPalette::kDeepBackground);

    for (auto pitch = std::max (lowestPitch, 0); pitch <= std::min (highestPitch, kNumPitches - 1); ++pitch)
    {
        const auto pitchBits = bits[static_cast<size_t> (pitch)];

        if (pitchBits == 0)
            continue;

        // A note tied into the next chord in a legato layer runs on without the gap.
        const auto tied = (pitchBits & legatoBits & nextBits[static_cast<size_t> (pitch)]) != 0;
        const auto noteWidth = tied ? w : w - 1.0f;

        if (noteWidth <= 0.0f || noteHeight <= 0.0f)
            continue;

        const auto top = kHeaderHeight + gridHeight - static_cast<float> (pitch - lowestPitch + 1) * geometry.rowHeight;
        const juce::Rectangle<float> note (x, top, noteWidth, noteHeight);

        const auto heardPart = static_cast<juce::uint8> (pitchBits & heardBits);
        const auto heard = heardPart != 0;
        const auto drawnBits = heard ? heardPart : pitchBits;
        const auto strips = std::popcount (drawnBits);

        if (strips == 1)
        {
            for (const auto& style : kStripOrder)
                if ((drawnBits & style.bit) != 0)
                    g.setColour (juce::Colour (style.colour).withAlpha (heard ? style.aloneAlpha : kNotHeardAlpha));

            g.fillRect (note);
            continue;
        }

        const auto n = static_cast<float> (strips);
        const auto gapped = noteHeight >= 2.0f * n - 1.0f;
        const auto gap = gapped ? 1.0f : 0.0f;
        const auto stripHeight = gapped ? (noteHeight - (n - 1.0f)) / n : noteHeight / n;

        if (gapped)
        {
            g.setColour (background);
            g.fillRect (note);
        }

        auto stripTop = top;

        for (const auto& style : kStripOrder)
        {
            if ((drawnBits & style.bit) == 0)
                continue;

            g.setColour (juce::Colour (style.colour).withAlpha (heard ? kSharedHeardAlpha : kNotHeardAlpha));
            g.fillRect (juce::Rectangle<float> (x, stripTop, noteWidth, stripHeight));
            stripTop += stripHeight + gap;
        }
    }
}

void PianoRollComponent::paintHeaderCell (juce::Graphics& g, const Geometry& geometry, int index, float headerTop) const
{
    const auto& chord = chords[static_cast<size_t> (index)];
    const auto span = getChordSpan (geometry, chord);
    const auto x = span.getX();
    const auto w = span.getWidth();

    if (w <= 1.0f)
        return;

    const auto cellTop = headerTop + 1.0f;
    const auto selected = index == selectedIndex;
    const auto hovered = index == hoveredIndex;
    const auto accented = isAccented (index);

    if (selected || hovered)
        g.setColour (juce::Colour (EditorPalette::kSurfaceHover));
    else
        g.setColour (withAlpha (EditorPalette::kBackground, 0xAD));

    g.fillRect (juce::Rectangle<float> (x, cellTop, w, 40.0f));

    if (index > 0)
    {
        g.setColour (withAlpha (EditorPalette::kSurfacePressed, 0xC2));
        g.fillRect (juce::Rectangle<float> (static_cast<float> (nearest (x)), headerTop + 6.0f, 1.0f, 30.0f));
    }

    const juce::Rectangle<float> frame (x + 1.0f, cellTop + 1.0f, std::max (w - 2.0f, 0.0f), 38.0f);

    if (accented)
    {
        g.setColour (withAlpha (EditorPalette::kWarning, 0xE0));
        g.fillRoundedRectangle ({x + 1.0f, cellTop + 4.0f, 3.0f, 32.0f}, 1.5f);

        if (selected)
        {
            g.setColour (accentColour().withAlpha (static_cast<juce::uint8> (0xC2)));
            g.drawRoundedRectangle (frame, 4.0f, 1.5f);
            g.setColour (withAlpha (EditorPalette::kAccent, 0x57));
            g.fillRoundedRectangle ({x + 6.0f, cellTop + 37.0f, std::max (w - 12.0f, 0.0f), 2.0f}, 1.0f);
        }
        else
        {
            g.setColour (accentColour().withAlpha (hovered ? 0.58f : 0.44f));
            g.drawRoundedRectangle (frame, 4.0f, hovered ? 1.2f : 0.9f);
        }
    }
    else if (selected)
    {
        g.setColour (juce::Colour (EditorPalette::kAccent));
        g.drawRoundedRectangle (frame, 4.0f, 2.0f);
    }
    else if (hovered)
    {
        g.setColour (juce::Colour (EditorPalette::kMutedOutline));
        g.drawRoundedRectangle (frame, 4.0f, 1.0f);
    }

    const auto info = getChordInfoForIndex (index, chord);
    auto textX = nearest (x) + 6;
    auto textWidth = std::max (nearest (w) - 12, 0);

    if (accented)
    {
        const auto stripeRoom = std::min (4, textWidth);
        textX += stripeRoom;
        textWidth -= stripeRoom;
    }

    const auto textTop = nearest (cellTop);

    g.setColour (juce::Colour (EditorPalette::kText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (info.marker.isEmpty() ? info.symbol : info.symbol + " | " + info.marker,
                      {textX, textTop + 4, textWidth, 18}, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colour (EditorPalette::kMutedText));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.drawFittedText (info.lengthText, {textX, textTop + 22, textWidth, 14}, juce::Justification::centredLeft, 1);
}

void PianoRollComponent::drawAddChordColumn (juce::Graphics& g, juce::Rectangle<float> bounds, float plusSize) const
{
    if (bounds.isEmpty())
        return;

    const auto hovered = addChordColumnHovered;
    const auto base = hovered ? juce::Colour (EditorPalette::kSurfaceHover).withAlpha (0.58f)
                              : juce::Colour (EditorPalette::kSurface).withAlpha (0.44f);
    const auto outline =
        hovered ? withAlpha (EditorPalette::kFocusRing, 0x9E) : juce::Colour (EditorPalette::kSurfacePressed);
    const auto plus = hovered ? withAlpha (EditorPalette::kFocusRing, 0xE0) : withAlpha (EditorPalette::kAccent, 0x75);

    g.setColour (base);
    g.fillRoundedRectangle (
        {bounds.getX() + 1.0f, bounds.getY() + 1.0f, bounds.getWidth() - 2.0f, bounds.getHeight() - 2.0f}, 8.0f);

    g.setColour (outline);
    g.drawRoundedRectangle ({bounds.getX() + 1.5f, bounds.getY() + 1.5f, std::max (bounds.getWidth() - 3.0f, 0.0f),
                             std::max (bounds.getHeight() - 3.0f, 0.0f)},
                            8.0f, hovered ? 1.5f : 1.0f);

    g.setColour (plus);
    g.setFont (juce::Font (plusSize, juce::Font::bold));
    g.drawText ("+", bounds.toNearestInt(), juce::Justification::centred, true);
}

//==============================================================================
void PianoRollComponent::setHoveredChord (int index)
{
    if (index == hoveredIndex)
        return;

    if (onHoverChanged)
    {
        onHoverChanged (index);
        return;
    }

    hoveredIndex = index;
    repaint();
}

void PianoRollComponent::mouseMove (const juce::MouseEvent& event)
{
    if (!interactive)
        return;

    if (getAddChordColumnBounds().contains (event.position))
    {
        if (!addChordColumnHovered)
        {
            addChordColumnHovered = true;

            if (onAddColumnHoverChanged)
                onAddColumnHoverChanged (true);

            repaint();
        }

        setHoveredChord (-1);
        return;
    }

    if (addChordColumnHovered)
    {
        addChordColumnHovered = false;

        if (onAddColumnHoverChanged)
            onAddColumnHoverChanged (false);

        repaint();
    }

    setHoveredChord (getChordAtPosition (event.position));
}

void PianoRollComponent::mouseExit (const juce::MouseEvent&)
{
    if (addChordColumnHovered)
    {
        addChordColumnHovered = false;

        if (onAddColumnHoverChanged)
            onAddColumnHoverChanged (false);

        repaint();
    }

    if (onHoverChanged)
    {
        onHoverChanged (-1);
    }
    else if (hoveredIndex != -1)
    {
        hoveredIndex = -1;
        repaint();
    }
}

void PianoRollComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!interactive || hostPlaying)
        return;

    const auto index = getChordAtPosition (event.position);

    if (event.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (index, this, event.getScreenPosition());

        return;
    }

    if (getAddChordColumnBounds().contains (event.position))
    {
        if (onAddChordColumnClick)
            onAddChordColumnClick();
    }
    else if (chords.empty())
    {
        if (onEmptyClick)
            onEmptyClick();
    }
    else if (index >= 0 && onChordMouseDown)
    {
        onChordMouseDown (index, this, event.getPosition());
    }
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (!interactive || hostPlaying)
        return;

    if (onChordDrag)
        onChordDrag (getChordAtPosition (event.position), this, event.getPosition());
}

void PianoRollComponent::mouseUp (const juce::MouseEvent& event)
{
    if (!interactive || getAddChordColumnBounds().contains (event.position))
        return;

    if (onChordMouseUp)
        onChordMouseUp (getChordAtPosition (event.position), this, event.getPosition());
    else
        processor.stopPreview(); // ends an audition the press may have started
}

juce::MouseCursor PianoRollComponent::getMouseCursor()
{
    return interactive && !hostPlaying ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}
