#pragma once

#include "arrangement/CompiledData.h"
#include "engine/ChordData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class VelmoranProcessor;

/**
    The edited section's chords as a piano roll: a column per chord as wide as the chord is
    long, the notes its bass, body and shimmer layers play (dimmed where the chosen output
    layers leave them out), a header band with each chord's texts, an optional add-chord
    column, the playhead, and hints while there is no chord.

    The owner writes the data members, then calls recalculateSize() (which sets the height
    from the pitch range) and repaints; gestures come back through the callbacks. Layer notes
    come from draftLayerNotes where a chord has an entry, else from the processor's active
    playback snapshot, read once per paint. A paint draws only what lies in its clip, finding
    the chords there by their start, and draws chords narrower than a pixel a pixel column at a
    time, so it costs what the roll shows, not how many chords it holds. Message thread only.
*/
class PianoRollComponent : public juce::Component
{
public:
    /** Display texts of one chord; an empty text is derived from the chord itself. */
    struct ChordInfo
    {
        juce::String symbol;
        juce::String marker;
        juce::String lengthText;
        int scaleFit = 0; // 0 not judged, 1 fits the global scale, 2 does not
    };

    /** Bass, body and shimmer notes of one chord. */
    using LayerNotes = std::array<NoteList, kNumArrangementLayers>;

    static constexpr float kHeaderHeight = 78.0f;
    static constexpr float kHeaderHitHeight = 36.0f; // presses above this hit no chord
    static constexpr float kAddColumnWidth = 40.0f;
    static constexpr double kTicksPerBar = 512.0;
    static constexpr int kNominalRowHeight = 8;
    static constexpr int kNumPitches = 128; // MIDI pitches 0..127
    static constexpr float kCornerRadius = 8.0f;

    explicit PianoRollComponent (VelmoranProcessor& processor);
    ~PianoRollComponent() override;

    std::function<void()> onSizeChanged;
    std::function<void (int index, juce::Component* roll, juce::Point<int> localPosition)> onChordMouseDown;
    std::function<void (int index, juce::Component* roll, juce::Point<int> localPosition)> onChordDrag;
    std::function<void (int index, juce::Component* roll, juce::Point<int> localPosition)> onChordMouseUp;
    std::function<void (int index)> onHoverChanged;
    std::function<void (int index, juce::Component* roll, juce::Point<int> screenPosition)> onRightClick;
    std::function<void()> onEmptyClick;
    std::function<void()> onAddChordColumnClick;
    std::function<void (bool hovered)> onAddColumnHoverChanged;

    int hoveredIndex = -1;
    int selectedIndex = -1;
    VelmoranProcessor& processor;
    std::vector<ChordData> chords;
    std::vector<ChordInfo> chordInfos;
    std::vector<LayerNotes> draftLayerNotes;
    int outputLayerDisplayMode = 0;
    double playheadBars = -1.0;
    bool hostPlaying = false;
    bool showPlayhead = false;
    bool bassLegato = false;
    bool bodyLegato = true;
    bool shimmerLegato = true;
    bool showAddChordColumn = false;
    bool addChordColumnHovered = false;
    bool interactive = true;
    int lowestPitch = 0;
    int highestPitch = 127;
    int viewportHeight = 0;

    /** Sets the pitch range and the height from the notes shown, then calls onSizeChanged. */
    void recalculateSize();

    ChordInfo getChordInfoForIndex (int index, const ChordData& chord) const;

    /** "1 bar", "1.5 bars", "0 bars" and so on. */
    static juce::String formatBarsForDisplay (double bars);

    /** One layer (1 bass, 2 body, 3 shimmer) of one chord, as the roll draws it. */
    NoteList getArrangementChannelNotesForChord (int index, int layer) const;

    /** Empty while the column is not shown. */
    juce::Rectangle<float> getAddChordColumnBounds() const;

    void paint (juce::Graphics& g) override;
    void drawAddChordColumn (juce::Graphics& g, juce::Rectangle<float> bounds, float plusSize) const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override {}

private:
    /** The roll's horizontal and vertical scale for its current size and data. */
    struct Geometry
    {
        float chordAreaWidth = 1.0f;
        double totalBars = 1.0;
        float pixelsPerBar = 1.0f;
        float gridHeight = 1.0f;
        float rowHeight = 1.0f;
    };

