#include "wide/WideEngine.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using tavelorn::dsp::PlaybackProfile;
using tavelorn::wide::WideEngine;
using namespace tavelorn::test;

constexpr double rate = 48000.0;

WideEngine::Params enabledParams(float amount = 100.0f, int mode = 1, float lowHz = 150.0f)
{
    WideEngine::Params p;
    p.enabled = true;
    p.amount = amount;
    p.mode = mode;
    p.lowHz = lowHz;
    return p;
}

PlaybackProfile profileWithSubTop(float subUpperHz)
{
    PlaybackProfile profile;
    profile.subUpperHz = subUpperHz;
    return profile;
}

void runBlocks(WideEngine& engine, juce::AudioBuffer<float>& buffer, int blockSize,
               const PlaybackProfile& profile, const WideEngine::Params& p)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, n);
        engine.process(block, n, profile, p);
    }
}

double correlationOf(const juce::AudioBuffer<float>& buffer, int start, int n)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = start; i < start + n; ++i)
    {
        const double l = buffer.getSample(0, i), r = buffer.getSample(1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    return lr / std::sqrt(ll * rr);
}

//==============================================================================
TEST(WideEngine, MonoInputWidensButKeepsTheMonoSum)
{
    double previousCorrelation = 1.0;
    for (const float amount : {25.0f, 75.0f, 150.0f})
    {
        WideEngine engine;
        engine.prepare(rate, 512);
        auto buffer = sineBuffer(2, 48000, rate, 440.0, 0.5f); // L = R
        const juce::AudioBuffer<float> input(buffer);
        runBlocks(engine, buffer, 512, profileWithSubTop(90.0f), enabledParams(amount));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sum = buffer.getSample(0, i) + buffer.getSample(1, i);
            // Only float rounding of mid + side and mid - side separates the two.
            ASSERT_NEAR(sum, 2.0f * input.getSample(0, i), 1e-6f) << i;
        }
        const double correlation = correlationOf(buffer, 24000, 24000);
        EXPECT_LT(correlation, previousCorrelation - 0.01) << "amount " << amount;
        previousCorrelation = correlation;
        // The snapshot is the last block's correlation of the output.
        constexpr int lastBlockStart = (48000 - 1) / 512 * 512;
        EXPECT_NEAR(engine.snapshot().correlation,
                    correlationOf(buffer, lastBlockStart, 48000 - lastBlockStart), 1e-5);
    }
}

TEST(WideEngine, ContentBelowTheCornerIsUntouched)
{
    for (const double sampleRate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        WideEngine engine;
        engine.prepare(sampleRate, 256);
        const int total = static_cast<int>(sampleRate);
        auto buffer = sineBuffer(2, total, sampleRate, 40.0, 0.8f);
        const juce::AudioBuffer<float> input(buffer);
        runBlocks(engine, buffer, 256, profileWithSubTop(90.0f), enabledParams(150.0f, 0));

        // After the onset transient: 40 Hz sits two octaves below the 150 Hz corner of the
        // eighth-order high-pass (about -90 dB), so the chorus adds well under 1e-4.
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = total / 2; i < total; ++i)
                worst = std::max(worst, std::abs(buffer.getSample(c, i) - input.getSample(c, i)));
        EXPECT_LT(worst, 1e-4f) << sampleRate;
        EXPECT_GT(engine.snapshot().correlation, 0.99999f) << sampleRate;
        EXPECT_FLOAT_EQ(engine.snapshot().highpassHz, 150.0f);
    }
}

TEST(WideEngine, InputSideSignalPassesUnchangedAndAntiPhaseReportsMinusOne)
{
    WideEngine engine;
    engine.prepare(rate, 512);
    auto buffer = sineBuffer(2, 4096, rate, 700.0, 0.5f);
    juce::FloatVectorOperations::negate(buffer.getWritePointer(1), buffer.getReadPointer(0), 4096);
    const juce::AudioBuffer<float> input(buffer);
    runBlocks(engine, buffer, 512, {}, enabledParams(150.0f));
    // No mid, so nothing reaches the voices: equal values (a -0 may come back as +0).
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(buffer.getSample(c, i), input.getSample(c, i)) << c << " " << i;
    EXPECT_FLOAT_EQ(engine.snapshot().correlation, -1.0f);
}

