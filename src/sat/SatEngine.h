#pragma once

#include "dsp/DspConstants.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/TransposedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace tavelorn::sat
{
/** Saturates one band of the signal and leaves the rest clean: a three-band crossover per
    channel, the middle band driven through one of five curves at twice the sample rate and
    its DC removed, the outer bands taken through the same oversampling filters (so that the
    three sum flat) and added back, and the result crossfaded with the input. */
class SatEngine
{
public:
    struct Params
    {
        bool enabled = false;
        int type = 0;         // 0 Classic, 1 Tube, 2 Tape, 3 Transistor, 4 Fuzz
        float amount = 50.0f; // percent, 0..150
        float rangeLoHz = 90.0f;
        float rangeHiHz = 20000.0f;
    };

    /** What the editor shows, published once per processed block. */
    struct Snapshot
    {
        bool active = false; // the engine produced output in its last block
        int type = 0;
        float drive = 1.0f;
        float loHz = 90.0f;
        float hiHz = 20000.0f;
    };

    using Biquad = dsp::TransposedBiquad;

    /** Linkwitz-Riley pairs: low-pass and high-pass at the lower edge, the low-pass at the
        upper for the band, and the upper edge's all-pass. A pair's low-pass plus high-pass is
        its all-pass, so the low and the high band together are the upper all-pass of both
        lower bands, less the band, and the three bands sum flat. Both channels run side by
        side in four lanes: the lower pair as (low L, low R, above L, above R), the upper
        stage as (band L, band R, outer L, outer R). */
    struct Crossover
    {
        dsp::BiquadLanes lower1; // low-pass, low-pass, high-pass, high-pass at the lower edge
        dsp::BiquadLanes lower2; // the same again (the Linkwitz-Riley halves)
        dsp::BiquadLanes upper1; // the band's low-pass at the upper edge, the outer all-pass
        dsp::BiquadLanes upper2; // the band's second low-pass; the outer lanes pass through
    };

    /** While no block runs: takes blocks of up to maximumBlockSize samples, then resets.
        Allocates nothing. */
    void prepare(double sampleRate, int maximumBlockSize, int numChannels);

    /** Audio thread: saturates the band of the first numSamples samples in place. A block
        longer than the prepared maximum is skipped untouched. */
    void process(juce::AudioBuffer<float>& buffer, int numSamples, const Params& p);

    /** Audio thread or while no block runs: clears every filter state and starts dry. */
    void reset();

    /** Any thread: the last published display values (relaxed, field by field). */
    Snapshot snapshot() const;

    /** Any thread: the drive an amount in percent asks for (1 at 0 %, 4.5 at 50 %). */
    static float driveFor(float amountPct);
    /** Any thread: the curve of a type at input x (pure). */
    static float transfer(int type, float x, float drive);
    /** Any thread: the gain that brings the driven curve's slope at zero to 1. */
    static float normalisation(int type, float drive);
    /** Any thread: one up-sampled band value through the driven, normalised curve. */
    static constexpr int classicType = 0;
    static constexpr int tubeType = 1;
    /** The tube curve's bias at a drive. */
    static float tubeBias(float drive);
    /** Any thread: tanh through one exponential, the band's shaping at twice the rate. */
    static float fastTanh(float x);
    /** Any thread: fastTanh in four lanes at once, the exponentials evaluated side by side
        in double with the library's own method (a 32-step table and a cubic); within a unit
        in the last place of fastTanh, and saturating the same way. */
    static dsp::Float4 fastTanh(dsp::Float4 x);
    static float shape(int type, float v, float drive, float norm)
    {
        return transfer(type, drive * v, drive) * norm;
    }

    /** Second-order Butterworth sections; the state is left alone. */
    static void makeLp(Biquad& section, double cutoffHz, double sampleRate);
    static void makeHp(Biquad& section, double cutoffHz, double sampleRate);
    /** The second-order all-pass that equals a Linkwitz-Riley pair's low-pass plus high-pass
        at cutoffHz (LP^2 + HP^2 of the sections above); the state is left alone. */
    static void makeAllPass(Biquad& section, double cutoffHz, double sampleRate);

    /** Audio thread: redesigns all sections of both channels, keeping their state. */
    void updateCoefficients(float loHz, float hiHz);

private:
    void updateEdges(const Params& p);
    void updateDrive(const Params& p);
    void saturate(juce::AudioBuffer<float>& buffer, int channelCount, int numSamples, int type,
                  float target);
    /** Runs the block with shapeBand(even, odd) shaping the band's lanes of the two
        oversampled values in place. */
    template <typename ShapeBand>
    void run(juce::AudioBuffer<float>& buffer, int channelCount, int numSamples, float target,
             ShapeBand&& shapeBand);
    /** The crossover over count samples of both channels: each sample's band and, in the
        twin lanes, the two clean bands together. */
    void split(const float* left, const float* right, int count, dsp::Float4* bands);
    /** The shaped values down to the rate, the band's DC removed, the clean bands added back
        and the result mixed into the channels, the mix moving by step per sample. */
    void mixDown(float* left, float* right, int count, const dsp::Float4* even,
                 const dsp::Float4* odd, float step);

    static constexpr int passRun = k::dsp::stageRunSamples;

    double sampleRate = 48000.0;
    int channels = 2;
    float lastLoHz = -1.0f;
    float lastHiHz = -1.0f;
    float mix = 0.0f;
    float smoothedLoHz = -1.0f;
    float smoothedHiHz = -1.0f;
    float smoothedDrive = -1.0f;
    float dcCoefficient = 0.999f;
    int maxBlock = 0;
    Crossover crossover;
    // The DC blocker on the band lanes (the outer lanes carry unused values).
    dsp::Float4 dcX1{};
    dsp::Float4 dcY1{};
    // The band and, in its outer lanes, the clean bands take the same filters.
    dsp::HalfBandOversampler oversampler;

    std::atomic<bool> snapshotActive{false};
    std::atomic<int> snapshotType{0};
    std::atomic<float> snapshotDrive{1.0f};
    std::atomic<float> snapshotLoHz{90.0f};
    std::atomic<float> snapshotHiHz{20000.0f};
};

} // namespace tavelorn::sat
