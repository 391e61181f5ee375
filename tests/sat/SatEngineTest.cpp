#include "sat/SatEngine.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using tavelorn::sat::SatEngine;
using namespace tavelorn::test;

constexpr int classic = 0, tube = 1, tape = 2, transistor = 3, fuzz = 4;
constexpr int allTypes[] = {classic, tube, tape, transistor, fuzz};

SatEngine::Params enabledParams(int type, float amount, float lo = 90.0f, float hi = 20000.0f)
{
    SatEngine::Params p;
    p.enabled = true;
    p.type = type;
    p.amount = amount;
    p.rangeLoHz = lo;
    p.rangeHiHz = hi;
    return p;
}

// Runs the whole buffer through the engine in blocks of blockSize (the last may be shorter).
void runBlocks(SatEngine& engine, juce::AudioBuffer<float>& buffer, int blockSize,
               const SatEngine::Params& p)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, n);
        engine.process(block, n, p);
    }
}

double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

//==============================================================================
struct CurvePoint
{
    int type;
    float x;
    float drive;
    float expected;
};

TEST(SatTransfer, CurvesMatchTheirClosedForms)
{
    const float fuzzRest = 1.0f - std::exp(-0.3f);
    const CurvePoint cases[] = {
        {classic, 0.5f, 4.5f, std::tanh(0.5f)},
        {7, 0.5f, 4.5f, std::tanh(0.5f)}, // unknown types fall back to Classic
        {-1, -2.0f, 1.0f, std::tanh(-2.0f)},
        {tube, 0.0f, 4.5f, 0.0f},
        {tube, 0.5f, 4.5f, std::tanh(0.5f + 0.99f) - std::tanh(0.99f)},
        {tube, 0.5f, 0.5f, std::tanh(0.72f) - std::tanh(0.22f)}, // bias never below 0.22
        {tape, 1.0f, 4.5f, 0.5f},
        {tape, -3.0f, 4.5f, -0.75f},
        {transistor, 1.5f, 4.5f, 1.0f},
        {transistor, 40.0f, 4.5f, 1.0f},
        {transistor, -40.0f, 4.5f, -1.0f},
        {transistor, 0.75f, 4.5f, 0.75f - 0.421875f * 4.0f / 27.0f},
        {fuzz, 0.0f, 4.5f, 0.0f},
        {fuzz, 1.0f, 4.5f, (1.0f - std::exp(-1.9f)) - fuzzRest},
        {fuzz, -1.0f, 4.5f, -(1.0f - std::exp(-1.3f)) - fuzzRest},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SatEngine::transfer(c.type, c.x, c.drive), c.expected, 1e-6f)
            << "type " << c.type << " x " << c.x;
}

// The curves' exact slopes at zero, for the normalisation to cancel.
double exactSlopeAtZero(int type, double drive)
{
    switch (type)
    {
    case tube:
    {
        const double bias = 0.22 * std::max(1.0, drive);
        return 1.0 - std::tanh(bias) * std::tanh(bias);
    }
    case fuzz:
        return 1.6 * std::exp(-0.3);
    default:
        return 1.0;
    }
}

TEST(SatTransfer, NormalisationCancelsTheDrivenSlopeAtZero)
{
    for (const int type : allTypes)
        for (const float drive : {1.0f, 4.5f, 11.5f})
        {
            const double gain =
                SatEngine::normalisation(type, drive) * drive * exactSlopeAtZero(type, drive);
            // The slope is measured in single precision over +-0.001: at Tube's steep bias
            // the difference of two values near 1 keeps about three digits, and Tape's kink
            // at zero reads 0.1 % flat.
            EXPECT_NEAR(gain, 1.0, 2e-3) << "type " << type << " drive " << drive;
        }
}

TEST(SatTransfer, TransistorUpsampledValuesNeverExceedInverseDrive)
{
    for (const float drive : {1.0f, 4.5f, 11.5f})
    {
        const float norm = SatEngine::normalisation(transistor, drive);
        float peak = 0.0f;
        for (float v = -100.0f; v <= 100.0f; v += 0.001f)
            peak = std::max(peak, std::abs(SatEngine::shape(transistor, v, drive, norm)));
        // norm is 1/drive up to the finite-difference slope (1 - 4/27 x 1e-6).
        EXPECT_LE(peak, 1.0f / drive * (1.0f + 1e-5f)) << "drive " << drive;
        EXPECT_NEAR(peak, 1.0f / drive, 1e-5f) << "drive " << drive;
    }
}

