/*
 * Paints one of three views: the captured waveform when any segment holds peak points, the drives
 * list when there is only an analysis, and a how-to-start text otherwise. Segments get horizontal
 * stripes in proportion to their point counts, and each pixel column draws one min/max peak line.
 * The drives rows come from the shared correction table and the module switches read from the
 * parameter tree. Rows are dropped from the bottom when the chart is too short. The layout
 * constants are tied to minHeight by a compile-time check.
 */
#include "ui/CaptureWaveformChart.h"

#include "Parameters.h"
#include "ui/PresenceRebuildPanel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
using namespace captureChart;

// A segment's peaks reach this share of the height either way from the centre line.
constexpr float peakHeightShare = 0.48f;
// Without a capture: a title and two lines of how to start.
constexpr int startInsetX = 16;
constexpr int startInsetY = 8;
constexpr int startTitleHeight = 18;
constexpr int startTextHeight = 30;
// The drives: header, caption, then one line per drive in four columns.
constexpr int drivesInsetX = 12;
constexpr int drivesInsetY = 8;
constexpr int drivesHeaderHeight = 16;
constexpr int drivesCaptionGap = 2;
constexpr int drivesCaptionHeight = 14;
constexpr int driveRowHeight = 15;
constexpr int driveRowCount = 4;
constexpr int driveLabelWidth = 78;
constexpr int driveValueWidth = 128;
constexpr int driveTargetWidth = 64;
// 2*8 + 16 + 2 + 14 + 4*15 = 108, so a chart at minHeight fits all four drive rows.
static_assert(CaptureWaveformChart::minHeight == 2 * drivesInsetY + drivesHeaderHeight +
                                                     drivesCaptionGap + drivesCaptionHeight +
                                                     driveRowCount * driveRowHeight);

struct DriveRow
{
    juce::String label;
    juce::String value;
    juce::String target;
    bool enabled = false;
};

juce::String drivesHeader(const learn::LearnResult& analysis)
{
    juce::String header = "CAPTURE   " + generalFormat(analysis.seconds) + " s";
    // A negative first note means no range was observed, and the header then shows only the
    // length.
    if (analysis.observedRange.first >= 0)
        header << clauseGap() << noteName(analysis.observedRange.first) << "-"
               << noteName(analysis.observedRange.second);
    return header;
}

void paintDriveRow(juce::Graphics& g, juce::Rectangle<int> line, const DriveRow& row)
{
    g.setColour(theme::textParam);
    // Label, value and target each take a fixed width from the left; the on/off status gets what
    // remains.
    g.drawText(row.label, line.removeFromLeft(driveLabelWidth), juce::Justification::centredLeft,
               true);
    g.setColour(theme::textScale);
    g.drawText(row.value, line.removeFromLeft(driveValueWidth), juce::Justification::centredLeft,
               true);
    g.drawText("-> " + row.target, line.removeFromLeft(driveTargetWidth),
               juce::Justification::centredLeft, true);
    g.setColour(row.enabled ? theme::textParam : theme::textMuted);
    g.drawText(row.enabled ? "(on)" : "(off)", line, juce::Justification::centredLeft, true);
}
} // namespace

CaptureWaveformChart::CaptureWaveformChart(const learn::LearnCaptureService& service,
                                           const juce::AudioProcessorValueTreeState& tree,
                                           const BuiltCorrection& built)
    : capture(service)
    , parameters(tree)
    , correction(built)
{
    captureChart::drawAsPanelFace(*this);
}

void CaptureWaveformChart::paint(juce::Graphics& g)
{
    const auto area = captureChart::drawInParent(g, *this);
    paintWell(g, area);

    // Peak points over all segments; a capture whose segments are all empty falls through to the
    // drives or the start text.
    long long total = 0;
    for (const auto& segment : capture.segments())
        total += static_cast<long long>(segment.peakMin.size());
    if (total > 0)
        paintSegments(g, area, total);
    else if (capture.hasAnalysis())
        paintDrives(g, area);
    else
        paintHowToStart(g, area);
}

