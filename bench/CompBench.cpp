#include "BenchSupport.h"
#include "sub/CompEngine.h"

namespace
{
using namespace tavelorn::bench;

// Stereo, 48 kHz, a bass line whose level steps every quarter second.
void comp(benchmark::State& state, int mode)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sub::CompEngine engine;
    engine.prepare(rate, 2);
    const tavelorn::sub::CompEngine::Params params{true, 100.0f, mode};

    // The level steps every quarter second, so the correction and the matching keep working.
    const auto source = stereoSource(
        [](int, double t)
        {
            const double peak = static_cast<int>(t * 4.0) % 2 == 0 ? 0.5 : 0.05;
            return peak *
                   (std::sin(2.0 * M_PI * 55.0 * t) + 0.3 * std::sin(2.0 * M_PI * 220.0 * t));
        });
    streamBlocks(state, source, blockSize,
                 [&](juce::AudioBuffer<float>& buffer)
                 { engine.process(buffer, blockSize, params); });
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
