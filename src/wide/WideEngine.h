#pragma once

#include "dsp/CascadeLanes.h"
#include "dsp/DspConstants.h"
#include "dsp/PlaybackProfile.h"
#include "dsp/TransposedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

namespace tavelorn::wide
{
/** Widens the upper part of the bass and keeps the sub band and the mono sum untouched:
    the mid, steeply high-passed, feeds a three-voice modulated delay whose average is added
    to the side only. */
class WideEngine
{
public:
    struct Params
    {
        bool enabled = false;
        float amount = 100.0f; // percent, 0..150
        float rate = 40.0f;    // percent, 0..100
        float depth = 50.0f;   // percent, 0..100
        int mode = 1;          // 0 Chorus, 1 Ensemble, 2 Dimension
        float lowHz = 150.0f;
        float highHz = 20000.0f; // carried for the displays; has no effect on the sound
    };

    /** What the editor shows, published once per processed block. */
    struct Snapshot
    {
        bool active = false;      // the engine processed its last block
        float correlation = 1.0f; // left/right correlation of that block's output, -1..1
        float highpassHz = 0.0f;  // corner used in that block
    };

    using Biquad = dsp::TransposedBiquad;

    /** The LFO of a mode: rate in Hz and delay swing in ms either side of the centre. */
    struct Modulation
    {
        float rateHz = 0.0f;
        float swingMs = 0.0f;
    };

    /** While no block runs: sizes the delay rings and the high-passed block (the only
        allocations), then resets. Longer blocks are taken in pieces of maximumBlockSize. */
    void prepare(double sampleRate, int maximumBlockSize);

    /** Audio thread: widens channels 0 and 1 of the first numSamples samples in place.
        Disabled, at amount 0 or with fewer than two channels the buffer is left untouched. */
    void process(juce::AudioBuffer<float>& buffer, int numSamples,
                 const tavelorn::dsp::PlaybackProfile& profile, const Params& p);

    /** Audio thread or while no block runs: clears the filters and rings, restarts the LFOs. */
    void reset();

    /** Any thread: the last published display values (relaxed, field by field). */
    Snapshot snapshot() const;

    /** Any thread: the LFO rate and swing that the rate, depth and mode give (pure). */
    static Modulation modulationFor(float ratePercent, float depthPercent, int mode);

    /** Any thread: the corner below which nothing is widened (pure). */
    static float cornerFor(float lowHz, const tavelorn::dsp::PlaybackProfile& profile);

    /** Audio thread: all four sections become the same second-order high-pass at hz,
        keeping their state. */
    void setHighpass(float hz);

    /** Audio thread: x through the four sections, an eighth-order high-pass. */
    float highpass(float x);

private:
    static constexpr int voiceCount = 3;

    /** The voices' delay law over one block and their LFOs: each turns by a fixed angle per
        sample, a rotating unit vector exact at the block's start, in double so that a
        block's worth of turns stays true to the sine. The voices sit in lanes: the first two
        in one pair of doubles and the third in the next, whose second lane idles at zero. */
    struct Voices
    {
        dsp::Float4 baseDelay{};  // samples
        dsp::Float4 swingDelay{}; // samples, at the LFO's peak
        dsp::Float4 minDelay = dsp::splat(1.0f);
        dsp::Float4 maxDelay{}; // samples
        dsp::Double2 turnCos{1.0, 1.0};
        dsp::Double2 turnSin{};
        std::array<dsp::Double2, 2> lfoSin{};
        std::array<dsp::Double2, 2> lfoCos{};

        /** This sample's delay of every voice, one per lane; then the LFOs turn one on. */
        dsp::Float4 nextDelays();
    };

    /** The ring as one block sees it, held in locals while the block runs. The ring is
        stored twice in a row, each value written to both copies, so that every read from
        the second copy backwards finds both neighbours without a wrap. */
    struct RingView
    {
        float* data = nullptr;
        int length = 0; // of one copy
        int writeIndex = 0;

        /** The values delays (1 ... length - 2 each) before the newest, each linearly
            interpolated between its two neighbours, the voices' lanes only. */
        dsp::Float4 readDelayed(dsp::Float4 delays) const;
        /** Writes the high-passed mid into the ring and returns the sum of the voices read
            at delays (one per lane). */
        float delayedVoices(float highpassedMid, dsp::Float4 delays);
    };

    Voices voicesForBlock(const Modulation& modulation) const;
    /** The mid of n samples through the high-pass into the highpassed buffer. */
    void highpassMid(const float* left, const float* right, int n);
    void advancePhases(float turnsPerSample, int numSamples);
    /** The output's sums of products, for its left-right correlation. */
    struct Correlation
    {
        double lr = 0.0;
        double ll = 0.0;
        double rr = 0.0;
    };
    /** Widens count samples: the voices' sums (voiceSums) added to the side at the wet gain,
        which moves from wet towards amount by k per sample; returns the wet gain reached
        and adds the output to sums. */
    static float mix(float* left, float* right, int count, const float* voiceSums, float wet,
                     float k, float amount, Correlation& sums);
    void publish(const Correlation& sums, float corner);

    static constexpr int passRun = k::dsp::stageRunSamples;

    double sampleRate = 48000.0;
    // The three voices delay the same signal: one ring, read at three delays; twice its
    // length, as the ring view reads it.
    std::vector<float> ring;
    int ringLength = 0;
    int writeIndex = 0;
    std::array<float, voiceCount> phases{};
    dsp::CascadeLanes::Sections highpassSections{};
    // The high-passed mid of the piece of the block being widened.
    std::vector<float> highpassed;
    float wetGain = 0.0f;

    std::atomic<bool> active{false};
    std::atomic<float> correlation{1.0f};
    std::atomic<float> highpassHz{0.0f};
};

} // namespace tavelorn::wide
