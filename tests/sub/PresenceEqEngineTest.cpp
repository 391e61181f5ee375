/*
 * Tests the presence EQ, a high-shelf cut on the first two channels while the voiced note has a
 * negative correction value. Callers prepare it with a rate and channel count and install or clear
 * a correction from any thread. Each process call gets a pitch estimate, a playback profile and
 * params, and snapshot reports whether the shelf is active, its gain, its corner and whether a
 * valid correction is installed. The tests cover bit-exact passthrough when no cut applies, the
 * depth and corner rules, the magnitude response, the 30 ms glide back to flat, channel limits,
 * correction swaps during processing and bad input.
 */
#include "sub/PresenceEqEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace
{
using tavelorn::dsp::PitchTracker;
using tavelorn::dsp::PlaybackProfile;
using tavelorn::sub::HarmCorrection;
using tavelorn::sub::PresenceEqEngine;

constexpr double rate = 48000.0;
// Note 33 gives 440 * 2^((33 - 69) / 12) = 55 Hz.
constexpr int playedNote = 33; // A1, 55 Hz

// Builds a voiced estimate with an equal-tempered frequency (A4 = 440 Hz at note 69) and high
// confidence.
PitchTracker::Estimate voiced(int note)
{
    PitchTracker::Estimate e;
    e.voiced = true;
    e.note = note;
    e.midi = static_cast<float>(note);
    e.frequencyHz = 440.0f * std::exp2((static_cast<float>(note) - 69.0f) / 12.0f);
    e.confidence = 0.9f;
    return e;
}

// Puts the value at one note's index and leaves every other note at its default.
HarmCorrection correctionAt(int note, float value)
{
    HarmCorrection c;
    c.valid = true;
    c.values[static_cast<size_t>(note)] = value;
    return c;
}

PresenceEqEngine::Params on(float amount = 100.0f)
{
    // The braces follow the member order, switch then amount in percent, as the "switch off"
    // case's {false, 100} shows.
    return {true, amount};
}

void fillNoise(juce::AudioBuffer<float>& buffer, std::mt19937& random, float peak = 0.5f)
{
    // Uniform in [-peak, peak]; the caller's generator and seed fix the sequence.
    std::uniform_real_distribution<float> noise(-peak, peak);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, noise(random));
}

bool sameChannel(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int c)
{
    // Compares bits, not values, so any change made by the filter counts, however small; b must
    // hold at least as many samples as a.
    return std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                       sizeof(float) * static_cast<size_t>(a.getNumSamples())) == 0;
}

// Runs noise blocks for the given time; returns whether every block came out bit-exact.
bool runNoise(PresenceEqEngine& eq, double seconds, int blockSize,
              const PitchTracker::Estimate& estimate, const PlaybackProfile& profile,
              const PresenceEqEngine::Params& params, int channels = 2)
{
    // A fixed seed gives every call the same noise.
    std::mt19937 random(7);
    juce::AudioBuffer<float> buffer(channels, blockSize);
    bool untouched = true;
    // Whole blocks only, e.g. 0.5 s at 64 samples gives 375 blocks.
    const int blocks = static_cast<int>(seconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        fillNoise(buffer, random);
        // Copies the input before processing because process works in place.
        juce::AudioBuffer<float> input(buffer);
        eq.process(buffer, blockSize, estimate, profile, params);
        for (int c = 0; c < channels; ++c)
            untouched = untouched && sameChannel(buffer, input, c);
    }
    return untouched;
}

// The shelf's magnitude in dB at hz, straight from the textbook high-shelf design (slope 1).
double shelfResponseDb(double fs, double corner, double gainDb, double hz)
{
    // A is the square root of the linear gain, e.g. -3 dB gives 10^(-3/40), about 0.841.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * M_PI * corner / fs;
    const double c = std::cos(w);
    // With slope 1 the shelf-slope term under the root reduces to 2.
    const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
    const double beta = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1.0) - (a - 1.0) * c + beta;
    // Every coefficient is divided by a0 so the denominator starts with 1.
    const double b0 = a * ((a + 1.0) + (a - 1.0) * c + beta) / a0;
    const double b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0;
    const double b2 = a * ((a + 1.0) + (a - 1.0) * c - beta) / a0;
    const double a1 = 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0;
    const double a2 = ((a + 1.0) - (a - 1.0) * c - beta) / a0;
    // Evaluates the transfer function on the unit circle, with z^-1 = e^(-j 2 pi hz / fs).
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / fs);
    const auto num = b0 + b1 * z1 + b2 * z1 * z1;
    const auto den = 1.0 + a1 * z1 + a2 * z1 * z1;
    return 20.0 * std::log10(std::abs(num / den));
}