//==============================================================================
TEST(SatEngine, DisabledFromTheStartNeverTouchesTheBuffer)
{
    SatEngine engine;
    engine.prepare(48000.0, 256, 2);
    SatEngine::Params p = enabledParams(fuzz, 150.0f);
    p.enabled = false;
    auto buffer = sineBuffer(2, 256 * 8, 48000.0, 220.0, 0.9f, 1.0);
    const juce::AudioBuffer<float> input(buffer);
    runBlocks(engine, buffer, 256, p);
    EXPECT_TRUE(sameSamples(buffer, input));
    EXPECT_FALSE(engine.snapshot().active);
}

// A small sine's level after the engine, in dB against its input: settled for half a second,
// then measured over whole cycles.
double smallSignalGainDb(int type, float amount, float lo, float hi, double hz)
{
    constexpr double rate = 48000.0;
    constexpr int settle = 24000;
    const int measured = static_cast<int>(std::round(std::ceil(hz * 0.25) * rate / hz));
    SatEngine engine;
    engine.prepare(rate, 512, 2);
    auto buffer = sineBuffer(2, settle + measured, rate, hz, 1e-4f);
    runBlocks(engine, buffer, 512, enabledParams(type, amount, lo, hi));
    return toDb(amplitudeAt(buffer.getReadPointer(0) + settle, measured, rate, hz) / 1e-4);
}

TEST(SatEngine, SmallSignalsKeepTheirLevelForEveryType)
{
    for (const int type : allTypes)
        for (const float amount : {0.0f, 50.0f, 150.0f})
        {
            // The normalisation's slope estimate adds up to 0.1 % (Tape's kink at zero).
            EXPECT_NEAR(smallSignalGainDb(type, amount, 90.0f, 20000.0f, 1000.0), 0.0, 0.02)
                << "type " << type << " amount " << amount;
        }
}

// The three bands sum flat for close and wide bands anywhere in the range the parameters
// allow: below, at and between the edges and above them. Without the upper edge's all-pass on
// the low band, a band of 500-750 Hz notched 556 Hz by 8 dB; with the oversampler's and the
// DC blocker's phase on the clean band, 20 kHz fell 10 dB and low or high bands up to 0.6 dB.
TEST(SatEngine, BandsSumFlatForEveryBandWidth)
{
    struct Band
    {
        float lo, hi;
    };
    const Band bands[] = {{90.0f, 20000.0f}, {500.0f, 750.0f},   {300.0f, 500.0f},
                          {250.0f, 500.0f},  {20.0f, 30.0f},     {40.0f, 60.0f},
                          {100.0f, 160.0f},  {2000.0f, 3000.0f}, {1200.0f, 21600.0f},
                          {20.0f, 21600.0f}};
    for (const auto& band : bands)
    {
        const double lo = band.lo, hi = band.hi, mid = std::sqrt(lo * hi);
        for (const double hz :
             {lo * 0.5, lo, std::sqrt(lo * mid), mid, std::sqrt(mid * hi), hi, hi * 1.5})
        {
            if (hz < 15.0 || hz > 20000.0) // the audible range
                continue;
            for (const int type : {classic, tube})
                for (const float amount : {0.0f, 100.0f})
                    EXPECT_NEAR(smallSignalGainDb(type, amount, band.lo, band.hi, hz), 0.0, 0.1)
                        << "band " << band.lo << "-" << band.hi << " Hz at " << hz << " Hz, type "
                        << type << " amount " << amount;
        }
    }
}

TEST(SatEngine, TransistorOutputStaysNearInverseDriveForHugeInput)
{
    constexpr double rate = 48000.0;
    SatEngine engine;
    engine.prepare(rate, 512, 2);
    // Nearly the whole spectrum in the band, input 100 times full scale.
    auto buffer = sineBuffer(2, 48000, rate, 1000.0, 100.0f);
    const auto p = enabledParams(transistor, 150.0f, 20.0f, 30000.0f);
    runBlocks(engine, buffer, 512, p);
    const float drive = engine.snapshot().drive;
    EXPECT_FLOAT_EQ(drive, 11.5f);
    juce::AudioBuffer<float> tail(buffer.getArrayOfWritePointers(), 2, 24000, 24000);
    // The curve limits the up-sampled band to 1/drive; the down-sampling filter's ringing
    // on the clipped wave and the outer bands' leakage add less than a third to it.
    EXPECT_LE(peakOrInfinity(tail, 24000), 1.33f / drive);
    EXPECT_GE(peakOrInfinity(tail, 24000), 0.9f / drive);
}

