#include "Parameters.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

void setSwitches(TavelornAudioProcessor& processor, bool on)
{
    namespace p = tavelorn::params;
    for (const auto* id : {&p::subEnabled, &p::harmEnabled, &p::satEnabled, &p::presenceEnabled,
                           &p::compEnabled, &p::wideEnabled})
    {
        auto* parameter = processor.parameters.getParameter(id->getParamID());
        parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
    }
}

// Stereo, 48 kHz, a bass note at 55 Hz. Reported as time per block; the real-time
// factor is the counter "xRealtime" (seconds of audio per second of processing).
void processBlock(benchmark::State& state, bool enginesOn)
{
    const int blockSize = static_cast<int>(state.range(0));
    TavelornAudioProcessor processor;
    setSwitches(processor, enginesOn);
    processor.prepareToPlay(rate, blockSize);

    juce::AudioBuffer<float> source(2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample(c, i,
                             0.5f * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * i / rate)));

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> drain(static_cast<size_t>(blockSize));
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, source, c, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        processor.readPostMixTap(drain.data(), blockSize);
        processor.readPostEqTap(drain.data(), blockSize);
        processor.readMonitorPostTap(drain.data(), blockSize);
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_ProcessBlockEnginesOff(benchmark::State& state)
{
    processBlock(state, false);
}
void BM_ProcessBlockEnginesOn(benchmark::State& state)
{
    processBlock(state, true);
}

BENCHMARK(BM_ProcessBlockEnginesOff)->Arg(64)->Arg(512);
BENCHMARK(BM_ProcessBlockEnginesOn)->Arg(64)->Arg(512);
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
