#pragma once

#include "dsp/Biquad.h"
#include "dsp/PitchTracker.h"
#include "dsp/PlaybackProfile.h"
#include "dsp/TripleBuffer.h"
#include "sub/HarmCorrection.h"
#include "sub/SubConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace tavelorn::sub
{
/** A note-dependent high-shelf cut: while a note plays that the learned correction finds too
    present (its negative side), everything above the top of the sub band is lowered by up
    to 3 dB; when the note is gone the gain glides back and the shelf switches itself off.
    Without a valid correction it never touches the buffer. Filters the first two channels
    in place. */
class PresenceEqEngine
{
public:
    struct Params
    {
        bool enabled = false;  // the EQ switch is on and the plug-in is not bypassed
        float amount = 100.0f; // percent
    };

    struct Snapshot
    {
        bool active = false;        // the shelf is filtering
        bool hasCorrection = false; // the installed correction is valid
        float gainDb = 0.0f;
        float shelfHz = 0.0f;
    };

    /** While no block runs: rates <= 0 read 48000; numInputChannels is clamped to 1 ... 2.
        Ends with reset. */
    void prepare(double sampleRate, int numInputChannels);
    /** Audio thread: flat, filter history cleared; the correction stays. */
    void reset();
    /** Audio thread: filters channels 0 ... min(prepared channels, buffer channels) - 1 in
        place, by the cut the correction asks for at the estimate's note. */
    void process(juce::AudioBuffer<float>& buffer, int n,
                 const dsp::PitchTracker::Estimate& estimate, const dsp::PlaybackProfile& profile,
                 const Params& params);

    /** Audio thread: designs the shelf (corner hz, gainDb towards the top) for every
        channel; the filter history is kept. */
    void setHighShelf(float hz, float gainDb);

    /** Deepest cut the shelf makes, in dB. */
    static constexpr float maxCutDb = k::presence::maxCutDb;
    /** Any thread: depth of the cut in dB (0 ... maxCutDb) for a note the correction cuts by
        correctionCutDb, at an amount in percent. */
    static float cutDepthDb(float correctionCutDb, float amountPct);

    /** Message thread (or any non-audio thread): installs a learned correction, or a default
        (invalid) one. The audio thread takes it at its next block. */
    void setCorrectionCurve(const HarmCorrection& correction);
    void clearCorrectionCurve();
    /** Any thread: whether the most recently installed correction is valid. */
    bool hasCorrection() const;

    /** Any thread: the values of the last block (fields of one block may mix with the
        next). */
    Snapshot snapshot() const;

private:
    float targetGainDb(const HarmCorrection& correction,
                       const dsp::PitchTracker::Estimate& estimate, const Params& params) const;
    void switchOff();
    void filter(juce::AudioBuffer<float>& buffer, int n);

    double sampleRate = 48000.0;
    int channelCount = 1;
    std::array<dsp::Biquad, k::presence::maxChannels> shelves;
    float gainDb = 0.0f; // current smoothed shelf gain, <= 0
    dsp::TripleBuffer<HarmCorrection> corrections;
    std::atomic<bool> installedValid{false};

    std::atomic<bool> pubActive{false};
    std::atomic<float> pubGainDb{0.0f};
    std::atomic<float> pubShelfHz{0.0f};
};

} // namespace tavelorn::sub
