#pragma once

#include "arrangement/CompiledData.h"
#include "engine/ChordData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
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
    playback snapshot, read once per paint. Message thread only.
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

    Geometry getGeometry() const;
    juce::Rectangle<float> getChordSpan (const Geometry& geometry, const ChordData& chord) const;
    int getChordAtX (const Geometry& geometry, float x) const;
    int getChordAtPosition (juce::Point<float> position) const;
    void setHoveredChord (int index);

    /** The layer's notes of a chord without copying: the draft entry, else the snapshot's. */
    const NoteList& layerNotesOf (int index, int layer, const CompiledSnapshot* snapshot) const;

    void paintContents (juce::Graphics& g, const CompiledSnapshot* snapshot) const;
    void paintEmptyRoll (juce::Graphics& g) const;
    void paintChordColumn (juce::Graphics& g, const Geometry& geometry, int index,
                           const CompiledSnapshot* snapshot) const;
    void paintHeaderCell (juce::Graphics& g, const Geometry& geometry, int index, float headerTop) const;
    float getHeaderTop (float gridHeight) const;
    juce::Colour getColumnFill (int index) const;
    bool isAccented (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
