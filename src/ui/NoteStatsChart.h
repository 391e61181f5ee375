#pragma once

#include "learn/LearnCaptureService.h"
#include "ui/CaptureChart.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tavelorn::ui
{
/** The capture panel's per-note statistics: a header of what the analysis found, over a bar
    per note from its loudness down, filled by whether the correction boosts it, cuts it or
    leaves it, with its spread and the reference level. Message thread only. */
class NoteStatsChart : public juce::Component
{
public:
    /** The least height: the header over a per-note chart with its note names. */
    static constexpr int minHeight = 100;

    NoteStatsChart(const learn::LearnCaptureService& capture,
                   const captureChart::BuiltCorrection& correction);

    void paint(juce::Graphics&) override;

    /** "Analyzed 15.2s · Observed range D1 - F#1 · deviation ... · model Δ ..." */
    juce::String headerText() const;
    /** Where the per-note chart goes in a statistics chart of these bounds, between the
        header and the note names; empty when it would be too low to read. */
    static juce::Rectangle<int> chartBounds(juce::Rectangle<int> bounds);

    /** The chart's phon range, top and bottom. */
    struct PhonScale
    {
        float hi = 0.0f;
        float lo = 0.0f;
    };
    /** Nothing when no note was observed. */
    static std::optional<PhonScale> phonScaleFor(const learn::CorrectionTable& table);
    static bool isLabelNote(int midi);

private:
    /** The per-note chart of the correction table in its bounds. */
    void paintCorrectionChart(juce::Graphics&, juce::Rectangle<int> chart) const;
    static void paintNoteBar(juce::Graphics&, const learn::NoteCorrection& note,
                             juce::Rectangle<float> column, float top, float rangeTop,
                             float rangeBottom);

    const learn::LearnCaptureService& capture;
    const captureChart::BuiltCorrection& correction;
};

} // namespace tavelorn::ui