TEST(SatEngine, FuzzDcIsRemovedFromTheBand)
{
    constexpr double rate = 48000.0;
    constexpr float peak = 0.8f;
    const float drive = 1.0f + 0.07f * 100.0f;
    const float norm = SatEngine::normalisation(fuzz, drive);

    // The DC the curve makes on this sine before the blocker.
    double curveDc = 0.0;
    constexpr int cycle = 240; // one period of 200 Hz
    for (int i = 0; i < cycle; ++i)
        curveDc += SatEngine::shape(
            fuzz,
            peak * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * i / cycle)),
            drive, norm);
    curveDc /= cycle;
    ASSERT_GT(std::abs(curveDc), 0.01);

    SatEngine engine;
    engine.prepare(rate, 480, 2);
    auto buffer = sineBuffer(2, 96000, rate, 200.0, peak);
    runBlocks(engine, buffer, 480, enabledParams(fuzz, 100.0f, 20.0f, 20000.0f));
    // The last second is 200 whole cycles; a 10 Hz blocker leaves well under 1 % of the DC.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(std::abs(mean(buffer.getReadPointer(c) + 48000, 48000)),
                  0.01 * std::abs(curveDc));
}

struct EdgeCase
{
    double rate;
    float lo, hi;
    float expectedLo, expectedHi;
};

TEST(SatEngine, BandEdgesAreClamped)
{
    const EdgeCase cases[] = {
        {48000.0, 400.0f, 500.0f, 400.0f, 600.0f},    // hi raised to 1.5 x lo
        {44100.0, 90.0f, 20000.0f, 90.0f, 19845.0f},  // hi limited to 0.45 x rate
        {48000.0, 90.0f, 20000.0f, 90.0f, 20000.0f},  // defaults fit at 48 kHz
        {48000.0, 5.0f, 20000.0f, 20.0f, 20000.0f},   // lo at least 20 Hz
        {48000.0, 3000.0f, 500.0f, 2000.0f, 3000.0f}, // lo at most 2 kHz
        {22050.0, 90.0f, 20000.0f, 90.0f, 9922.5f},
        {0.0, 90.0f, 30000.0f, 90.0f, 21600.0f}, // no rate given: 48 kHz
    };
    for (const auto& c : cases)
    {
        SatEngine engine;
        engine.prepare(c.rate, 64, 2);
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        engine.process(buffer, 64, enabledParams(classic, 50.0f, c.lo, c.hi));
        const auto s = engine.snapshot();
        EXPECT_NEAR(s.loHz, c.expectedLo, 0.01f) << c.rate << " " << c.lo << " " << c.hi;
        EXPECT_NEAR(s.hiHz, c.expectedHi, 0.01f) << c.rate << " " << c.lo << " " << c.hi;
    }
}

TEST(SatEngine, EdgesAndDriveGlideTowardsNewTargets)
{
    SatEngine engine;
    engine.prepare(48000.0, 64, 2);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    engine.process(buffer, 64, enabledParams(classic, 0.0f, 100.0f, 1000.0f));
    engine.process(buffer, 64, enabledParams(tape, 100.0f, 200.0f, 2000.0f));
    const auto s = engine.snapshot();
    EXPECT_NEAR(s.loHz, 130.0f, 1e-3f); // 30 % of the way per block
    EXPECT_NEAR(s.hiHz, 1300.0f, 1e-2f);
    EXPECT_NEAR(s.drive, 1.0f + 0.3f * 7.0f, 1e-5f);
    EXPECT_EQ(s.type, tape); // the curve changes at once
}

// The wet signal does not depend on the block size, so an engine fed one-sample blocks is
// fully wet from its second sample on and serves as the reference for the fades.
class SatFade : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int n = 256;

    void SetUp() override
    {
        faded.prepare(rate, n, 2);
        reference.prepare(rate, n, 2);
        input = sineBuffer(2, n * 8, rate, 330.0, 0.7f, 0.5);
        wet = input;
        runBlocks(reference, wet, 1, on);
    }

    juce::AudioBuffer<float> block(juce::AudioBuffer<float>& whole, int index)
    {
        return {whole.getArrayOfWritePointers(), whole.getNumChannels(), index * n, n};
    }

    SatEngine faded, reference;
    juce::AudioBuffer<float> input, wet;
    const SatEngine::Params on = enabledParams(tube, 120.0f, 60.0f, 5000.0f);
};

