#pragma once

#include "dsp/DspConstants.h"
#include "sub/SubConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace tavelorn::sub
{
/** Evens out the bass without a threshold or ratio to set: follows the short-term level
    above 120 Hz and pulls it towards a slow reference of the same level ("Fill" only lifts
    quiet passages towards a reference that rises quickly and falls slowly; "Level" lifts and
    presses towards a symmetric slow average). A slower loop matches the long-term level after
    the gain to the level before it, so the engine changes dynamics, not loudness. Works in
    place on up to eight channels with one gain for all. */
class CompEngine
{
public:
    static constexpr int fillMode = 0;
    static constexpr int levelMode = 1;

    struct Params
    {
        bool enabled = false;  // the comp switch is on and the plug-in is not bypassed
        float amount = 100.0f; // percent, 0 ... 150
        int mode = fillMode;   // fillMode or levelMode
    };

    struct Snapshot
    {
        bool active = false;      // some sample of the last block had a gain away from unity
        float gainDb = 0.0f;      // gain of the block's last sample
        float referenceDb = 0.0f; // the current mode's reference envelope
        float levelDb = -120.0f;  // the detector level
    };

    /** While no block runs: rates <= 0 read 48000; computes the coefficients and resets.
        The channel count is not needed: process works on the buffer's own channels. */
    void prepare(double sampleRate, int numChannels);
    /** Audio thread (or the host's prepare call): detector, references, correction and
        level matching back to their start. */
    void reset();
    /** Audio thread: applies the gain in place to the first eight channels. Disabled, it
        leaves the buffer and every state as they are. */
    void process(juce::AudioBuffer<float>& buffer, int numSamples, const Params& params);

    /** Any thread: the values of the last block (separate relaxed atomics). */
    Snapshot snapshot() const;

    /** Any thread: one-pole coefficient of a corner frequency, 1 - e^(-2 pi hz / rate). */
    float onePoleCoef(float hz) const;
    /** Any thread: one-pole coefficient that covers about 63 % of a step in ms. */
    float onePoleTimeCoef(float ms) const;
    /** Any thread: 20 log10(x), or -140 for x <= 1e-7. */
    static float toDb(float x);

    /** The most the correction lifts, and presses in "Level" mode ("Fill" never presses). */
    static constexpr float maxLiftDb = k::comp::maxLiftDb;
    static constexpr float maxPressDb = k::comp::maxPressDb;
    /** Any thread: the gain the correction moves towards for a level `ratio` = reference /
        detector level, within the mode's limits (before the amount and the loudness match). */
    static float targetGain(float ratio, bool levelling);
    /** Any thread: the same correction in dB for a steady level against a reference. */
    static float correctionDb(float inDb, float referenceDb, bool levelling);

private:
    /** The detector's and the gain's recursions, carried from block to block. */
    struct Recursion
    {
        float lowpass = 0.0f;    // the detector's first-order split at 120 Hz
        float meanSquare = 0.0f; // 25 ms mean square of the detector signal
        float fill = 0.0f;       // the fill reference (compress mode)
        float level = 0.0f;      // the level reference (level mode)
        float delta = 0.0f;      // smoothed gain correction (gain - 1)
        float inMs = 0.0f;       // input and output mean squares of the loudness match
        float outMs = 0.0f;
    };
    /** What stays fixed over one block. */
    struct BlockLaw
    {
        float amount = 0.0f; // 0 ... 1
        bool levelling = false;
        float minGain = 1.0f;
    };

    static constexpr int passRun = k::dsp::stageRunSamples;
    /** One run's values from stage to stage (the arrays hold whole fours). */
    struct Run
    {
        int count = 0;
        std::array<float, passRun> d{};   // the detector signal above 120 Hz
        std::array<float, passRun> rms{}; // its short-term level
        std::array<float, passRun> gain{};
        std::array<float, passRun> inMs{}; // the loudness match's mean squares
        std::array<float, passRun> outMs{};
    };
    /** The detector over a run from sample start of the channels' mean: each sample's signal
        above 120 Hz and its level. */
    void detect(const std::array<float*, k::comp::maxChannels>& data, int channels, int start,
                Run& run, Recursion& r) const;
    /** The references, the correction and the loudness match's mean squares over a run:
        each sample's gain before the match. */
    void correct(Run& run, Recursion& r, const BlockLaw& law) const;
    /** Each sample's gain times its loudness match. */
    static void match(Run& run);
    /** The run's gains applied to the channels from sample start; whether any is away from
        unity. */
    static bool apply(const Run& run, const std::array<float*, k::comp::maxChannels>& data,
                      int channels, int start);
    void publish(float lastGain, bool acting, bool levelling);
    void clearState();
    bool stateIsFinite() const;

    double sampleRate = 48000.0;
    float hpCoef = 0.02f;
    float rmsCoef = 0.05f;
    float fillRiseCoef = 0.01f;
    float fillFallCoef = 0.001f;
    float deltaCoef = 0.02f;
    float matchCoef = 0.001f;
    float levelCoef = 0.001f;

    Recursion state;

    std::atomic<bool> pubActive{false};
    std::atomic<float> pubGainDb{0.0f};
    std::atomic<float> pubReferenceDb{0.0f};
    std::atomic<float> pubLevelDb{-120.0f};
};

} // namespace tavelorn::sub