// Amplitude of the hz component of x (whole cycles assumed), by projection.
double amplitudeAt(const std::vector<float>& x, double hz)
{
    double s = 0.0;
    double c = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Projects onto sine and cosine at hz; over whole cycles 2 * |(s, c)| / N is the
        // amplitude, e.g. 0.5 for a 0.5 sine.
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / rate;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(x.size());
}

//==============================================================================
TEST(PresenceEq, WithoutACutTheBufferPassesBitExact)
{
    HarmCorrection invalid = correctionAt(playedNote, -6.0f);
    invalid.valid = false;
    PitchTracker::Estimate unvoiced = voiced(playedNote);
    unvoiced.voiced = false;

    struct Case
    {
        const char* what;
        bool install;
        HarmCorrection correction;
        PitchTracker::Estimate estimate;
        PresenceEqEngine::Params params;
    };
    // None of these cases may cut: a missing or invalid record, the switch off, amount 0, an
    // unvoiced note, a positive value, or a cut on note 34 while 33 plays.
    const Case cases[] = {
        {"no correction", false, {}, voiced(playedNote), on()},
        {"invalid correction", true, invalid, voiced(playedNote), on()},
        {"switch off", true, correctionAt(playedNote, -6.0f), voiced(playedNote), {false, 100}},
        {"amount 0", true, correctionAt(playedNote, -6.0f), voiced(playedNote), on(0.0f)},
        {"unvoiced", true, correctionAt(playedNote, -6.0f), unvoiced, on()},
        {"boost request", true, correctionAt(playedNote, 2.0f), voiced(playedNote), on()},
        {"other note", true, correctionAt(playedNote + 1, -6.0f), voiced(playedNote), on()},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        PresenceEqEngine eq;
        eq.prepare(rate, 2);
        if (test.install)
            eq.setCorrectionCurve(test.correction);
        // A default-constructed profile is used throughout.
        EXPECT_TRUE(runNoise(eq, 0.5, 64, test.estimate, {}, test.params));
        const auto s = eq.snapshot();
        EXPECT_FALSE(s.active);
        EXPECT_EQ(s.gainDb, 0.0f);
        // An invalid record that was installed still reports no correction.
        EXPECT_EQ(s.hasCorrection, test.install && test.correction.valid);
    }
}

TEST(PresenceEq, TargetIsTheScaledCutCappedAt3dB)
{
    struct Case
    {
        float value;
        float amount;
        float expectedDb;
    };
    // Depth is -value times amount / 100, capped at 3 dB: -1.5 at 150 % gives 2.25 and -2.5 at 150
    // % gives 3.75, which is capped to 3.
    const Case cases[] = {{-6.0f, 100.0f, -3.0f},
                          {-2.0f, 50.0f, -1.0f},
                          {-1.0f, 100.0f, -1.0f},
                          {-2.5f, 150.0f, -3.0f},
                          {-1.5f, 150.0f, -2.25f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.value << " at " << test.amount << " %");
        PresenceEqEngine eq;
        eq.prepare(rate, 2);
        eq.setCorrectionCurve(correctionAt(playedNote, test.value));
        // False here means the buffer was changed by the cut.
        EXPECT_FALSE(runNoise(eq, 1.0, 64, voiced(playedNote), {}, on(test.amount)));
        const auto s = eq.snapshot();
        EXPECT_TRUE(s.active);
        EXPECT_TRUE(s.hasCorrection);
        // One second is over 30 time constants: the glide has arrived, at the depth the
        // setup panel's cut curve draws.
        EXPECT_NEAR(s.gainDb, test.expectedDb, 1e-4f);
        // cutDepthDb takes the cut as a positive number and returns a positive depth.
        EXPECT_NEAR(s.gainDb, -PresenceEqEngine::cutDepthDb(-test.value, test.amount), 1e-4f);
    }
}