TEST(WideEngine, NothingIsProcessedWhenOffAtZeroAmountOrMono)
{
    struct Case
    {
        const char* name;
        bool enabled;
        float amount;
        int channels;
    };
    const Case cases[] = {
        {"disabled", false, 100.0f, 2},
        {"amount 0", true, 0.0f, 2},
        {"negative amount", true, -10.0f, 2},
        {"mono buffer", true, 150.0f, 1},
    };
    for (const auto& c : cases)
    {
        WideEngine engine;
        engine.prepare(rate, 256);
        auto buffer = sineBuffer(c.channels, 2048, rate, 500.0, 0.7f, 1.0);
        const juce::AudioBuffer<float> input(buffer);
        auto p = enabledParams(c.amount);
        p.enabled = c.enabled;
        runBlocks(engine, buffer, 256, {}, p);
        EXPECT_TRUE(sameSamples(buffer, input)) << c.name;
        EXPECT_FALSE(engine.snapshot().active) << c.name;
    }
}

TEST(WideEngine, CornerIsTheHighestOfLowSubTopAnd55Hz)
{
    struct Case
    {
        float lowHz, subUpperHz, expected;
    };
    const Case cases[] = {{100.0f, 120.0f, 120.0f},
                          {150.0f, 90.0f, 150.0f},
                          {40.0f, 50.0f, 55.0f},
                          {400.0f, 150.0f, 400.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(WideEngine::cornerFor(c.lowHz, profileWithSubTop(c.subUpperHz)),
                        c.expected);
        WideEngine engine;
        engine.prepare(rate, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        engine.process(buffer, 64, profileWithSubTop(c.subUpperHz),
                       enabledParams(100.0f, 1, c.lowHz));
        EXPECT_FLOAT_EQ(engine.snapshot().highpassHz, c.expected);
    }
}

TEST(WideEngine, ModesScaleRateAndSwing)
{
    struct Case
    {
        int mode;
        float rateHz, swingMs;
    };
    // At 100 % rate and depth: Ensemble 2 Hz / 6 ms, Chorus slower and deeper, Dimension
    // much slower and shallow; unknown modes behave as Ensemble.
    const Case cases[] = {{0, 1.0f, 8.4f}, {1, 2.0f, 6.0f}, {2, 0.3f, 2.4f}, {5, 2.0f, 6.0f}};
    for (const auto& c : cases)
    {
        const auto m = WideEngine::modulationFor(100.0f, 100.0f, c.mode);
        EXPECT_NEAR(m.rateHz, c.rateHz, 1e-5f) << c.mode;
        EXPECT_NEAR(m.swingMs, c.swingMs, 1e-5f) << c.mode;
    }
    const auto defaults = WideEngine::modulationFor(40.0f, 50.0f, 1);
    EXPECT_NEAR(defaults.rateHz, 0.8f, 1e-6f);
    EXPECT_NEAR(defaults.swingMs, 3.0f, 1e-6f);

    // The modes sound different, and each keeps the mono sum.
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const int mode : {0, 1, 2})
    {
        WideEngine engine;
        engine.prepare(rate, 512);
        auto buffer = sineBuffer(2, 24000, rate, 300.0, 0.5f);
        runBlocks(engine, buffer, 512, {}, enabledParams(100.0f, mode));
        outputs.push_back(buffer);
    }
    EXPECT_FALSE(sameSamples(outputs[0], outputs[1]));
    EXPECT_FALSE(sameSamples(outputs[1], outputs[2]));
}

TEST(WideEngine, SilenceReportsFullCorrelation)
{
    WideEngine engine;
    engine.prepare(rate, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    engine.process(buffer, 256, {}, enabledParams());
    EXPECT_TRUE(engine.snapshot().active);
    EXPECT_EQ(engine.snapshot().correlation, 1.0f);
    EXPECT_EQ(peakOrInfinity(buffer, 256), 0.0f);
}

TEST(WideEngine, HighHzHasNoEffect)
{
    juce::AudioBuffer<float> outputs[2];
    const float highs[] = {1000.0f, 20000.0f};
    for (int k = 0; k < 2; ++k)
    {
        WideEngine engine;
        engine.prepare(rate, 128);
        outputs[k] = sineBuffer(2, 4800, rate, 250.0, 0.5f, 0.3);
        auto p = enabledParams();
        p.highHz = highs[k];
        runBlocks(engine, outputs[k], 128, {}, p);
    }
    EXPECT_TRUE(sameSamples(outputs[0], outputs[1]));
}

TEST(WideEngine, WetGainGlidesAndSurvivesDisabling)
{
    // Depth 0 holds all three delays at 8 ms, so for a pure mid above the corner the side
    // is the wet gain times the mid 8 ms earlier. 1 kHz is one whole cycle per 48-sample
    // block, so the frozen rings still fit the signal after the pause.
    WideEngine engine;
    engine.prepare(rate, 48);
    auto buffer = sineBuffer(2, 48 * 400, rate, 1000.0, 0.5f);
    const juce::AudioBuffer<float> input(buffer);
    auto p = enabledParams(100.0f);
    p.depth = 0.0f;
    auto off = p;
    off.enabled = false;
    for (int b = 0; b < 400; ++b)
    {
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, b * 48, 48);
        engine.process(block, 48, {}, b >= 200 && b < 300 ? off : p);
    }
    const auto sidePeak = [&](int from, int count)
    {
        float peak = 0.0f;
        for (int i = from; i < from + count; ++i)
            peak = std::max(peak, 0.5f * std::abs(buffer.getSample(0, i) - buffer.getSample(1, i)));
        return peak;
    };
    // First 10 ms: 8 ms of empty delay, then a gain still 1 - e^-0.5 of the way up.
    EXPECT_LT(sidePeak(0, 480), 0.25f);
    EXPECT_NEAR(sidePeak(150 * 48, 480), 0.5f, 0.005f);
    for (int i = 200 * 48; i < 300 * 48; ++i) // off: untouched
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
    // Re-enabled, the gain carries on where it was: fully wide at once.
    EXPECT_NEAR(sidePeak(300 * 48, 480), 0.5f, 0.005f);
}

// A block longer than the prepared size is widened in pieces; the high-pass pipeline fills
// and drains at every piece's edges, so short and odd pieces must still give the same
// output, to the bit, as one piece per block.
TEST(WideEngine, BlocksLongerThanPreparedGiveTheSameOutputInPieces)
{
    constexpr int blockSize = 512;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    juce::AudioBuffer<float> input(2, 8 * blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(c, i, noise(random));
    auto p = enabledParams(150.0f, 0, 55.0f);
    p.rate = p.depth = 100.0f;

    const auto render = [&](int preparedSize)
    {
        WideEngine engine;
        engine.prepare(rate, preparedSize);
        juce::AudioBuffer<float> buffer(input);
        runBlocks(engine, buffer, blockSize, {}, p);
        return buffer;
    };
    const auto whole = render(blockSize);
    for (const int preparedSize : {1, 2, 3, 4, 5, 7, 64, 500})
        EXPECT_TRUE(sameSamples(render(preparedSize), whole)) << "prepared " << preparedSize;
}

TEST(WideEngine, SweepStaysFiniteAndBounded)
{
    WideEngine::Params extremes[] = {enabledParams(150.0f, 0, 55.0f),
                                     enabledParams(150.0f, 2, 400.0f),
                                     enabledParams(1.0f, 1, 55.0f)};
    extremes[0].rate = extremes[0].depth = 100.0f;
    extremes[1].rate = extremes[1].depth = 0.0f;
    extremes[2].rate = 100.0f;
    extremes[2].depth = 0.0f;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const double sampleRate :
         {0.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        for (const int blockSize : {1, 3, 64, 512, 4096})
            for (const auto& p : extremes)
            {
                WideEngine engine;
                engine.prepare(sampleRate, blockSize);
                const int total = std::max(8192, 3 * blockSize);
                juce::AudioBuffer<float> buffer(2, total);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < total; ++i)
                        buffer.setSample(c, i, noise(random));
                runBlocks(engine, buffer, blockSize, profileWithSubTop(150.0f), p);
                // |mid| + |side| <= 1 and the high-passed mid's chorus adds at most about
                // 1.5 x its peak: well inside 4.
                EXPECT_LT(peakOrInfinity(buffer, total), 4.0f)
                    << sampleRate << " Hz, block " << blockSize;
                const float correlation = engine.snapshot().correlation;
                EXPECT_TRUE(correlation >= -1.0f && correlation <= 1.0f) << correlation;
            }
}

} // namespace
