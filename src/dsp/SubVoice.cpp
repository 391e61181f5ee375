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

// The classic minimax kernels of sine and cosine on [-pi/4, pi/4], good to about one unit in
// the last place of a double.
constexpr double sin1 = -1.66666666666666324348e-01;
constexpr double sin2 = 8.33333333332248946124e-03;
constexpr double sin3 = -1.98412698298579493134e-04;
constexpr double sin4 = 2.75573137070700676789e-06;
constexpr double sin5 = -2.50507602534068634195e-08;
constexpr double sin6 = 1.58969099521155010221e-10;
constexpr double cos1 = 4.16666666666666019037e-02;
constexpr double cos2 = -1.38888888888741095749e-03;
constexpr double cos3 = 2.48015872894767294178e-05;
constexpr double cos4 = -2.75573143513906633035e-07;
constexpr double cos5 = 2.08757232129817482790e-09;
constexpr double cos6 = -1.13596475577881948265e-11;
// pi/2 split in two, the first with its low bits zero so that a multiple of it is exact.
constexpr double halfPiHigh = 1.57079632673412561417e+00;
constexpr double halfPiLow = 6.07710050650619224932e-11;
constexpr double twoOverPi = 0.636619772367581343076;

// The sine of a voice's phase (within a few turns of 0) for a float sample: the library's
// to within a unit in the last place of the double, so that the float almost always
// rounds the same, at a third of the library's cost (it handles any argument).
float voiceSine(double phase)
{
    const auto quadrant = static_cast<int>(phase * twoOverPi + (phase < 0.0 ? -0.5 : 0.5));
    const double q = static_cast<double>(quadrant);
    const double r = (phase - q * halfPiHigh) - q * halfPiLow;
    const double z = r * r;
    double value = 0.0;
    if ((quadrant & 1) == 0)
        value = r + z * r * (sin1 + z * (sin2 + z * (sin3 + z * (sin4 + z * (sin5 + z * sin6)))));
    else
        value = 1.0 - 0.5 * z +
                z * z * (cos1 + z * (cos2 + z * (cos3 + z * (cos4 + z * (cos5 + z * cos6)))));
    return static_cast<float>((quadrant & 2) == 0 ? value : -value);
}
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
    if (!isSilent())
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
    // Local copies keep the recursions in registers (the buffer could alias the members as
    // far as the compiler knows), and the first two channels' pointers stay at hand.
    double ph = phase;
    float freq = frequency;
    float g = gain;
    const float glide = glideCoef;
    const float toward = targetFrequency;
    float* const left = channels > 0 ? out[0] : nullptr;
    float* const right = channels > 1 ? out[1] : nullptr;
    for (int i = 0; i < n; ++i)
    {
        if (i == pendingOnset)
        {
            ph = phaseOffset;
            freq = toward;
            pendingOnset = -1;
        }
        freq += glide * (toward - freq);
        const float target = targets[i];
        g += (target > g ? gainUpCoef : gainDownCoef) * (target - g);
        if (target <= 0.0f && g < k::sub::voiceGainOffFloor)
            g = 0.0f;

        const float value = g * voiceSine(ph);
        ph += phaseStep * freq;
        if (ph > twoPi)
            ph -= twoPi;
        if (value == 0.0f)
            continue;
        if (left != nullptr)
            left[i] += value;
        if (right != nullptr)
            right[i] += value;
        for (int c = 2; c < channels; ++c)
            out[c][i] += value;
    }
    phase = ph;
    frequency = freq;
    gain = g;
    // An onset beyond this block happens in the next one.
    if (pendingOnset >= n)
        pendingOnset -= n;
}

} // namespace tavelorn::dsp
