/*
 * Small helpers shared by the capture panel's charts: they make a chart paint as part of its
 * parent's face, draw its well, and format note names, one-decimal numbers and the separator
 * between header clauses.
 */
#include "ui/CaptureChart.h"

#include "dsp/Notes.h"
#include "ui/TavelornLookAndFeel.h"

namespace tavelorn::ui::captureChart
{
void drawAsPanelFace(juce::Component& chart)
{
    chart.setInterceptsMouseClicks(false, false);
    chart.setPaintingIsUnclipped(true);
}

juce::Rectangle<int> drawInParent(juce::Graphics& g, const juce::Component& chart)
{
    // Negating the chart's position makes drawing happen in the parent's coordinates, where the
    // returned bounds hold.
    g.setOrigin(-chart.getPosition());
    return chart.getBounds();
}

void paintWell(juce::Graphics& g, juce::Rectangle<int> area)
{
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);
}

juce::String noteName(int note)
{
    return juce::String(dsp::midiNoteName(note, 0));
}

juce::String oneDecimal(double value)
{
    return juce::String(value, 1);
}

juce::String clauseGap()
{
    // The bytes are read as UTF-8, so the separator survives as one character.
    return juce::String::fromUTF8("   \xc2\xb7   ");
}

} // namespace tavelorn::ui::captureChart
