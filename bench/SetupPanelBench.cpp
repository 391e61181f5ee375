#include "BenchSupport.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/SubSupportPanel.h"
#include "ui/TavelornLookAndFeel.h"

#include <cmath>

namespace
{
using tavelorn::bench::rate;
constexpr int block = 256;
constexpr double tickHz = 30.0;

void setPlain(TavelornAudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.parameters.getParameter(id.getParamID());
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

/** A plucked bass line: a new note every half second, decaying, with a few partials. */
juce::AudioBuffer<float> bassLine()
{
    return tavelorn::bench::stereoSource(
        [](int channel, double t)
        {
            const double notes[] = {41.2, 55.0, 61.7, 49.0};
            const double local = std::fmod(t, 0.5);
            const double f0 = notes[static_cast<int>(t / 0.5) % 4];
            const double env = std::exp(-local * 4.0);
            double s = 0.0;
            for (int h = 1; h <= 4; ++h)
                s += std::sin(2.0 * M_PI * f0 * h * t + channel * 0.3) / h;
            return 0.4 * env * s;
        });
}

/** One setup-panel tick as the 30 Hz timer runs it while the tab shows: drain the taps
    (filled by the 1/30 s of audio before it, outside the timing), compute the three spectra,
    update the caches and readouts (argument 0), then repaint the whole panel with all six
    engines on (argument 1). */
void BM_SetupPanelTick(benchmark::State& state)
{
    TavelornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    for (const auto* id : {&tavelorn::params::subEnabled, &tavelorn::params::harmEnabled,
                           &tavelorn::params::satEnabled, &tavelorn::params::presenceEnabled,
                           &tavelorn::params::compEnabled, &tavelorn::params::wideEnabled})
        setPlain(processor, *id, 1.0f);

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    tavelorn::ui::SubSupportPanel panel(processor);
    panel.setLookAndFeel(&lookAndFeel);
    panel.setBounds(0, 0, 900, 1092);
    // A native window on this platform renders into an opaque RGB image.
    juce::Image image(juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);

    const auto source = bassLine();
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const int samplesPerTick = static_cast<int>(rate / tickHz);
    int position = 0;
    int due = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (due += samplesPerTick; due >= block; due -= block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, source, c, position, block);
            position = (position + block) % (source.getNumSamples() - block);
            processor.processBlock(buffer, midi);
        }
        state.ResumeTiming();
        panel.refresh(true);
        if (state.range(0) == 1)
        {
            juce::Graphics g(image);
            panel.paintEntireComponent(g, true);
        }
    }
    panel.setLookAndFeel(nullptr);
    // Share of one core at 30 ticks a second.
    state.counters["corePct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (tickHz * 100.0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetupPanelTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
