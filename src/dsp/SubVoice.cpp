#include "dsp/SubVoice.h"

#include "dsp/DspConstants.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::dsp
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double degreesToRadians = 3.141592653589793 / 180.0;
} // namespace

void SubVoice::prepare(double fs, float gainUpMs, float gainDownMs)
{
    sampleRate = fs > 0.0 ? fs : 48000.0;
    gainUpCoef = smoothingCoef(gainUpMs, sampleRate);
    gainDownCoef = smoothingCoef(gainDownMs, sampleRate);
    setGlideMs(k::sub::defaultGlideMs);
    reset();
}

void SubVoice::setGlideMs(float ms)
{
    glideCoef = smoothingCoef(ms, sampleRate);
}

void SubVoice::setGainUpMs(float ms)
{
    gainUpCoef = smoothingCoef(ms, sampleRate);
}

void SubVoice::setPhaseOffsetDegrees(float degrees)
{
    phaseOffset = static_cast<float>(degrees * degreesToRadians);
}

void SubVoice::noteOn(int sample)
{
    pendingOnset = std::max(0, sample);
}

void SubVoice::setTargetFrequency(float hz)
{
    if (hz > 0.0f)
        targetFrequency = hz;
}

void SubVoice::reset()
{
    phase = 0.0;
    gain = 0.0f;
    pendingOnset = -1;
}

bool SubVoice::isIdle(int n, const float* targets) const
{
    if (gain != 0.0f || pendingOnset >= 0)
        return false;
    return std::none_of(targets, targets + n, [](float t) { return t > 0.0f; });
}

void SubVoice::renderAdd(juce::AudioBuffer<float>& buffer, int n, const float* targets)
{
    // A silent voice keeps its phase where it stopped.
    if (isIdle(n, targets))
        return;

    const int channels = buffer.getNumChannels();
    float* const* out = buffer.getArrayOfWritePointers();
    const double phaseStep = twoPi / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        if (i == pendingOnset)
        {
            phase = phaseOffset;
            frequency = targetFrequency;
            pendingOnset = -1;
        }
        frequency += glideCoef * (targetFrequency - frequency);
        const float target = targets[i];
        gain += (target > gain ? gainUpCoef : gainDownCoef) * (target - gain);
        if (target <= 0.0f && gain < k::sub::voiceGainOffFloor)
            gain = 0.0f;

        const float value = gain * static_cast<float>(std::sin(phase));
        phase += phaseStep * frequency;
        if (phase > twoPi)
            phase -= twoPi;
        if (value != 0.0f)
            for (int c = 0; c < channels; ++c)
                out[c][i] += value;
    }
    // An onset beyond this block happens in the next one.
    if (pendingOnset >= n)
        pendingOnset -= n;
}

} // namespace tavelorn::dsp
