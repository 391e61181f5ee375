#include "BenchSupport.h"
#include "sat/SatEngine.h"

namespace
{
using namespace tavelorn::bench;

// Stereo, 48 kHz, a bass note at 55 Hz with its harmonics in the band.
void BM_SatEngine(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sat::SatEngine engine;
    engine.prepare(rate, blockSize, 2);
    tavelorn::sat::SatEngine::Params p;
    p.enabled = true;
    p.type = static_cast<int>(state.range(1));
    p.amount = 100.0f;
    streamBlocks(state, bassNote(), blockSize,
                 [&](juce::AudioBuffer<float>& buffer) { engine.process(buffer, blockSize, p); });
}

// Block size, then the curve: Classic (tanh) and Fuzz (exp) are the dearest.
BENCHMARK(BM_SatEngine)->Args({64, 0})->Args({512, 0})->Args({64, 4})->Args({512, 4});
} // namespace
