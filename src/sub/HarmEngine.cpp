/*
 * Adds synthesised harmonics of the tracked fundamental to the buffer. Each block, process picks a
 * note weight from the learned correction or the playback profile and turns it into a level
 * against the note-level reference. computeTargets builds per-sample gain rows (level x gate x
 * shaped envelope x each voice's recipe weight), and each voice renders its row into the buffer.
 * Partials the input already carries are reduced through the smoothed h2Scale and h3Scale. publish
 * stores the block's values as relaxed atomics for snapshot on other threads; a correction set
 * through setCorrectionCurve is read once per block.
 */
#include "sub/HarmEngine.h"

#include "dsp/Smoothing.h"
#include "sub/SubConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub
{
namespace kh = k::harm;
namespace ks = k::sub;

namespace
{
// How much of a partial to still synthesise when the input already carries it: none once
// the input's ratio to the fundamental reaches the recipe's ratio.
float partialScale(float ratio, float harmonicDb, float fundamentalDb)
{
    // With an absent partial or fundamental, or no recipe, there is nothing to subtract: full
    // synthesis.
    if (fundamentalDb <= kh::absentPartialDb || harmonicDb <= kh::absentPartialDb || ratio <= 0.0f)
        return 1.0f;
    const float existing = std::pow(10.0f, (harmonicDb - fundamentalDb) / 20.0f);
    // E.g. a harmonic 12 dB below the fundamental gives existing about 0.251; with recipe 0.5 the
    // scale is about 0.50, with recipe 0.25 it clamps to 0.
    return std::clamp(1.0f - existing / ratio, 0.0f, 1.0f);
}

// Below 50 % the note shape is raised to a power above 1 (harmonics fall away faster than
// the note), above 50 % to a power below 1 (they hold longer).
float sustainExponent(float sustain)
{
    // Each sustainDoublingPct away from neutral doubles or halves the exponent; at neutral it is
    // 1, which computeTargets treats as no shaping.
    return std::exp2((kh::neutralSustainPct - sustain) / kh::sustainDoublingPct);
}
} // namespace

void HarmEngine::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // At least one sample, so the rows and coefficients below get a positive size.
    const int maxBlock = std::max(1, maxBlockSize);
    ownLevel.prepare(cfg, sampleRate, maxBlock);
    for (auto& voice : voices)
    {
        voice.prepare(sampleRate, cfg.gainUpMs, cfg.gainDownMs);
        voice.setGlideMs(cfg.glideMs);
    }
    // A per-block coefficient, since updatePartialScales steps the scales once per process call.
    scaleCoef = dsp::blockCoef(kh::partialScaleMs, sampleRate, maxBlock);
    // The envelope peak decays by 1/e per envelopePeakHoldSeconds, one step per sample.
    peakDecay = static_cast<float>(std::exp(-1.0 / (kh::envelopePeakHoldSeconds * sampleRate)));
    // Each voice's row holds one block; process refuses any n larger than this.
    for (auto& t : targets)
        t.assign(static_cast<size_t>(maxBlock), 0.0f);
    reset();
}

void HarmEngine::reset()
{
    ownLevel.reset();
    for (auto& voice : voices)
        voice.reset();
    // Scales restart at 1: no partial is yet known to be in the input.
    h2Scale = 1.0f;
    h3Scale = 1.0f;
    envelopePeak = 0.0f;
}

float HarmEngine::harmonicWeight(float f0, const dsp::PlaybackProfile& profile)
{
    // The negated tests also turn NaN into weight 0.
    if (!(f0 > 0.0f) || !(profile.lowHz > 0.0f))
        return 0.0f;
    // E.g. f0 at lowHz gives 1, at 1.5 x lowHz about 0.415, an octave or more above gives 0; below
    // lowHz it clamps to 1.
    return std::clamp(1.0f - std::log2(f0 / profile.lowHz), 0.0f, 1.0f);
}

float HarmEngine::noteWeight(const dsp::PitchTracker::Estimate& estimate,
                             const dsp::PlaybackProfile& profile, const HarmCorrection& correction,
                             bool natural, const SubConfig& config)
{
    // The "Natural" floor belongs to confident notes only: a doubtful pitch gets nothing in
    // either mode.
    if (!estimate.voiced || estimate.confidence < config.minConfidence)
        return 0.0f;
    // A valid correction replaces the profile: a boost of fullBoostPhon or more gives full weight.
    const float w =
        correction.valid
            ? std::clamp(correction.boostAt(estimate.note) / kh::fullBoostPhon, 0.0f, 1.0f)
            : harmonicWeight(estimate.frequencyHz, profile);
    if (!natural)
        return w;
    // Natural maps weight 0 to the floor and 1 to 1, linearly between.
    return std::clamp(kh::naturalWeightFloor + (1.0f - kh::naturalWeightFloor) * w, 0.0f, 1.0f);
}

