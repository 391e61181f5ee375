#include "BenchSupport.h"

#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "support/RepaintRecorder.h"

#include <cmath>
#include <memory>

// One 30 Hz tick of the whole editor as its window runs it with a tab showing: a tick's worth
// of a plucked bass line (1/30 s at 48 kHz) goes through the processor outside the timing;
// the tick runs the status bar's and the shown panel's refresh, then repaints what they asked
// for into an opaque image as the window does, the surface texture included. Argument 0 picks
// the tab (0 Monitor, 1 Setup), argument 1 the engines (0 all off, as a fresh instance; 1 all
// on). The counter "corePct" is the percentage of one core that work takes at 30 ticks a second;
// "repaintPct" the share of the window repainted per tick.
namespace
{
using tavelorn::bench::rate;
constexpr int block = 256;
constexpr double tickHz = 30.0;

juce::AudioBuffer<float> bassLine()
{
    return tavelorn::bench::stereoSource(
        [](int channel, double t)
        {
            const double notes[] = {41.2, 55.0, 61.7, 49.0};
            const double local = std::fmod(t, 0.25);
            const double f0 = notes[static_cast<int>(t / 0.25) % 4];
            const double env = std::exp(-local * 6.0);
            double s = 0.0;
            for (int h = 1; h <= 4; ++h)
                s += std::sin(2.0 * M_PI * f0 * h * t + channel * 0.3) / h;
            return 0.4 * env * s;
        });
}

void setPlain(TavelornAudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.parameters.getParameter(id.getParamID());
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void BM_EditorTick(benchmark::State& state)
{
    const auto tab = state.range(0) == 1 ? tavelorn::ui::Tab::Setup : tavelorn::ui::Tab::Monitor;
    TavelornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    if (state.range(1) == 1)
        for (const auto* id : {&tavelorn::params::subEnabled, &tavelorn::params::harmEnabled,
                               &tavelorn::params::satEnabled, &tavelorn::params::presenceEnabled,
                               &tavelorn::params::compEnabled, &tavelorn::params::wideEnabled})
            setPlain(processor, *id, 1.0f);
    processor.parameters.state.setProperty("uiWindowW", 900, nullptr);
    processor.parameters.state.setProperty("uiWindowH", 1176, nullptr);

    auto editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    editor->selectTab(tab);
    editor->setVisible(true);
    // A native window on this platform renders into an opaque RGB image.
    juce::Image window(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g(window);
        editor->paintEntireComponent(g, true);
    }
    auto recorder = std::make_unique<tavelorn::test::RepaintRecorder>(*editor);

    const auto source = bassLine();
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const int samplesPerTick = static_cast<int>(rate / tickHz);
    int position = 0;
    int due = 0;
    juce::uint32 clockMs = 1000;
    double repainted = 0.0;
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
        recorder->clear();
        clockMs += 33;
        state.ResumeTiming();

        editor->getStatusBar().refresh(clockMs);
        editor->getMonitorPanel().refresh(tab == tavelorn::ui::Tab::Monitor);
        editor->getSetupPanel().refresh(tab == tavelorn::ui::Tab::Setup);
        recorder->repaintInto(window);

        state.PauseTiming();
        repainted += recorder->coveredShare();
        state.ResumeTiming();
    }
    recorder.reset();
    editor.reset();
    state.counters["corePct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (tickHz * 100.0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["repaintPct"] = 100.0 * repainted / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditorTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"setup", "engines"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The window's repaint alone: what a tick asked for is repainted into the window's picture.
// Out of line so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect='*repaintFrame*').
__attribute__((noinline)) void repaintFrame(const tavelorn::test::RepaintRecorder& recorder,
                                            juce::Image& window)
{
    recorder.repaintInto(window);
}

// One frame of the window's repaint with the Monitor tab showing while a bass line plays and
// every engine is on: the audio, the timers' refreshes and the collection of the areas they
// asked for run outside the timing; the timing holds only the repaint of those areas (cleared,
// then the editor painted under them, the surface texture included). Argument 0 is the UI
// scale in percent, argument 1 the window picture's format (0 RGB as in the snapshots, 1 ARGB
// as a window on an X display with shared memory renders into). The counter "corePct" is the
// percentage of one core the repaints take at 30 frames a second, "repaintPct" the share of
// the window repainted per frame.
void BM_EditorRepaintFrame(benchmark::State& state)
{
    TavelornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    for (const auto* id : {&tavelorn::params::subEnabled, &tavelorn::params::harmEnabled,
                           &tavelorn::params::satEnabled, &tavelorn::params::presenceEnabled,
                           &tavelorn::params::compEnabled, &tavelorn::params::wideEnabled})
        setPlain(processor, *id, 1.0f);
    processor.parameters.state.setProperty("uiWindowW", 900, nullptr);
    processor.parameters.state.setProperty("uiWindowH", 1176, nullptr);

    auto editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    editor->setUiScale(static_cast<int>(state.range(0)));
    editor->selectTab(tavelorn::ui::Tab::Monitor);
    editor->setVisible(true);
    const auto format = state.range(1) == 1 ? juce::Image::ARGB : juce::Image::RGB;
    juce::Image window(format, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g(window);
        editor->paintEntireComponent(g, true);
    }
    auto recorder = std::make_unique<tavelorn::test::RepaintRecorder>(*editor);

    const auto source = bassLine();
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const int samplesPerTick = static_cast<int>(rate / tickHz);
    int position = 0;
    int due = 0;
    juce::uint32 clockMs = 1000;
    int tick = 0;
    double repainted = 0.0;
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
        recorder->clear();
        clockMs += 33;
        editor->getStatusBar().refresh(clockMs);
        editor->getMonitorPanel().refresh(true);
        // The capture panel's timer runs at half the rate.
        if (tick++ % 2 == 0)
            editor->getCapturePanel().tick();
        repainted += recorder->coveredShare();
        state.ResumeTiming();

        repaintFrame(*recorder, window);
    }
    recorder.reset();
    editor.reset();
    state.counters["corePct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (tickHz * 100.0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["repaintPct"] = 100.0 * repainted / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditorRepaintFrame)
    ->ArgsProduct({{100, 150}, {0, 1}})
    ->ArgNames({"scale", "argb"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// The same 90 frames every run, for instruction counts that compare from build to build.
BENCHMARK(BM_EditorRepaintFrame)
    ->ArgsProduct({{100, 150}, {0, 1}})
    ->ArgNames({"scale", "argb"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(90);
} // namespace
