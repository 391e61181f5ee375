#include "BenchSupport.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

// The processor on a real bass recording, stereo at 48 kHz: the whole chain with all six
// engines on, each engine alone, and nothing on (the analysis, taps and output stage every
// block pays). An engine's own cost is its figure minus the nothing-on figure.
namespace
{
using namespace tavelorn::bench;
namespace p = tavelorn::params;

// The walking acoustic line: 48 kHz, 17 s of notes and some silence.
juce::AudioBuffer<float> fixtureStereo()
{
    const juce::File file(TAVELORN_FIXTURES_DIR "/bass/dev01_acoustic_walk.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->sampleRate != rate)
        return bassNote(); // keeps the benchmark running where the fixtures are missing
    const int length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> source(2, length);
    reader->read(&source, 0, length, 0, true, true); // a mono file fills both channels
    return source;
}

const juce::AudioBuffer<float>& source()
{
    static const auto audio = fixtureStereo();
    return audio;
}

struct Engine
{
    const char* name;
    const juce::ParameterID* id;
};
const std::array<Engine, 6> engines{{{"sub", &p::subEnabled},
                                     {"harm", &p::harmEnabled},
                                     {"sat", &p::satEnabled},
                                     {"presence", &p::presenceEnabled},
                                     {"comp", &p::compEnabled},
                                     {"wide", &p::wideEnabled}}};

void run(benchmark::State& state, const std::vector<const juce::ParameterID*>& on)
{
    const int blockSize = static_cast<int>(state.range(0));
    TavelornAudioProcessor processor;
    for (const auto* id : on)
        processor.parameters.getParameter(id->getParamID())->setValueNotifyingHost(1.0f);
    processor.prepareToPlay(rate, blockSize);

    juce::MidiBuffer midi;
    std::vector<float> drain(static_cast<size_t>(blockSize));
    streamBlocks(state, source(), blockSize,
                 [&](juce::AudioBuffer<float>& buffer)
                 {
                     processor.processBlock(buffer, midi);
                     // What the open editor takes from the taps each block.
                     processor.readPostMixTap(drain.data(), blockSize);
                     processor.readPostEqTap(drain.data(), blockSize);
                     processor.readMonitorPostTap(drain.data(), blockSize);
                 });
    // Share of one core the processor takes in real time, in percent: processing time over
    // 100 times the audio time.
    state.counters["corePct"] = benchmark::Counter(blockSize / (100.0 * rate),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_FixtureAllEngines(benchmark::State& state)
{
    std::vector<const juce::ParameterID*> all;
    for (const auto& engine : engines)
        all.push_back(engine.id);
    run(state, all);
}

void BM_FixtureNoEngine(benchmark::State& state)
{
    run(state, {});
}

void BM_FixtureOneEngine(benchmark::State& state)
{
    const auto& engine = engines[static_cast<size_t>(state.range(1))];
    state.SetLabel(engine.name);
    run(state, {engine.id});
}

BENCHMARK(BM_FixtureAllEngines)->Arg(64)->Arg(512);
BENCHMARK(BM_FixtureNoEngine)->Arg(64)->Arg(512);
BENCHMARK(BM_FixtureOneEngine)->ArgsProduct({{64, 512}, {0, 1, 2, 3, 4, 5}});
} // namespace
