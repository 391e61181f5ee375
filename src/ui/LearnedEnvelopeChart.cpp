/*
 * Draws the capture service's learned note envelope inside the shared capture-chart well. On each
 * paint it fetches the template through envelopeOf; without a valid one it shows a single prompt
 * line instead. With one, each valid bucket curve becomes a polyline spanning the full plot width,
 * stroked solid for bucket 0 and with one of two dash patterns otherwise. Each valid curve also
 * adds a legend entry and feeds the longest-duration label. The chart holds only a reference to
 * the service, so the service must outlive it, and every repaint reflects the service's current
 * analysis.
 */
#include "ui/LearnedEnvelopeChart.h"

#include "ui/CaptureChart.h"
#include "ui/PresenceRebuildPanel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <algorithm>
#include <array>

namespace tavelorn::ui
{
namespace
{
// Insets, title row and duration row in logical units; the title row carries the heading on the
// left and the legend on the right.
constexpr int insetX = 6;
constexpr int insetY = 4;
constexpr int titleHeight = 12;
constexpr int durationHeight = 10;
constexpr float curveThickness = 1.4f;

// Indexed by bucket, parallel to bucketNames and to the styles strokeCurve picks (0 solid, 1
// dashMid, any other dashHigh), so a bucket index must stay below 3.
constexpr std::array<const char*, 3> bucketMarks{"---", "- -", "\xc2\xb7 \xc2\xb7"};
constexpr std::array<const char*, 3> bucketNames{"low", "mid", "high"};
// Dash and gap lengths in pixels, passed with a count of 2 so each pattern alternates one dash
// with one gap.
constexpr float dashMid[] = {6.0f, 3.0f};
constexpr float dashHigh[] = {1.5f, 2.5f};

// Point k sits at k / (pointCount - 1) of the width, so the first point is on the left edge and
// the last on the right; a value of 0 lands on the bottom edge and 1 on the top.
juce::Path curvePath(const sub::EnvelopeCurve& curve, juce::Rectangle<float> area)
{
    juce::Path path;
    const auto last = static_cast<float>(sub::EnvelopeCurve::pointCount - 1);
    for (int k = 0; k < sub::EnvelopeCurve::pointCount; ++k)
    {
        const float x = area.getX() + static_cast<float>(k) / last * area.getWidth();
        const float y = area.getBottom() - curve.points[static_cast<size_t>(k)] * area.getHeight();
        if (k == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

// Bucket 0 solid, the others dashed.
void strokeCurve(juce::Graphics& g, const juce::Path& path, size_t bucket)
{
    const juce::PathStrokeType stroke(curveThickness);
    g.setColour(theme::textParam.withAlpha(0.9f));
    if (bucket == 0)
    {
        g.strokePath(path, stroke);
        return;
    }
    juce::Path dashed;
    // Bucket 1 gets the longer dash and any other bucket the short one; createDashedStroke yields
    // an outline shape, which is why it is filled rather than stroked.
    stroke.createDashedStroke(dashed, path, bucket == 1 ? dashMid : dashHigh, 2);
    g.fillPath(dashed);
}

juce::String legendEntry(const sub::EnvelopeCurve& curve, size_t bucket)
{
    // The attack goes through generalFormat and the note count is printed as a whole number;
    // bucket indexes both name arrays.
    return juce::String::fromUTF8(bucketMarks[bucket]) + " " + bucketNames[bucket] + " " +
           generalFormat(curve.attackMs) + "ms atk / " + juce::String(curve.noteCount) + " notes";
}
} // namespace

LearnedEnvelopeChart::LearnedEnvelopeChart(const learn::LearnCaptureService& service)
    : capture(service)
{
    captureChart::drawAsPanelFace(*this);
}

sub::EnvelopeTemplate LearnedEnvelopeChart::envelopeOf(const learn::LearnCaptureService& capture)
{
    return capture.hasAnalysis() ? capture.analysis().envelope : sub::EnvelopeTemplate{};
}

void LearnedEnvelopeChart::paint(juce::Graphics& g)
{
    const auto area = captureChart::drawInParent(g, *this);
    captureChart::paintWell(g, area);
    auto r = area.reduced(insetX, insetY);
    g.setFont(type::value(type::detail));

    const auto envelope = envelopeOf(capture);
    if (!envelope.valid)
    {
        g.setColour(theme::textScale);
        g.drawText("Note envelope (ADSR): learned after Stop & Analyze", r,
                   juce::Justification::centred, true);
        return;
    }

    // The title strip is cut off first; curveArea is copied before the duration strip is taken, so
    // the duration label is drawn over the bottom of the curves' area.
    const auto title = r.removeFromTop(titleHeight);
    const auto curveArea = r.toFloat();
    g.setColour(theme::textScale);
    g.drawText("Learned note envelope", title, juce::Justification::centredLeft, true);

    juce::StringArray legend;
    float longestMs = 0.0f;
    // Buckets keep their own index even when an earlier one is invalid, so each pitch bucket
    // always gets the same dash style and legend name.
    for (size_t b = 0; b < envelope.curves.size(); ++b)
    {
        const auto& curve = envelope.curves[b];
        if (!curve.valid)
            continue;
        longestMs = std::max(longestMs, curve.durationMs);
        legend.add(legendEntry(curve, b));
        strokeCurve(g, curvePath(curve, curveArea), b);
    }
    // strokeCurve left its own colour set, so the legend colour is set again; the legend is
    // right-aligned on the same strip as the title.
    g.setColour(theme::textScale);
    g.drawText(legend.joinIntoString("   "), title, juce::Justification::centredRight, true);
    // Drawn only when some valid curve has a positive duration; the value is truncated, e.g. 249.8
    // ms reads "249 ms".
    if (longestMs > 0.0f)
        g.drawText(juce::String(static_cast<int>(longestMs)) + " ms",
                   r.removeFromBottom(durationHeight), juce::Justification::centredRight, true);
}

} // namespace tavelorn::ui
