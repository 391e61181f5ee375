#include "sub/CompEngine.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
using tavelorn::sub::CompEngine;
using namespace tavelorn::test;

constexpr double rate = 48000.0;
constexpr int fill = CompEngine::fillMode;
constexpr int level = CompEngine::levelMode;

CompEngine::Params on(int mode, float amount = 100.0f)
{
    return {true, amount, mode};
}

// A tone above the detector's corner whose peak steps through (seconds, peak) segments.
std::vector<float> steppedTone(std::initializer_list<std::pair<double, float>> segments,
                               double hz = 300.0)
{
    std::vector<float> x;
    for (const auto& [seconds, peak] : segments)
    {
        const size_t length = static_cast<size_t>(seconds * rate);
        for (size_t i = 0; i < length; ++i)
        {
            const double t = static_cast<double>(x.size()) / rate;
            x.push_back(peak * static_cast<float>(std::sin(2.0 * M_PI * hz * t)));
        }
    }
    return x;
}

std::vector<float> noise(size_t length, float peak, unsigned seed = 5)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-peak, peak);
    std::vector<float> x(length);
    for (auto& v : x)
        v = dist(random);
    return x;
}

// Runs x through the engine on every channel in blocks; returns channel 0 of the output.
std::vector<float> run(CompEngine& comp, const std::vector<float>& x,
                       const CompEngine::Params& params, int blockSize = 64, int channels = 2)
{
    std::vector<float> y(x.size());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    for (size_t start = 0; start < x.size(); start += static_cast<size_t>(blockSize))
    {
        const int n = static_cast<int>(std::min<size_t>(blockSize, x.size() - start));
        for (int c = 0; c < channels; ++c)
            std::memcpy(buffer.getWritePointer(c), x.data() + start, sizeof(float) * n);
        comp.process(buffer, n, params);
        std::memcpy(y.data() + start, buffer.getReadPointer(0), sizeof(float) * n);
    }
    return y;
}

// The gain the engine applied, sample by sample, over [from, to) where the input is not
// near a zero crossing (one gain multiplies every channel).
struct GainRange
{
    float lowest = 1e9f;
    float highest = 0.0f;
};

GainRange appliedGain(const std::vector<float>& x, const std::vector<float>& y, double from,
                      double to)
{
    GainRange g;
    const size_t first = static_cast<size_t>(from * rate);
    const size_t last = std::min(x.size(), static_cast<size_t>(to * rate));
    for (size_t i = first; i < last; ++i)
        if (std::abs(x[i]) > 1e-3f)
        {
            const float gain = y[i] / x[i];
            g.lowest = std::min(g.lowest, gain);
            g.highest = std::max(g.highest, gain);
        }
    return g;
}

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// What the engine's detector hears of x: the first-order 120 Hz high-pass it uses.
std::vector<float> aboveDetectorCorner(const std::vector<float>& x, double sampleRate)
{
    const double a = 1.0 - std::exp(-2.0 * M_PI * 120.0 / sampleRate);
    double lowpass = 0.0;
    std::vector<float> d(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        lowpass += a * (x[i] - lowpass);
        d[i] = static_cast<float>(x[i] - lowpass);
    }
    return d;
}

// That high-pass's gain in dB at hz: (1 - a)(1 - z^-1) / (1 - (1 - a) z^-1).
double detectorGainDb(double hz)
{
    const double a = 1.0 - std::exp(-2.0 * M_PI * 120.0 / rate);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10(std::abs((1.0 - a) * (1.0 - z1) / (1.0 - (1.0 - a) * z1)));
}

//==============================================================================
TEST(Comp, DisabledIsIdentityAndFreezesEveryState)
{
    const auto before = steppedTone({{2.0, 0.3f}, {1.0, 0.03f}});
    const auto during = noise(48000, 0.8f);
    const auto after = steppedTone({{1.0, 0.05f}, {1.0, 0.4f}});

    CompEngine paused;
    CompEngine straight;
    paused.prepare(rate, 2);
    straight.prepare(rate, 2);
    run(paused, before, on(level));
    run(straight, before, on(level));

    const auto passed = run(paused, during, {false, 100.0f, level});
    EXPECT_EQ(passed, during);
    EXPECT_FALSE(paused.snapshot().active);
    EXPECT_EQ(paused.snapshot().gainDb, 0.0f);

    // Re-enabled, it carries on exactly as if the disabled stretch had never been.
    EXPECT_EQ(run(paused, after, on(level)), run(straight, after, on(level)));
}

