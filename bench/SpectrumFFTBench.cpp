#include "BenchSupport.h"
#include "ui/SpectrumFFT.h"
#include "ui/UiConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// One spectrum as the monitor and setup plots compute it at every tick: a tick's worth of new
// samples (1/30 s at 48 kHz) pushed, then the 8192-point transform, its magnitudes in dB and
// the peak fall up to the plots' highest frequency.
static void BM_SpectrumFFTTick(benchmark::State& state)
{
    constexpr int tickSamples = 1600;
    std::vector<float> samples(tickSamples);
    for (int i = 0; i < tickSamples; ++i)
        samples[static_cast<size_t>(i)] =
            0.3f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * 55.0 * i /
                                               tavelorn::bench::rate));
    tavelorn::ui::SpectrumFFT fft{tavelorn::k::ui::spectrumMaxHz};
    for (auto _ : state)
    {
        fft.push(samples.data(), tickSamples);
        fft.compute(tavelorn::bench::rate);
        benchmark::DoNotOptimize(fft.spectrum().data());
    }
}
BENCHMARK(BM_SpectrumFFTTick)->Unit(benchmark::kMicrosecond);
