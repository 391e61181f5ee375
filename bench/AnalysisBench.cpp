/*
 * Times the pitch tracker on its own and the whole analysis chain, each fed one second of a
 * synthetic mono bass note in 64-sample blocks that loop back to the start. Each iteration
 * processes one block. For the chain, the taps and frames are also read out in the same iteration.
 * Both report how many seconds of audio are processed per second of work.
 */
#include "dsp/AnalysisChain.h"
#include "dsp/PitchTracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Mono, 48 kHz, 64-sample blocks of a bass note (55 Hz with two harmonics). Reported per
// block; the counter "xRealtime" is seconds of audio per second of processing.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;

std::vector<float> bassNote()
{
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double w = juce::MathConstants<double>::twoPi * 55.0 * t;
        x[i] =
            static_cast<float>(0.4 * std::sin(w) + 0.2 * std::sin(2 * w) + 0.1 * std::sin(3 * w));
    }
    return x;
}

void setRealtimeCounter(benchmark::State& state)
{
    // Each iteration is 64 samples, so 750 iterations make 1 s of audio; kIsRate divides this by
    // the elapsed time.
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_PitchTracker(benchmark::State& state)
{
    const auto source = bassNote();
    tavelorn::dsp::PitchTracker tracker;
    tracker.prepare(rate);
    size_t position = 0;
    for (auto _ : state)
    {
        tracker.processBlock(source.data() + position, blockSize);
        // The position wraps at 48000 - 64 = 47936, which is 749 blocks, so a block never reads
        // past the buffer's end.
        position = (position + blockSize) % (source.size() - blockSize);
        benchmark::DoNotOptimize(tracker.getCurrent());
    }
    setRealtimeCounter(state);
}

void BM_AnalysisChain(benchmark::State& state)
{
    auto source = bassNote();
    tavelorn::dsp::AnalysisChain chain;
    chain.prepare(rate, blockSize);
    std::vector<float> drain(blockSize);
    std::vector<tavelorn::dsp::AnalysisFrame> frames(4);
    size_t position = 0;
    for (auto _ : state)
    {
        float* channel = source.data() + position;
        const juce::AudioBuffer<float> block(&channel, 1, blockSize);
        chain.process(block);
        position = (position + blockSize) % (source.size() - blockSize);
        benchmark::DoNotOptimize(chain.currentNoteState());
        // The reads are inside the timed loop, so their cost is counted with the processing.
        chain.readAudioTap(drain.data(), blockSize);
        chain.readAudioTap2(drain.data(), blockSize);
        chain.readFrames(frames.data(), 4);
    }
    setRealtimeCounter(state);
}

BENCHMARK(BM_PitchTracker);
BENCHMARK(BM_AnalysisChain);
} // namespace
