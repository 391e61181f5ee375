#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>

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

/** A plucked bass line: a new note every noteSeconds, decaying by decayPerSecond (natural
    log), with four partials, on both channels with a small phase offset. */
inline juce::AudioBuffer<float> pluckedBassLine(double noteSeconds, double decayPerSecond)
{
    return stereoSource(
        [=](int channel, double t)
        {
            const double notes[] = {41.2, 55.0, 61.7, 49.0};
            const double local = std::fmod(t, noteSeconds);
            const double f0 = notes[static_cast<int>(t / noteSeconds) % 4];
            const double env = std::exp(-local * decayPerSecond);
            double s = 0.0;
            for (int h = 1; h <= 4; ++h)
                s += std::sin(2.0 * M_PI * f0 * h * t + channel * 0.3) / h;
            return 0.4 * env * s;
        });
}

/** Plays a source into a processor in host-sized blocks, one editor timer tick's worth at a
    time, looping the source. */
class TickFeeder
{
public:
    TickFeeder(juce::AudioBuffer<float> sourceIn, int blockSizeIn, double tickHz)
        : source(std::move(sourceIn))
        , blockSize(blockSizeIn)
        , samplesPerTick(static_cast<int>(rate / tickHz))
        , buffer(source.getNumChannels(), blockSizeIn)
    {
    }

    template <typename Processor>
    void playOneTick(Processor& processor)
    {
        for (due += samplesPerTick; due >= blockSize; due -= blockSize)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom(c, 0, source, c, position, blockSize);
            position = (position + blockSize) % (source.getNumSamples() - blockSize);
            processor.processBlock(buffer, midi);
        }
    }

private:
    const juce::AudioBuffer<float> source;
    const int blockSize;
    const int samplesPerTick;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
    int due = 0;
};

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
