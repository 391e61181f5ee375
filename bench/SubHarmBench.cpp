#include "dsp/EnvelopeFollower.h"
#include "dsp/SubVoice.h"
#include "sub/HarmEngine.h"
#include "sub/SubEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr double blockSeconds = block / rate;

// A 55 Hz note, one second of it, as the analysis chain would hand it over.
std::vector<float> noteSignal()
{
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] =
            0.4f * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * static_cast<double>(i) / rate));
    return x;
}

tavelorn::dsp::PitchTracker::Estimate note55()
{
    tavelorn::dsp::PitchTracker::Estimate e;
    e.voiced = true;
    e.frequencyHz = 55.0f;
    e.midi = 33.0f;
    e.note = 33;
    e.confidence = 0.9f;
    return e;
}

void setRealtimeCounter(benchmark::State& state)
{
    state.counters["xRealtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSeconds, benchmark::Counter::kIsRate);
}

// Stereo, 48 kHz, 64-sample blocks, a note sounding; which engines run is the argument:
// 1 sub, 2 harmonics, 3 both.
void BM_SubHarmEngines(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const auto signal = noteSignal();
    const auto estimate = note55();
    const tavelorn::dsp::PlaybackProfile profile{40.0f, 18.0f, 80.0f};
    tavelorn::sub::SubEngine subEngine;
    tavelorn::sub::HarmEngine harmEngine;
    subEngine.prepare(rate, block);
    harmEngine.prepare(rate, block);
    tavelorn::sub::SubEngine::Params subParams;
    subParams.enabled = true;
    tavelorn::sub::HarmEngine::Params harmParams;
    harmParams.enabled = true;
    harmParams.natural = true;
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();

    size_t position = 0;
    for (auto _ : state)
    {
        const float* mono = signal.data() + position;
        position = (position + block) % (signal.size() - block);
        if ((which & 1) != 0)
            subEngine.process(buffer, mono, block, estimate, -1, profile, subParams);
        if ((which & 2) != 0)
            harmEngine.process(buffer, mono, block, estimate, -1, profile, harmParams);
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
        benchmark::ClobberMemory();
    }
    state.counters["subGain"] = subEngine.snapshot().outputGain;
    state.counters["harmGain"] = harmEngine.snapshot().outputGain;
    setRealtimeCounter(state);
}
BENCHMARK(BM_SubHarmEngines)->Arg(1)->Arg(2)->Arg(3);

// The parts: one envelope follower over a block (the sub engine runs two, the harmonics
// engine one) ...
void BM_EnvelopeFollower(benchmark::State& state)
{
    const auto signal = noteSignal();
    tavelorn::dsp::EnvelopeFollower follower;
    follower.prepare(rate, 100.0f, 25.0f, 5.0f, 60.0f);
    std::vector<float> out(block);
    size_t position = 0;
    for (auto _ : state)
    {
        follower.processInto(signal.data() + position, out.data(), block);
        position = (position + block) % (signal.size() - block);
        benchmark::DoNotOptimize(out.data());
    }
    setRealtimeCounter(state);
}
BENCHMARK(BM_EnvelopeFollower);

// ... and one sounding voice adding itself to a stereo block (the sub engine sounds up to
// two, the harmonics engine two with the shipped recipe).
void BM_SubVoiceRender(benchmark::State& state)
{
    tavelorn::dsp::SubVoice voice;
    voice.prepare(rate, 2.0f, 12.0f);
    voice.setTargetFrequency(55.0f);
    const std::vector<float> targets(block, 0.3f);
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    for (auto _ : state)
    {
        voice.renderAdd(buffer, block, targets.data());
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
    }
    setRealtimeCounter(state);
}
BENCHMARK(BM_SubVoiceRender);

} // namespace