TEST(Comp, AmountZeroLeavesTheSignalUnchanged)
{
    auto x = steppedTone({{1.0, 0.02f}, {1.0, 0.5f}, {1.0, 0.0f}, {1.0, 0.1f}});
    const auto hiss = noise(x.size(), 0.05f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += hiss[i];
    for (const int mode : {fill, level})
    {
        CompEngine comp;
        comp.prepare(rate, 2);
        EXPECT_EQ(run(comp, x, on(mode, 0.0f)), x) << "mode " << mode;
        EXPECT_FALSE(comp.snapshot().active);
    }
}

// 20 dB louder than the reference: "Fill" leaves it alone, "Level" presses, never by more than
// 12 dB however large the amount (at 150 % the unlimited correction would turn the gain
// negative). The level matching lifts a pressed gain back within tens of milliseconds, so
// the deepest press seen is well short of the limit.
TEST(Comp, FillNeverPressesLevelPressesAtMost12dB)
{
    const auto x = steppedTone({{5.0, 0.02f}, {3.0, 0.2f}});
    struct Case
    {
        int mode;
        float amount;
        float lowestAtLeast;
        float lowestAtMost;
    };
    // "Fill" may sit a hair below unity: the level matching trims what earlier lifts added.
    const float trim = dbToGain(-0.1f);
    const float floor12 = dbToGain(-12.0f) * dbToGain(-0.05f);
    const Case cases[] = {{fill, 100.0f, trim, 1.01f},
                          {fill, 150.0f, trim, 1.01f},
                          {level, 100.0f, floor12, 0.6f},
                          {level, 150.0f, floor12, 0.6f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " at " << test.amount);
        CompEngine comp;
        comp.prepare(rate, 2);
        const auto y = run(comp, x, on(test.mode, test.amount));
        const auto g = appliedGain(x, y, 5.0, 8.0);
        EXPECT_GE(g.lowest, test.lowestAtLeast);
        EXPECT_LE(g.lowest, test.lowestAtMost);
    }
}

// After a long loud stretch the line drops by 20 dB: it is lifted by at most +9 dB at 100 %,
// and by at most 1 + 1.5 * 1.8184 (+11.4 dB) at 150 %; the lift reaches close to the limit.
TEST(Comp, QuietPassageIsLiftedAtMost9dB)
{
    const auto x = steppedTone({{30.0, 0.2f}, {3.0, 0.02f}});
    struct Case
    {
        int mode;
        float amount;
        float limit;
        float reachesAtLeast;
    };
    const float lift150 = 1.0f + 1.5f * (dbToGain(9.0f) - 1.0f);
    const Case cases[] = {{fill, 100.0f, dbToGain(9.0f), dbToGain(8.0f)},
                          {level, 100.0f, dbToGain(9.0f), dbToGain(8.0f)},
                          {fill, 150.0f, lift150, dbToGain(10.5f)},
                          {level, 150.0f, lift150, dbToGain(10.5f)}};
    EXPECT_NEAR(20.0f * std::log10(lift150), 11.43f, 0.01f);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " at " << test.amount);
        CompEngine comp;
        comp.prepare(rate, 2);
        const auto y = run(comp, x, on(test.mode, test.amount));
        const auto g = appliedGain(x, y, 30.0, 33.0);
        EXPECT_LE(g.highest, test.limit * dbToGain(0.01f));
        EXPECT_GE(g.highest, test.reachesAtLeast);
    }
}

TEST(Comp, SteadyToneSettlesIdleAndReportsItsLevel)
{
    const auto x = steppedTone({{10.0, 0.5f}}, 1000.0);
    CompEngine comp;
    comp.prepare(rate, 2);
    run(comp, x, on(fill));
    const auto s = comp.snapshot();
    EXPECT_FALSE(s.active);
    EXPECT_NEAR(s.gainDb, 0.0f, 0.01f);
    // A 1 kHz sine of peak 0.5 (-9.03 dB rms) through the detector's one-pole high-pass;
    // the 25 ms mean square still ripples by about 0.02 dB at twice the tone's frequency.
    EXPECT_NEAR(s.levelDb, -9.03f + detectorGainDb(1000.0), 0.03f);
    EXPECT_NEAR(s.referenceDb, s.levelDb, 0.05f);
}

