/*
 * Draws a per-note map of one stored history: two bars for the observed and profile note ranges, a
 * note axis with names and frequencies, a "Source" and a "Reproduce" row of cells, and a level
 * chart below them when there is height for it. The owner pushes data through setData. When the
 * note span and the ranges are unchanged, setData compares the new cells with the old ones and
 * repaints only the columns that differ, plus the chart if its scale or median line moved. paint
 * and the draw helpers test the clip region, so such partial repaints skip what they do not reach.
 * Hover is a round trip: mouse moves report a MIDI note (or -1) through onHover, the owner answers
 * with setHoverInfo, and paintOverChildren draws the text box.
 */
#include "ui/NoteMapView.h"

#include "dsp/Notes.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;

constexpr float viewInset = 4.0f;
// Note columns start at cellsLeft, and the 66-unit caption column fits in the space to their left.
constexpr float cellsLeft = 70.0f;
constexpr float captionWidth = 66.0f;
constexpr float rangeBarHeight = 16.0f;
constexpr float rangeBarGap = 4.0f;
constexpr float rangeBarCorner = 3.0f;
constexpr float noteAxisHeight = 23.0f;
constexpr float minAxisLabelWidth = 20.0f;
constexpr float rowHeight = 16.0f;
constexpr float rowGap = 2.0f;
constexpr float chartGap = 4.0f;
constexpr float minChartHeight = 24.0f;
constexpr float chartMarginDb = 1.5f;
constexpr float chartGridStepDb = 6.0f;
// The loudness chart's top is 10% above the highest value, but never below 0.5 sone. For example,
// a highest value of 2.0 sone gives a top of 2.2.
constexpr float minLoudnessTop = 0.5f;
constexpr float loudnessHeadroom = 1.1f;
constexpr float hoverBoxTop = 2.0f;
constexpr float hoverBoxHeight = 17.0f;
constexpr float hoverBoxMinWidth = 120.0f;
constexpr float hoverBoxPad = 12.0f;
constexpr float hoverBoxEdge = 4.0f;
constexpr float hoverFontHeight = type::readout;
// On/off lengths of the dashes for unobserved cell edges and for the chart's median line.
constexpr std::array<float, 2> edgeDash{2.0f, 2.0f};
constexpr std::array<float, 2> medianDash{4.0f, 3.0f};

