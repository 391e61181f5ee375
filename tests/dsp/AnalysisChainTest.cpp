/*
 * Checks an analysis chain that is prepared with a sample rate and a largest block size and fed
 * blocks through process. Afterwards it is read through several outputs: a frame queue read with
 * readFrames, two audio tap queues read with readAudioTap and readAudioTap2, and the note state,
 * partial levels, last mono block and clock polled directly. The tests pin a frame of 4080 samples
 * (85 ms at 48 kHz), the queue capacities, the DC blocker's decay and the handling of oversized,
 * empty and non-finite blocks. They also check that process does not allocate and that the results
 * do not depend on how the input is split into blocks.
 */
#include "dsp/AnalysisChain.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using tavelorn::dsp::AnalysisChain;
using tavelorn::dsp::AnalysisFrame;

// Every chain here is prepared at this rate, and SineSource steps its phase by it.
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Generates a sine block by block, any channel count, channel c scaled by gains[c].
struct SineSource
{
    double hz = 55.0;
    float peak = 1.0f;
    // Kept between calls, so consecutive blocks continue the wave without a jump. At 55 Hz the
    // phase advances 2π·55/48000 ≈ 0.0072 rad per sample.
    double phase = 0.0;

    void fill(juce::AudioBuffer<float>& buffer, std::initializer_list<float> gains = {1.0f})
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = peak * static_cast<float>(std::sin(phase));
            phase += twoPi * hz / rate;
            int c = 0;
            // The length of the gain list sets how many channels are written; the buffer must have
            // at least that many, and any further channels keep their old samples.
            for (const float g : gains)
                buffer.setSample(c++, i, g * x);
        }
    }
};

std::vector<AnalysisFrame> drainFrames(AnalysisChain& chain)
{
    // 256 slots is more than the 255 frames the queue holds, so one call empties it; the vector is
    // then cut to the count readFrames returns.
    std::vector<AnalysisFrame> frames(256);
    frames.resize(static_cast<size_t>(chain.readFrames(frames.data(), 256)));
    return frames;
}

void drainTaps(AnalysisChain& chain)
{
    // 32768 floats exceeds a tap's 32767 places, so each call empties both taps. Tests call this
    // every block so that the taps never fill.
    std::vector<float> sink(32768);
    chain.readAudioTap(sink.data(), 32768);
    chain.readAudioTap2(sink.data(), 32768);
}

// Gains of 1 and -1 make the channels cancel in the mono sum. The chain therefore analyses
// silence: 100 blocks of 480 give 48000 samples and 11 whole frames.
TEST(AnalysisChain, OppositeChannelsAnalyseAsSilence)
{
    AnalysisChain chain;
    chain.prepare(rate, 480);
    SineSource sine;
    juce::AudioBuffer<float> block(2, 480);
    for (int b = 0; b < 100; ++b)
    {
        sine.fill(block, {1.0f, -1.0f});
        chain.process(block);
    }
    const auto frames = drainFrames(chain);
    ASSERT_EQ(frames.size(), 11u); // 48000 samples / 4080
    for (const auto& f : frames)
    {
        EXPECT_FALSE(f.voiced);
        EXPECT_EQ(f.note, -1);
        for (const float db :
             {f.totalDb, f.subDb, f.lowDb, f.midDb, f.fundamentalDb, f.harmonic2Db, f.harmonic3Db})
            EXPECT_EQ(db, -120.0f);
        // Silent windows leave the clock at 0.0.
        EXPECT_EQ(f.activeSeconds, 0.0) << "silent windows do not advance the clock";
    }
    EXPECT_EQ(chain.activeSeconds(), 0.0);
}

TEST(AnalysisChain, DcDecaysWithTheBlockerPole)
{
    AnalysisChain chain;
    chain.prepare(rate, 4800);
    juce::AudioBuffer<float> block(1, 4800);
    block.clear();
    juce::FloatVectorOperations::fill(block.getWritePointer(0), 0.5f, 4800);
    chain.process(block);
    const float* mono = chain.lastMonoBlock();
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
    for (const int i : {1, 100, 1000, 4799})
        EXPECT_NEAR(mono[i], 0.5f * std::pow(0.9993f, static_cast<float>(i)), 1e-4f) << i;
}

