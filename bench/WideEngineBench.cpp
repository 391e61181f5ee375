#include "wide/WideEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Stereo, 48 kHz, a bass note at 110 Hz with a partial above the corner. The real-time
// factor is the counter "xRealtime" (seconds of audio per second of processing).
void BM_WideEngine(benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::wide::WideEngine engine;
    engine.prepare(rate, blockSize);
    tavelorn::wide::WideEngine::Params p;
    p.enabled = true;
    const tavelorn::dsp::PlaybackProfile profile;

    juce::AudioBuffer<float> source(2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
        {
            const double t = i / rate;
            source.setSample(c, i,
                             static_cast<float>(0.4 * std::sin(2.0 * M_PI * 110.0 * t) +
                                                0.1 * std::sin(2.0 * M_PI * 330.0 * t + c)));
        }

    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, source, c, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        engine.process(buffer, blockSize, profile, p);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WideEngine)->Arg(64)->Arg(512);
} // namespace
