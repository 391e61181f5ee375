#include "sub/PresenceEqEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Stereo, 48 kHz, a bass note with a learned cut (the shelf filtering) or without one (the
// engine passing through). "xRealtime" is seconds of audio per second of processing.
void presenceEq(benchmark::State& state, bool cutting)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sub::PresenceEqEngine eq;
    eq.prepare(rate, 2);
    if (cutting)
    {
        tavelorn::sub::HarmCorrection cut;
        cut.valid = true;
        cut.values.fill(-3.0f);
        eq.setCorrectionCurve(cut);
    }
    tavelorn::dsp::PitchTracker::Estimate note;
    note.voiced = true;
    note.note = 33;
    note.frequencyHz = 55.0f;
    note.confidence = 0.9f;
    const tavelorn::sub::PresenceEqEngine::Params params{true, 100.0f};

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
        eq.process(buffer, blockSize, note, {}, params);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_PresenceEqCutting(benchmark::State& state)
{
    presenceEq(state, true);
}
void BM_PresenceEqFlat(benchmark::State& state)
{
    presenceEq(state, false);
}

BENCHMARK(BM_PresenceEqCutting)->Arg(64)->Arg(512);
BENCHMARK(BM_PresenceEqFlat)->Arg(64);
} // namespace