TEST(AnalysisChain, FullScaleBassSineGivesFramesNoteAndPartials)
{
    AnalysisChain chain;
    chain.prepare(rate, 64);
    SineSource sine;
    juce::AudioBuffer<float> block(2, 64);
    int onsets = 0;
    // 750 blocks of 64 samples are 48000 samples, one second at 48 kHz.
    for (int b = 0; b < 750; ++b) // one second
    {
        sine.fill(block, {1.0f, 1.0f});
        chain.process(block);
        // Counts blocks whose note state reports an onset at sample 0. By the end the state reads
        // -1 again, so the marker does not outlast its block.
        onsets += chain.currentNoteState().onsetSample == 0 ? 1 : 0;
        drainTaps(chain);
    }
    EXPECT_EQ(onsets, 1) << "one onset when the note appears";
    const auto state = chain.currentNoteState();
    EXPECT_TRUE(state.voiced);
    // MIDI note 33 is A1, 55 Hz, three octaves below note 69 at 440 Hz.
    EXPECT_EQ(state.note, 33);
    EXPECT_EQ(state.onsetSample, -1);

    const auto frames = drainFrames(chain);
    ASSERT_EQ(frames.size(), 11u);
    const auto& last = frames.back();
    EXPECT_TRUE(last.voiced);
    EXPECT_EQ(last.note, 33);
    EXPECT_NEAR(last.frequencyHz, 55.0f, 0.1f);
    // A full-scale sine has a mean square of 0.5, which is 10·log10(0.5) ≈ -3.01 dB.
    EXPECT_NEAR(last.totalDb, -3.0f, 0.2f);
    EXPECT_NEAR(last.subDb, last.totalDb - 1.0f, 0.5f);
    EXPECT_LT(last.lowDb, last.totalDb - 6.0f);
    EXPECT_LT(last.midDb, last.totalDb - 20.0f);
    EXPECT_NEAR(last.fundamentalDb, -3.0f, 0.5f);
    // Each of the 11 voiced frames adds its 85 ms to the clock.
    EXPECT_NEAR(last.activeSeconds, 11 * 0.085, 1e-9);
    // The polled partial levels equal the newest frame's exactly.
    EXPECT_EQ(chain.latestPartialLevels().fundamentalDb, last.fundamentalDb);
    EXPECT_EQ(chain.latestPartialLevels().harmonic2Db, last.harmonic2Db);
}

TEST(AnalysisChain, FrameFifoHolds255FramesThenDrops)
{
    AnalysisChain chain;
    // A block of 4080 equals one frame, so each process call completes exactly one frame.
    chain.prepare(rate, 4080);
    SineSource sine;
    juce::AudioBuffer<float> block(1, 4080);
    // 300 frames go into a queue that holds 255; the 45 newest are dropped.
    for (int b = 0; b < 300; ++b)
    {
        sine.fill(block);
        chain.process(block);
        drainTaps(chain);
    }
    auto frames = drainFrames(chain);
    ASSERT_EQ(frames.size(), 255u);
    EXPECT_NEAR(frames.back().activeSeconds, 255 * 0.085, 1e-6) << "the newest are dropped";
    sine.fill(block);
    chain.process(block);
    frames = drainFrames(chain);
    ASSERT_EQ(frames.size(), 1u);
    // The dropped frames still advanced the clock, so frame 301 reads 301 × 85 ms.
    EXPECT_NEAR(frames[0].activeSeconds, 301 * 0.085, 1e-6) << "the clock ran on";
}

TEST(AnalysisChain, TapsTakeWholeBlocksOrNothing)
{
    AnalysisChain chain;
    chain.prepare(rate, 1000);
    juce::AudioBuffer<float> block(1, 1000);
    SineSource sine;
    for (int b = 0; b < 40; ++b) // 40000 samples into 32767 places
    {
        sine.fill(block);
        chain.process(block);
    }
    std::vector<float> out(40000);
    // Only whole 1000-sample blocks are stored. 32 fit in 32767 places, a 33rd would need 33000,
    // so blocks 33 to 40 were refused outright rather than written in part.
    EXPECT_EQ(chain.readAudioTap(out.data(), 40000), 32000);
    EXPECT_EQ(chain.readAudioTap2(out.data(), 40000), 32000);

    sine.fill(block);
    chain.process(block);
    // After draining, the next block goes in whole and the tap holds exactly the last mono block.
    EXPECT_EQ(chain.readAudioTap(out.data(), 40000), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], chain.lastMonoBlock()[i]);
}

