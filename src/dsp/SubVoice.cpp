#include "dsp/SubVoice.h"

#include "dsp/DspConstants.h"
#include "dsp/FloatLanes.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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

using Bits4 = std::uint64_t __attribute__((vector_size(32)));
constexpr int sineLanes = 4;
// Adding 2^52 to a whole number below it leaves that number in the double's low bits.
constexpr double wholeNumberBits = 0x1p52;

// The sines of four voice phases (each at least 0 and within a few turns) from phases into
// out: the library's to within a unit in the last place of the double, so that the float
// almost always rounds the same, at a fraction of its cost (it handles any argument). Each
// lane is the scalar arithmetic of its quadrant: both kernels are computed and the
// quadrant's kept. Pointers rather than values, because the caller is also built for AVX2,
// which passes a 32-byte value differently.
[[gnu::always_inline]] inline void sines(const double* phases, double* out)
{
    Double4 phase;
    std::memcpy(&phase, phases, sizeof phase);
    const Int4 quadrant = __builtin_convertvector(phase * twoOverPi + 0.5, Int4);
    const Double4 q = __builtin_convertvector(quadrant, Double4);
    const Double4 r = (phase - q * halfPiHigh) - q * halfPiLow;
    const Double4 z = r * r;
    const Double4 sine =
        r + z * r * (sin1 + z * (sin2 + z * (sin3 + z * (sin4 + z * (sin5 + z * sin6)))));
    const Double4 cosine =
        1.0 - 0.5 * z +
        z * z * (cos1 + z * (cos2 + z * (cos3 + z * (cos4 + z * (cos5 + z * cos6)))));

    Bits4 quadrantBits, sineBits, cosineBits;
    const Double4 shifted = q + wholeNumberBits;
    std::memcpy(&quadrantBits, &shifted, sizeof quadrantBits);
    std::memcpy(&sineBits, &sine, sizeof sineBits);
    std::memcpy(&cosineBits, &cosine, sizeof cosineBits);
    // Odd quadrants take the cosine; the third and fourth are negated.
    const Bits4 odd = Bits4{} - (quadrantBits & 1u);
    const Bits4 negated = (quadrantBits & 2u) << 62;
    const Bits4 valueBits = ((cosineBits & odd) | (sineBits & ~odd)) ^ negated;
    std::memcpy(out, &valueBits, sizeof valueBits);
}

// Each of count samples' gain times the sine of its phase, four at a time: the arrays hold
// whole fours, those past count being any finite values.
TAVELORN_ALSO_FOR_AVX2
void voiceValues(int count, const double* phases, const float* gains, float* values)
{
    for (int i = 0; i < count; i += sineLanes)
    {
        std::array<double, sineLanes> sine;
        sines(phases + i, sine.data());
        Double4 wide;
        std::memcpy(&wide, sine.data(), sizeof wide);
        store4(values + i, load4(gains + i) * __builtin_convertvector(wide, Float4));
    }
}

// out[i] += values[i] for count samples, a zero value leaving its sample as it is (so a
// negative zero stays one, as when nothing was added).
void addNonZero(float* out, const float* values, int count)
{
    int i = 0;
    for (; i + laneCount <= count; i += laneCount)
    {
        const Float4 v = load4(values + i);
        const Float4 o = load4(out + i);
        store4(out + i, v != 0.0f ? o + v : o);
    }
    for (; i < count; ++i)
        if (values[i] != 0.0f)
            out[i] += values[i];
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
    // A voice's phase never goes below 0 (the sines rely on it): a negative offset is the
    // same angle one turn on.
    const double radians = degrees * degreesToRadians;
    phaseOffset = static_cast<float>(radians < 0.0 ? std::fmod(radians, twoPi) + twoPi : radians);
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

    // Two passes over runs of the block: the recursions (glide, gain, phase) alone first, so
    // that their short chains run back to back, then the sines, which depend on nothing but
    // their own sample and so overlap freely.
    std::array<double, renderRun> phases;
    std::array<float, renderRun> gains;
    for (int start = 0; start < n; start += renderRun)
    {
        const int count = std::min(renderRun, n - start);
        advance(targets + start, count, start, phases.data(), gains.data());
        addSines(buffer, start, count, phases.data(), gains.data());
    }
    // An onset beyond this block happens in the next one.
    if (pendingOnset >= n)
        pendingOnset -= n;
}

void SubVoice::advance(const float* targets, int count, int blockOffset, double* phases,
                       float* gains)
{
    const double phaseStep = twoPi / sampleRate;
    // Local copies keep the recursions in registers.
    double ph = phase;
    float freq = frequency;
    float g = gain;
    const float glide = glideCoef;
    const float toward = targetFrequency;
    for (int i = 0; i < count; ++i)
    {
        if (blockOffset + i == pendingOnset)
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

        phases[i] = ph;
        gains[i] = g;
        ph += phaseStep * freq;
        if (ph > twoPi)
            ph -= twoPi;
    }
    phase = ph;
    frequency = freq;
    gain = g;
    // The sines run in fours: the last four's spare lanes get a phase and gain of 0.
    static_assert(renderRun % sineLanes == 0);
    for (int i = count; i % sineLanes != 0; ++i)
    {
        phases[i] = 0.0;
        gains[i] = 0.0f;
    }
}

void SubVoice::addSines(juce::AudioBuffer<float>& buffer, int start, int count,
                        const double* phases, const float* gains)
{
    std::array<float, renderRun> values;
    voiceValues(count, phases, gains, values.data());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        addNonZero(buffer.getWritePointer(c, start), values.data(), count);
}

} // namespace tavelorn::dsp