TEST_F(SatFade, EnablingFadesInOverExactlyOneBlock)
{
    auto out = input;
    for (int b = 0; b < 3; ++b)
    {
        auto piece = block(out, b);
        faded.process(piece, n, on);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3 * n; ++i)
        {
            const float x = input.getSample(c, i), w = wet.getSample(c, i);
            const float g = i < n ? static_cast<float>(i + 1) / n : 1.0f;
            ASSERT_NEAR(out.getSample(c, i), x + g * (w - x), 1e-5f) << c << " " << i;
        }
}

TEST_F(SatFade, DisablingFadesOutOverExactlyOneBlockThenIdles)
{
    auto out = input;
    SatEngine::Params off = on;
    off.enabled = false;
    for (int b = 0; b < 6; ++b)
    {
        auto piece = block(out, b);
        faded.process(piece, n, b < 3 ? on : off);
    }
    for (int c = 0; c < 2; ++c)
    {
        for (int i = n; i < 4 * n; ++i) // wet, then the fade-out block
        {
            const float x = input.getSample(c, i), w = wet.getSample(c, i);
            const float g = i < 3 * n ? 1.0f : 1.0f - static_cast<float>(i - 3 * n + 1) / n;
            ASSERT_NEAR(out.getSample(c, i), x + g * (w - x), 1e-5f) << c << " " << i;
        }
        // After the fade the engine idles: the input passes bit-exact.
        EXPECT_EQ(std::memcmp(out.getReadPointer(c, 4 * n), input.getReadPointer(c, 4 * n),
                              sizeof(float) * 2 * n),
                  0);
    }
    EXPECT_FALSE(faded.snapshot().active);
}

TEST(SatEngine, MonoBufferUsesOnlyTheFirstChannelState)
{
    constexpr double rate = 48000.0;
    const auto p = enabledParams(fuzz, 150.0f, 80.0f, 6000.0f);
    auto stereo = sineBuffer(2, 4800, rate, 110.0, 0.8f, 2.0);
    juce::AudioBuffer<float> mono(1, 4800);
    mono.copyFrom(0, 0, stereo, 0, 0, 4800);

    SatEngine stereoEngine, monoEngine;
    stereoEngine.prepare(rate, 480, 2);
    monoEngine.prepare(rate, 480, 2);
    runBlocks(stereoEngine, stereo, 480, p);
    runBlocks(monoEngine, mono, 480, p);
    EXPECT_EQ(std::memcmp(mono.getReadPointer(0), stereo.getReadPointer(0), sizeof(float) * 4800),
              0);

    // Prepared for one channel, a stereo buffer's second channel is never touched.
    SatEngine oneChannel;
    oneChannel.prepare(rate, 480, 1);
    auto both = sineBuffer(2, 4800, rate, 110.0, 0.8f, 2.0);
    const juce::AudioBuffer<float> input(both);
    runBlocks(oneChannel, both, 480, p);
    EXPECT_EQ(std::memcmp(both.getReadPointer(0), stereo.getReadPointer(0), sizeof(float) * 4800),
              0);
    EXPECT_EQ(std::memcmp(both.getReadPointer(1), input.getReadPointer(1), sizeof(float) * 4800),
              0);
}

TEST(SatEngine, BlockLongerThanPreparedIsSkipped)
{
    SatEngine engine;
    engine.prepare(48000.0, 64, 2);
    auto buffer = sineBuffer(2, 65, 48000.0, 440.0, 0.5f);
    const juce::AudioBuffer<float> input(buffer);
    engine.process(buffer, 65, enabledParams(classic, 150.0f));
    EXPECT_TRUE(sameSamples(buffer, input));
    EXPECT_FALSE(engine.snapshot().active);

    SatEngine unprepared;
    unprepared.process(buffer, 16, enabledParams(classic, 150.0f));
    EXPECT_TRUE(sameSamples(buffer, input));
}

TEST(SatEngine, BadInputNeverCrashesAndResetRecovers)
{
    SatEngine engine;
    engine.prepare(44100.0, 64, 2);
    const auto p = enabledParams(fuzz, 150.0f);
    juce::AudioBuffer<float> buffer(2, 64);
    for (const float value : {0.0f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, 64);
        engine.process(buffer, 64, p);
        if (!std::isnan(value))
        {
            EXPECT_TRUE(std::isfinite(peakOrInfinity(buffer, 64))) << value;
        }
    }
    engine.reset();
    buffer.clear();
    engine.process(buffer, 64, p);
    EXPECT_EQ(peakOrInfinity(buffer, 64), 0.0f);
}

