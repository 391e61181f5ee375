#include "sat/SatEngine.h"

#include "sat/SatConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavelorn::sat
{
namespace
{
namespace ks = tavelorn::k::sat;

constexpr int typeCount = 5;
constexpr int maxChannels = 2;
constexpr double fallbackSampleRate = 48000.0;

// Lanes of the four-lane stages: the channels, then their twins.
constexpr int leftLane = 0;
constexpr int rightLane = 1;
constexpr int leftTwin = 2;
constexpr int rightTwin = 3;

// One smoothing step per block; a smoother that has not started jumps to its target.
float smoothTowards(float current, float target)
{
    if (current <= 0.0f)
        return target;
    return current + ks::smoothingPerBlock * (target - current);
}

float dcCoefficientFor(double cornerHz, double rate)
{
    return static_cast<float>(1.0 - juce::MathConstants<double>::twoPi * cornerHz / rate);
}

// One section in the two lanes of the channels and another in their twins.
void setPair(dsp::BiquadLanes& lanes, const SatEngine::Biquad& channels,
             const SatEngine::Biquad& twins)
{
    lanes.setLane(leftLane, channels);
    lanes.setLane(rightLane, channels);
    lanes.setLane(leftTwin, twins);
    lanes.setLane(rightTwin, twins);
}

// A curve of one float applied to the band's lanes of the even and the odd value. The
// clean bands in the twin lanes stay as they are: their trip through the oversampler is
// unshaped, so that all three bands carry its phase and sum flat where they cross (its phase
// on the band alone notched 20 kHz by 10 dB).
template <typename Curve>
auto bandLanes(Curve curve)
{
    return [curve](dsp::Float4& even, dsp::Float4& odd)
    {
        even[leftLane] = curve(even[leftLane]);
        even[rightLane] = curve(even[rightLane]);
        odd[leftLane] = curve(odd[leftLane]);
        odd[rightLane] = curve(odd[rightLane]);
    };
}

// The channels' lanes moved into the twins' lanes, and the twins' into the channels'.
dsp::Float4 swapPairs(dsp::Float4 v)
{
    return dsp::Float4{v[leftTwin], v[rightTwin], v[leftLane], v[rightLane]};
}
} // namespace

void SatEngine::prepare(double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    channels = juce::jlimit(1, maxChannels, numChannels);

    maxBlock = juce::jmax(1, maximumBlockSize);

    dcCoefficient = dcCoefficientFor(ks::dcBlockerHz, sampleRate);
    lastLoHz = lastHiHz = -1.0f;
    reset();
}

void SatEngine::reset()
{
    for (auto* lanes : {&crossover.lower1, &crossover.lower2, &crossover.upper1, &crossover.upper2})
        lanes->reset();
    dcX1 = dcY1 = dsp::Float4{};
    mix = 0.0f;
    smoothedLoHz = smoothedHiHz = smoothedDrive = -1.0f;
    oversampler.reset();
}

SatEngine::Snapshot SatEngine::snapshot() const
{
    Snapshot s;
    s.active = snapshotActive.load(std::memory_order_relaxed);
    s.type = snapshotType.load(std::memory_order_relaxed);
    s.drive = snapshotDrive.load(std::memory_order_relaxed);
    s.loHz = snapshotLoHz.load(std::memory_order_relaxed);
    s.hiHz = snapshotHiHz.load(std::memory_order_relaxed);
    return s;
}

float SatEngine::tubeBias(float drive)
{
    return ks::tubeBiasPerDrive * std::max(1.0f, drive);
}

float SatEngine::fastTanh(float x)
{
    // Within a few units in the last place of 1 of the library's tanh (below -130 dBFS), at
    // a fraction of its cost; saturates to +-1 where the exponential leaves float's range.
    return 1.0f - 2.0f / (std::exp(2.0f * x) + 1.0f);
}

namespace
{
// The exponential in double as the library computes its float one: x / ln2 in 32nds
// rounded to a whole k, 2^(k/32) from a table and 2^(r/32) for the rest from a cubic.
constexpr int expTableBits = 5;
constexpr int expTableSize = 1 << expTableBits;
constexpr double expInvLn2Scaled = 0x1.71547652b82fep+0 * expTableSize;
constexpr double expShift = 0x1.8p+52;
constexpr double expC0 = 0x1.c6af84b912394p-5 / expTableSize / expTableSize / expTableSize;
constexpr double expC1 = 0x1.ebfce50fac4f3p-3 / expTableSize / expTableSize;
constexpr double expC2 = 0x1.62e42ff0c52d6p-1 / expTableSize;
// Beyond these the float exponential is infinite or zero (and tanh +-1) anyway.
constexpr float expLowest = -104.0f;
constexpr float expHighest = 89.0f;

using Double2 = double __attribute__((vector_size(16)));
using Bits2 = std::uint64_t __attribute__((vector_size(16)));

// 2^(i/32) with i's share of the exponent taken out, so that adding k << (52 - 5) back
// scales by 2^floor(k/32).
const std::array<std::uint64_t, expTableSize> expTable = []
{
    std::array<std::uint64_t, expTableSize> table{};
    for (int i = 0; i < expTableSize; ++i)
    {
        const double value = std::exp2(static_cast<double>(i) / expTableSize);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        table[static_cast<size_t>(i)] =
            bits - (static_cast<std::uint64_t>(i) << (52 - expTableBits));
    }
    return table;
}();

[[gnu::always_inline]] inline Double2 exp2Lanes(Double2 x)
{
    const Double2 z = expInvLn2Scaled * x;
    Double2 kd = z + expShift;
    Bits2 ki{};
    std::memcpy(&ki, &kd, sizeof ki);
    kd -= expShift;
    const Double2 r = z - kd;
    const Bits2 t = Bits2{expTable[ki[0] % expTableSize], expTable[ki[1] % expTableSize]} +
                    (ki << (52 - expTableBits));
    Double2 s{};
    std::memcpy(&s, &t, sizeof s);
    const Double2 c = expC0 * r + expC1;
    const Double2 r2 = r * r;
    Double2 y = expC2 * r + 1.0;
    y = c * r2 + y;
    return y * s;
}

// The four-lane tanh, inlined into the saturator's sample loop so that its constants stay
// out of the loop and no call spills the filters' registers.
[[gnu::always_inline]] inline dsp::Float4 tanhLanes(dsp::Float4 x)
{
    const dsp::Float4 twice =
        dsp::atMost(dsp::atLeast(x + x, dsp::splat(expLowest)), dsp::splat(expHighest));
    const Double2 low = exp2Lanes(Double2{twice[0], twice[1]});
    const Double2 high = exp2Lanes(Double2{twice[2], twice[3]});
    const dsp::Float4 e{static_cast<float>(low[0]), static_cast<float>(low[1]),
                        static_cast<float>(high[0]), static_cast<float>(high[1])};
    constexpr dsp::Float4 one{1.0f, 1.0f, 1.0f, 1.0f};
    constexpr dsp::Float4 two{2.0f, 2.0f, 2.0f, 2.0f};
    return one - two / (e + one);
}
} // namespace

dsp::Float4 SatEngine::fastTanh(dsp::Float4 x)
{
    return tanhLanes(x);
}

float SatEngine::transfer(int type, float x, float drive)
{
    switch (type)
    {
    case tubeType: // a biased tanh, shifted back through zero
    {
        const float bias = tubeBias(drive);
        return std::tanh(x + bias) - std::tanh(bias);
    }
    case 2: // Tape
        return x / (1.0f + std::abs(x));
    case 3: // Transistor
    {
        const float u = juce::jlimit(-ks::transistorClip, ks::transistorClip, x);
        return u - u * u * u * ks::transistorCubic;
    }
    case 4: // Fuzz: an offset exponential knee, shifted back through zero
    {
        const float u = ks::fuzzGain * x + ks::fuzzOffset;
        const float sign = static_cast<float>((u > 0.0f) - (u < 0.0f));
        return sign * (1.0f - std::exp(-std::abs(u))) - (1.0f - std::exp(-ks::fuzzOffset));
    }
    default: // Classic
        return std::tanh(x);
    }
}

float SatEngine::normalisation(int type, float drive)
{
    const float slope =
        (transfer(type, ks::slopeProbe, drive) - transfer(type, -ks::slopeProbe, drive)) /
        (2.0f * ks::slopeProbe);
    return 1.0f / (std::max(ks::minSlope, slope) * drive);
}

void SatEngine::makeLp(Biquad& section, double cutoffHz, double rate)
{
    const double w = juce::MathConstants<double>::twoPi * cutoffHz / rate;
    const double c = std::cos(w);
    const double alpha = std::sin(w) / juce::MathConstants<double>::sqrt2;
    const double a0 = 1.0 + alpha;
    section.b0 = section.b2 = static_cast<float>((1.0 - c) / 2.0 / a0);
    section.b1 = static_cast<float>((1.0 - c) / a0);
    section.a1 = static_cast<float>(-2.0 * c / a0);
    section.a2 = static_cast<float>((1.0 - alpha) / a0);
}

void SatEngine::makeHp(Biquad& section, double cutoffHz, double rate)
{
    const double w = juce::MathConstants<double>::twoPi * cutoffHz / rate;
    const double c = std::cos(w);
    const double alpha = std::sin(w) / juce::MathConstants<double>::sqrt2;
    const double a0 = 1.0 + alpha;
    section.b0 = section.b2 = static_cast<float>((1.0 + c) / 2.0 / a0);
    section.b1 = static_cast<float>(-(1.0 + c) / a0);
    section.a1 = static_cast<float>(-2.0 * c / a0);
    section.a2 = static_cast<float>((1.0 - alpha) / a0);
}

void SatEngine::makeAllPass(Biquad& section, double cutoffHz, double rate)
{
    // LP^2 + HP^2 = (1 - sqrt2 s + s^2) / (1 + sqrt2 s + s^2): the poles of the Butterworth
    // sections, the numerator their mirror image.
    makeLp(section, cutoffHz, rate);
    section.b0 = section.a2;
    section.b1 = section.a1;
    section.b2 = 1.0f;
}

void SatEngine::updateCoefficients(float loHz, float hiHz)
{
    lastLoHz = loHz;
    lastHiHz = hiHz;
    dcCoefficient = dcCoefficientFor(
        std::min(ks::dcBlockerHz, ks::dcBlockerLoEdgeRatio * static_cast<double>(loHz)),
        sampleRate);
    Biquad lowAtLo, highAtLo, lowAtHi, allPassAtHi;
    makeLp(lowAtLo, loHz, sampleRate);
    makeHp(highAtLo, loHz, sampleRate);
    makeLp(lowAtHi, hiHz, sampleRate);
    makeAllPass(allPassAtHi, hiHz, sampleRate);
    setPair(crossover.lower1, lowAtLo, highAtLo);
    setPair(crossover.lower2, lowAtLo, highAtLo);
    setPair(crossover.upper1, lowAtHi, allPassAtHi);
    setPair(crossover.upper2, lowAtHi, Biquad{});
}

//==============================================================================
void SatEngine::process(juce::AudioBuffer<float>& buffer, int numSamples, const Params& p)
{
    const float target = p.enabled ? 1.0f : 0.0f;
    if (!p.enabled && mix < ks::idleMix)
    {
        mix = 0.0f;
        snapshotActive.store(false, std::memory_order_relaxed);
        return;
    }

    const int ch = std::min(buffer.getNumChannels(), channels);
    const bool fits =
        numSamples > 0 && numSamples <= buffer.getNumSamples() && numSamples <= maxBlock;
    if (!fits || ch <= 0)
    {
        snapshotActive.store(false, std::memory_order_relaxed);
        return;
    }

    updateEdges(p);
    updateDrive(p);
    const int type = juce::jlimit(0, typeCount - 1, p.type);

    saturate(buffer, ch, numSamples, type, target);

    snapshotActive.store(true, std::memory_order_relaxed);
    snapshotType.store(type, std::memory_order_relaxed);
    snapshotDrive.store(smoothedDrive, std::memory_order_relaxed);
    snapshotLoHz.store(smoothedLoHz, std::memory_order_relaxed);
    snapshotHiHz.store(smoothedHiHz, std::memory_order_relaxed);
}

void SatEngine::updateEdges(const Params& p)
{
    const float lo = juce::jlimit(ks::loEdgeMinHz, ks::loEdgeMaxHz, p.rangeLoHz);
    const float hiMax = static_cast<float>(ks::hiEdgeMaxRateFraction * sampleRate);
    // The rate limit wins over the distance to the lower edge.
    const float hi = std::min(std::max(p.rangeHiHz, ks::hiOverLoMinRatio * lo), hiMax);

    smoothedLoHz = smoothTowards(smoothedLoHz, lo);
    smoothedHiHz = smoothTowards(smoothedHiHz, hi);
    if (std::abs(smoothedLoHz - lastLoHz) > ks::redesignThresholdHz ||
        std::abs(smoothedHiHz - lastHiHz) > ks::redesignThresholdHz)
        updateCoefficients(smoothedLoHz, smoothedHiHz);
}

float SatEngine::driveFor(float amountPct)
{
    return 1.0f + ks::drivePerPercent * std::max(0.0f, amountPct);
}

void SatEngine::updateDrive(const Params& p)
{
    smoothedDrive = smoothTowards(smoothedDrive, driveFor(p.amount));
}

void SatEngine::saturate(juce::AudioBuffer<float>& buffer, int channelCount, int numSamples,
                         int type, float target)
{
    const float drive = smoothedDrive;
    const float norm = normalisation(type, drive);
    // The curve picked once per block. The classic curve's tanh is the fast one, the four
    // values of a sample (both channels, even and odd) at once; the tube's keeps the
    // library's (its normalisation can lift the difference over -120 dBFS) and takes its
    // offset, the tanh at the bias alone, once.
    if (type == classicType)
        run(buffer, channelCount, numSamples, target,
            [drive, norm](dsp::Float4& even, dsp::Float4& odd)
            {
                // The band's lanes of both values side by side, and back again (the second
                // operand's lanes count from four).
                const dsp::Float4 v = __builtin_shufflevector(even, odd, leftLane, rightLane,
                                                              4 + leftLane, 4 + rightLane);
                const dsp::Float4 y = tanhLanes(dsp::splat(drive) * v) * dsp::splat(norm);
                even = __builtin_shufflevector(y, even, leftLane, rightLane, 4 + leftTwin,
                                               4 + rightTwin);
                odd = __builtin_shufflevector(y, odd, leftTwin, rightTwin, 4 + leftTwin,
                                              4 + rightTwin);
            });
    else if (type == tubeType)
    {
        const float bias = tubeBias(drive);
        const float offset = std::tanh(bias);
        run(buffer, channelCount, numSamples, target,
            bandLanes([drive, norm, bias, offset](float v)
                      { return (std::tanh(drive * v + bias) - offset) * norm; }));
    }
    else
        run(buffer, channelCount, numSamples, target,
            bandLanes([type, drive, norm](float v) { return shape(type, v, drive, norm); }));
    oversampler.endBlock();
}

template <typename ShapeBand>
void SatEngine::run(juce::AudioBuffer<float>& buffer, int channelCount, int numSamples,
                    float target, ShapeBand&& shapeBand)
{
    float* left = buffer.getWritePointer(0);
    // A mono buffer runs its one channel in both lanes and keeps the first.
    float* right = channelCount > 1 ? buffer.getWritePointer(1) : left;
    const float step = (target - mix) / static_cast<float>(std::max(1, numSamples));
    // Each run goes through the stages one after the other, every stage over all its samples
    // before the next: a stage's recursion then waits only on itself, and the processor
    // overlaps its samples' other work. Each sample sees the same arithmetic as in one pass.
    std::array<dsp::Float4, passRun> even;
    std::array<dsp::Float4, passRun> odd;
    for (int start = 0; start < numSamples; start += passRun)
    {
        const int count = std::min(passRun, numSamples - start);
        // The bands (in even) go up to twice the rate, are shaped there ...
        split(left + start, right + start, count, even.data());
        for (int i = 0; i < count; ++i)
            oversampler.up(even[static_cast<size_t>(i)], even[static_cast<size_t>(i)],
                           odd[static_cast<size_t>(i)]);
        for (int i = 0; i < count; ++i)
            shapeBand(even[static_cast<size_t>(i)], odd[static_cast<size_t>(i)]);
        // ... and come down to be mixed in.
        mixDown(left + start, right + start, count, even.data(), odd.data(), step);
    }
}

void SatEngine::split(const float* left, const float* right, int count, dsp::Float4* bands)
{
    // A local copy keeps the recursions in registers.
    Crossover xo = crossover;
    for (int i = 0; i < count; ++i)
    {
        const float xl = left[i];
        const float xr = right[i];
        // The lower pair: (low L, low R, above L, above R).
        const dsp::Float4 split = xo.lower2.process(xo.lower1.process(dsp::Float4{xl, xr, xl, xr}));
        // The upper pair's low-pass plus high-pass is its all-pass: the low and the high band
        // together are the all-pass of both lower bands, less the band.
        const dsp::Float4 upperIn =
            swapPairs(split) + dsp::Float4{0.0f, 0.0f, split[leftTwin], split[rightTwin]};
        const dsp::Float4 upper = xo.upper2.process(xo.upper1.process(upperIn));
        bands[i] = upper - dsp::Float4{0.0f, 0.0f, upper[leftLane], upper[rightLane]};
    }
    crossover = xo;
}

void SatEngine::mixDown(float* left, float* right, int count, const dsp::Float4* even,
                        const dsp::Float4* odd, float step)
{
    const dsp::Float4 dc = dsp::splat(dcCoefficient);
    float g = mix;
    dsp::Float4 dcX = dcX1;
    dsp::Float4 dcY = dcY1;
    for (int i = 0; i < count; ++i)
    {
        const dsp::Float4 shaped = oversampler.down(even[i], odd[i]);

        // The DC blocker after the asymmetric curves, on the band's lanes.
        const dsp::Float4 blocked = (shaped - dcX) + dc * dcY;
        dcX = shaped;
        dcY = blocked;

        g += step;
        const float xl = left[i];
        const float xr = right[i];
        const float wetL = shaped[leftTwin] + blocked[leftLane];
        const float wetR = shaped[rightTwin] + blocked[rightLane];
        right[i] = xr + g * (wetR - xr);
        left[i] = xl + g * (wetL - xl);
    }
    dcX1 = dcX;
    dcY1 = dcY;
    mix = g;
}

} // namespace tavelorn::sat
