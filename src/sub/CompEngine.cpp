#include "sub/CompEngine.h"

#include "dsp/FloatLanes.h"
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

void CompEngine::detect(const std::array<float*, kc::maxChannels>& data, int channels, int start,
                        Run& run, Recursion& r) const
{
    // Local copies keep the recursions and coefficients in registers (the run's arrays
    // could alias them as far as the compiler knows).
    const float hp = hpCoef;
    const float rmsSmoothing = rmsCoef;
    float lowpass = r.lowpass;
    float meanSquare = r.meanSquare;
    const float channelScale = 1.0f / static_cast<float>(channels);
    for (int i = 0; i < run.count; ++i)
    {
        float x = 0.0f;
        for (int c = 0; c < channels; ++c)
            x += data[static_cast<size_t>(c)][start + i];
        x *= channelScale;
        lowpass += hp * (x - lowpass);
        const float d = x - lowpass; // above 120 Hz, first order
        const float d2 = d * d;
        meanSquare += rmsSmoothing * (d2 - meanSquare);
        run.d[static_cast<size_t>(i)] = d;
        run.rms[static_cast<size_t>(i)] = std::max(0.0f, meanSquare);
    }
    r.lowpass = lowpass;
    r.meanSquare = meanSquare;
    // The square roots need no recursion: four at a time.
    for (int i = 0; i < run.count; i += dsp::laneCount)
        dsp::store4(run.rms.data() + i, dsp::squareRoot(dsp::load4(run.rms.data() + i)));
}

void CompEngine::correct(Run& run, Recursion& carried, const BlockLaw& law) const
{
    // Local copies keep the recursions and coefficients in registers (the run's arrays
    // could alias them as far as the compiler knows).
    Recursion r = carried;
    const float rise = fillRiseCoef;
    const float fall = fillFallCoef;
    const float levelSmoothing = levelCoef;
    const float deltaSmoothing = deltaCoef;
    const float matchSmoothing = matchCoef;
    for (size_t i = 0; i < static_cast<size_t>(run.count); ++i)
    {
        const float rms = run.rms[i];
        const bool open = rms > gateLevel;
        // Silence neither drags the references down nor disturbs the match.
        if (open)
        {
            r.fill = r.fill <= 0.0f ? rms : r.fill + (rms > r.fill ? rise : fall) * (rms - r.fill);
            r.level = r.level <= 0.0f ? rms : r.level + levelSmoothing * (rms - r.level);
        }
        const float ref = law.levelling ? r.level : r.fill;
        float target = 0.0f;
        if (open && ref > kc::minLevel && rms > kc::minLevel)
            target = targetGain(ref / rms, law.levelling) - 1.0f;

        r.delta += deltaSmoothing * (target - r.delta);
        const float gain = std::max(law.minGain, 1.0f + law.amount * r.delta);
        if (open)
        {
            const float d = run.d[i];
            const float dg = d * gain;
            r.inMs += matchSmoothing * (d * d - r.inMs);
            r.outMs += matchSmoothing * (dg * dg - r.outMs);
        }
        run.gain[i] = gain;
        run.inMs[i] = r.inMs;
        run.outMs[i] = r.outMs;
    }
    carried = r;
}

void CompEngine::match(Run& run)
{
    // The loudness match of each sample, from its own mean squares: no recursion, four at a
    // time.
    const dsp::Float4 floor = dsp::splat(kc::minMeanSquare);
    const dsp::Float4 lowest = dsp::splat(1.0f / maxMatchGain);
    const dsp::Float4 highest = dsp::splat(maxMatchGain);
    for (int i = 0; i < run.count; i += dsp::laneCount)
    {
        const dsp::Float4 in = dsp::load4(run.inMs.data() + i);
        const dsp::Float4 out = dsp::load4(run.outMs.data() + i);
        const dsp::Float4 gain = dsp::load4(run.gain.data() + i);
        const dsp::Float4 factor =
            dsp::atMost(dsp::atLeast(dsp::squareRoot(in / out), lowest), highest);
        dsp::store4(run.gain.data() + i, (in > floor) & (out > floor) ? gain * factor : gain);
    }
}

bool CompEngine::apply(const Run& run, const std::array<float*, kc::maxChannels>& data,
                       int channels, int start)
{
    for (int c = 0; c < channels; ++c)
    {
        float* const out = data[static_cast<size_t>(c)] + start;
        for (int i = 0; i < run.count; ++i)
            out[i] *= run.gain[static_cast<size_t>(i)];
    }
    bool acting = false;
    for (int i = 0; i < run.count; ++i)
    {
        const float gain = run.gain[static_cast<size_t>(i)];
        acting = acting || gain > kc::idleGainHigh || gain < kc::idleGainLow;
    }
    return acting;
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

    BlockLaw law;
    law.amount = std::max(0.0f, params.amount * 0.01f);
    law.levelling = params.mode == levelMode;
    law.minGain = law.levelling ? maxPressGain : 1.0f;

    // Runs of the block go through the detector, the correction, the match and the gain one
    // after another: each recursion then waits only on itself, and the square roots and
    // divisions around them overlap. Each sample sees the same arithmetic as in one pass.
    Recursion r = state; // a local copy keeps the recursions in registers
    Run run;
    float lastGain = 1.0f;
    bool acting = false;
    for (int start = 0; start < n; start += passRun)
    {
        run.count = std::min(passRun, n - start);
        detect(data, channels, start, run, r);
        correct(run, r, law);
        match(run);
        acting = apply(run, data, channels, start) || acting;
        lastGain = run.gain[static_cast<size_t>(run.count - 1)];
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
