/*
 * Adds a synthesised sub under the input one block at a time, so that the note has the level in
 * the sub band it should have. Each block follows this path: decideSub picks the pitches and
 * octave mix, using the previous block's decision, and the input's sub band is followed. A
 * reference level and a frequency weight then set a per-sample gain target for each of two voices,
 * the shaper follows the note envelope, and the voices add their output to the buffer. The
 * decision, last voiced pitch, shape and curve choice carry from block to block, and the results
 * go into atomics that snapshot reads. prepare must run before process, since process skips any
 * block longer than the scratch it sized.
 */
#include "sub/SubEngine.h"

#include "dsp/Smoothing.h"
#include "sub/SubConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub
{
namespace ks = k::sub;

void SubEngine::prepare(double sampleRate, int maxBlockSize)
{
    // A rate of zero or less falls back to 48000, so the filters and ramps are never set up with a
    // zero rate.
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // At least one sample, so the scratch vectors are never empty; a zero-length block still
    // passes process's size check.
    const int maxBlock = std::max(1, maxBlockSize);
    ownLevel.prepare(cfg, fs, maxBlock);
    subFollower.prepare(fs, ks::subBandLowpassHz, ks::subBandHighpassHz, cfg.followerAttackMs,
                        cfg.followerReleaseMs);
    // Both voices get the same gain ramps and glide, so the unison/octave split between them is
    // the only difference in level.
    for (auto* voice : {&unisonVoice, &octaveDownVoice})
    {
        voice->prepare(fs, cfg.gainUpMs, cfg.gainDownMs);
        voice->setGlideMs(cfg.glideMs);
    }
    shaper.prepare(fs, cfg.peakHoldMs);
    shaper.setThresholds(cfg.shapeOnRatio, cfg.shapeOffRatio);
    // The scratch size is the block limit: both process overloads compare n with
    // subEnvelope.size() and do nothing for longer blocks.
    for (auto* scratch : {&subEnvelope, &unisonTargets, &octaveDownTargets})
        scratch->assign(static_cast<size_t>(maxBlock), 0.0f);
    reset();
}

void SubEngine::reset()
{
    ownLevel.reset();
    subFollower.reset();
    subBandFollowed = false;
    unisonVoice.reset();
    octaveDownVoice.reset();
    shaper.reset();
    // A default decision is inactive with mix 0, so the first block's hysteresis starts as if no
    // note had sounded.
    previousDecision = {};
}

void SubEngine::process(juce::AudioBuffer<float>& buffer, const float* mono, int n,
                        const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                        const dsp::PlaybackProfile& profile, const Params& params)
{
    if (n < 0 || static_cast<size_t>(n) > subEnvelope.size() || mono == nullptr)
        return;
    // The running level is brought up to this block before the shared overload reads its envelope
    // and reference.
    ownLevel.update(mono, n);
    process(buffer, mono, ownLevel, n, estimate, onsetSample, profile, params);
}

void SubEngine::process(juce::AudioBuffer<float>& buffer, const float* mono, const NoteLevel& level,
                        int n, const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                        const dsp::PlaybackProfile& profile, const Params& params)
{
    if (n < 0 || static_cast<size_t>(n) > subEnvelope.size() || mono == nullptr)
        return;

    // The decision is made even while the sub is switched off, so the hysteresis and octave mix
    // keep following the notes.
    const SubDecision decision =
        decideSub(estimate, profile, params.octaveMode, previousDecision, cfg);
    const bool on = params.enabled && decision.active;

    // The sub band's lowpass follows the note, scaled from unisonHz and clamped to its limits;
    // with no active note it keeps the last cutoff.
    if (decision.active && decision.unisonHz > 0.0f)
        subFollower.setLowpassCutoff(std::clamp(ks::subBandLowpassNoteRatio * decision.unisonHz,
                                                ks::subBandLowpassMinHz, ks::subBandLowpassMaxHz));
    // This must run before computeTargets, which subtracts subEnvelope from what the note needs.
    followSubBand(mono, n, params.enabled);

    const float learned = learnedReference.load(std::memory_order_relaxed);
    // A learned reference is either finite and positive or 0, so any value above 0 replaces the
    // running one.
    const float reference = learned > 0.0f ? learned : level.reference().value();
    const float weight = frequencyWeight(decision, estimate.frequencyHz, profile);

    // Unvoiced blocks keep the last voiced pitch, 55 Hz before the first, so the envelope curve
    // does not change between notes.
    if (estimate.voiced && estimate.frequencyHz > 0.0f)
        lastVoicedHz = estimate.frequencyHz;
    // acquire takes the latest template published from another thread; curveFor may give null, and
    // then curveSelected stays false.
    const EnvelopeCurve* curve = envelopes.acquire().curveFor(lastVoicedHz);
    shaper.setCurve(curve);
    curveSelected = curve != nullptr;

    const bool generated = computeTargets(n, level, weight, reference, decision, on, params);

    for (auto* voice : {&unisonVoice, &octaveDownVoice})
        voice->setPhaseOffsetDegrees(params.phaseDegrees);
    // A fresh note after silence starts in phase at its own pitch; a sounding one glides.
    if (on && unisonVoice.currentGain() < ks::silentVoiceGain &&
        octaveDownVoice.currentGain() < ks::silentVoiceGain)
    {
        // With no onset in the block (-1), the note starts at sample 0.
        unisonVoice.noteOn(std::max(0, onsetSample));
        octaveDownVoice.noteOn(std::max(0, onsetSample));
    }
    unisonVoice.setTargetFrequency(decision.unisonHz);
    octaveDownVoice.setTargetFrequency(decision.octaveDownHz);
    // Without targets a silent voice adds nothing: no need to look at them.
    if (generated || !unisonVoice.isSilent())
        unisonVoice.renderAdd(buffer, n, unisonTargets.data());
    if (generated || !octaveDownVoice.isSilent())
        octaveDownVoice.renderAdd(buffer, n, octaveDownTargets.data());

    // Stored only after use, so the next block's hysteresis compares against this block.
    previousDecision = decision;
    // Published after rendering, so the gains are those at the end of this block.
    publish(decision, estimate, on, params.enabled);
}

void SubEngine::followSubBand(const float* mono, int n, bool enabled)
{
    // Only a switched-on sub reads its band's envelope. A switched-off one lets the follower
    // rest, and it starts afresh at the switch (its old state would be stale by then).
    if (!enabled)
    {
        // The next enabled block then sees false and resets the follower before reading it.
        subBandFollowed = false;
        return;
    }
    if (!subBandFollowed)
        subFollower.reset();
    subBandFollowed = true;
    // Fills subEnvelope with n samples of the input's sub-band level.
    subFollower.processInto(mono, subEnvelope.data(), n);
}

float SubEngine::frequencyWeight(const SubDecision& decision, float hz,
                                 const dsp::PlaybackProfile& profile) const
{
    // 0 at the profile's low edge, 1 at the sub band's top: the higher the note in the sub
    // band, the more sub it gets.
    if (!decision.active || !(hz > 0.0f) || !(profile.lowHz > 0.0f))
        return 0.0f;
    // Example: lowHz 40 and subUpperHz 80 give a span of 1 octave; a 56.6 Hz note gives
    // log2(1.414) = 0.5, so the weight is 0.5. Notes at or below 40 Hz get 0.
    const float low = profile.lowHz;
    // The ratio floor of 1.1 keeps the span positive (about 0.14 octave) when subUpperHz is not
    // above lowHz, so the division never uses 0 or a negative value.
    const float span = std::log2(std::max(1.1f, profile.subUpperHz / low));
    return std::clamp(std::log2(std::max(hz, low) / low) / span, 0.0f, 1.0f);
}

bool SubEngine::computeTargets(int n, const NoteLevel& level, float weight, float reference,
                               const SubDecision& decision, bool on, const Params& params)
{
    const LevelReference& levelReference = level.reference();
    const float* fullEnvelope = level.envelope();
    // Percent to a factor: 80 gives 0.8.
    const float amount = params.amount * 0.01f;
    // Equal-power split: a mix of 0.5 gives 0.707 to each voice, and the squares add to 1. The max
    // guards against a mix outside 0..1.
    const float unisonShare = std::sqrt(std::max(0.0f, 1.0f - decision.octaveMix));
    const float downShare = std::sqrt(std::max(0.0f, decision.octaveMix));
    // Both the chosen reference and the running level reference must reach their minimums;
    // otherwise the targets are zero.
    const bool generate =
        on && reference >= ks::minReference && levelReference.value() >= ks::minLevelReference;

    if (!generate)
    {
        // Nothing to make: the shaper still follows the note, so a sub switched on or a note
        // coming back above the references finds it where it would be; the targets are 0.
        shaper.advance(fullEnvelope, n, levelReference.value());
        // n of 0 has no last sample to read, so lastShape keeps its value.
        if (n > 0)
            lastShape = shaper.shapeOf(fullEnvelope[static_cast<size_t>(n - 1)]);
        std::fill_n(unisonTargets.begin(), n, 0.0f);
        std::fill_n(octaveDownTargets.begin(), n, 0.0f);
        return false;
    }

    for (int j = 0; j < n; ++j)
    {
        const float env = fullEnvelope[static_cast<size_t>(j)];
        // The shaper is advanced once per sample in this branch as well, so its state matches the
        // no-generate path.
        const float shape = shaper.process(env, levelReference.value());
        lastShape = shape;
        // What the note should have in the sub band, less what the input already has.
        const float gate = levelReference.gateAt(env);
        // Example: shape 1, weight 0.5 and reference 0.2 want 0.1; with 0.04 already in the sub
        // band, need is 0.06. At amount 0.8 that gives 0.048, capped by maxGain and then
        // multiplied by the gate.
        const float need =
            std::max(0.0f, shape * weight * reference - subEnvelope[static_cast<size_t>(j)]);
        const float target = std::min(cfg.maxGain, amount * need) * gate;
        unisonTargets[static_cast<size_t>(j)] = target * unisonShare;
        octaveDownTargets[static_cast<size_t>(j)] = target * downShare;
    }
    return true;
}

void SubEngine::publish(const SubDecision& decision, const dsp::PitchTracker::Estimate& estimate,
                        bool on, bool enabled)
{
    const float gu = unisonVoice.currentGain();
    const float gd = octaveDownVoice.currentGain();
    // The voices' gains combined by power, matching the equal-power split of the targets.
    const float gain = std::sqrt(gu * gu + gd * gd);
    constexpr auto relaxed = std::memory_order_relaxed;
    // Active as shown only when the sub is on and the combined gain is audible, not merely
    // requested.
    pubActive.store(on && gain > ks::audibleGain, relaxed);
    pubDetectedHz.store(estimate.voiced ? estimate.frequencyHz : 0.0f, relaxed);
    pubUnisonHz.store(decision.active ? decision.unisonHz : 0.0f, relaxed);
    pubOctaveDownHz.store(decision.active ? decision.octaveDownHz : 0.0f, relaxed);
    pubOctaveMix.store(decision.octaveMix, relaxed);
    pubOutputGain.store(gain, relaxed);
    pubConfidence.store(estimate.confidence, relaxed);
    pubShape.store(lastShape, relaxed);
    pubEnvelopeActive.store(curveSelected && shaper.isNoteActive(), relaxed);
    // While switched off, the shown reason is NoNote whatever the decision held.
    pubReason.store(static_cast<int>(enabled ? decision.reason : SubReason::NoNote), relaxed);
}

SubEngine::Snapshot SubEngine::snapshot() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Snapshot s;
    s.active = pubActive.load(relaxed);
    s.detectedHz = pubDetectedHz.load(relaxed);
    s.unisonHz = pubUnisonHz.load(relaxed);
    s.octaveDownHz = pubOctaveDownHz.load(relaxed);
    s.octaveMix = pubOctaveMix.load(relaxed);
    s.outputGain = pubOutputGain.load(relaxed);
    s.confidence = pubConfidence.load(relaxed);
    s.shape = pubShape.load(relaxed);
    s.envelopeActive = pubEnvelopeActive.load(relaxed);
    // The int stored from a SubReason turns back into the enum.
    s.reason = static_cast<SubReason>(pubReason.load(relaxed));
    return s;
}

void SubEngine::setLearnedReference(float reference)
{
    // The engine divides by the reference: anything but a finite positive number is none.
    const bool usable = std::isfinite(reference) && reference > 0.0f;
    // 0 means none, and process then uses the running reference.
    learnedReference.store(usable ? reference : 0.0f, std::memory_order_relaxed);
}

float SubEngine::learnedReferenceValue() const
{
    return learnedReference.load(std::memory_order_relaxed);
}

void SubEngine::setLearnedEnvelope(const EnvelopeTemplate& envelope)
{
    // The audio thread picks this up at its next acquire in process.
    envelopes.publish(envelope);
}

void SubEngine::clearLearnedEnvelope()
{
    // Publishes a default template, which replaces any learned one.
    envelopes.publish(EnvelopeTemplate{});
}

} // namespace tavelorn::sub
