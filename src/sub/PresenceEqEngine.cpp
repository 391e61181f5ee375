/*
 * Each block takes a target shelf gain from the installed correction at the current note and
 * glides a smoothed gain towards it. It then either switches the shelves off, or designs one high
 * shelf, copies it to the other channel and filters in place. Corrections come from other threads
 * through a triple buffer, which the audio thread acquires once per block. Results go out through
 * relaxed atomics for the display.
 */
#include "sub/PresenceEqEngine.h"

#include "dsp/Smoothing.h"
#include "sub/SubConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub
{
namespace kp = k::presence;

void PresenceEqEngine::prepare(double newSampleRate, int numInputChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // A zero or negative channel count still filters channel 0.
    channelCount = std::clamp(numInputChannels, 1, kp::maxChannels);
    reset();
}

void PresenceEqEngine::reset()
{
    for (auto& shelf : shelves)
    {
        shelf.reset();
        shelf.passThrough();
    }
    gainDb = 0.0f;
    pubActive.store(false, std::memory_order_relaxed);
    pubGainDb.store(0.0f, std::memory_order_relaxed);
    pubShelfHz.store(0.0f, std::memory_order_relaxed);
}

float PresenceEqEngine::targetGainDb(const HarmCorrection& correction,
                                     const dsp::PitchTracker::Estimate& estimate,
                                     const Params& params) const
{
    const bool cutting =
        params.enabled && correction.valid && params.amount > 0.0f && estimate.voiced;
    // A zero, negative or NaN cut fails the next test and gives a flat target.
    const float cut = cutting ? correction.cutAt(estimate.note) : 0.0f;
    if (!(cut > 0.0f))
        return 0.0f;
    return -cutDepthDb(cut, params.amount);
}

float PresenceEqEngine::cutDepthDb(float correctionCutDb, float amountPct)
{
    // Example: a 4 dB correction cut at 50 % gives 2 dB; at 100 % it is clamped to maxCutDb. The
    // result is positive; targetGainDb negates it.
    return std::clamp(amountPct * 0.01f * correctionCutDb, 0.0f, maxCutDb);
}

void PresenceEqEngine::process(juce::AudioBuffer<float>& buffer, int n,
                               const dsp::PitchTracker::Estimate& estimate,
                               const dsp::PlaybackProfile& profile, const Params& params)
{
    n = std::min(n, buffer.getNumSamples());
    if (n <= 0)
        return;

    const float target = targetGainDb(corrections.acquire(), estimate, params);
    // The coefficient is computed for this block's length n, so the glide keeps its time constant
    // across block sizes.
    gainDb += dsp::blockCoef(kp::gainTimeConstantMs, sampleRate, n) * (target - gainDb);

    // Flat and settled: leave the buffer bit-exact and spend nothing.
    if (target > kp::flatTargetDb && gainDb > kp::flatGainDb)
    {
        // This needs both a flat target and a settled gain, so a gain still gliding back from a
        // cut is not dropped to 0 dB in one step.
        switchOff();
        return;
    }

    // A corner at or above Nyquist has no shelf to design; only odd rates come near it.
    const float nyquistGuardHz = 0.45f * static_cast<float>(sampleRate);
    // Example: a subUpperHz of 40 gives the 60 Hz floor; at 48000 Hz the guard caps the corner at
    // 21600 Hz.
    const float shelfHz = std::min(std::max(kp::minShelfHz, profile.subUpperHz), nyquistGuardHz);
    // The shelf is redesigned every block because the gain moves every block; the filter history
    // is kept, so the signal does not jump.
    setHighShelf(shelfHz, gainDb);
    filter(buffer, n);

    pubActive.store(true, std::memory_order_relaxed);
    pubGainDb.store(gainDb, std::memory_order_relaxed);
    pubShelfHz.store(shelfHz, std::memory_order_relaxed);
}

void PresenceEqEngine::switchOff()
{
    gainDb = 0.0f;
    for (auto& shelf : shelves)
        shelf.reset();
    // The corner keeps its last value for the display.
    pubActive.store(false, std::memory_order_relaxed);
    pubGainDb.store(0.0f, std::memory_order_relaxed);
}

void PresenceEqEngine::setHighShelf(float hz, float shelfGainDb)
{
    shelves[0].highShelf(sampleRate, hz, shelfGainDb);
    for (size_t c = 1; c < shelves.size(); ++c)
        shelves[c].copyCoefficients(shelves[0]);
}

void PresenceEqEngine::filter(juce::AudioBuffer<float>& buffer, int n)
{
    // Channels beyond the prepared count, or beyond the buffer, pass unfiltered.
    const int channels = std::min(channelCount, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto& shelf = shelves[static_cast<size_t>(c)];
        float* samples = buffer.getWritePointer(c);
        for (int i = 0; i < n; ++i)
            samples[i] = shelf.process(samples[i]);
        // A non-finite input would otherwise stay in the recursion for good.
        if (!std::isfinite(shelf.y1) || !std::isfinite(shelf.y2))
            shelf.reset();
    }
}

void PresenceEqEngine::setCorrectionCurve(const HarmCorrection& correction)
{
    corrections.publish(correction);
    // The flag is stored after the publish, so a thread that reads it valid finds that correction
    // already in the triple buffer.
    installedValid.store(correction.valid, std::memory_order_release);
}

void PresenceEqEngine::clearCorrectionCurve()
{
    setCorrectionCurve(HarmCorrection{});
}

bool PresenceEqEngine::hasCorrection() const
{
    return installedValid.load(std::memory_order_acquire);
}

PresenceEqEngine::Snapshot PresenceEqEngine::snapshot() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Snapshot s;
    s.active = pubActive.load(relaxed);
    // This shows the most recently installed correction, which the audio thread may not have
    // acquired yet.
    s.hasCorrection = hasCorrection();
    s.gainDb = pubGainDb.load(relaxed);
    s.shelfHz = pubShelfHz.load(relaxed);
    return s;
}

} // namespace tavelorn::sub
