#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>

// What every block benchmark shares: a second of stereo test signal at 48 kHz streamed
// through the subject in blocks, and the real-time factor reported as the counter
// "xRealtime" (seconds of audio per second of processing).
namespace tavelorn::bench
{
inline constexpr double rate = 48000.0;

/** One second of stereo signal; sampleAt(channel, seconds) gives each sample. */
template <typename SampleAt>
juce::AudioBuffer<float> stereoSource(SampleAt&& sampleAt)
{
    const int length = static_cast<int>(rate);
    juce::AudioBuffer<float> source(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            source.setSample(c, i, static_cast<float>(sampleAt(c, i / rate)));
    return source;
}

/** A steady bass note at 55 Hz, peak 0.5, on both channels. */
inline juce::AudioBuffer<float> bassNote()
{
    return stereoSource([](int, double t) { return 0.5 * std::sin(2.0 * M_PI * 55.0 * t); });
}

/** Runs process(buffer) once per benchmark iteration on consecutive blocks of the source. */
template <typename Process>
void streamBlocks(benchmark::State& state, const juce::AudioBuffer<float>& source, int blockSize,
                  Process&& process)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer(source.getNumChannels(), blockSize);
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < source.getNumChannels(); ++c)
            buffer.copyFrom(c, 0, source, c, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / rate;
    state.counters["xRealtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace tavelorn::bench