// Full-scale noise over rates, block sizes and parameter extremes, switching on and off.
TEST(SatEngine, SweepStaysFiniteAndBounded)
{
    const SatEngine::Params extremes[] = {
        enabledParams(fuzz, 150.0f, 40.0f, 500.0f),
        enabledParams(transistor, 150.0f, 500.0f, 20000.0f),
        enabledParams(tube, 0.0f, 40.0f, 20000.0f),
        enabledParams(classic, 150.0f, 500.0f, 500.0f),
        enabledParams(tape, 150.0f, 5000.0f, 90000.0f),
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        for (const int blockSize : {1, 3, 64, 512, 4096})
            for (const auto& p : extremes)
            {
                SatEngine engine;
                engine.prepare(rate, blockSize, 2);
                const int total = std::max(8192, 3 * blockSize);
                juce::AudioBuffer<float> buffer(2, total);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < total; ++i)
                        buffer.setSample(c, i, noise(random));
                SatEngine::Params toggled = p;
                for (int start = 0, b = 0; start < total; start += blockSize, ++b)
                {
                    const int count = std::min(blockSize, total - start);
                    juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start,
                                                   count);
                    toggled.enabled = (b / 5) % 3 != 2;
                    engine.process(piece, count, toggled);
                }
                // The curves' outputs stay within about 1.3 after normalisation; the
                // crossover bands of full-scale noise add at most a few times full scale.
                EXPECT_LT(peakOrInfinity(buffer, total), 4.0f)
                    << rate << " Hz, block " << blockSize << ", type " << p.type;
            }
}

// Aliasing of the 2x oversampled curve: at 44.1 kHz the folded harmonics of 2 kHz land
// between the harmonics, so the strongest non-harmonic component is the aliasing.
TEST(SatEngine, FuzzAliasingOfAFullScaleTwoKilohertzSine)
{
    constexpr double rate = 44100.0;
    constexpr int order = 15, size = 1 << order;
    constexpr int settle = 22050;
    SatEngine engine;
    engine.prepare(rate, 512, 2);
    auto buffer = sineBuffer(2, settle + size, rate, 2000.0, 1.0f);
    runBlocks(engine, buffer, 512, enabledParams(fuzz, 150.0f));

    std::vector<float> spectrum(2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        // Four-term Blackman-Harris: side lobes below -92 dB, main lobe +-4 bins.
        const double t = juce::MathConstants<double>::twoPi * i / size;
        const double window =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        spectrum[static_cast<size_t>(i)] =
            buffer.getSample(0, settle + i) * static_cast<float>(window);
    }
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(spectrum.data());

    const double binHz = rate / size;
    const auto nearHarmonic = [binHz](int bin)
    {
        const double hz = bin * binHz;
        const double harmonic = std::round(hz / 2000.0) * 2000.0;
        return std::abs(hz - harmonic) <= 6.0 * binHz;
    };
    const int fundamentalBin = static_cast<int>(std::round(2000.0 / binHz));
    float fundamental = 0.0f;
    for (int b = fundamentalBin - 4; b <= fundamentalBin + 4; ++b)
        fundamental = std::max(fundamental, spectrum[static_cast<size_t>(b)]);
    float strongestOther = 0.0f;
    int strongestBin = 0;
    for (int b = 1; b < size / 2; ++b)
        if (!nearHarmonic(b) && spectrum[static_cast<size_t>(b)] > strongestOther)
        {
            strongestOther = spectrum[static_cast<size_t>(b)];
            strongestBin = b;
        }

    const double aliasingDb = toDb(strongestOther / fundamental);
    RecordProperty("aliasingDb", std::to_string(aliasingDb));
    RecordProperty("aliasingHz", std::to_string(strongestBin * binHz));
    std::printf("Fuzz 150 %%, 2 kHz at 44.1 kHz: strongest non-harmonic %.1f dB at %.0f Hz\n",
                aliasingDb, strongestBin * binHz);
    EXPECT_LT(aliasingDb, -30.0);
}

} // namespace

namespace
{
// The classic curve's tanh at twice the rate: within 2.4e-7 of the library's everywhere the
// band can drive it (below -130 dBFS), and exactly +-1 far out.
TEST(SatEngine, FastTanhStaysWithinFloatRoundingOfTheLibrarys)
{
    float worst = 0.0f;
    for (float x = -40.0f; x <= 40.0f; x += 0.00137f)
        worst = std::max(worst, std::abs(SatEngine::fastTanh(x) - std::tanh(x)));
    EXPECT_LT(worst, 2.4e-7f);
    EXPECT_EQ(SatEngine::fastTanh(60.0f), 1.0f);
    EXPECT_EQ(SatEngine::fastTanh(-60.0f), -1.0f);
    EXPECT_EQ(SatEngine::fastTanh(0.0f), 0.0f);
}
} // namespace
