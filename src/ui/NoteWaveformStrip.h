#pragma once

#include "monitor/NoteWaveformRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tavelorn::ui
{
/** The first moments of the last eight notes side by side, input and optionally the
    processed output over it, all on one shared scale so that the notes compare by height.
    Passive: it draws copies of what its owner pushes in. Message thread only. */
class NoteWaveformStrip : public juce::Component
{
public:
    using Snapshot = monitor::NoteWaveformRing::Snapshot;
    using Sones = std::array<float, monitor::NoteWaveformRing::slotCount>;

    NoteWaveformStrip();

    /** The input notes with their loudness in sone (0 when unknown), the octave naming, the
        session's reference presence level and whether it exists, and whether the input
        waveforms are frozen. Repaints what changed: the cells of the notes that moved, or
        the whole strip when its title, its scale or the output's display changed. */
    void setData(const Snapshot& input, const Sones& sones, int octaveOffset, float referenceDb,
                 bool hasReference, bool held);
    /** The output notes and whether to draw them; shown at the next repaint. */
    void setPostData(const Snapshot& output, bool postEnabled);
    /** Clamps to 1 ... 4 and repaints. Above 1 the quiet parts of a waveform are lifted. */
    void setContrast(float contrast);

    float getContrast() const { return contrast; }
    bool isHeld() const { return held; }

    /** The scale every cell shares: with a reference level above 1e-5 (linear), the one that
        puts it at 40 % of the half height; else 1.1 times the largest bucket of any used input
        slot. Never below 1e-4. */
    float sharedScale() const;
    /** A value mapped to -1 ... 1 of the half height: sign(v) |clamp(v / scale)|^contrast. */
    static float shapedValue(float value, float scale, float contrast);
    /** The title line's text. */
    juce::String titleText() const;
    /** The eight cells, left to right. */
    juce::Rectangle<float> cellBounds(int index) const;

    void paint(juce::Graphics&) override;

private:
    /** What a refresh changed in one cell: the whole cell, or the columns of a growing note's
        new buckets and whether its bottom line's text changed. */
    struct CellChange
    {
        bool whole = false;
        juce::Rectangle<int> columns;
        bool bottomLine = false;

        bool any() const { return whole || !columns.isEmpty() || bottomLine; }
        void add(const CellChange& other);
    };

    CellChange changeOf(int index, const monitor::NoteWaveformRing::Slot& before,
                        const monitor::NoteWaveformRing::Slot& after, int buckets) const;
    /** The area buckets first ... end - 1 of a cell laid out in `buckets` can draw in. */
    static juce::Rectangle<int> bucketColumns(juce::Rectangle<float> cell, int first, int end,
                                              int buckets);
    juce::Rectangle<int> bottomLineArea(int index) const;
    void drawSlot(juce::Graphics&, juce::Rectangle<float> cell, int index, float scale) const;
    void drawBuckets(juce::Graphics&, juce::Rectangle<float> cell,
                     const monitor::NoteWaveformRing::Slot& slot, int buckets, float scale,
                     juce::Colour colour) const;
    void drawBaseline(juce::Graphics&, float scale) const;
    float yFor(juce::Rectangle<float> cell, float value, float scale) const;
    /** The line under a used cell: its peak and loudness, as last worked out. */
    const juce::String& bottomText(int index) const;
    /** Works the line and its width out again from the note and its loudness. */
    void updateBottomLine(int index);
    /** The loudness part of the bottom line: empty when unknown. */
    static juce::String loudnessText(float sone);
    /** Whether that line stays inside its cell (an unused cell has none). */
    bool bottomTextFits(int index) const;

    Snapshot inputSnapshot;
    Snapshot outputSnapshot;
    bool postEnabled = false;
    // Since the last setData: the output display was switched or re-laid out, and what moved
    // in each output note.
    bool postToggled = false;
    std::array<CellChange, monitor::NoteWaveformRing::slotCount> postChanges{};
    Sones loudness{};
    // Each cell's bottom line and its width in its font: a repaint asks for them for every
    // cell left of the area it covers, and laying the text out each time cost more than the
    // rest of a growing note's repaint.
    struct BottomLine
    {
        juce::String text;
        float width = 0.0f;
    };
    std::array<BottomLine, monitor::NoteWaveformRing::slotCount> bottomLines{};
    int octaveOffset = 0;
    float referenceDb = -120.0f;
    bool hasReference = false;
    bool held = false;
    float contrast = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoteWaveformStrip)
};

} // namespace tavelorn::ui
