#pragma once

#include "dsp/PlaybackProfile.h"
#include "ui/TavelornLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace tavelorn::ui
{
/** One column per MIDI note of the monitor map: the observed and the directly reproducible
    ranges as bars, each note's source and reproduced level coloured by its playback zone, and
    a chart of the notes' levels or loudness. Reports the note under the mouse and shows the
    hover text its owner sets. Passive: it draws copies of what its owner pushes in. Message
    thread only. */
class NoteMapView : public juce::Component
{
public:
    /** One note as the map draws it. */
    struct Cell
    {
        bool observed = false;
        float sourceFill = 0.0f;    // 0 ... 1: the note's level against the reference
        float reproduceFill = 0.0f; // the same after the profile's response
        dsp::NoteZone zone = dsp::NoteZone::OutOfScope;
        float medianDb = -120.0f;
        float p10Db = -120.0f;
        float p90Db = -120.0f;
        float loudSone = 0.0f;
        float loudSoneLow = 0.0f;
        float loudSoneHigh = 0.0f;
    };

    enum class LevelMode
    {
        Level = 0,
        Loudness = 1
    };

    /** The values the level chart spans, top first; valid only with an observed cell. */
    struct ChartRange
    {
        bool valid = false;
        float top = 0.0f;
        float bottom = 0.0f;
    };

    using NoteRange = std::pair<int, int>;

    NoteMapView();

    /** Copies the map and repaints what changed. Ranges are (first, last) MIDI notes,
        (-1, -1) for none. */
    void setData(std::vector<Cell> cells, int midiLow, NoteRange observedRange,
                 NoteRange directRange, bool hasData, float referenceDb);
    /** Repaint only on change. */
    void setLevelMode(LevelMode mode);
    void setOctaveOffset(int offset);
    /** The hovered note (-1 for none) and the text of its box. */
    void setHoverInfo(int note, juce::String text);

    /** Called with the note under the mouse, -1 when it leaves the cells or the view. */
    std::function<void(int)> onHover;

    /** (width - 70) / number of cells; 0 without cells. */
    float cellWidth() const;
    /** The note whose cell contains x, or -1 outside the cells. */
    int midiForX(float x) const;
    /** Where the hover box goes: 17 high, centred on the hovered cell, kept 4 inside the
        edges; empty when no box is shown. */
    juce::Rectangle<float> hoverBoxBounds() const;

    static juce::Colour zoneColour(dsp::NoteZone zone);
    static TavelornLookAndFeel::Fill zoneFill(dsp::NoteZone zone);
    static ChartRange chartRange(const std::vector<Cell>& cells, LevelMode mode);
    /** The median of the observed cells' central values (0 without one): the chart's dashed
        line. */
    static float chartMedian(const std::vector<Cell>& cells, LevelMode mode);

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

    const std::vector<Cell>& getCells() const { return cells; }
    LevelMode getLevelMode() const { return levelMode; }
    int getOctaveOffset() const { return octaveOffset; }
    int getHoveredNote() const { return hoveredNote; }
    const juce::String& getHoverText() const { return hoverText; }

private:
    /** Where the parts go, top to bottom; the chart only when it is tall enough. */
    struct Layout
    {
        juce::Rectangle<float> observedBar;
        juce::Rectangle<float> profileBar;
        juce::Rectangle<float> source;
        juce::Rectangle<float> reproduce;
        juce::Rectangle<float> chart;
        juce::Rectangle<float> axis;
        bool chartShown = false;
    };

    Layout layout() const;
    float cellX(int index) const;
    void drawRangeBar(juce::Graphics&, juce::Rectangle<float> row, const juce::String& caption,
                      NoteRange range, juce::Colour colour) const;
    void drawNoteAxis(juce::Graphics&, juce::Rectangle<float> axis) const;
    void drawCellRows(juce::Graphics&, juce::Rectangle<float> source,
                      juce::Rectangle<float> reproduce) const;
    void drawLevelChart(juce::Graphics&, juce::Rectangle<float> area) const;
    void drawCaption(juce::Graphics&, juce::Rectangle<float> row, const juce::String& text) const;

    std::vector<Cell> cells;
    int midiLow = 12;
    NoteRange observedRange{-1, -1};
    NoteRange directRange{-1, -1};
    float referenceDb = -120.0f;
    bool hasData = false;
    LevelMode levelMode = LevelMode::Loudness;
    int octaveOffset = 0;
    int hoveredNote = -1;
    juce::String hoverText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoteMapView)
};

bool operator==(const NoteMapView::Cell& a, const NoteMapView::Cell& b);

} // namespace tavelorn::ui
