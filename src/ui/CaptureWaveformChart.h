#pragma once

#include "learn/LearnCaptureService.h"
#include "ui/CaptureChart.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavelorn::ui
{
/** The capture panel's overview: the captured segments' waveform in alternating stripes;
    without captured audio but with an analysis, what the learned data drives and whether
    each target is on; with neither, how to start. Message thread only. */
class CaptureWaveformChart : public juce::Component
{
public:
    /** The least height: the drives' header, caption and four rows. */
    static constexpr int minHeight = 108;

    CaptureWaveformChart(const learn::LearnCaptureService& capture,
                         const juce::AudioProcessorValueTreeState& parameters,
                         const captureChart::BuiltCorrection& correction);

    void paint(juce::Graphics&) override;

    /** How many of the four drive rows a chart of these bounds has room for under its
        header. */
    static int driveRowsThatFit(juce::Rectangle<int> bounds);

private:
    void paintSegments(juce::Graphics&, juce::Rectangle<int> area, long long total) const;
    void paintDrives(juce::Graphics&, juce::Rectangle<int> area) const;
    void paintHowToStart(juce::Graphics&, juce::Rectangle<int> area) const;
    /** A module switch as the drives list shows it. */
    bool switchOn(const juce::ParameterID& id) const;

    const learn::LearnCaptureService& capture;
    const juce::AudioProcessorValueTreeState& parameters;
    const captureChart::BuiltCorrection& correction;
};

} // namespace tavelorn::ui
