#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Measurements on test signals: tone level by quadrature, mean, peak, finiteness.
namespace tavelorn::test
{
/** Peak amplitude of the component at hz in x[0..n): exact for a whole number of cycles. */
inline double amplitudeAt(const float* x, int n, double sampleRate, double hz)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / sampleRate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / n;
}

inline double mean(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[i];
    return sum / n;
}

/** Largest magnitude; infinity as soon as a sample is not finite. */
inline float peakOrInfinity(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = buffer.getSample(c, i);
            if (!std::isfinite(v))
                return std::numeric_limits<float>::infinity();
            peak = std::max(peak, std::abs(v));
        }
    return peak;
}

inline bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}

/** A sine of the given peak on every channel, channel c shifted by c x phaseStep radians. */
inline juce::AudioBuffer<float> sineBuffer(int channels, int n, double sampleRate, double hz,
                                           float peak, double phaseStep = 0.0)
{
    juce::AudioBuffer<float> buffer(channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample(c, i,
                             peak * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi *
                                                                    hz * i / sampleRate +
                                                                phaseStep * c)));
    return buffer;
}

} // namespace tavelorn::test
