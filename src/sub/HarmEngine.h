#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/PitchTracker.h"
#include "dsp/PlaybackProfile.h"
#include "dsp/SubVoice.h"
#include "dsp/TripleBuffer.h"
#include "sub/HarmCorrection.h"
#include "sub/LevelReference.h"
#include "sub/NoteLevel.h"
#include "sub/SubConfig.h"
#include "sub/SubConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace tavelorn::sub
{
/** Makes low notes audible on systems that cannot reproduce their fundamental by adding sine
    partials at whole multiples of the tracked note (voice i plays harmonic i + 2, levelled by
    k::harm::recipes). How much a note gets comes from the playback profile or, once
    learned, from the per-note correction; partials already in the input reduce what is
    added. It only ever adds to the buffer. */
class HarmEngine
{
public:
    static constexpr int voiceCount = k::harm::voiceCount;

    struct Params
    {
        bool enabled = false; // the harmonics switch is on and the plug-in is not bypassed
        float amount = 60.0f; // percent
        bool natural = true;  // "Natural" mode: every confident note gets some harmonics
        float attackMs = k::sub::voiceGainUpMs;
        float sustain = 50.0f; // 0 ... 100
        float fundamentalDb = -120.0f;
        float harmonic2Db = -120.0f;
        float harmonic3Db = -120.0f;
    };

    struct Snapshot
    {
        bool active = false;
        float detectedHz = 0.0f;
        float harmonic2Hz = 0.0f;
        float harmonic3Hz = 0.0f;
        float outputGain = 0.0f;
        std::array<float, voiceCount> voiceHz{};
        std::array<float, voiceCount> voiceGain{};
    };

    /** While no block runs, may allocate: rates <= 0 read 48000; sizes the scratch for blocks
        of up to maxBlockSize samples; ends with reset. */
    void prepare(double sampleRate, int maxBlockSize);
    /** Audio thread: clears the audio history; the correction stays. */
    void reset();
    /** Audio thread: adds the harmonics to every channel of buffer. mono is the block's
        DC-free mono input, onsetSample where a note started in it (-1: none). A block longer
        than the prepared maximum is skipped. */
    void process(juce::AudioBuffer<float>& buffer, const float* mono, int n,
                 const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                 const dsp::PlaybackProfile& profile, const Params& params);
    /** Audio thread: the same with the full-range envelope and level reference of this
        block's mono taken from level (already updated with it) instead of followed here. */
    void process(juce::AudioBuffer<float>& buffer, const NoteLevel& level, int n,
                 const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                 const dsp::PlaybackProfile& profile, const Params& params);

    /** Any thread: the values of the last block (fields of one block may mix with the
        next). */
    Snapshot snapshot() const;

    /** Message thread (or any non-audio thread): installs a learned correction, or a default
        (invalid) one. The audio thread takes it at its next block. */
    void setCorrectionCurve(const HarmCorrection& correction);
    void clearCorrectionCurve();

    /** Any thread: the profile's weight for a fundamental: 1 at and below the profile's low
        edge, falling to 0 one octave above it; 0 for f0 <= 0. */
    static float harmonicWeight(float f0, const dsp::PlaybackProfile& profile);
    /** Any thread: how much of the harmonics a note gets (0 ... 1): from the correction when
        it is valid, else from the profile; in "Natural" mode at least a quarter. Notes that
        are unvoiced or below the confidence threshold get 0 in either mode. */
    static float noteWeight(const dsp::PitchTracker::Estimate& estimate,
                            const dsp::PlaybackProfile& profile, const HarmCorrection& correction,
                            bool natural, const SubConfig& config);

private:
    void updatePartialScales(const Params& params);
    /** The voices' targets for n samples; false when the engine makes nothing (all 0). */
    bool computeTargets(int n, const NoteLevel& noteLevel, bool on, float level, float exponent,
                        const std::array<float, voiceCount>& voiceWeights);
    void publish(const dsp::PitchTracker::Estimate& estimate, bool on, float gainSquares);

    SubConfig cfg;
    NoteLevel ownLevel; // when run alone
    std::array<dsp::SubVoice, voiceCount> voices;
    double sampleRate = 48000.0;
    float h2Scale = 1.0f;
    float h3Scale = 1.0f;
    float scaleCoef = 0.05f;
    float envelopePeak = 0.0f;
    float peakDecay = 0.9999f;
    dsp::TripleBuffer<HarmCorrection> corrections;
    std::array<std::vector<float>, voiceCount> targets;

    std::atomic<bool> pubActive{false};
    std::atomic<float> pubDetectedHz{0.0f};
    std::atomic<float> pubHarmonic2Hz{0.0f};
    std::atomic<float> pubHarmonic3Hz{0.0f};
    std::atomic<float> pubOutputGain{0.0f};
    std::array<std::atomic<float>, voiceCount> pubVoiceHz{};
    std::array<std::atomic<float>, voiceCount> pubVoiceGain{};
};

} // namespace tavelorn::sub
