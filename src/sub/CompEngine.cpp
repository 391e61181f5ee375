#include "sub/CompEngine.h"

#include "dsp/Smoothing.h"
#include "sub/SubConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::sub
{
namespace kc = k::comp;

namespace
{
float gainFromDb(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

const float maxLiftGain = gainFromDb(kc::maxLiftDb);
const float maxPressGain = gainFromDb(kc::maxPressDb);
const float maxMatchGain = gainFromDb(kc::maxMatchDb);
// rms above this is the same as toDb(rms) above the gate, without a logarithm per sample.
const float gateLevel = gainFromDb(kc::gateDb);
} // namespace

float CompEngine::targetGain(float ratio, bool levelling)
{
    return std::clamp(ratio, levelling ? maxPressGain : 1.0f, maxLiftGain);
}

float CompEngine::correctionDb(float inDb, float referenceDb, bool levelling)
{
    return toDb(targetGain(gainFromDb(referenceDb - inDb), levelling));
}

void CompEngine::prepare(double newSampleRate, int /*numChannels*/)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    hpCoef = onePoleCoef(kc::detectorHighpassHz);
    rmsCoef = onePoleTimeCoef(kc::detectorRmsMs);
    fillRiseCoef = onePoleTimeCoef(kc::fillRiseMs);
    fillFallCoef = onePoleTimeCoef(kc::fillFallMs);
    deltaCoef = onePoleTimeCoef(kc::deltaMs);
    matchCoef = onePoleTimeCoef(kc::matchMs);
    levelCoef = onePoleTimeCoef(kc::levelMs);
    reset();
}

void CompEngine::reset()
{
    clearState();
    pubActive.store(false, std::memory_order_relaxed);
    pubGainDb.store(0.0f, std::memory_order_relaxed);
    pubReferenceDb.store(0.0f, std::memory_order_relaxed);
}

void CompEngine::clearState()
{
    state = {};
}

bool CompEngine::stateIsFinite() const
{
    return std::isfinite(state.lowpass) && std::isfinite(state.meanSquare) &&
           std::isfinite(state.fill) && std::isfinite(state.level) && std::isfinite(state.delta) &&
           std::isfinite(state.inMs) && std::isfinite(state.outMs);
}

float CompEngine::onePoleCoef(float hz) const
{
    return static_cast<float>(1.0 -
                              std::exp(-2.0 * juce::MathConstants<double>::pi * hz / sampleRate));
}

float CompEngine::onePoleTimeCoef(float ms) const
{
    return dsp::smoothingCoef(ms, sampleRate);
}

float CompEngine::toDb(float x)
{
    return x > kc::minLevel ? 20.0f * std::log10(x) : kc::floorDb;
}

inline float CompEngine::gainFor(float x, Recursion& r, const BlockLaw& law) const
{
    r.lowpass += hpCoef * (x - r.lowpass);
    const float d = x - r.lowpass; // above 120 Hz, first order
    const float d2 = d * d;
    r.meanSquare += rmsCoef * (d2 - r.meanSquare);
    const float rms = std::sqrt(std::max(0.0f, r.meanSquare));
    const bool open = rms > gateLevel;

    // Silence neither drags the references down nor disturbs the match.
    if (open)
    {
        r.fill = r.fill <= 0.0f
                     ? rms
                     : r.fill + (rms > r.fill ? fillRiseCoef : fillFallCoef) * (rms - r.fill);
        r.level = r.level <= 0.0f ? rms : r.level + levelCoef * (rms - r.level);
    }
    const float ref = law.levelling ? r.level : r.fill;
    float target = 0.0f;
    if (open && ref > kc::minLevel && rms > kc::minLevel)
        target = targetGain(ref / rms, law.levelling) - 1.0f;

    r.delta += deltaCoef * (target - r.delta);
    float gain = std::max(law.minGain, 1.0f + law.amount * r.delta);

    if (open)
    {
        const float dg = d * gain;
        r.inMs += matchCoef * (d2 - r.inMs);
        r.outMs += matchCoef * (dg * dg - r.outMs);
    }
    if (r.inMs > kc::minMeanSquare && r.outMs > kc::minMeanSquare)
        gain *= std::clamp(std::sqrt(r.inMs / r.outMs), 1.0f / maxMatchGain, maxMatchGain);
    return gain;
}

void CompEngine::process(juce::AudioBuffer<float>& buffer, int numSamples, const Params& params)
{
    if (!params.enabled)
    {
        pubActive.store(false, std::memory_order_relaxed);
        pubGainDb.store(0.0f, std::memory_order_relaxed);
        return;
    }

    const int channels = std::min(buffer.getNumChannels(), kc::maxChannels);
    const int n = std::min(numSamples, buffer.getNumSamples());
    if (channels <= 0 || n <= 0)
        return;

    std::array<float*, kc::maxChannels> data{};
    for (int c = 0; c < channels; ++c)
        data[static_cast<size_t>(c)] = buffer.getWritePointer(c);
    const float channelScale = 1.0f / static_cast<float>(channels);

    BlockLaw law;
    law.amount = std::max(0.0f, params.amount * 0.01f);
    law.levelling = params.mode == levelMode;
    law.minGain = law.levelling ? maxPressGain : 1.0f;

    Recursion r = state; // a local copy keeps the per-sample recursion in registers
    float lastGain = 1.0f;
    bool acting = false;
    for (int i = 0; i < n; ++i)
    {
        float x = 0.0f;
        for (int c = 0; c < channels; ++c)
            x += data[static_cast<size_t>(c)][i];
        const float gain = gainFor(x * channelScale, r, law);
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(c)][i] *= gain;
        lastGain = gain;
        acting = acting || gain > kc::idleGainHigh || gain < kc::idleGainLow;
    }
    state = r;
    publish(lastGain, acting, law.levelling);

    // A non-finite input would otherwise stay in every recursion for good.
    if (!stateIsFinite())
        clearState();
}

void CompEngine::publish(float lastGain, bool acting, bool levelling)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    pubLevelDb.store(toDb(std::sqrt(std::max(0.0f, state.meanSquare))), relaxed);
    pubActive.store(acting, relaxed);
    pubGainDb.store(toDb(lastGain), relaxed);
    pubReferenceDb.store(toDb(levelling ? state.level : state.fill), relaxed);
}

CompEngine::Snapshot CompEngine::snapshot() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Snapshot s;
    s.active = pubActive.load(relaxed);
    s.gainDb = pubGainDb.load(relaxed);
    s.referenceDb = pubReferenceDb.load(relaxed);
    s.levelDb = pubLevelDb.load(relaxed);
    return s;
}

} // namespace tavelorn::sub
