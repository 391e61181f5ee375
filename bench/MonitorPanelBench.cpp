#include "BenchSupport.h"
#include "PluginProcessor.h"
#include "dsp/Notes.h"
#include "ui/MonitorPanel.h"
#include "ui/TavelornLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

// One tick of the monitor panel as its 30 Hz timer runs it while the Monitor tab shows: a
// tick's worth of audio (1/30 s at 48 kHz) waiting in both taps, a store holding five minutes
// of played notes over the whole map, eight notes in the waveform rings. The tick drains the
// taps, runs both 8192-point transforms, the map, the texts and the waveform snapshots; the
// "Painted" variant also paints the whole panel at 100 % into an image, as the window's repaint
// would. The "Idle" variant is the tab open with nothing new to show: the same history, but no
// audio between ticks (a host whose transport stopped). The counter "coreShare" is the share
// of one core that work takes at 30 ticks a second.
namespace
{
constexpr int blockSize = 256;
constexpr int ticksPerSecond = 30;
constexpr double historySeconds = 300.0;
constexpr double frameSeconds = 0.085;

void playNote(TavelornAudioProcessor& processor, float midi, double seconds, int& played)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    const double hz = tavelorn::dsp::midiToFreq(midi);
    const int blocks = static_cast<int>(seconds * tavelorn::bench::rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(
                    c, i,
                    0.3f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz *
                                                       (played + i) / tavelorn::bench::rate)));
        played += blockSize;
        juce::MidiBuffer midiBuffer;
        processor.processBlock(buffer, midiBuffer);
    }
}

// Five minutes of confidently tracked notes 12 ... 48, a few frames each.
void loadStore(tavelorn::monitor::MonitorRollingStore& store)
{
    std::mt19937 random{7};
    std::uniform_int_distribution<int> noteDist{12, 48};
    std::uniform_int_distribution<int> lengthDist{3, 12};
    std::uniform_real_distribution<float> levelDist{-40.0f, -12.0f};
    double clock = 0.0;
    while (clock < historySeconds)
    {
        const int note = noteDist(random);
        for (int i = lengthDist(random); i > 0; --i)
        {
            tavelorn::dsp::AnalysisFrame frame;
            clock += frameSeconds;
            frame.activeSeconds = clock;
            frame.voiced = true;
            frame.note = note;
            frame.midi = static_cast<float>(note);
            frame.frequencyHz = tavelorn::dsp::midiToFreq(frame.midi);
            frame.confidence = 0.9f;
            frame.totalDb = levelDist(random);
            frame.subDb = frame.totalDb - 3.0f;
            frame.lowDb = frame.totalDb - 6.0f;
            frame.midDb = frame.totalDb - 18.0f;
            frame.fundamentalDb = frame.totalDb - 2.0f;
            frame.harmonic2Db = frame.totalDb - 9.0f;
            frame.harmonic3Db = frame.totalDb - 15.0f;
            store.addFrame(frame);
        }
    }
}

// One tick as the benchmarks time it. Out of line so that an instruction count can be limited
// to it (valgrind --tool=callgrind --toggle-collect='*panelTick*').
__attribute__((noinline)) void panelTick(tavelorn::ui::MonitorPanel& panel, juce::Image& image,
                                         bool paint)
{
    panel.refresh(true);
    if (paint)
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
    }
}

void runTicks(benchmark::State& state, bool paint, bool playing)
{
    TavelornAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(tavelorn::bench::rate, blockSize);
    processor.prepareToPlay(tavelorn::bench::rate, blockSize);
    int played = 0;
    for (int note = 0; note < 8; ++note)
        playNote(processor, 28.0f + 2.0f * note, 0.45, played);
    processor.monitorService.drainFrames();
    loadStore(processor.monitorService.store);

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    tavelorn::ui::MonitorPanel panel(processor);
    panel.setLookAndFeel(&lookAndFeel);
    panel.setBounds(0, 0, 900, 832);
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);

    const double tickSeconds = 1.0 / ticksPerSecond;
    for (auto _ : state)
    {
        if (playing)
        {
            state.PauseTiming();
            playNote(processor, 40.0f, tickSeconds, played);
            processor.monitorService.drainFrames();
            state.ResumeTiming();
        }

        panelTick(panel, image, paint);
    }
    panel.setLookAndFeel(nullptr);
    state.counters["frames"] = static_cast<double>(processor.monitorService.store.frameCount());
    state.counters["coreShare"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / ticksPerSecond,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MonitorPanelTick(benchmark::State& state)
{
    runTicks(state, false, true);
}

void BM_MonitorPanelTickPainted(benchmark::State& state)
{
    runTicks(state, true, true);
}

void BM_MonitorPanelTickIdle(benchmark::State& state)
{
    runTicks(state, false, false);
}

BENCHMARK(BM_MonitorPanelTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorPanelTickPainted)->Unit(benchmark::kMillisecond);
// The same 90 ticks every run, for instruction counts that compare from build to build.
BENCHMARK(BM_MonitorPanelTick)->Unit(benchmark::kMillisecond)->Iterations(90);
BENCHMARK(BM_MonitorPanelTickPainted)->Unit(benchmark::kMillisecond)->Iterations(90);
BENCHMARK(BM_MonitorPanelTickIdle)->Unit(benchmark::kMillisecond);
// The same 90 ticks every run, for instruction counts that compare from build to build.
BENCHMARK(BM_MonitorPanelTickIdle)->Unit(benchmark::kMillisecond)->Iterations(90);
} // namespace
