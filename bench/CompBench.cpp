#include "sub/CompEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Stereo, 48 kHz, a bass line whose level steps every quarter second, so the correction
// and the level matching keep working. "xRealtime" is seconds of audio per second of
// processing.
void comp(benchmark::State& state, int mode)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sub::CompEngine engine;
    engine.prepare(rate, 2);
    const tavelorn::sub::CompEngine::Params params{true, 100.0f, mode};

    juce::AudioBuffer<float> source(2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
        {
            const float peak = (i / 12000) % 2 == 0 ? 0.5f : 0.05f;
            source.setSample(c, i,
                             peak *
                                 static_cast<float>(std::sin(2.0 * M_PI * 55.0 * i / rate) +
                                                    0.3 * std::sin(2.0 * M_PI * 220.0 * i / rate)));
        }
    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, source, c, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        engine.process(buffer, blockSize, params);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_CompFill(benchmark::State& state)
{
    comp(state, tavelorn::sub::CompEngine::fillMode);
}
void BM_CompLevel(benchmark::State& state)
{
    comp(state, tavelorn::sub::CompEngine::levelMode);
}

BENCHMARK(BM_CompFill)->Arg(64)->Arg(512);
BENCHMARK(BM_CompLevel)->Arg(64);
} // namespace