void HarmEngine::process(juce::AudioBuffer<float>& buffer, const float* mono, int n,
                         const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                         const dsp::PlaybackProfile& profile, const Params& params)
{
    // Checked before the own level follower is updated, so a refused block leaves it untouched.
    if (n < 0 || static_cast<size_t>(n) > targets[0].size() || mono == nullptr)
        return;
    ownLevel.update(mono, n);
    process(buffer, ownLevel, n, estimate, onsetSample, profile, params);
}

void HarmEngine::process(juce::AudioBuffer<float>& buffer, const NoteLevel& noteLevel, int n,
                         const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                         const dsp::PlaybackProfile& profile, const Params& params)
{
    if (n < 0 || static_cast<size_t>(n) > targets[0].size())
        return;
    const LevelReference& levelReference = noteLevel.reference();

    // Read once per block, so every sample of the block uses the same table.
    const HarmCorrection& correction = corrections.acquire();
    const float w = noteWeight(estimate, profile, correction, params.natural, cfg);
    const float f0 = estimate.frequencyHz > 0.0f ? estimate.frequencyHz : 0.0f;
    const bool on = params.enabled && w > kh::minWeight && estimate.voiced;
    const float level =
        on ? std::min(cfg.maxGain, params.amount * 0.01f * w * levelReference.value()) : 0.0f;

    // Partials at or above 0.45 of the rate would alias or sit above hearing: never made.
    const float highestHz = kh::maxPartialRateFraction * static_cast<float>(sampleRate);
    std::array<float, voiceCount> voiceWeights{};
    bool anyVoice = false;
    for (int i = 0; i < voiceCount; ++i)
    {
        const float recipe = kh::recipes[static_cast<size_t>(i)];
        // Voice i plays harmonic i + 2: at f0 = 50 Hz voice 0 sits at 100 Hz and voice 1 at 150
        // Hz.
        const float h = static_cast<float>(i + 2) * f0;
        if (recipe > 0.0f && h > 0.0f && h < highestHz)
        {
            voiceWeights[static_cast<size_t>(i)] = recipe;
            anyVoice = true;
        }
    }

    // Updated even while off, so the scales are already settled when synthesis resumes.
    updatePartialScales(params);
    const float exponent = sustainExponent(params.sustain);
    const bool generated = computeTargets(n, noteLevel, on, level, exponent, voiceWeights);

    bool allSilent = true;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        voice.setGainUpMs(params.attackMs);
        // The voices count as silent only if every weighted one is below silentVoiceGain.
        if (voiceWeights[static_cast<size_t>(i)] > 0.0f &&
            voice.currentGain() >= ks::silentVoiceGain)
            allSilent = false;
    }
    // A fresh note starts every partial in sine phase at its own pitch.
    if (on && anyVoice && allSilent)
        for (int i = 0; i < voiceCount; ++i)
            if (voiceWeights[static_cast<size_t>(i)] > 0.0f)
                voices[static_cast<size_t>(i)].noteOn(std::max(0, onsetSample));

    // Summed squares; publish takes the root, so gains 0.3 and 0.4 show as 0.5.
    float gainSquares = 0.0f;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        // Set every block, including 0 Hz when no positive frequency is known.
        voice.setTargetFrequency(static_cast<float>(i + 2) * f0);
        // Without targets a silent voice adds nothing: no need to look at them.
        const bool wanted =
            voiceWeights[static_cast<size_t>(i)] > 0.0f || voice.currentGain() > ks::audibleGain;
        if (wanted && (generated || !voice.isSilent()))
            voice.renderAdd(buffer, n, targets[static_cast<size_t>(i)].data());
        gainSquares += voice.currentGain() * voice.currentGain();
    }
    publish(estimate, on, gainSquares);
}

void HarmEngine::updatePartialScales(const Params& params)
{
    // recipes[0] and recipes[1] belong to the 2nd and 3rd harmonic, compared with the input's
    // measured levels of those partials.
    const float s2 = partialScale(kh::recipes[0], params.harmonic2Db, params.fundamentalDb);
    const float s3 = partialScale(kh::recipes[1], params.harmonic3Db, params.fundamentalDb);
    // One-pole step per block towards the new scale.
    h2Scale += scaleCoef * (s2 - h2Scale);
    h3Scale += scaleCoef * (s3 - h3Scale);
}

