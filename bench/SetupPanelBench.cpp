#include "PluginBenchSupport.h"
#include "ui/SubSupportPanel.h"
#include "ui/TavelornLookAndFeel.h"

#include <cmath>

namespace
{
using tavelorn::bench::rate;
constexpr int block = 256;
constexpr double tickHz = 30.0;

/** One setup-panel tick as the 30 Hz timer runs it while the tab shows: drain the taps
    (filled by the 1/30 s of audio before it, outside the timing), compute the three spectra,
    update the caches and readouts (argument 0), then repaint the whole panel with all six
    engines on (argument 1). */
void BM_SetupPanelTick(benchmark::State& state)
{
    TavelornAudioProcessor processor;
    tavelorn::bench::prepareWithEngines(processor, block, true);

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    tavelorn::ui::SubSupportPanel panel(processor);
    panel.setLookAndFeel(&lookAndFeel);
    panel.setBounds(0, 0, 900, 1092);
    // A native window on this platform renders into an opaque RGB image.
    juce::Image image(juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);

    tavelorn::bench::TickFeeder feeder(tavelorn::bench::pluckedBassLine(0.5, 4.0), block, tickHz);
    for (auto _ : state)
    {
        state.PauseTiming();
        feeder.playOneTick(processor);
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