bool isNatural(int note)
{
    // Folding with +12 keeps negative notes in 0 ... 11, so -1 maps to 11 (B). Pitch classes 1, 3,
    // 6, 8 and 10 are the black keys, with C at multiples of 12.
    switch (((note % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return false;
    default:
        return true;
    }
}

juce::String frequencyLabel(float hz)
{
    // Frequencies below 100 Hz keep one decimal and higher ones are rounded, so 41.2 Hz gives
    // "41.2" and 110.0 Hz gives "110".
    return hz < 100.0f ? juce::String(hz, 1) : juce::String(juce::roundToInt(hz));
}

juce::String noteName(int note, int octaveOffset)
{
    return juce::String(dsp::midiNoteName(note, octaveOffset));
}

float centralValue(const NoteMapView::Cell& c, NoteMapView::LevelMode mode)
{
    // These three accessors give a cell's central, low and high values: sone fields in Loudness
    // mode, otherwise the median and the 10th and 90th percentiles in dB.
    return mode == NoteMapView::LevelMode::Loudness ? c.loudSone : c.medianDb;
}
float lowValue(const NoteMapView::Cell& c, NoteMapView::LevelMode mode)
{
    return mode == NoteMapView::LevelMode::Loudness ? c.loudSoneLow : c.p10Db;
}
float highValue(const NoteMapView::Cell& c, NoteMapView::LevelMode mode)
{
    return mode == NoteMapView::LevelMode::Loudness ? c.loudSoneHigh : c.p90Db;
}

// A 1-unit dashed rule centred on y, in the pattern's phase from left. Drawn as small
// rectangles, and only those the repaint reaches: the map has hundreds of dashes and a path
// per dash would dominate its repaint.
void dashedHorizontal(juce::Graphics& g, float y, float left, float right,
                      const std::array<float, 2>& pattern)
{
    const auto clip = g.getClipBounds();
    const float period = pattern[0] + pattern[1];
    // Whole periods left of the clip are skipped but the phase stays anchored at left. For
    // example, with left 70, clip x 200 and period 4, floor(129 / 4) = 32 periods are skipped, so
    // drawing starts at 198.
    const float skipped =
        std::max(0.0f, std::floor((static_cast<float>(clip.getX()) - 1.0f - left) / period));
    const float end = std::min(right, static_cast<float>(clip.getRight()) + 1.0f);
    for (float x = left + skipped * period; x < end; x += period)
        g.fillRect(juce::Rectangle<float>(x, y - 0.5f, std::min(pattern[0], right - x), 1.0f));
}

// Whether the repaint reaches a note's column.
bool columnReached(const juce::Graphics& g, float x, float width)
{
    const auto clip = g.getClipBounds();
    // The one-unit slack on each side matches the expanded(1) used when setData repaints a column.
    return x + width + 1.0f >= static_cast<float>(clip.getX()) &&
           x - 1.0f <= static_cast<float>(clip.getRight());
}
} // namespace

NoteMapView::NoteMapView() = default;

bool operator==(const NoteMapView::Cell& a, const NoteMapView::Cell& b)
{
    // Floats are compared exactly, so any change in any field marks the column as changed in
    // setData.
    return a.observed == b.observed && a.sourceFill == b.sourceFill &&
           a.reproduceFill == b.reproduceFill && a.zone == b.zone && a.medianDb == b.medianDb &&
           a.p10Db == b.p10Db && a.p90Db == b.p90Db && a.loudSone == b.loudSone &&
           a.loudSoneLow == b.loudSoneLow && a.loudSoneHigh == b.loudSoneHigh;
}

void NoteMapView::setData(std::vector<Cell> newCells, int newMidiLow, NoteRange newObserved,
                          NoteRange newDirect, bool newHasData, float newReferenceDb)
{
    // A frame counts as the same when the note span, the cell count, both ranges and hasData are
    // unchanged. Only then do old and new cells line up index by index.
    const bool sameFrame = newMidiLow == midiLow && newCells.size() == cells.size() &&
                           newObserved == observedRange && newDirect == directRange &&
                           newHasData == hasData;
    referenceDb = newReferenceDb;
    if (!sameFrame)
    {
        cells = std::move(newCells);
        midiLow = newMidiLow;
        observedRange = newObserved;
        directRange = newDirect;
        hasData = newHasData;
        // A changed frame repaints the whole view, because the bars, the axis and every column may
        // move.
        repaint();
        return;
    }
    // The panel pushes at its refresh rate and the map changes with each stored frame, usually
    // in the one note being played: only its column is repainted, and the chart when its scale
    // or median line moved.
    const auto rangeBefore = chartRange(cells, levelMode);
    const float medianBefore = chartMedian(cells, levelMode);
    std::vector<int> changed;
    // Sizes are equal here because sameFrame checked the cell count.
    for (size_t i = 0; i < cells.size(); ++i)
        if (!(newCells[i] == cells[i]))
            changed.push_back(static_cast<int>(i));
    cells = std::move(newCells);
    // Identical cells mean no repaint at all, which is the common case on a tick where nothing was
    // played.
    if (changed.empty())
        return;

    const auto parts = layout();
    const auto rangeAfter = chartRange(cells, levelMode);
    const bool chartMoved =
        rangeAfter.valid != rangeBefore.valid || rangeAfter.top != rangeBefore.top ||
        rangeAfter.bottom != rangeBefore.bottom || chartMedian(cells, levelMode) != medianBefore;
    // The chart's grid runs on to the view's right edge.
    if (parts.chartShown && chartMoved)
        repaint(parts.chart.withRight(static_cast<float>(getWidth()))
                    .getSmallestIntegerContainer()
                    .expanded(1));
    // A column's repaint runs from the top of the source row down to the chart's bottom, or to the
    // reproduce row's bottom when the chart is hidden. The range bars and axis depend only on
    // values sameFrame held fixed, so they are left out.
    const float bottom = parts.chartShown ? parts.chart.getBottom() : parts.reproduce.getBottom();
    for (const int i : changed)
    {
        const float x = cellX(i);
        repaint(juce::Rectangle<float>(x, parts.source.getY(), cellWidth(),
                                       bottom - parts.source.getY())
                    .getSmallestIntegerContainer()
                    .expanded(1));
    }
}

void NoteMapView::setLevelMode(LevelMode mode)
{
    // Both setters repaint only on a real change.
    if (mode == levelMode)
        return;
    levelMode = mode;
    repaint();
}

void NoteMapView::setOctaveOffset(int offset)
{
    if (offset == octaveOffset)
        return;
    octaveOffset = offset;
    repaint();
}

void NoteMapView::setHoverInfo(int note, juce::String text)
{
    // This always repaints, even when the note and text are unchanged.
    hoveredNote = note;
    hoverText = std::move(text);
    repaint();
}

//==============================================================================
float NoteMapView::cellWidth() const
{
    // The columns share the width to the right of cellsLeft equally. For example, a 670-unit view
    // with 60 cells gives 10 units each. With no cells the width is 0, which avoids dividing by
    // zero.
    if (cells.empty())
        return 0.0f;
    return (static_cast<float>(getWidth()) - cellsLeft) / static_cast<float>(cells.size());
}

int NoteMapView::midiForX(float x) const
{
    const float width = cellWidth();
    // This returns -1 left of the columns, past the last one, or when the width is not positive;
    // the negated test also catches NaN. For example, with width 10, x = 95 gives index 2, so the
    // note is midiLow + 2.
    if (!(width > 0.0f) || x < cellsLeft)
        return -1;
    const auto index = static_cast<int>(std::floor((x - cellsLeft) / width));
    if (index < 0 || index >= static_cast<int>(cells.size()))
        return -1;
    return midiLow + index;
}

float NoteMapView::cellX(int index) const
{
    // Columns are drawn half a unit right of the cellsLeft grid, while hover and axis centres use
    // the unshifted grid.
    return cellsLeft + static_cast<float>(index) * cellWidth() + 0.5f;
}

juce::Rectangle<float> NoteMapView::hoverBoxBounds() const
{
    const int index = hoveredNote - midiLow;
    // The result is an empty rectangle when the hovered note lies outside the cells, there is no
    // text, or there is no data. paintOverChildren then draws nothing.
    if (hoveredNote < midiLow || index >= static_cast<int>(cells.size()) || hoverText.isEmpty() ||
        !hasData)
        return {};
    const float textWidth = type::value(hoverFontHeight).getStringWidthFloat(hoverText);
    const float width = std::max(hoverBoxMinWidth, textWidth + hoverBoxPad);
    const float centre = cellsLeft + (static_cast<float>(index) + 0.5f) * cellWidth();
    const float maxX = static_cast<float>(getWidth()) - hoverBoxEdge - width;
    // The box is centred over the note's column and clamped 4 units inside both edges; on a view
    // narrower than the box, the left edge wins. For example, with a 300-unit view, a 120-unit box
    // and a centre of 290, maxX is 176 and so is x.
    const float x = std::max(hoverBoxEdge, std::min(centre - width / 2.0f, maxX));
    return {x, hoverBoxTop, width, hoverBoxHeight};
}

juce::Colour NoteMapView::zoneColour(dsp::NoteZone zone)
{
    switch (zone)
    {
    case dsp::NoteZone::TooLow:
        return theme::zoneTooLow;
    case dsp::NoteZone::DirectSub:
        return theme::zoneDirectSub;
    case dsp::NoteZone::OctaveDown:
        return theme::zoneOctaveDown;
    case dsp::NoteZone::OutOfScope:
    default:
        // OutOfScope and any unlisted zone share the default colour.
        return theme::zoneOutOfScope;
    }
}

TavelornLookAndFeel::Fill NoteMapView::zoneFill(dsp::NoteZone zone)
{
    using Fill = TavelornLookAndFeel::Fill;
    switch (zone)
    {
    case dsp::NoteZone::TooLow:
        return Fill::Solid;
    case dsp::NoteZone::DirectSub:
        return Fill::Outline;
    case dsp::NoteZone::OctaveDown:
        return Fill::Dots;
    case dsp::NoteZone::OutOfScope:
    default:
        // The fill pattern keeps zones apart beyond colour; OutOfScope and unlisted zones get no
        // fill.
        return Fill::None;
    }
}

NoteMapView::ChartRange NoteMapView::chartRange(const std::vector<Cell>& cells, LevelMode mode)
{
    ChartRange range;
    // Only observed cells set the range. top is the highest high and bottom the lowest low, and
    // with none observed the range stays invalid.
    for (const auto& cell : cells)
    {
        if (!cell.observed)
            continue;
        const float high = highValue(cell, mode);
        const float low = lowValue(cell, mode);
        range.top = range.valid ? std::max(range.top, high) : high;
        range.bottom = range.valid ? std::min(range.bottom, low) : low;
        range.valid = true;
    }
    if (!range.valid)
        return range;

    if (mode == LevelMode::Loudness)
    {
        // In Loudness mode the chart always starts at 0 sone.
        range.bottom = 0.0f;
        range.top = std::max(loudnessHeadroom * range.top, minLoudnessTop);
        return range;
    }
    range.top += chartMarginDb;
    range.bottom -= chartMarginDb;
    // The dB range is padded by 1.5 dB on each side, then widened about its middle if it is still
    // narrower than the minimum span. For example, lows and highs spanning -20 ... -18 pad to
    // -21.5 ... -16.5. That 5 dB span is then re-centred on -19 with the minimum span when it is
    // too small.
    if (range.top - range.bottom < kui::levelChartMinSpanDb)
    {
        const float middle = 0.5f * (range.top + range.bottom);
        range.top = middle + 0.5f * kui::levelChartMinSpanDb;
        range.bottom = middle - 0.5f * kui::levelChartMinSpanDb;
    }
    return range;
}

float NoteMapView::chartMedian(const std::vector<Cell>& cells, LevelMode mode)
{
    std::vector<float> centrals;
    for (const auto& cell : cells)
        if (cell.observed)
            centrals.push_back(centralValue(cell, mode));
    if (centrals.empty())
        return 0.0f;
    std::sort(centrals.begin(), centrals.end());
    // For an even count this takes the upper middle value; with four values it is the third
    // smallest. With no observed cells the result is 0.
    return centrals[centrals.size() / 2];
}

NoteMapView::Layout NoteMapView::layout() const
{
    Layout parts;
    // The axis is cut from the bottom before the rows are cut from the top, so it stays at the
    // bottom at any height. The chart gets what remains and is shown only when that is at least 24
    // units tall.
    auto area = getLocalBounds().toFloat().reduced(viewInset);
    parts.observedBar = area.removeFromTop(rangeBarHeight);
    parts.profileBar = area.removeFromTop(rangeBarHeight);
    area.removeFromTop(rangeBarGap);
    parts.axis = area.removeFromBottom(noteAxisHeight);
    parts.source = area.removeFromTop(rowHeight);
    area.removeFromTop(rowGap);
    parts.reproduce = area.removeFromTop(rowHeight);
    area.removeFromTop(chartGap);
    parts.chart = area;
    parts.chartShown = area.getHeight() >= minChartHeight;
    return parts;
}

//==============================================================================
void NoteMapView::paint(juce::Graphics& g)
{
    TavelornLookAndFeel::fillWell(g, getLocalBounds());
    if (!hasData)
    {
        g.setColour(theme::textParam.withAlpha(0.6f));
        g.setFont(type::value(type::message));
        g.drawText("Play the bass to build a new map", getLocalBounds(),
                   juce::Justification::centred, false);
        return;
    }

    const auto parts = layout();
    // A tick usually repaints one note's column: the parts it does not reach are left out.
    const auto reached = [&g](juce::Rectangle<float> r)
    { return g.clipRegionIntersects(r.getSmallestIntegerContainer().expanded(1)); };
    if (reached(parts.observedBar.getUnion(parts.profileBar)))
    {
        drawRangeBar(g, parts.observedBar, "Observed", observedRange, theme::textScale);
        drawRangeBar(g, parts.profileBar, "Profile", directRange,
                     zoneColour(dsp::NoteZone::DirectSub));
    }
    if (reached(parts.axis))
        drawNoteAxis(g, parts.axis);

    // Captions and rows are always issued; drawCellRows itself skips columns outside the clip.
    drawCaption(g, parts.source, "Source");
    drawCaption(g, parts.reproduce, "Reproduce");
    drawCellRows(g, parts.source, parts.reproduce);
    if (parts.chartShown)
        drawLevelChart(g, parts.chart);
}

void NoteMapView::drawCaption(juce::Graphics& g, juce::Rectangle<float> row,
                              const juce::String& text) const
{
    g.setColour(theme::textScale);
    g.setFont(type::label(type::detail, type::tightTracking));
    g.drawText(type::caps(text), row.withWidth(captionWidth), juce::Justification::centredLeft,
               false);
}

void NoteMapView::drawRangeBar(juce::Graphics& g, juce::Rectangle<float> row,
                               const juce::String& caption, NoteRange range,
                               juce::Colour colour) const
{
    drawCaption(g, row, caption);
    const int count = static_cast<int>(cells.size());
    const int first = range.first - midiLow;
    const int last = range.second - midiLow;
    // The range must lie within the current cells, so a range such as (-1, -1) or one reaching
    // past the last cell shows a dash instead of a bar.
    const bool valid =
        range.first >= 0 && range.second >= range.first && first >= 0 && last < count;
    g.setFont(type::value(type::detail));
    if (!valid)
    {
        g.setColour(theme::textScale.withAlpha(0.5f));
        g.drawText("-", row.withX(cellsLeft).withRight(row.getRight()),
                   juce::Justification::centredLeft, false);
        return;
    }

    const float left = cellX(first);
    // The bar ends at the last column's right edge, minus the one-unit gap between columns.
    const float right = cellX(last) + std::max(1.0f, cellWidth() - 1.0f);
    const juce::Rectangle<float> bar(left, row.getY() + 1.0f, right - left, row.getHeight() - 2.0f);
    g.setColour(colour.withAlpha(0.45f));
    g.fillRoundedRectangle(bar, rangeBarCorner);

    const auto firstName = noteName(range.first, octaveOffset);
    const auto lastName = noteName(range.second, octaveOffset);
    const auto font = g.getCurrentFont();
    const float namesWidth =
        font.getStringWidthFloat(firstName) + font.getStringWidthFloat(lastName) + 12.0f;
    g.setColour(theme::textParam);
    // Both names go inside the bar when it is at least their combined width plus 12. Otherwise a
    // single label goes beside the bar, on the right when it fits there and on the left otherwise.
    if (bar.getWidth() >= namesWidth)
    {
        const auto inner = bar.reduced(3.0f, 0.0f);
        g.drawText(firstName, inner, juce::Justification::centredLeft, false);
        g.drawText(lastName, inner, juce::Justification::centredRight, false);
        return;
    }
    // Too narrow for both names inside: name the range beside the bar.
    const auto text = first == last ? firstName : firstName + " - " + lastName;
    const float textWidth = font.getStringWidthFloat(text) + 8.0f;
    const bool roomRight = bar.getRight() + textWidth <= row.getRight();
    const auto beside = roomRight ? juce::Rectangle<float>(bar.getRight() + 4.0f, row.getY(),
                                                           textWidth, row.getHeight())
                                  : juce::Rectangle<float>(bar.getX() - textWidth - 4.0f,
                                                           row.getY(), textWidth, row.getHeight());
    g.drawText(text, beside,
               roomRight ? juce::Justification::centredLeft : juce::Justification::centredRight,
               false);
}

void NoteMapView::drawNoteAxis(juce::Graphics& g, juce::Rectangle<float> axis) const
{
    const float width = cellWidth();
    // Only naturals get labels, so a label may be wider than its column, at least 20 units, and
    // spread over the unlabelled sharp columns beside it.
    const float labelWidth = std::max(width, minAxisLabelWidth);
    const auto nameRow = axis.withHeight(12.0f);
    const auto freqRow = axis.withTrimmedTop(12.0f);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
    {
        const int note = midiLow + i;
        if (!isNatural(note))
            continue;
        const float centre = cellsLeft + (static_cast<float>(i) + 0.5f) * width;
        const float x = centre - labelWidth / 2.0f;
        g.setColour(theme::textScale);
        g.setFont(type::value(type::detail));
        g.drawText(noteName(note, octaveOffset), nameRow.withX(x).withWidth(labelWidth),
                   juce::Justification::centred, false);
        g.setColour(theme::textScale.withAlpha(0.65f));
        g.setFont(type::value(type::annotation));
        g.drawText(frequencyLabel(dsp::midiToFreq(static_cast<float>(note))),
                   freqRow.withX(x).withWidth(labelWidth), juce::Justification::centred, false);
    }
}

void NoteMapView::drawCellRows(juce::Graphics& g, juce::Rectangle<float> source,
                               juce::Rectangle<float> reproduce) const
{
    // Subtracting one unit leaves a gap between neighbouring columns, and the width is never below
    // 1.
    const float width = std::max(1.0f, cellWidth() - 1.0f);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
    {
        const auto& cell = cells[static_cast<size_t>(i)];
        const float x = cellX(i);
        if (!columnReached(g, x, width))
            continue;
        const auto sourceCell = source.withX(x).withWidth(width);
        const auto reproduceCell = reproduce.withX(x).withWidth(width);
        if (cell.observed)
        {
            // Source brightness grows with sourceFill, so a fill of 0.5 gives alpha 0.575. The
            // reproduce cell uses its zone's pattern and colour, with alpha 0.25 plus 0.75 times
            // reproduceFill.
            g.setColour(theme::textParam.withAlpha(0.15f + 0.85f * cell.sourceFill));
            g.fillRect(sourceCell);
            TavelornLookAndFeel::fillPattern(
                g, reproduceCell, zoneFill(cell.zone),
                zoneColour(cell.zone).withAlpha(0.25f + 0.75f * cell.reproduceFill));
            continue;
        }
        // Unobserved cells show only dashed top and bottom edges in both rows.
        g.setColour(theme::hairline);
        for (const auto& r : {sourceCell, reproduceCell})
        {
            dashedHorizontal(g, r.getY() + 0.5f, r.getX(), r.getRight(), edgeDash);
            dashedHorizontal(g, r.getBottom() - 0.5f, r.getX(), r.getRight(), edgeDash);
        }
    }
}

void NoteMapView::drawLevelChart(juce::Graphics& g, juce::Rectangle<float> area) const
{
    const bool loudness = levelMode == LevelMode::Loudness;
    const auto captionColumn = area.withWidth(captionWidth);
    // The caption is drawn even when the range is invalid or flat and the chart body is skipped.
    drawCaption(g, captionColumn.withSizeKeepingCentre(captionWidth, 12.0f),
                loudness ? "Loud" : "Level");

    const auto range = chartRange(cells, levelMode);
    if (!range.valid || !(range.top > range.bottom))
        return;

    // The chart runs to the view's right edge, which is why setData extends the chart repaint to
    // getWidth.
    const auto chart = area.withX(cellsLeft).withRight(static_cast<float>(getWidth()));
    // yFor maps range.top to the chart's top and range.bottom to its bottom. For example, with top
    // -10, bottom -40, a height of 60 and v = -25, y is the chart's top plus 30.
    const auto yFor = [&](float v)
    { return chart.getY() + chart.getHeight() * (range.top - v) / (range.top - range.bottom); };

    g.setColour(theme::textScale);
    g.setFont(type::value(type::annotation));
    const auto topText = loudness ? juce::String(range.top, 1) + " sn"
                                  : juce::String(juce::roundToInt(range.top)) + " dB";
    const auto bottomText =
        loudness ? juce::String("0") : juce::String(juce::roundToInt(range.bottom)) + " dB";
    g.drawText(topText, captionColumn.withHeight(11.0f), juce::Justification::topLeft, false);
    g.drawText(bottomText, captionColumn.withTrimmedTop(captionColumn.getHeight() - 11.0f),
               juce::Justification::bottomLeft, false);

    g.setColour(theme::tickArc);
    if (loudness)
    {
        // The loudness grid sits at a quarter, half and three quarters of the top, since the
        // bottom is fixed at 0.
        for (const float share : {0.25f, 0.5f, 0.75f})
            g.drawHorizontalLine(juce::roundToInt(yFor(share * range.top)), chart.getX(),
                                 chart.getRight());
    }
    else
    {
        // dB grid lines fall on multiples of 6 strictly inside the range. For example, bottom -40
        // and top -10 give lines at -36, -30, -24, -18 and -12.
        for (float v = (std::floor(range.bottom / chartGridStepDb) + 1.0f) * chartGridStepDb;
             v < range.top; v += chartGridStepDb)
            g.drawHorizontalLine(juce::roundToInt(yFor(v)), chart.getX(), chart.getRight());
    }

    const float median = chartMedian(cells, levelMode);
    // The median line is drawn only when it lies strictly inside the range.
    if (median > range.bottom && median < range.top)
    {
        g.setColour(theme::textScale.withAlpha(0.8f));
        dashedHorizontal(g, yFor(median), chart.getX(), chart.getRight(), medianDash);
    }

    const float width = std::max(1.0f, cellWidth() - 1.0f);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
    {
        const auto& cell = cells[static_cast<size_t>(i)];
        const float x = cellX(i);
        if (!cell.observed || !columnReached(g, x, width))
            continue;
        const float centreX = x + width / 2.0f;
        const float yCentral = yFor(centralValue(cell, levelMode));
        g.setColour(theme::textScale.withAlpha(0.45f));
        // Each observed column shows a bar from its central value down to the chart's bottom, a
        // one-unit whisker from low to high at the column centre, and a 1.5-unit tick at the
        // central value.
        g.fillRect(juce::Rectangle<float>(x, yCentral, width,
                                          std::max(0.0f, chart.getBottom() - yCentral)));
        const float yLow = yFor(lowValue(cell, levelMode));
        const float yHigh = yFor(highValue(cell, levelMode));
        g.setColour(theme::textParam.withAlpha(0.5f));
        g.fillRect(juce::Rectangle<float>(centreX - 0.5f, std::min(yLow, yHigh), 1.0f,
                                          std::abs(yLow - yHigh)));
        g.setColour(theme::textParam.withAlpha(0.9f));
        g.fillRect(juce::Rectangle<float>(x, yCentral - 0.75f, width, 1.5f));
    }
}

void NoteMapView::paintOverChildren(juce::Graphics& g)
{
    // Drawing here rather than in paint keeps the box above any child components.
    const auto box = hoverBoxBounds();
    if (box.isEmpty())
        return;
    g.setColour(theme::surfaceField.withAlpha(0.94f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(theme::focusRing.withAlpha(0.8f));
    g.drawRoundedRectangle(box, 3.0f, 1.0f);
    g.setColour(theme::textParam);
    g.setFont(type::value(hoverFontHeight));
    g.drawText(hoverText, box, juce::Justification::centred, false);
}

//==============================================================================
void NoteMapView::mouseMove(const juce::MouseEvent& event)
{
    // onHover is optional. It receives -1 whenever the pointer is not over a note column.
    if (onHover)
        onHover(midiForX(event.position.x));
}

void NoteMapView::mouseExit(const juce::MouseEvent&)
{
    // Leaving the view also reports -1, so the owner can clear its hover text.
    if (onHover)
        onHover(-1);
}

} // namespace tavelorn::ui
