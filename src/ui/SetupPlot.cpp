/*
 * Implements the helpers the Setup tab's plots share: painting a status line over a well with an
 * optional centred empty-state text, building the matching Parts, diffing two part lists into the
 * areas to repaint, the 20 Hz to 1 kHz log axis, and the text pieces status lines are built from.
 * A plot's parts and paint functions must agree, since the parts decide which pixels a tick
 * repaints.
 */
#include "ui/SetupPlot.h"

#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui::setupPlot
{
namespace
{
juce::Font statusFont()
{
    return type::value(type::detail);
}
} // namespace

juce::RectangleList<int> changedAreas(const Parts& before, const Parts& after)
{
    juce::RectangleList<int> areas;
    // Parts are paired by position, so a plot must list them in a stable order; a differing pair
    // adds both its old and new area so stale pixels are cleared and new ones drawn.
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i)
    {
        const bool hadPart = i < before.size();
        const bool hasPart = i < after.size();
        if (hadPart && hasPart && before[i] == after[i])
            continue;
        // Past the shorter list only one side exists: a part that went adds its old area, one that
        // came its new area.
        if (hadPart)
            areas.add(before[i].area);
        if (hasPart)
            areas.add(after[i].area);
    }
    return areas;
}

float xForFreq(float left, float width, float hz)
{
    // Clamped to the axis, then logarithmic: 20 Hz gives left, 1 kHz gives left + width, and about
    // 141 Hz, their geometric mean, gives the middle.
    const float f = juce::jlimit(lowEdgeHz, highEdgeHz, hz);
    return left + width * std::log(f / lowEdgeHz) / std::log(highEdgeHz / lowEdgeHz);
}

juce::Rectangle<int> belowStatusLine(juce::Rectangle<int> plot)
{
    return plot.withTrimmedTop(statusLineHeight);
}

Part statusPart(juce::Rectangle<int> plot, const juce::String& text)
{
    return {plot.withHeight(statusLineHeight).expanded(0, 1), {}, text};
}

juce::Rectangle<int> columnAround(float x, float reach, juce::Rectangle<int> well)
{
    // Floor and ceil take in partly covered pixels, and one extra pixel per side covers
    // antialiasing: x = 50.3 with reach 2 gives columns 47 to 54.
    return juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::floor(x - reach)) - 1, well.getY(),
        static_cast<int>(std::ceil(x + reach)) + 1, well.getBottom());
}

float flag(bool b)
{
    return b ? 1.0f : 0.0f;
}

Parts singleWellParts(juce::Rectangle<int> plot, const Texts& texts)
{
    Parts parts{statusPart(plot, texts.status)};
    if (texts.firstWell.isNotEmpty())
        parts.push_back({belowStatusLine(plot), {}, texts.firstWell});
    return parts;
}

std::optional<juce::Rectangle<int>> paintSingleWell(juce::Graphics& g, juce::Rectangle<int> plot,
                                                    const Texts& texts)
{
    const auto well = paintStatusLine(g, plot, texts.status);
    // The well is painted even when empty, with the empty-state text drawn over it; the nullopt
    // return then tells the caller to draw no data.
    paintWell(g, well);
    if (texts.firstWell.isEmpty())
        return well;
    paintEmptyState(g, well, texts.firstWell);
    return std::nullopt;
}

juce::Rectangle<int> paintStatusLine(juce::Graphics& g, juce::Rectangle<int> plot,
                                     const juce::String& text)
{
    // plot is a copy, so taking the line off its top leaves the rest to return.
    const auto line = plot.removeFromTop(statusLineHeight);
    g.setColour(theme::textMuted);
    g.setFont(statusFont());
    // Status lines end in an ellipsis when too long; drawSmallText draws without one.
    g.drawText(text, line, juce::Justification::centredLeft, true);
    return plot;
}

void paintEmptyState(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    g.setColour(theme::textMuted);
    g.setFont(statusFont());
    g.drawText(text, area, juce::Justification::centred, true);
}

void paintWell(juce::Graphics& g, juce::Rectangle<int> area)
{
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);
}

void drawSmallText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                   juce::Colour colour, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(type::value(type::annotation));
    g.drawText(text, box, justification, false);
}

juce::String truncatedHz(float hz)
{
    // Casts toward zero: 99.9 gives "99".
    return juce::String(static_cast<int>(hz));
}

const juce::String& dot()
{
    static const juce::String text = juce::String::fromUTF8("\xc2\xb7");
    return text;
}

const juce::String& clauseGap()
{
    static const juce::String text = "   " + dot() + "   ";
    return text;
}

void Polyline::add(float x, float y)
{
    if (started)
        path.lineTo(x, y);
    else
        path.startNewSubPath(x, y);
    started = true;
}

} // namespace tavelorn::ui::setupPlot