bool HarmEngine::computeTargets(int n, const NoteLevel& noteLevel, bool on, float level,
                                float exponent, const std::array<float, voiceCount>& voiceWeights)
{
    const LevelReference& levelReference = noteLevel.reference();
    const float* envelope = noteLevel.envelope();
    // pow is skipped when the exponent is within 1e-4 of 1, where it would change almost nothing.
    const bool shaped = std::abs(exponent - 1.0f) > 1e-4f;
    // A reference below minReference is treated like off: the rows are zeroed.
    const bool generate = on && levelReference.value() >= ks::minReference;
    if (!generate)
    {
        // Nothing to make: the peak still follows the note, so the shape is right the moment
        // the engine makes something again; the targets are 0.
        for (int k = 0; k < n; ++k)
            envelopePeak = std::max(envelope[static_cast<size_t>(k)], envelopePeak * peakDecay);
        for (auto& row : targets)
            std::fill_n(row.begin(), n, 0.0f);
        return false;
    }
    std::array<float, voiceCount> weights = voiceWeights;
    weights[0] *= h2Scale;
    weights[1] *= h3Scale;

    // The voices' common gain first, into the last voice's row; then each row is that gain
    // times the voice's weight, a loop GCC runs on whole vectors (the last row in place).
    float* gains = targets[voiceCount - 1].data();
    for (int k = 0; k < n; ++k)
    {
        const float env = envelope[static_cast<size_t>(k)];
        envelopePeak = std::max(env, envelopePeak * peakDecay);
        // gateAt comes from the level reference and multiplies into every voice's gain.
        const float gate = levelReference.gateAt(env);
        float shape = envelopePeak > 1e-6f ? std::clamp(env / envelopePeak, 0.0f, 1.0f) : 0.0f;
        if (shaped)
            shape = std::pow(shape, exponent);
        gains[k] = level * gate * shape;
    }
    // The last row is both the shared gains and a target; it is rewritten last, so every earlier
    // row still reads the unweighted gains.
    for (int i = 0; i < voiceCount; ++i)
    {
        float* row = targets[static_cast<size_t>(i)].data();
        const float weight = weights[static_cast<size_t>(i)];
        for (int k = 0; k < n; ++k)
            row[k] = gains[k] * weight;
    }
    return true;
}

void HarmEngine::publish(const dsp::PitchTracker::Estimate& estimate, bool on, float gainSquares)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // The combined gain published for the meters, from the summed squares.
    const float gain = std::sqrt(gainSquares);
    const float f0 = estimate.frequencyHz;
    pubActive.store(on && gain > ks::audibleGain, relaxed);
    // The detected pitch is shown whenever voiced, even with harmonics off; the harmonic
    // frequencies only while on.
    pubDetectedHz.store(estimate.voiced ? f0 : 0.0f, relaxed);
    pubHarmonic2Hz.store(on ? 2.0f * f0 : 0.0f, relaxed);
    pubHarmonic3Hz.store(on ? 3.0f * f0 : 0.0f, relaxed);
    pubOutputGain.store(gain, relaxed);
    for (int i = 0; i < voiceCount; ++i)
    {
        const auto& voice = voices[static_cast<size_t>(i)];
        pubVoiceHz[static_cast<size_t>(i)].store(on ? static_cast<float>(i + 2) * f0 : 0.0f,
                                                 relaxed);
        pubVoiceGain[static_cast<size_t>(i)].store(voice.currentGain(), relaxed);
    }
}

HarmEngine::Snapshot HarmEngine::snapshot() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    Snapshot s;
    // Each field is loaded on its own, so one snapshot may mix values of two blocks.
    s.active = pubActive.load(relaxed);
    s.detectedHz = pubDetectedHz.load(relaxed);
    s.harmonic2Hz = pubHarmonic2Hz.load(relaxed);
    s.harmonic3Hz = pubHarmonic3Hz.load(relaxed);
    s.outputGain = pubOutputGain.load(relaxed);
    for (size_t i = 0; i < s.voiceHz.size(); ++i)
    {
        s.voiceHz[i] = pubVoiceHz[i].load(relaxed);
        s.voiceGain[i] = pubVoiceGain[i].load(relaxed);
    }
    return s;
}

void HarmEngine::setCorrectionCurve(const HarmCorrection& correction)
{
    corrections.publish(correction);
}

void HarmEngine::clearCorrectionCurve()
{
    // Publishing a default, invalid correction makes noteWeight fall back to the playback profile.
    corrections.publish(HarmCorrection{});
}

} // namespace tavelorn::sub