void CaptureWaveformChart::paintSegments(juce::Graphics& g, juce::Rectangle<int> area,
                                         long long total) const
{
    const auto& segments = capture.segments();
    const int width = area.getWidth();
    const float height = static_cast<float>(area.getHeight());
    const float centre = static_cast<float>(area.getY()) + height * 0.5f;
    long long before = 0;
    for (size_t s = 0; s < segments.size(); ++s)
    {
        const auto& segment = segments[s];
        const auto points = static_cast<long long>(segment.peakMin.size());
        if (points == 0)
            continue;
        // Edges come from running totals, so slices abut without gaps. Example: width 300 with
        // segments of 100 and 200 points gives columns 0..100 and 100..300. The products are done
        // in long long.
        const int x0 = static_cast<int>(width * before / total);
        const int x1 = static_cast<int>(width * (before + points) / total);
        before += points;
        const int sliceWidth = x1 - x0;
        // Alternating stripes mark where one segment ends and the next begins.
        g.setColour(s % 2 == 0 ? theme::stripeA : theme::stripeB);
        g.fillRect(area.getX() + x0, area.getY(), sliceWidth, area.getHeight());
        g.setColour(theme::textScale.withAlpha(0.75f));
        for (int x = x0; x < x1; ++x)
        {
            // Each column picks one peak point by its share of the slice. Example: 100 columns
            // over 400 points, so column 10 has share 0.1 and reads point 40. The clamp keeps k
            // within the points.
            const double share = static_cast<double>(x - x0) / std::max(1, sliceWidth);
            const auto k = static_cast<size_t>(std::clamp(
                static_cast<long long>(share * static_cast<double>(points)), 0LL, points - 1));
            // A peak of 1 reaches 0.48 of the height above the centre; screen y grows downward, so
            // peakMax sets the top.
            const float top = centre - segment.peakMax[k] * peakHeightShare * height;
            // At least one pixel tall, so flat or silent stretches still show a line.
            const float bottom =
                std::max(centre - segment.peakMin[k] * peakHeightShare * height, top + 1.0f);
            g.drawVerticalLine(area.getX() + x, top, bottom);
        }
    }
}

void CaptureWaveformChart::paintHowToStart(juce::Graphics& g, juce::Rectangle<int> area) const
{
    auto inner = area.reduced(startInsetX, startInsetY);
    g.setColour(theme::textParam);
    g.setFont(type::value(type::readout));
    g.drawText("No measurement yet", inner.removeFromTop(startTitleHeight),
               juce::Justification::centredLeft, true);
    g.setColour(theme::textScale);
    g.setFont(type::value(type::detail));
    g.drawFittedText("Play your bass and press RECORD NEW above - the capture becomes the "
                     "reference that drives SUB level, envelope, HARM and EQ correction. Or just "
                     "play: AUTO REC collects a measurement automatically (locally only) - then "
                     "press Apply.",
                     inner.removeFromTop(startTextHeight), juce::Justification::topLeft, 2);
}

void CaptureWaveformChart::paintDrives(juce::Graphics& g, juce::Rectangle<int> area) const
{
    auto r = area.reduced(drivesInsetX, drivesInsetY);
    g.setColour(theme::textParam);
    g.setFont(type::label(type::caption, type::capsTracking));
    g.drawText(drivesHeader(capture.analysis()), r.removeFromTop(drivesHeaderHeight),
               juce::Justification::centredLeft, true);
    r.removeFromTop(drivesCaptionGap);
    g.setColour(theme::textMuted);
    g.setFont(type::label(type::detail, type::capsTracking));
    g.drawText("DRIVES", r.removeFromTop(drivesCaptionHeight), juce::Justification::centredLeft,
               true);

    // Both start at 0, so an empty table shows +0.0 and -0.0; cuts are the negative corrections
    // taken as positive sizes.
    float maxBoost = 0.0f;
    float maxCut = 0.0f;
    for (const auto& note : correction.table.notes)
    {
        maxBoost = std::max(maxBoost, note.harmCorrection);
        maxCut = std::max(maxCut, -note.harmCorrection);
    }
    const float reference = correction.table.levelReference;
    const std::array<DriveRow, driveRowCount> rows{{
        {"Level ref", oneDecimal(reference > 0.0f ? 20.0 * std::log10(reference) : -120.0) + " dB",
         "SUB", switchOn(params::subEnabled)},
        {"Envelope", juce::String(3) + " buckets", "SUB", switchOn(params::subEnabled)},
        {"Harmonics", "+" + oneDecimal(maxBoost) + " phon max", "HARM",
         switchOn(params::harmEnabled)},
        {"EQ cut", "-" + oneDecimal(maxCut) + " phon max", "EQ", switchOn(params::presenceEnabled)},
    }};

    g.setFont(type::value(type::detail));
    // The count comes from the full area, not the inset r. Example: an area 93 high leaves 93 - 48
    // = 45 for rows, so 3 rows are shown.
    const int shown = driveRowsThatFit(area);
    for (int i = 0; i < shown; ++i)
        paintDriveRow(g, r.removeFromTop(driveRowHeight), rows[static_cast<size_t>(i)]);
}

int CaptureWaveformChart::driveRowsThatFit(juce::Rectangle<int> bounds)
{
    const int rowsHeight = bounds.getHeight() - 2 * drivesInsetY - drivesHeaderHeight -
                           drivesCaptionGap - drivesCaptionHeight;
    // A very short chart gives a negative row height, which the clamp turns into 0 rows.
    return std::clamp(rowsHeight / driveRowHeight, 0, driveRowCount);
}

bool CaptureWaveformChart::switchOn(const juce::ParameterID& id) const
{
    const auto* raw = parameters.getRawParameterValue(id.getParamID());
    // A parameter the tree doesn't hold shows as off.
    return raw != nullptr && params::isOn(raw->load());
}

} // namespace tavelorn::ui
