/*
 * Times the widening engine at 64 and 512 samples on a stereo source: a 110 Hz tone plus a quieter
 * 330 Hz partial whose phase differs between the channels.
 */
#include "BenchSupport.h"
#include "wide/WideEngine.h"

namespace
{
using namespace tavelorn::bench;

// Stereo, 48 kHz, a bass note at 110 Hz with a partial above the corner.
void BM_WideEngine(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::wide::WideEngine engine;
    engine.prepare(rate, blockSize);
    tavelorn::wide::WideEngine::Params p;
    p.enabled = true;
    const tavelorn::dsp::PlaybackProfile profile;
    const auto source = stereoSource(
        [](int c, double t) {
            // The channel index c shifts only the 330 Hz partial, by c radians, so left and right
            // differ only in that partial.
            return 0.4 * std::sin(2.0 * M_PI * 110.0 * t) +
                   0.1 * std::sin(2.0 * M_PI * 330.0 * t + c);
        });
    streamBlocks(state, source, blockSize,
                 [&](juce::AudioBuffer<float>& buffer)
                 { engine.process(buffer, blockSize, profile, p); });
}

BENCHMARK(BM_WideEngine)->Arg(64)->Arg(512);
} // namespace