TEST(PresenceEq, ShelfCornerIsTheSubTopButAtLeast60Hz)
{
    // The corner is max(subUpperHz, 60): 40 and 59.9 both give 60, and 100 stays 100.
    const std::pair<float, float> cases[] = {{40.0f, 60.0f}, {59.9f, 60.0f}, {100.0f, 100.0f}};
    for (const auto& [subTop, corner] : cases)
    {
        PresenceEqEngine eq;
        eq.prepare(rate, 2);
        eq.setCorrectionCurve(correctionAt(playedNote, -3.0f));
        PlaybackProfile profile;
        profile.subUpperHz = subTop;
        runNoise(eq, 0.1, 64, voiced(playedNote), profile, on());
        EXPECT_FLOAT_EQ(eq.snapshot().shelfHz, corner) << "sub top " << subTop;
    }
}

// Settled at -3 dB with the corner at 100 Hz, sines at a range of frequencies come out as
// the textbook shelf says: unity far below, half the cut at the corner, the full cut above.
TEST(PresenceEq, MagnitudeResponseMatchesTheShelfDesign)
{
    constexpr float corner = 100.0f;
    PlaybackProfile profile;
    profile.subUpperHz = corner;
    const double frequencies[] = {20.0, 50.0, 100.0, 200.0, 400.0, 1000.0, 5000.0, 15000.0};
    for (const double hz : frequencies)
    {
        PresenceEqEngine eq;
        eq.prepare(rate, 1);
        eq.setCorrectionCurve(correctionAt(playedNote, -6.0f));
        // A mono engine and buffer, so only channel 0 is measured.
        runNoise(eq, 1.0, 64, voiced(playedNote), profile, on(), 1);
        ASSERT_NEAR(eq.snapshot().gainDb, -3.0f, 1e-5f);

        // Half a second to let the filter's transient die, then one second (whole cycles of
        // every test frequency) measured.
        constexpr int settle = 24000;
        // Both sample counts are whole seconds or half seconds, and every test frequency is a
        // whole number of Hz, so the measured second holds whole cycles.
        constexpr int measured = 48000;
        std::vector<float> in;
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(1, 64);
        for (int start = 0; start < settle + measured; start += 64)
        {
            // The phase comes from the absolute sample index so the blocks join without a jump.
            for (int i = 0; i < 64; ++i)
                buffer.setSample(
                    0, i,
                    0.5f * static_cast<float>(std::sin(2.0 * M_PI * hz * (start + i) / rate)));
            // The input is taken before process overwrites the buffer.
            if (start >= settle)
                in.insert(in.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 64);
            eq.process(buffer, 64, voiced(playedNote), profile, on());
            if (start >= settle)
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 64);
        }
        const double measuredDb = 20.0 * std::log10(amplitudeAt(out, hz) / amplitudeAt(in, hz));
        const double expectedDb = shelfResponseDb(rate, corner, -3.0, hz);
        // Single-precision coefficients and samples: a few thousandths of a dB at most.
        EXPECT_NEAR(measuredDb, expectedDb, 0.005) << hz << " Hz";
    }
    // The shelf's anchor points.
    EXPECT_NEAR(shelfResponseDb(rate, corner, -3.0, corner), -1.5, 1e-9);
    // Far above the corner the shelf reaches its full -3 dB.
    EXPECT_NEAR(shelfResponseDb(rate, corner, -3.0, 20000.0), -3.0, 0.01);
    // At 20 Hz, well below the 100 Hz corner, it is within 0.2 dB of unity.
    EXPECT_GT(shelfResponseDb(rate, corner, -3.0, 20.0), -0.2);
}

