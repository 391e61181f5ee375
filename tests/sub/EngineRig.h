#pragma once

#include "dsp/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavelorn::test
{
/** Feeds an engine blocks of a known mono signal with a hand-made pitch estimate, and keeps
    what the engine adds (its buffer starts silent every block). */
struct EngineRig
{
    double rate = 48000.0;
    int blockSize = 64;
    double phase = 0.0;
    std::vector<float> mono;
    juce::AudioBuffer<float> added;
    std::vector<float> history; // everything added on channel 0, block after block

    EngineRig(double sampleRate, int block, int channels = 1)
        : rate(sampleRate)
        , blockSize(block)
        , mono(static_cast<size_t>(block))
        , added(channels, block)
    {
    }

    /** The next block of a sine at hz with peak amplitude (0 for silence). */
    void sine(double hz, float amplitude)
    {
        for (auto& x : mono)
        {
            x = amplitude * static_cast<float>(std::sin(phase));
            phase += 2.0 * 3.141592653589793 * hz / rate;
        }
    }

    /** Runs one block through engine.process and records what it added. */
    template <typename Engine, typename Params>
    void run(Engine& engine, const dsp::PitchTracker::Estimate& estimate, int onsetSample,
             const dsp::PlaybackProfile& profile, const Params& params)
    {
        added.clear();
        engine.process(added, mono.data(), blockSize, estimate, onsetSample, profile, params);
        const float* out = added.getReadPointer(0);
        history.insert(history.end(), out, out + blockSize);
    }

    float peakOfLastBlock() const { return added.getMagnitude(0, 0, blockSize); }
};

inline dsp::PitchTracker::Estimate voicedAt(float hz, float confidence = 0.9f)
{
    dsp::PitchTracker::Estimate e;
    e.voiced = true;
    e.frequencyHz = hz;
    e.midi = 69.0f + 12.0f * std::log2(hz / 440.0f);
    e.note = static_cast<int>(std::lround(e.midi));
    e.confidence = confidence;
    return e;
}

/** Largest magnitude of a signal. */
inline float peakOf(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max(peak, std::abs(v));
    return peak;
}

/** Largest sample-to-sample step of a signal from index begin on. */
inline float largestStep(const std::vector<float>& x, size_t begin = 1)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(1, begin); i < x.size(); ++i)
        largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}

} // namespace tavelorn::test
