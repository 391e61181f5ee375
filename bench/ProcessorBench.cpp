/*
 * Measures one processBlock of the whole plugin processor on a stereo 55 Hz bass note, at 64 and
 * 512 samples, with every engine switch on or every one off. The file also supplies the benchmark
 * program's main, which sets up JUCE before any benchmark runs.
 */
#include "BenchSupport.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
using namespace tavelorn::bench;

void setSwitches(TavelornAudioProcessor& processor, bool on)
{
    namespace p = tavelorn::params;
    // Each switch is written as a normalised 0 or 1, and all are set before prepareToPlay is
    // called.
    for (const auto* id : {&p::subEnabled, &p::harmEnabled, &p::satEnabled, &p::presenceEnabled,
                           &p::compEnabled, &p::wideEnabled})
    {
        auto* parameter = processor.parameters.getParameter(id->getParamID());
        parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
    }
}

// Stereo, 48 kHz, a bass note at 55 Hz.
void processBlock(benchmark::State& state, bool enginesOn)
{
    const int blockSize = static_cast<int>(state.range(0));
    TavelornAudioProcessor processor;
    setSwitches(processor, enginesOn);
    processor.prepareToPlay(rate, blockSize);

    juce::MidiBuffer midi;
    // One scratch buffer of a block's length takes all three tap reads; its contents are never
    // looked at.
    std::vector<float> drain(static_cast<size_t>(blockSize));
    streamBlocks(state, bassNote(), blockSize,
                 [&](juce::AudioBuffer<float>& buffer)
                 {
                     processor.processBlock(buffer, midi);
                     // The editor drains the taps; without it they fill and drop blocks.
                     processor.readPostMixTap(drain.data(), blockSize);
                     processor.readPostEqTap(drain.data(), blockSize);
                     processor.readMonitorPostTap(drain.data(), blockSize);
                 });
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
    // The GUI initialiser stays alive for the whole run, so JUCE's message manager exists around
    // every benchmark and is torn down only after Shutdown.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