    /** The layers that play each pitch in one chord, as bits: 1 bass, 2 body, 4 shimmer. */
    using PitchBits = std::array<juce::uint8, kNumPitches>;

    /** One step of a paint, in drawing order: a chord drawn on its own, or one pixel column
        holding chords too narrow to be drawn one by one, drawn as a whole. */
    struct PaintStep
    {
        int chord = -1; // drawn on its own; -1 for a squeezed column
        int column = 0; // a squeezed column's left edge, in whole pixels
        int first = 0;  // a squeezed column's chords: [first, end), all starting in it
        int end = 0;
    };

    /** The pitches each layer plays in one chord, two words of bits per layer (bass, body,
        shimmer), and whether the chord is recognised. */
    struct ChordPitches
    {
        std::array<std::uint64_t, 2 * kNumArrangementLayers> layers{};
        bool recognised = false;
    };

    /** ChordPitches of every chord, for squeezed columns, which read many chords at a time.
        Built by the first paint that needs it and kept until recalculateSize() or until the
        notes come from elsewhere. */
    struct ChordPitchTable
    {
        std::shared_ptr<const CompiledSnapshot> snapshot;
        const ChordData* chordsData = nullptr;
        size_t chordCount = 0;
        const LayerNotes* draftData = nullptr;
        size_t draftCount = 0;
        bool built = false;
        std::vector<ChordPitches> chords;
    };

    /** What one paint draws: the steps within the clip and the pitches whose rows it shows. */
    struct PaintPlan
    {
        std::vector<PaintStep> steps;
        std::vector<int> barLines; // left edges of the bar lines to draw, ascending, distinct
        int lowestRow = 0;
        int highestRow = -1;
    };

    /** An unrecognised chord written "R": a rest. */
    static bool isRest (const ChordData& chord);

    Geometry getGeometry() const;
    juce::Rectangle<float> getChordSpan (const Geometry& geometry, const ChordData& chord) const;
    int getChordAtX (const Geometry& geometry, float x) const;
    int getChordAtPosition (juce::Point<float> position) const;
    void setHoveredChord (int index);

    /** The layer's notes of a chord without copying: the draft entry, else the snapshot's. */
    const NoteList& layerNotesOf (int index, int layer, const CompiledSnapshot* snapshot) const;

    PaintPlan planPaint (const Geometry& geometry, juce::Rectangle<int> clip) const;
    bool drawsOnItsOwn (const Geometry& geometry, int index) const;
    PitchBits getPitchBits (int index, const CompiledSnapshot* snapshot) const;
    const ChordPitchTable& getChordPitchTable (const CompiledSnapshotPtr& snapshot) const;
    template <typename Visit>
    float visitSqueezedSamples (const Geometry& geometry, const PaintStep& step, Visit&& visit) const;

    void paintContents (juce::Graphics& g, const Geometry& geometry, const CompiledSnapshotPtr& snapshot) const;
    void paintEmptyRoll (juce::Graphics& g) const;
    void paintColumnFills (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan) const;
    void paintBarLines (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan) const;
    void paintChordColumn (juce::Graphics& g, const Geometry& geometry, int index, const PaintPlan& plan,
                           const CompiledSnapshot* snapshot) const;
    void paintSqueezedNotes (juce::Graphics& g, const Geometry& geometry, const PaintPlan& plan, size_t firstStep,
                             size_t endStep, const CompiledSnapshotPtr& snapshot) const;
    /** Draws one note's layer strips; a squeezed note covers this part of its column. */
    void paintNote (juce::Graphics& g, juce::Rectangle<float> note, juce::uint8 pitchBits,
                    std::optional<float> coverage) const;
    void paintHeaderCell (juce::Graphics& g, const Geometry& geometry, int index, float headerTop) const;
    float getHeaderTop (float gridHeight) const;
    float getRowTop (const Geometry& geometry, int pitch) const;
    juce::Colour getColumnFill (int index) const;
    bool isAccented (int index) const;

    mutable ChordPitchTable chordPitchTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