// Below the corner a bass fundamental reads about 10 dB weaker than a tone above it.
TEST(Comp, ContentBelow120HzReadsWeakInTheDetector)
{
    CompEngine comp;
    comp.prepare(rate, 2);
    run(comp, steppedTone({{1.0, 0.5f}}, 1000.0), on(level));
    const float high = comp.snapshot().levelDb;
    comp.reset();
    run(comp, steppedTone({{1.0, 0.5f}}, 40.0), on(level));
    const float low = comp.snapshot().levelDb;
    // At 40 Hz the 25 ms mean square still ripples by about 0.35 dB at 80 Hz.
    EXPECT_NEAR(high - low, detectorGainDb(1000.0) - detectorGainDb(40.0), 0.4);
}

TEST(Comp, OnlyTheFirstEightChannelsAreDetectedAndProcessed)
{
    const auto tone = steppedTone({{1.0, 0.2f}, {1.0, 0.01f}});
    const auto loud = noise(tone.size(), 0.9f);
    CompEngine ten;
    CompEngine eight;
    ten.prepare(rate, 10);
    eight.prepare(rate, 8);
    juce::AudioBuffer<float> wide(10, 64);
    juce::AudioBuffer<float> narrow(8, 64);
    for (size_t start = 0; start + 64 <= tone.size(); start += 64)
    {
        for (int c = 0; c < 10; ++c)
            std::memcpy(wide.getWritePointer(c), (c < 8 ? tone : loud).data() + start,
                        sizeof(float) * 64);
        for (int c = 0; c < 8; ++c)
            std::memcpy(narrow.getWritePointer(c), tone.data() + start, sizeof(float) * 64);
        ten.process(wide, 64, on(level));
        eight.process(narrow, 64, on(level));
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(
                std::memcmp(wide.getReadPointer(c), narrow.getReadPointer(c), sizeof(float) * 64),
                0);
        for (int c = 8; c < 10; ++c)
            ASSERT_EQ(std::memcmp(wide.getReadPointer(c), loud.data() + start, sizeof(float) * 64),
                      0);
    }
    EXPECT_EQ(ten.snapshot().levelDb, eight.snapshot().levelDb);
}

// Largest |dB| between the mean squares over windowSeconds (one-pole, as the engine keeps
// them for 4 s) of y and x, after the first 4 s and wherever x's is above -60 dBFS.
double worstMeanSquareDeviationDb(const std::vector<float>& x, const std::vector<float>& y,
                                  double sampleRate, double windowSeconds = 4.0)
{
    const double c = 1.0 - std::exp(-1.0 / (windowSeconds * sampleRate));
    double in = 0.0;
    double out = 0.0;
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        in += c * (static_cast<double>(x[i]) * x[i] - in);
        out += c * (static_cast<double>(y[i]) * y[i] - out);
        if (static_cast<double>(i) > 4.0 * sampleRate && in > 1e-6)
            worst = std::max(worst, std::abs(10.0 * std::log10(out / in)));
    }
    return worst;
}

// A bass fixture's first channel and its rate; no samples when the file is missing.
struct BassLine
{
    std::vector<float> samples;
    double rate = 0.0;
};

BassLine readBassLine(const std::string& name)
{
    const auto recording = readMonoWav(fixturesDirectory().getChildFile("bass/" + name));
    if (!recording.hasData())
        return {};
    const float* mono = recording.samples.getReadPointer(0);
    return {std::vector<float>(mono, mono + recording.samples.getNumSamples()),
            recording.sampleRate};
}