// After the note goes away the gain returns along exp(-t / 30 ms), whatever the block size,
// and the shelf switches off once it is within 0.001 dB of flat: at 30 ms * ln(3000).
TEST(PresenceEq, CutDecaysWith30msTimeConstantThenSwitchesOff)
{
    PitchTracker::Estimate gone = voiced(playedNote);
    gone.voiced = false;
    gone.note = -1;
    // The time to decay from -3 dB to 0.001 dB: 0.03 * ln(3000) is about 0.240 s, or about 11529
    // samples.
    const double offSamples = 0.03 * rate * std::log(3.0 / 0.001);

    // Block sizes from 1 to 480 show that the decay depends on elapsed samples, not on block
    // count.
    for (const int blockSize : {1, 32, 64, 480})
    {
        SCOPED_TRACE(testing::Message() << "block " << blockSize);
        PresenceEqEngine eq;
        eq.prepare(rate, 2);
        eq.setCorrectionCurve(correctionAt(playedNote, -6.0f));
        runNoise(eq, 1.0, blockSize, voiced(playedNote), {}, on());
        // In single precision the glide stops a few hundredths of a millidecibel short once
        // a step is below half a float step of 3 (with 1-sample blocks: 2e-4 dB).
        ASSERT_NEAR(eq.snapshot().gainDb, -3.0f, 3e-4f);

        const float startDb = eq.snapshot().gainDb;
        std::mt19937 random(3);
        juce::AudioBuffer<float> buffer(2, blockSize);
        int elapsed = 0;
        int switchedOffAt = -1;
        float worstError = 0.0f;
        // Half a second (24000 samples) runs well past the expected switch-off.
        while (elapsed < 0.5 * rate)
        {
            fillNoise(buffer, random);
            const juce::AudioBuffer<float> input(buffer);
            eq.process(buffer, blockSize, gone, {}, on());
            elapsed += blockSize;
            const auto s = eq.snapshot();
            // Once inactive, the snapshot must read exactly 0 dB and both channels must pass
            // bit-exact.
            if (!s.active)
            {
                if (switchedOffAt < 0)
                    switchedOffAt = elapsed;
                EXPECT_EQ(s.gainDb, 0.0f);
                EXPECT_TRUE(sameChannel(buffer, input, 0) && sameChannel(buffer, input, 1));
                continue;
            }
            // Expected gain at the end of this block, from the samples elapsed since the note went
            // away.
            const double expected = startDb * std::exp(-elapsed / (0.03 * rate));
            worstError = std::max(worstError, static_cast<float>(std::abs(s.gainDb - expected)));
        }
        EXPECT_LT(worstError, 1e-4f);
        // The switch-off is only seen at block ends, so it may come up to one block later than the
        // exact point.
        EXPECT_NEAR(switchedOffAt, offSamples, blockSize + 1.0);
    }
}

TEST(PresenceEq, FiltersAtMostTheFirstTwoChannels)
{
    struct Case
    {
        int preparedChannels;
        int bufferChannels;
        int filtered;
    };
    // Filtered channels = min(prepared, given, 2): for example, 4 prepared and 4 given filters
    // only 2.
    const Case cases[] = {{1, 1, 1}, {1, 2, 1}, {2, 2, 2}, {2, 1, 1}, {4, 4, 2}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << test.preparedChannels << " prepared, " << test.bufferChannels << " given");
        PresenceEqEngine eq;
        eq.prepare(rate, test.preparedChannels);
        eq.setCorrectionCurve(correctionAt(playedNote, -6.0f));
        std::mt19937 random(11);
        juce::AudioBuffer<float> buffer(test.bufferChannels, 256);
        for (int block = 0; block < 20; ++block)
        {
            fillNoise(buffer, random);
            const juce::AudioBuffer<float> input(buffer);
            eq.process(buffer, 256, voiced(playedNote), {}, on());
            for (int c = 0; c < test.bufferChannels; ++c)
                EXPECT_EQ(sameChannel(buffer, input, c), c >= test.filtered) << "channel " << c;
        }
    }
}

