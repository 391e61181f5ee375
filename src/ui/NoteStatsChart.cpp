/*
 * Paints the capture panel's per-note statistics from a capture service and a built correction,
 * both held by reference and read again at each paint. paint fills the well, then shows only a
 * message until the service has an analysis; after that it draws the header from headerText and,
 * when the correction is valid and chartBounds leaves enough height, the correction chart.
 * paintCorrectionChart takes its vertical range from phonScaleFor, maps phon to y, and draws the
 * reference line, one bar per table note through paintNoteBar, and names under C, E and G.
 */
#include "ui/NoteStatsChart.h"

#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <algorithm>

namespace tavelorn::ui
{
namespace
{
using namespace captureChart;

// Header, chart, note names; a chart this low or lower is not drawn.
constexpr int insetX = 8;
constexpr int insetY = 6;
constexpr int headerHeight = 16;
constexpr int labelHeight = 14;
constexpr int minReadableChartHeight = 20;
// The phon scale: the observed notes' range with this margin, at least this span.
constexpr float marginPhon = 1.5f;
constexpr float minSpanPhon = 12.0f;
// A correction beyond this many phon either way shows as a boost or a cut.
constexpr float correctionShownPhon = 1.0f;
// Least width a note name gets under its bar.
constexpr float minLabelWidth = 20.0f;

void paintReferenceLine(juce::Graphics& g, juce::Rectangle<float> chart, float y)
{
    // Five units of dash, three of gap; the 2 passed below is this array's length.
    const float dashes[] = {5.0f, 3.0f};
    g.setColour(theme::dataReference.withAlpha(0.9f));
    g.drawDashedLine({chart.getX(), y, chart.getRight(), y}, dashes, 2, 1.2f);
}
} // namespace

NoteStatsChart::NoteStatsChart(const learn::LearnCaptureService& service,
                               const BuiltCorrection& built)
    : capture(service)
    , correction(built)
{
    captureChart::drawAsPanelFace(*this);
}

void NoteStatsChart::paint(juce::Graphics& g)
{
    const auto area = captureChart::drawInParent(g, *this);
    paintWell(g, area);
    auto r = area.reduced(insetX, insetY);

    // headerText reads capture.analysis(), so it must only run after this check.
    if (!capture.hasAnalysis())
    {
        g.setColour(theme::textScale);
        g.setFont(type::value(type::message));
        g.drawText("Per-note statistics appear here after Stop & Analyze", r,
                   juce::Justification::centred, true);
        return;
    }

    g.setColour(theme::textParam);
    g.setFont(type::value(type::readout));
    // This consumes r only for the header; chartBounds recomputes from area with the same insets
    // and header height, so the chart lands directly below this row.
    g.drawText(headerText(), r.removeFromTop(headerHeight), juce::Justification::centredLeft, true);

    const auto chart = chartBounds(area);
    if (correction.valid && !chart.isEmpty())
        paintCorrectionChart(g, chart);
}

juce::String NoteStatsChart::headerText() const
{
    const auto& analysis = capture.analysis();
    const auto dot = clauseGap();
    juce::String header = "Analyzed " + oneDecimal(analysis.seconds) + "s";
    // A negative first note leaves the range clause out.
    if (analysis.observedRange.first >= 0)
        header << dot << "Observed range " << noteName(analysis.observedRange.first) << " - "
               << noteName(analysis.observedRange.second);
    if (correction.valid)
        header << dot << "deviation " << oneDecimal(correction.table.phonSpreadBefore) << " -> "
               << oneDecimal(correction.table.phonSpreadAfter) << " phon";
    if (analysis.modelCompared)
    {
        header << dot << juce::String::fromUTF8("model \xce\x94 ")
               << oneDecimal(analysis.modelDeviationMeanPhon);
        // A negative max note drops only the parenthesised maximum; the mean is still shown.
        if (analysis.modelDeviationMaxNote >= 0)
            header << " (max " << oneDecimal(analysis.modelDeviationMaxPhon) << " @ "
                   << noteName(analysis.modelDeviationMaxNote) << ")";
        header << " phon";
    }
    return header;
}

juce::Rectangle<int> NoteStatsChart::chartBounds(juce::Rectangle<int> bounds)
{
    auto chart = bounds.reduced(insetX, insetY);
    chart.removeFromTop(headerHeight);
    chart.removeFromBottom(labelHeight);
    // Example: 100-high bounds keep 100 - 12 - 16 - 14 = 58 rows; under 20 the result is empty,
    // and paint then skips the chart.
    return chart.getHeight() < minReadableChartHeight ? juce::Rectangle<int>() : chart;
}

std::optional<NoteStatsChart::PhonScale>
NoteStatsChart::phonScaleFor(const learn::CorrectionTable& table)
{
    bool any = false;
    // Sentinels: the return below leaves them unused unless an observed note replaced them.
    float hi = -1.0e9f;
    float lo = 1.0e9f;
    for (const auto& note : table.notes)
        if (note.observed)
        {
            any = true;
            hi = std::max(hi, note.phonHigh);
            lo = std::min(lo, note.phonLow);
        }
    if (!any)
        return std::nullopt;
    hi += marginPhon;
    lo -= marginPhon;
    if (hi - lo < minSpanPhon)
        lo = hi - minSpanPhon;
    return PhonScale{hi, lo};
}

void NoteStatsChart::paintCorrectionChart(juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    const auto& table = correction.table;
    const auto scale = phonScaleFor(table);
    if (!scale)
        return;
    const float hi = scale->hi;
    const float lo = scale->lo;
    const auto chart = bounds.toFloat();
    // hi maps to the chart's top and lo to its bottom; with 75.5 and 63.5 over 120 rows, 69.5
    // lands 60 below the top. The scale's span of at least 12 keeps the divisor nonzero.
    const auto y = [&](float v) { return chart.getY() + (hi - v) / (hi - lo) * chart.getHeight(); };
    // A scale exists only if some note was observed, so notes is not empty here.
    const float w = chart.getWidth() / static_cast<float>(table.notes.size());

    // Drawn only strictly inside the scale, so the line never sits on or past the chart's edge.
    if (lo < table.referencePhon && table.referencePhon < hi)
        paintReferenceLine(g, chart, y(table.referencePhon));

    // The row chartBounds took off the bottom, directly under the chart.
    const juce::Rectangle<float> labels{chart.getX(), chart.getBottom(), chart.getWidth(),
                                        static_cast<float>(labelHeight)};
    for (size_t i = 0; i < table.notes.size(); ++i)
    {
        const auto& note = table.notes[i];
        const float x = chart.getX() + static_cast<float>(i) * w;
        if (note.observed)
            paintNoteBar(g, note, {x, chart.getY(), w, chart.getHeight()}, y(note.phon),
                         y(note.phonHigh), y(note.phonLow));
        // Each table index maps to a MIDI note from midiLow, so unobserved notes keep their column
        // and their name even without a bar.
        const int midi = table.midiLow + static_cast<int>(i);
        if (isLabelNote(midi))
        {
            g.setColour(theme::textScale);
            g.setFont(type::value(type::detail));
            g.drawText(noteName(midi), labels.withX(x).withWidth(std::max(w, minLabelWidth)),
                       juce::Justification::centredLeft, true);
        }
    }
}

void NoteStatsChart::paintNoteBar(juce::Graphics& g, const learn::NoteCorrection& note,
                                  juce::Rectangle<float> column, float top, float rangeTop,
                                  float rangeBottom)
{
    // The bar rises from the chart's bottom to the note's loudness; its fill says whether
    // the correction boosts it, cuts it or leaves it.
    const float x = column.getX();
    const float w = column.getWidth();
    // Half a unit in on each side leaves a gap between neighbours; the height clamps at 0 when top
    // lies below the column.
    const juce::Rectangle<float> bar{x + 0.5f, top, std::max(1.0f, w - 1.0f),
                                     std::max(0.0f, column.getBottom() - top)};
    // Example: a correction of 1.5 hatches as a boost, -2 dots as a cut, -0.4 stays solid.
    const bool boost = note.harmCorrection > correctionShownPhon;
    const bool over = note.harmCorrection < -correctionShownPhon;
    const auto fill = boost  ? TavelornLookAndFeel::Fill::Hatch
                      : over ? TavelornLookAndFeel::Fill::Dots
                             : TavelornLookAndFeel::Fill::Solid;
    const auto colour = boost ? theme::corrBoost : over ? theme::corrOver : theme::corrOk;
    TavelornLookAndFeel::fillPattern(g, bar, fill, colour.withAlpha(0.6f));
    // The note's spread, from its 10th to its 90th percentile.
    g.setColour(theme::textParam.withAlpha(0.5f));
    g.drawLine(x + w / 2.0f, rangeTop, x + w / 2.0f, rangeBottom, 1.0f);
}

bool NoteStatsChart::isLabelNote(int midi)
{
    // C, E and G of every octave: enough names to read the chart by, never crowded.
    const int pitchClass = ((midi % 12) + 12) % 12;
    return pitchClass == 0 || pitchClass == 4 || pitchClass == 7;
}

} // namespace tavelorn::ui