// On a real bass line the slow loop keeps the loudness: the 4 s mean square of the output,
// in the band the detector hears, follows the input's. "Fill" at 100 % holds it within 1 dB.
// Larger corrections hold it less tightly: the matching's mean squares rise within tens of
// milliseconds on an attack, so the factor that undoes a press also lifts the decay that
// follows; "Level" ends up to 3 dB louder over 4 s (3.5 dB at 150 %).
TEST(Comp, LevelMatchingKeepsTheLongTermLevelOfARealBassLine)
{
    const auto [samples, fileRate] = readBassLine("dev01_acoustic_walk.wav");
    ASSERT_FALSE(samples.empty()) << "fixture missing: dev01_acoustic_walk.wav";
    const auto heard = aboveDetectorCorner(samples, fileRate);

    const std::pair<CompEngine::Params, double> cases[] = {
        {on(fill), 1.0}, {on(fill, 150.0f), 1.5}, {on(level), 3.0}, {on(level, 150.0f), 3.5}};
    for (const auto& [params, limitDb] : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << params.mode << " at " << params.amount);
        CompEngine comp;
        comp.prepare(fileRate, 2);
        const auto y = run(comp, samples, params);
        const double deviation =
            worstMeanSquareDeviationDb(heard, aboveDetectorCorner(y, fileRate), fileRate);
        EXPECT_LT(deviation, limitDb);
        // ... while the compressor does work: over 50 ms the level moves against the input's
        // (a compressor that did nothing would pass the line above).
        const double shortTerm =
            worstMeanSquareDeviationDb(heard, aboveDetectorCorner(y, fileRate), fileRate, 0.05);
        EXPECT_GT(shortTerm, 3.0);
    }
}

TEST(Comp, TheBlockSizeChangesNoSample)
{
    // Every recursion runs per sample and nothing in either mode is set per block, so the
    // host's block size must not show in the output: blocks shorter and longer than the
    // engine's own runs of samples, and odd ones, give the same bits.
    const auto [samples, fileRate] = readBassLine("dev02_finger_riff_noise.wav");
    ASSERT_FALSE(samples.empty()) << "fixture missing: dev02_finger_riff_noise.wav";
    for (const int mode : {fill, level})
    {
        CompEngine reference;
        reference.prepare(fileRate, 2);
        const auto expected = run(reference, samples, on(mode, 150.0f), 64);
        for (const int blockSize : {1, 7, 63, 65, 130, 512, 1000})
        {
            CompEngine comp;
            comp.prepare(fileRate, 2);
            const auto y = run(comp, samples, on(mode, 150.0f), blockSize);
            const auto firstDifference = std::mismatch(y.begin(), y.end(), expected.begin());
            EXPECT_EQ(firstDifference.first, y.end())
                << "mode " << mode << ", blocks of " << blockSize << ": sample "
                << (firstDifference.first - y.begin()) << " differs";
        }
    }
}

TEST(Comp, BadInputAndOddSetupsNeverBreakIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const double odd : {0.0, -1.0, 8000.0, 22050.0, 192000.0})
        for (const int mode : {fill, level})
        {
            SCOPED_TRACE(testing::Message() << "rate " << odd << " mode " << mode);
            CompEngine comp;
            comp.prepare(odd, 2);
            auto x = noise(20000, 1.0f); // full scale
            x.resize(30000, 0.7f);       // DC
            x.resize(40000, 0.0f);       // silence
            x[20] = nan;
            x[25000] = inf;
            x[25001] = -inf;
            const auto tail = steppedTone({{0.5, 0.3f}});
            x.insert(x.end(), tail.begin(), tail.end());
            const auto y = run(comp, x, on(mode, 150.0f), 1);
            for (size_t i = 41000; i < y.size(); ++i)
                ASSERT_TRUE(std::isfinite(y[i])) << i;
            const auto s = comp.snapshot();
            EXPECT_TRUE(std::isfinite(s.gainDb) && std::isfinite(s.levelDb));
        }

    CompEngine comp;
    comp.prepare(rate, 2);
    juce::AudioBuffer<float> none(0, 64);
    comp.process(none, 64, on(level));
    juce::AudioBuffer<float> some(2, 64);
    some.clear();
    comp.process(some, 0, on(level));
    comp.process(some, -3, on(level));
    comp.process(some, 1000, on(level)); // longer than the buffer
    comp.process(some, 64, {true, -50.0f, 7});
}

} // namespace
