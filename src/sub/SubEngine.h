#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/PitchTracker.h"
#include "dsp/PlaybackProfile.h"
#include "dsp/SubVoice.h"
#include "dsp/TripleBuffer.h"
#include "sub/EnvelopeShaper.h"
#include "sub/EnvelopeTemplate.h"
#include "sub/LevelReference.h"
#include "sub/NoteLevel.h"
#include "sub/SubConfig.h"
#include "sub/SubDecision.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tavelorn::sub
{
/** Adds a synthesised sub bass: a sine at the played note and one an octave below, mixed by
    the octave choice, shaped by the note's envelope and sized to fill what the input lacks in
    the sub band. It only ever adds to the buffer. */
class SubEngine
{
public:
    struct Params
    {
        bool enabled = false; // the sub switch is on and the plug-in is not bypassed
        float amount = 80.0f; // percent
        OctaveMode octaveMode = OctaveMode::Auto;
        float phaseDegrees = 0.0f;
    };

    struct Snapshot
    {
        bool active = false;
        float detectedHz = 0.0f;
        float unisonHz = 0.0f;
        float octaveDownHz = 0.0f;
        float octaveMix = 0.0f;
        float outputGain = 0.0f;
        float confidence = 0.0f;
        float shape = 0.0f;
        bool envelopeActive = false;
        SubReason reason = SubReason::NoNote;
    };

    /** While no block runs, may allocate: rates <= 0 read 48000; sizes the scratch for blocks
        of up to maxBlockSize samples; ends with reset. */
    void prepare(double sampleRate, int maxBlockSize);
    /** Audio thread: clears the audio history; the learned data stays. */
    void reset();
    /** Audio thread: adds the sub to every channel of buffer. mono is the block's DC-free
        mono input, onsetSample where a note started in it (-1: none). A block longer than
        the prepared maximum is skipped. */
    void process(juce::AudioBuffer<float>& buffer, const float* mono, int n,
                 const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                 const dsp::PlaybackProfile& profile, const Params& params);
    /** Audio thread: the same with the full-range envelope and level reference of this
        block's mono taken from level (already updated with it) instead of followed here. */
    void process(juce::AudioBuffer<float>& buffer, const float* mono, const NoteLevel& level, int n,
                 const dsp::PitchTracker::Estimate& estimate, int onsetSample,
                 const dsp::PlaybackProfile& profile, const Params& params);

    /** Any thread: the values of the last block (fields of one block may mix with the
        next). */
    Snapshot snapshot() const;
    /** Any thread. */
    const SubConfig& config() const { return cfg; }

    /** Message thread: the learned level reference (0 = none, use the running one); a value
        that is not finite and positive is stored as 0. */
    void setLearnedReference(float reference);
    /** Any thread. */
    float learnedReferenceValue() const;
    /** Message thread (or any non-audio thread): installs a learned envelope template, or a
        default (unusable) one. The audio thread takes it at its next block. */
    void setLearnedEnvelope(const EnvelopeTemplate& envelope);
    void clearLearnedEnvelope();

private:
    float frequencyWeight(const SubDecision& decision, float hz,
                          const dsp::PlaybackProfile& profile) const;
    void followSubBand(const float* mono, int n, bool enabled);
    /** The voices' targets for n samples; false when the engine makes nothing (all 0). */
    bool computeTargets(int n, const NoteLevel& level, float weight, float reference,
                        const SubDecision& decision, bool on, const Params& params);
    void publish(const SubDecision& decision, const dsp::PitchTracker::Estimate& estimate, bool on,
                 bool enabled);

    SubConfig cfg;
    NoteLevel ownLevel; // when run alone
    dsp::EnvelopeFollower subFollower;
    bool subBandFollowed = false; // the follower ran in the last block
    dsp::SubVoice unisonVoice;
    dsp::SubVoice octaveDownVoice;
    EnvelopeShaper shaper;
    SubDecision previousDecision;
    float lastVoicedHz = 55.0f;
    float lastShape = 0.0f;
    bool curveSelected = false;
    std::atomic<float> learnedReference{0.0f};
    dsp::TripleBuffer<EnvelopeTemplate> envelopes;
    std::vector<float> subEnvelope;
    std::vector<float> unisonTargets;
    std::vector<float> octaveDownTargets;

    std::atomic<bool> pubActive{false};
    std::atomic<bool> pubEnvelopeActive{false};
    std::atomic<float> pubDetectedHz{0.0f};
    std::atomic<float> pubUnisonHz{0.0f};
    std::atomic<float> pubOctaveDownHz{0.0f};
    std::atomic<float> pubOctaveMix{0.0f};
    std::atomic<float> pubOutputGain{0.0f};
    std::atomic<float> pubConfidence{0.0f};
    std::atomic<float> pubShape{0.0f};
    std::atomic<int> pubReason{static_cast<int>(SubReason::NoNote)};
};

} // namespace tavelorn::sub