TEST(AnalysisChain, OversizedBlockIsSkipped)
{
    AnalysisChain chain;
    // Prepared for at most 256 samples per block.
    chain.prepare(rate, 256);
    SineSource sine;
    juce::AudioBuffer<float> block(1, 256);
    for (int b = 0; b < 200; ++b)
    {
        sine.fill(block);
        chain.process(block);
    }
    drainTaps(chain);
    drainFrames(chain);
    // Taken after the queues are drained, so anything found afterwards could only come from the
    // big block.
    const auto before = chain.currentNoteState();

    // 48000 samples exceeds the prepared 256, so process ignores the block entirely: no frames, no
    // tap samples, no change to the estimate.
    juce::AudioBuffer<float> big(1, 48000);
    big.clear(); // silence: would unvoice the estimate and emit frames if analysed
    chain.process(big);
    const auto after = chain.currentNoteState();
    EXPECT_EQ(after.voiced, before.voiced);
    EXPECT_EQ(after.frequencyHz, before.frequencyHz);
    EXPECT_EQ(after.note, before.note);
    EXPECT_TRUE(drainFrames(chain).empty());
    std::vector<float> out(16);
    EXPECT_EQ(chain.readAudioTap(out.data(), 16), 0);
    EXPECT_EQ(chain.readAudioTap2(out.data(), 16), 0);

    juce::AudioBuffer<float> empty(1, 0);
    // A zero-length block also leaves the estimate alone.
    chain.process(empty);
    EXPECT_EQ(chain.currentNoteState().note, before.note);
}

TEST(AnalysisChain, PrepareAgainKeepsFifosAndClock)
{
    AnalysisChain chain;
    chain.prepare(rate, 4080);
    SineSource sine;
    juce::AudioBuffer<float> block(1, 4080);
    for (int b = 0; b < 3; ++b)
    {
        sine.fill(block);
        chain.process(block);
    }
    // Preparing again at another rate and block size clears the note estimate and partial levels.
    // The three queued frames, the 3 × 4080 tap samples and the 3 × 85 ms clock carry over.
    chain.prepare(44100.0, 512);
    EXPECT_FALSE(chain.currentNoteState().voiced);
    EXPECT_EQ(chain.latestPartialLevels().fundamentalDb, -120.0f);
    EXPECT_EQ(drainFrames(chain).size(), 3u);
    std::vector<float> out(20000);
    EXPECT_EQ(chain.readAudioTap(out.data(), 20000), 3 * 4080);
    EXPECT_NEAR(chain.activeSeconds(), 3 * 0.085, 1e-9);
}

// Feeds 64-sample blocks of a 55 Hz tone, a burst of bad samples, then the tone again and
// returns how long after the burst the estimate is back at the note within 1 %.
double recoverySeconds(AnalysisChain& chain, float badValue, int badSamples)
{
    SineSource sine;
    // Half-scale tone, so a huge value is clearly outside the signal's range.
    sine.peak = 0.5f;
    juce::AudioBuffer<float> block(2, 64);
    // 300 blocks of 64 (0.4 s) give the estimate time to lock onto the note before the burst.
    for (int b = 0; b < 300; ++b)
    {
        sine.fill(block, {1.0f, 1.0f});
        chain.process(block);
        drainTaps(chain);
    }
    // The burst goes in whole 64-sample blocks on both channels, so a count that is not a multiple
    // of 64 rounds up. 4800 samples is 75 blocks, 100 ms.
    for (int done = 0; done < badSamples; done += 64)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(block.getWritePointer(c), badValue, 64);
        chain.process(block);
        drainTaps(chain);
    }
    // Up to 1500 blocks (2 s) of tone. The first block where the note is 33 and within 0.55 Hz (1
    // % of 55) gives blocks × 64 / rate, e.g. block 100 → 6400/48000 ≈ 0.133 s.
    for (int b = 1; b <= 1500; ++b)
    {
        sine.fill(block, {1.0f, 1.0f});
        chain.process(block);
        drainTaps(chain);
        const auto s = chain.currentNoteState();
        if (s.voiced && s.note == 33 && std::abs(s.frequencyHz - 55.0f) < 0.55f)
            return b * 64 / rate;
    }
    // Never back within 2 s: a value far above any test's limit.
    return 1e9;
}