TEST(PresenceEq, ClearingTheCorrectionReturnsToFlat)
{
    PresenceEqEngine eq;
    eq.prepare(rate, 2);
    EXPECT_FALSE(eq.hasCorrection());
    eq.setCorrectionCurve(correctionAt(playedNote, -6.0f));
    EXPECT_TRUE(eq.hasCorrection());
    runNoise(eq, 0.5, 64, voiced(playedNote), {}, on());
    EXPECT_TRUE(eq.snapshot().active);

    eq.clearCorrectionCurve();
    EXPECT_FALSE(eq.hasCorrection());
    // Half a second is over twice the 0.24 s needed for the gain to decay to flat and switch off.
    runNoise(eq, 0.5, 64, voiced(playedNote), {}, on());
    EXPECT_FALSE(eq.snapshot().active);
    // After that the whole buffer passes bit-exact.
    EXPECT_TRUE(runNoise(eq, 0.1, 64, voiced(playedNote), {}, on()));
}

// The message thread keeps replacing the correction while blocks run: every record the
// audio thread takes is one of the two whole ones, so the gain stays between their targets.
// The records' halves differ: the valid one cuts 2 dB, the other would cut 3 dB but is not
// valid (no cut). Only a torn copy (the flag of one, the values of the other) cuts 3 dB.
TEST(PresenceEq, CorrectionSwapsWhileBlocksRunNeverTear)
{
    PresenceEqEngine eq;
    eq.prepare(rate, 2);
    HarmCorrection deepNotValid;
    HarmCorrection shallow;
    shallow.valid = true;
    deepNotValid.valid = false;
    deepNotValid.values.fill(-6.0f); // -3 dB were it valid
    shallow.values.fill(-2.0f);      // -2 dB
    eq.setCorrectionCurve(shallow);
    // Settles at -2 dB before the swaps start.
    runNoise(eq, 0.5, 64, voiced(playedNote), {}, on());

    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
                eq.setCorrectionCurve(i % 2 == 0 ? deepNotValid : shallow);
        });
    juce::AudioBuffer<float> buffer(2, 16);
    float lowest = 0.0f;
    float highest = -10.0f;
    for (int block = 0; block < 20000; ++block)
    {
        // A silent input is enough here, since only the reported gain is checked.
        buffer.clear();
        eq.process(buffer, 16, voiced(playedNote), {}, on());
        const float g = eq.snapshot().gainDb;
        lowest = std::min(lowest, g);
        highest = std::max(highest, g);
    }
    stop = true;
    writer.join();
    // The gain may only glide between -2 dB and flat; reaching below -2 dB would need a record
    // with the valid flag of one and the values of the other.
    EXPECT_GE(lowest, -2.0f - 1e-5f);
    EXPECT_LE(highest, 0.0f);
}

TEST(PresenceEq, BadInputAndOddSetupsNeverBreakIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const double odd : {0.0, -1.0, 8000.0, 22050.0, 44100.0, 192000.0})
    {
        SCOPED_TRACE(testing::Message() << "rate " << odd);
        PresenceEqEngine eq;
        eq.prepare(odd, 2);
        eq.setCorrectionCurve(correctionAt(playedNote, -6.0f));
        PlaybackProfile wild;
        // A sub top of 50 kHz lies above half the sample rate at every rate tried here.
        wild.subUpperHz = 50000.0f;
        juce::AudioBuffer<float> buffer(2, 64);
        for (int block = 0; block < 200; ++block)
        {
            // NaN at block 10, infinity at block 20, 0.25 up to block 99, then silence.
            const float value = block == 10 ? nan : block == 20 ? inf : block < 100 ? 0.25f : 0.0f;
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, 64);
            // Every third block is a single sample.
            const int n = block % 3 == 0 ? 1 : 64;
            eq.process(buffer, n, voiced(playedNote), block % 2 == 0 ? PlaybackProfile{} : wild,
                       on());
            // From block 31 on, output must be finite again, so the NaN and infinity fed earlier
            // must not stay in the filter state.
            if (block > 30)
            {
                EXPECT_TRUE(std::isfinite(buffer.getSample(0, 0))) << "block " << block;
            }
        }
        // Zero, negative and too-long sample counts; the test only needs these calls to return.
        eq.process(buffer, 0, voiced(playedNote), {}, on());
        eq.process(buffer, -5, voiced(playedNote), {}, on());
        eq.process(buffer, 1000, voiced(playedNote), {}, on()); // longer than the buffer
    }
}

} // namespace
