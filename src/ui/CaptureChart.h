#pragma once

#include "learn/CorrectionTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the capture panel's three charts share: the correction they show and a few ways of
// writing numbers and notes. Message thread only.
namespace tavelorn::ui::captureChart
{
/** The per-note correction the capture panel built from the analysis, and whether it can be
    used (a table from an analysis that found no notes is kept but not valid). */
struct BuiltCorrection
{
    learn::CorrectionTable table;
    bool valid = false;
};

/** Makes a chart act as part of the panel's face: clicks fall through to the panel, and the
    chart paints under the panel's clip rather than one of its own (it draws only inside its
    bounds), so the edges of its well are rasterised as on the panel's face. */
void drawAsPanelFace(juce::Component& chart);
/** Moves the graphics to the chart's parent's coordinates and returns the chart's bounds
    there: antialiased edges and text fall on the same float positions as on the parent's
    own face, so the panel looks as one surface. */
juce::Rectangle<int> drawInParent(juce::Graphics&, const juce::Component& chart);
/** A chart's well: the sunken face and its frame, over the whole area. */
void paintWell(juce::Graphics&, juce::Rectangle<int> area);
/** A MIDI note's name, without octave offset: "F#1". */
juce::String noteName(int note);
juce::String oneDecimal(double value);
/** The dot between the clauses of a header line, with its spaces. */
juce::String clauseGap();

} // namespace tavelorn::ui::captureChart
