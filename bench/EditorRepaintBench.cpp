#include "PluginBenchSupport.h"

#include "PluginEditor.h"
#include "support/EditorOpening.h"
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

// A processor and its editor open on a tab, painted once whole into the window's picture,
// with a recorder of the areas later ticks ask to repaint.
struct EditorRig
{
    TavelornAudioProcessor processor;
    std::unique_ptr<TavelornAudioProcessorEditor> editor;
    juce::Image window;
    std::unique_ptr<tavelorn::test::RepaintRecorder> recorder;
    tavelorn::bench::TickFeeder feeder{tavelorn::bench::pluckedBassLine(0.25, 6.0), block, tickHz};
    juce::uint32 clockMs = 1000;

    EditorRig(bool enginesOn, tavelorn::ui::Tab tab, int scalePct, juce::Image::PixelFormat format)
    {
        tavelorn::bench::prepareWithEngines(processor, block, enginesOn);
        editor = tavelorn::test::openFullSizeEditor(processor, scalePct, tab);
        window = juce::Image(format, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g(window);
            editor->paintEntireComponent(g, true);
        }
        recorder = std::make_unique<tavelorn::test::RepaintRecorder>(*editor);
    }

    /** A tick's worth of the bass line through the processor, outside any timing; the
        recorder starts afresh and the clock moves on a tick. */
    void playOneTick()
    {
        feeder.playOneTick(processor);
        recorder->clear();
        clockMs += 33;
    }

    ~EditorRig()
    {
        recorder.reset();
        editor.reset();
    }
};

// One tick's work as the benchmarks time it: the status bar's and the panels' refreshes and
// the repaint of what they asked for. Out of line so that an instruction count can be limited
// to it (valgrind --tool=callgrind --toggle-collect='*editorTick*').
__attribute__((noinline)) void editorTick(EditorRig& rig, tavelorn::ui::Tab tab)
{
    rig.editor->getStatusBar().refresh(rig.clockMs);
    rig.editor->getMonitorPanel().refresh(tab == tavelorn::ui::Tab::Monitor);
    rig.editor->getSetupPanel().refresh(tab == tavelorn::ui::Tab::Setup);
    rig.recorder->repaintInto(rig.window);
}

// Times editor ticks, each after the untimed step that brings the next tick's input, and sets
// the counters: "corePct" (share of a core at 30 ticks a second) and "repaintPct" (share of
// the window repainted per tick).
template <typename NextTick>
void timeTicks(benchmark::State& state, EditorRig& rig, tavelorn::ui::Tab tab, NextTick nextTick)
{
    double repainted = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        nextTick();
        state.ResumeTiming();

        editorTick(rig, tab);

        state.PauseTiming();
        repainted += rig.recorder->coveredShare();
        state.ResumeTiming();
    }
    state.counters["corePct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (tickHz * 100.0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["repaintPct"] = 100.0 * repainted / static_cast<double>(state.iterations());
}

void BM_EditorTick(benchmark::State& state)
{
    const auto tab = state.range(0) == 1 ? tavelorn::ui::Tab::Setup : tavelorn::ui::Tab::Monitor;
    // A native window on this platform renders into an opaque RGB image.
    EditorRig rig(state.range(1) == 1, tab, 100, juce::Image::RGB);
    timeTicks(state, rig, tab, [&] { rig.playOneTick(); });
}
BENCHMARK(BM_EditorTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"setup", "engines"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// The same 90 ticks every run, for instruction counts that compare from build to build.
BENCHMARK(BM_EditorTick)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"setup", "engines"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(90);

// One 30 Hz tick of the whole editor with the Monitor tab showing and nothing new to show:
// every engine is on and a few seconds of the bass line went through, then five seconds of
// ticks before the timing and the timed ones, as in BM_EditorTick, with either no audio
// between them (argument 1 is 0: a host whose transport stopped) or a tick's worth of digital
// silence (1: a standalone with nothing plugged in). Argument 0 is the UI scale in percent. The
// counters are those of BM_EditorTick.
void BM_EditorTickIdle(benchmark::State& state)
{
    const bool silentBlocks = state.range(1) == 1;
    EditorRig rig(true, tavelorn::ui::Tab::Monitor, static_cast<int>(state.range(0)),
                  juce::Image::RGB);
    auto& editor = rig.editor;
    auto& recorder = rig.recorder;
    constexpr int playedTicks = 150;
    for (int i = 0; i < playedTicks; ++i)
    {
        rig.playOneTick();
        // The monitor's own timer stores the analysed frames: the map has a history.
        rig.processor.monitorService.drainFrames();
        editor->getStatusBar().refresh(rig.clockMs);
        editor->getMonitorPanel().refresh(true);
        recorder->repaintInto(rig.window);
    }
    juce::AudioBuffer<float> silence(2, static_cast<int>(rate));
    silence.clear();
    tavelorn::bench::TickFeeder silentFeeder{silence, block, tickHz};
    const auto nextTick = [&]
    {
        if (silentBlocks)
        {
            silentFeeder.playOneTick(rig.processor);
            rig.processor.monitorService.drainFrames();
        }
        recorder->clear();
        rig.clockMs += 33;
    };
    // The timing starts once the last note has faded: the spectra have fallen to silence and
    // the taps' filter tails below anything a bin can show.
    constexpr int fadeTicks = 150;
    // Not through editorTick, which an instruction count is limited to.
    for (int i = 0; i < fadeTicks; ++i)
    {
        nextTick();
        editor->getStatusBar().refresh(rig.clockMs);
        editor->getMonitorPanel().refresh(true);
        recorder->repaintInto(rig.window);
    }
    timeTicks(state, rig, tavelorn::ui::Tab::Monitor, nextTick);
}
BENCHMARK(BM_EditorTickIdle)
    ->ArgsProduct({{100, 150}, {0, 1}})
    ->ArgNames({"scale", "silent"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
// The same 90 ticks every run, for instruction counts that compare from build to build.
BENCHMARK(BM_EditorTickIdle)
    ->ArgsProduct({{100, 150}, {0, 1}})
    ->ArgNames({"scale", "silent"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(90);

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
    const auto format = state.range(1) == 1 ? juce::Image::ARGB : juce::Image::RGB;
    EditorRig rig(true, tavelorn::ui::Tab::Monitor, static_cast<int>(state.range(0)), format);
    auto& editor = rig.editor;
    auto& recorder = rig.recorder;
    int tick = 0;
    double repainted = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.playOneTick();
        editor->getStatusBar().refresh(rig.clockMs);
        editor->getMonitorPanel().refresh(true);
        // The capture panel's timer runs at half the rate.
        if (tick++ % 2 == 0)
            editor->getCapturePanel().tick();
        repainted += recorder->coveredShare();
        state.ResumeTiming();

        repaintFrame(*recorder, rig.window);
    }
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
