#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// What the live plots on the right of the Setup tab's sections share: a status line in plain
// words over one or two wells, the 20 Hz ... 1 kHz axis of the small plots, and the parts a
// plot's picture is cut into so that a tick repaints only what changed. Each section's file
// holds its own plot. Message thread only.
namespace tavelorn::ui::setupPlot
{
/** The small plots' axis. */
inline constexpr float lowEdgeHz = 20.0f;
inline constexpr float highEdgeHz = 1000.0f;
inline constexpr int statusLineHeight = 13;

/** The words of one plot: its status line and the empty-state texts of its wells ("" for a
    well that shows data). */
struct Texts
{
    juce::String status;
    juce::String firstWell;
    juce::String secondWell;
};

/** The numbers a piece of a plot is drawn from, in a fixed order. */
using Face = std::vector<float>;

/** A piece of a plot's picture that changes on its own (the status line, a well, one harmonic
    bar): the area its pixels lie in, and the numbers and words they are drawn from. Equal
    parts paint the same pixels, so a tick repaints only the parts that changed rather than
    whole plots. */
struct Part
{
    juce::Rectangle<int> area;
    Face face;
    juce::String words;

    bool operator==(const Part& other) const
    {
        return area == other.area && face == other.face && words == other.words;
    }
};
using Parts = std::vector<Part>;

/** What must be repainted when a plot's parts went from `before` to `after`: both areas of
    every part that differs, and the areas of parts that came or went. */
juce::RectangleList<int> changedAreas(const Parts& before, const Parts& after);

/** x of a frequency on the small plots' 20 Hz ... 1 kHz axis. */
float xForFreq(float left, float width, float hz);

/** The plot below its status line. */
juce::Rectangle<int> belowStatusLine(juce::Rectangle<int> plot);
/** The status line's part; its glyphs may reach a pixel past their line. */
Part statusPart(juce::Rectangle<int> plot, const juce::String& text);
/** A vertical band of a well around x, reach to either side plus a pixel of antialiasing. */
juce::Rectangle<int> columnAround(float x, float reach, juce::Rectangle<int> well);
/** A switch as a part's number. */
float flag(bool b);

/** The parts of a plot with one well under its status line: the status line, then the well's
    empty state when the texts give it one. */
Parts singleWellParts(juce::Rectangle<int> plot, const Texts& texts);
/** Paints a plot with one well: the status line, the well, and the well's empty state when
    the texts give it one. Returns the well when it is left for the data. */
std::optional<juce::Rectangle<int>> paintSingleWell(juce::Graphics&, juce::Rectangle<int> plot,
                                                    const Texts& texts);

/** The line of words along the top of a plot; returns the rest of the plot. */
juce::Rectangle<int> paintStatusLine(juce::Graphics&, juce::Rectangle<int> plot,
                                     const juce::String& text);
/** A well's centred placeholder when it has nothing to show. */
void paintEmptyState(juce::Graphics&, juce::Rectangle<int> area, const juce::String& text);
void paintWell(juce::Graphics&, juce::Rectangle<int> area);
/** A label inside a plot, in the plots' small face. */
void drawSmallText(juce::Graphics&, const juce::String& text, juce::Rectangle<float> box,
                   juce::Colour colour, juce::Justification justification);

/** A frequency as the plots write it: whole hertz, cut off. */
juce::String truncatedHz(float hz);
/** The spaced middle dot between the clauses of a status line. */
const juce::String& clauseGap();
/** The middle dot. */
const juce::String& dot();

/** Joins points into one polyline. (A path holding only its start point still counts as
    empty, so the first point is told apart by a flag, not by the path.) */
struct Polyline
{
    juce::Path path;
    bool started = false;

    void add(float x, float y);
};

} // namespace tavelorn::ui::setupPlot
