#include "sat/SatEngine.h"

#include "sat/SatConstants.h"

#include <cmath>

namespace tavelorn::sat
{
namespace
{
namespace ks = tavelorn::k::sat;

constexpr int typeCount = 5;
constexpr int maxChannels = 2;
constexpr double fallbackSampleRate = 48000.0;

// Section indices of a channel's crossover.
constexpr int loLowPass = 0;
constexpr int loHighPass = 2;
constexpr int hiLowPass = 4;
constexpr int hiAllPass = 6;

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

// Two identical sections in a row: the Linkwitz-Riley half of the pair.
float cascade(SatEngine::Biquad* pair, float x)
{
    return pair[1].process(pair[0].process(x));
}
} // namespace

void SatEngine::prepare(double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    channels = juce::jlimit(1, maxChannels, numChannels);
    const int maxBlock = juce::jmax(1, maximumBlockSize);

    bandBuffer.setSize(maxChannels, maxBlock, false, true, true);
    outerBuffer.setSize(maxChannels, maxBlock, false, true, true);

    dcCoefficient = dcCoefficientFor(ks::dcBlockerHz, sampleRate);
    lastLoHz = lastHiHz = -1.0f;
    reset();
}

void SatEngine::reset()
{
    for (auto& crossover : crossovers)
        crossover = ChannelXover{};
    for (auto& dc : dcBlocks)
        dc = DcBlock{};
    mix = 0.0f;
    smoothedLoHz = smoothedHiHz = smoothedDrive = -1.0f;
    oversampler.reset();
    outerOversampler.reset();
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
    const auto design = [](Biquad* sections, const Biquad& shape, int count)
    {
        for (int k = 0; k < count; ++k)
        {
            sections[k].b0 = shape.b0;
            sections[k].b1 = shape.b1;
            sections[k].b2 = shape.b2;
            sections[k].a1 = shape.a1;
            sections[k].a2 = shape.a2;
        }
    };
    Biquad lowAtLo, highAtLo, lowAtHi, allPassAtHi;
    makeLp(lowAtLo, loHz, sampleRate);
    makeHp(highAtLo, loHz, sampleRate);
    makeLp(lowAtHi, hiHz, sampleRate);
    makeAllPass(allPassAtHi, hiHz, sampleRate);
    for (auto& crossover : crossovers)
    {
        design(&crossover.sections[loLowPass], lowAtLo, 2);
        design(&crossover.sections[loHighPass], highAtLo, 2);
        design(&crossover.sections[hiLowPass], lowAtHi, 2);
        design(&crossover.sections[hiAllPass], allPassAtHi, 1);
    }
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
    const bool fits = numSamples > 0 && numSamples <= buffer.getNumSamples() &&
                      numSamples <= bandBuffer.getNumSamples();
    if (!fits || ch <= 0)
    {
        snapshotActive.store(false, std::memory_order_relaxed);
        return;
    }

    updateEdges(p);
    updateDrive(p);
    const int type = juce::jlimit(0, typeCount - 1, p.type);

    splitBands(buffer, ch, numSamples);
    saturateBand(ch, numSamples, type, smoothedDrive);
    blockDc(ch, numSamples);
    crossfade(buffer, ch, numSamples, target);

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

void SatEngine::splitBands(const juce::AudioBuffer<float>& buffer, int channelCount, int numSamples)
{
    for (int c = 0; c < channelCount; ++c)
    {
        const float* in = buffer.getReadPointer(c);
        float* band = bandBuffer.getWritePointer(c);
        float* outer = outerBuffer.getWritePointer(c);
        Biquad* s = crossovers[static_cast<size_t>(c)].sections.data();
        for (int i = 0; i < numSamples; ++i)
        {
            // The upper pair's low-pass plus high-pass is its all-pass: the low and the high
            // band together are the all-pass of both lower bands, less the band.
            const float x = in[i];
            const float low = cascade(s + loLowPass, x);
            const float above = cascade(s + loHighPass, x);
            const float b = cascade(s + hiLowPass, above);
            band[i] = b;
            outer[i] = s[hiAllPass].process(low + above) - b;
        }
    }
}

void SatEngine::saturateBand(int channelCount, int numSamples, int type, float drive)
{
    const float norm = normalisation(type, drive);
    // The band is shaped at twice the rate. The two outer bands take the same trip through a
    // twin oversampler, unshaped, so that all three carry the oversampler's phase and sum
    // flat where they cross (its phase on the band alone notched 20 kHz by 10 dB).
    const auto run = [&](auto&& curve)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            oversampler.process(c, bandBuffer.getWritePointer(c), numSamples, curve);
            outerOversampler.processLinear(c, outerBuffer.getWritePointer(c), numSamples);
        }
    };
    // The curve picked once per block. The classic curve's tanh is the fast one; the tube's
    // keeps the library's (its normalisation can lift the difference over -120 dBFS) and takes
    // its offset, the tanh at the bias alone, once.
    if (type == classicType)
        run([drive, norm](float v) { return fastTanh(drive * v) * norm; });
    else if (type == tubeType)
    {
        const float bias = tubeBias(drive);
        const float offset = std::tanh(bias);
        run([drive, norm, bias, offset](float v)
            { return (std::tanh(drive * v + bias) - offset) * norm; });
    }
    else
        run([type, drive, norm](float v) { return shape(type, v, drive, norm); });
    oversampler.endBlock();
    outerOversampler.endBlock();
}

void SatEngine::blockDc(int channelCount, int numSamples)
{
    for (int c = 0; c < channelCount; ++c)
    {
        DcBlock& dc = dcBlocks[static_cast<size_t>(c)];
        float* band = bandBuffer.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = band[i];
            const float y = (v - dc.x1) + dcCoefficient * dc.y1;
            dc.x1 = v;
            dc.y1 = y;
            band[i] = y;
        }
    }
}

void SatEngine::crossfade(juce::AudioBuffer<float>& buffer, int channelCount, int numSamples,
                          float target)
{
    const float step = (target - mix) / static_cast<float>(std::max(1, numSamples));
    float g = mix;
    for (int c = 0; c < channelCount; ++c)
    {
        float* out = buffer.getWritePointer(c);
        const float* band = bandBuffer.getReadPointer(c);
        const float* outer = outerBuffer.getReadPointer(c);
        g = mix;
        for (int i = 0; i < numSamples; ++i)
        {
            g += step;
            const float x = out[i];
            out[i] = x + g * ((outer[i] + band[i]) - x);
        }
    }
    mix = g;
}

} // namespace tavelorn::sat