TEST(AnalysisChain, RecoversFromNonFiniteAndHugeInput)
{
    // 100 ms of each bad value. Non-finite samples read as silence, so the tone is back
    // within a frame and a hop (150 ms). A huge value is clamped: the DC blocker then needs
    // a few time constants (30 ms each) to settle after the step, and the pitch search,
    // which hears the middle of its 100 ms frame, one more hop.
    struct Case
    {
        float value;
        double maxSeconds;
    };
    for (const Case bad : {Case{std::numeric_limits<float>::quiet_NaN(), 0.15},
                           Case{std::numeric_limits<float>::infinity(), 0.15},
                           Case{-std::numeric_limits<float>::infinity(), 0.15}, Case{1e30f, 0.3}})
    {
        // Each bad value gets a fresh chain, so one case cannot leave state for the next.
        AnalysisChain chain;
        chain.prepare(rate, 64);
        const double seconds = recoverySeconds(chain, bad.value, 4800);
        EXPECT_LE(seconds, bad.maxSeconds) << bad.value;
        drainFrames(chain);
        // The last mono block must hold no NaN or infinity once the tone is back, so the bad
        // samples did not stay in the filter state.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(chain.lastMonoBlock()[i])) << bad.value;
    }
}

TEST(AnalysisChain, BadInputNeverAllocatesOrCrashes)
{
    AnalysisChain chain;
    chain.prepare(rate, 512);
    juce::AudioBuffer<float> block(2, 512);
    SineSource sine;
    std::vector<float> sink(32768);
    std::vector<AnalysisFrame> frames(256);
    std::size_t allocations = 0;
    for (int b = 0; b < 2000; ++b)
    {
        // Block lengths run from 1 to 512, all within the prepared size; e.g. b = 14 gives 1 + 518
        // % 512 = 7.
        const int n = 1 + (b * 37) % 512;
        // The last argument avoids reallocation, and the buffer was allocated at 512, so resizing
        // never grows storage. This call sits outside the counter's scope anyway.
        block.setSize(2, n, false, false, true);
        // The signal kind changes every 100 blocks, cycling through the five cases.
        switch ((b / 100) % 5)
        {
        case 0:
            sine.fill(block, {1.0f, 0.5f});
            break;
        case 1: // full-scale square wave
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample(c, i, ((b * 512 + i) / 400) % 2 == 0 ? 1.0f : -1.0f);
            break;
        case 2: // DC
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.9f, n);
            break;
        case 3: // NaN and infinities mixed into the tone
            sine.fill(block, {1.0f, 1.0f});
            block.setSample(0, 0, std::numeric_limits<float>::quiet_NaN());
            block.setSample(1, n - 1, std::numeric_limits<float>::infinity());
            break;
        default:
            block.clear();
        }
        {
            // Only process runs inside the counter's scope, so queue reads and state polls below
            // are not counted.
            const tavelorn::test::ScopedAllocationCounter counter;
            chain.process(block);
            allocations += counter.count();
        }
        chain.readAudioTap(sink.data(), 32768);
        chain.readAudioTap2(sink.data(), 32768);
        chain.readFrames(frames.data(), 256);
        const auto s = chain.currentNoteState();
        // Checked after every block, so one NaN in the estimate stops the test at the block that
        // caused it.
        ASSERT_FALSE(std::isnan(s.frequencyHz));
        ASSERT_FALSE(std::isnan(s.confidence));
    }
    EXPECT_EQ(allocations, 0u);
}

TEST(AnalysisChain, OneSampleBlocksMatchLargeBlocks)
{
    AnalysisChain small;
    AnalysisChain large;
    // One chain is prepared for single-sample blocks, the other for 4800, with separate sine
    // sources producing the same signal.
    small.prepare(rate, 1);
    large.prepare(rate, 4800);
    SineSource a;
    SineSource b;
    juce::AudioBuffer<float> one(1, 1);
    juce::AudioBuffer<float> many(1, 4800);
    for (int hop = 0; hop < 10; ++hop)
    {
        for (int i = 0; i < 4800; ++i)
        {
            a.fill(one);
            small.process(one);
        }
        b.fill(many);
        large.process(many);
        drainTaps(small);
        drainTaps(large);
        // Exact equality: how the input is split into blocks must not change the estimate, checked
        // every 100 ms.
        EXPECT_EQ(small.currentNoteState().frequencyHz, large.currentNoteState().frequencyHz);
        EXPECT_EQ(small.currentNoteState().note, large.currentNoteState().note);
    }
    // 48000 samples each, so both queues hold the same count of whole frames.
    EXPECT_EQ(drainFrames(small).size(), drainFrames(large).size());
}

} // namespace
