#include "sat/SatEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Stereo, 48 kHz, a bass note at 55 Hz with its harmonics in the band. The real-time
// factor is the counter "xRealtime" (seconds of audio per second of processing).
void BM_SatEngine(benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sat::SatEngine engine;
    engine.prepare(rate, blockSize, 2);
    tavelorn::sat::SatEngine::Params p;
    p.enabled = true;
    p.type = static_cast<int>(state.range(1));
    p.amount = 100.0f;

    juce::AudioBuffer<float> source(2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample(c, i,
                             0.5f * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * i / rate)));

    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, source, c, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        engine.process(buffer, blockSize, p);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

// Block size, then the curve: Classic (tanh) and Fuzz (exp) are the dearest.
BENCHMARK(BM_SatEngine)->Args({64, 0})->Args({512, 0})->Args({64, 4})->Args({512, 4});
} // namespace
