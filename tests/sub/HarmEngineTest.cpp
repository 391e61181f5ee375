#include "sub/HarmEngine.h"
#include "sub/EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace tavelorn::sub;
using tavelorn::dsp::PitchTracker;
using tavelorn::dsp::PlaybackProfile;
using tavelorn::test::EngineRig;
using tavelorn::test::peakOf;
using tavelorn::test::voicedAt;

constexpr double rate = 48000.0;
constexpr int block = 64;
const PlaybackProfile studio{40.0f, 18.0f, 80.0f};

HarmEngine::Params harmOn(bool natural = false, float amount = 100.0f, float sustain = 50.0f)
{
    HarmEngine::Params p;
    p.enabled = true;
    p.amount = amount;
    p.natural = natural;
    p.sustain = sustain;
    return p;
}

int blocksFor(double seconds)
{
    return static_cast<int>(seconds * rate / block);
}

void playNote(HarmEngine& engine, EngineRig& rig, const PitchTracker::Estimate& estimate,
              float amplitude, double seconds, const HarmEngine::Params& params,
              const PlaybackProfile& profile = studio)
{
    for (int b = 0; b < blocksFor(seconds); ++b)
    {
        rig.sine(estimate.frequencyHz, amplitude);
        rig.run(engine, estimate, b == 0 ? 0 : -1, profile, params);
    }
}

HarmCorrection correctionFor(int note, float value)
{
    HarmCorrection c;
    c.valid = true;
    c.values[static_cast<size_t>(note)] = value;
    return c;
}

TEST(HarmEngine, WeightsByProfileAndByCorrectionInBothModes)
{
    struct Case
    {
        const char* what;
        PitchTracker::Estimate estimate;
        HarmCorrection correction;
        float normal;
        float natural;
    };
    const auto note80 = voicedAt(80.0f);
    const Case cases[] = {
        {"40 Hz, at the profile's low edge", voicedAt(40.0f), {}, 1.0f, 1.0f},
        {"30 Hz, below the edge", voicedAt(30.0f), {}, 1.0f, 1.0f},
        {"56.6 Hz, half an octave up", voicedAt(56.57f), {}, 0.5f, 0.625f},
        {"80 Hz, an octave up", note80, {}, 0.0f, 0.25f},
        {"correction +1.5", note80, correctionFor(note80.note, 1.5f), 0.5f, 0.625f},
        {"correction +3 or more: full", note80, correctionFor(note80.note, 4.0f), 1.0f, 1.0f},
        {"correction negative", voicedAt(40.0f), correctionFor(voicedAt(40.0f).note, -2.0f), 0.0f,
         0.25f},
        {"unvoiced", PitchTracker::Estimate{}, {}, 0.0f, 0.0f},
        // The floor of the "Natural" mode is for confident notes only.
        {"confidence 0.39", voicedAt(40.0f, 0.39f), {}, 0.0f, 0.0f},
        {"confidence 0.39 with a correction", voicedAt(80.0f, 0.39f),
         correctionFor(note80.note, 3.0f), 0.0f, 0.0f},
        {"confidence 0.4", voicedAt(40.0f, 0.4f), {}, 1.0f, 1.0f},
    };
    const SubConfig cfg;
    for (const auto& c : cases)
    {
        EXPECT_NEAR(HarmEngine::noteWeight(c.estimate, studio, c.correction, false, cfg), c.normal,
                    1e-3f)
            << c.what;
        EXPECT_NEAR(HarmEngine::noteWeight(c.estimate, studio, c.correction, true, cfg), c.natural,
                    1e-3f)
            << c.what;
    }
    EXPECT_EQ(HarmEngine::harmonicWeight(0.0f, studio), 0.0f);
}

TEST(HarmEngine, LowConfidenceAddsNothingInEitherMode)
{
    for (const bool natural : {false, true})
    {
        HarmEngine engine;
        engine.prepare(rate, block);
        EngineRig rig(rate, block);
        playNote(engine, rig, voicedAt(40.0f, 0.3f), 0.5f, 0.5, harmOn(natural));
        EXPECT_EQ(peakOf(rig.history), 0.0f) << natural;
        EXPECT_FALSE(engine.snapshot().active);
        EXPECT_EQ(engine.snapshot().harmonic2Hz, 0.0f);
    }
}

TEST(HarmEngine, AddsTheRecipeAtWholeMultiplesWithinItsCeilings)
{
    HarmEngine engine;
    engine.prepare(rate, block);
    EngineRig rig(rate, block);
    // A loud note at full weight: the level is capped at maxGain 0.5, so the second harmonic
    // heads for 0.5 x 0.8 = 0.4 and the third for 0.5 x 0.5 = 0.25.
    playNote(engine, rig, voicedAt(40.0f), 2.0f, 1.0, harmOn());
    const auto s = engine.snapshot();
    EXPECT_TRUE(s.active);
    EXPECT_FLOAT_EQ(s.harmonic2Hz, 80.0f);
    EXPECT_FLOAT_EQ(s.harmonic3Hz, 120.0f);
    EXPECT_FLOAT_EQ(s.voiceHz[2], 160.0f);
    EXPECT_GT(s.voiceGain[0], 0.3f);
    EXPECT_LE(s.voiceGain[0], 0.4f + 1e-6f);
    EXPECT_GT(s.voiceGain[1], 0.18f);
    EXPECT_LE(s.voiceGain[1], 0.25f + 1e-6f);
    for (size_t i = 2; i < s.voiceGain.size(); ++i)
        EXPECT_EQ(s.voiceGain[i], 0.0f) << i;
    EXPECT_LE(peakOf(rig.history), 0.4f + 0.25f + 1e-5f);
}

TEST(HarmEngine, ExistingSecondHarmonicSuppressesTheSyntheticOne)
{
    HarmEngine engine;
    engine.prepare(rate, block);
    EngineRig rig(rate, block);
    auto params = harmOn();
    params.fundamentalDb = -12.0f;
    params.harmonic2Db = -12.0f; // the input's 2nd is as strong as its fundamental
    params.harmonic3Db = -40.0f; // its 3rd is weak: 0.01 of 0.5 asked, little reduction
    playNote(engine, rig, voicedAt(40.0f), 0.5f, 1.5, params);
    const auto s = engine.snapshot();
    EXPECT_LT(s.voiceGain[0], 1e-3f * s.voiceGain[1]);
    EXPECT_GT(s.voiceGain[1], 0.05f);
}

// The harmonics follow the note's shape (level over its decaying peak) raised to
// 2^((50 - sustain) / 25): sustain 0 makes them fall as its fourth power, 100 as its fourth
// root.
TEST(HarmEngine, SustainRaisesTheNoteShapeToItsExponent)
{
    struct Run
    {
        float sustain;
        float exponent;
    };
    std::vector<float> ratios;
    for (const Run run : {Run{50.0f, 1.0f}, Run{0.0f, 4.0f}, Run{100.0f, 0.25f}})
    {
        HarmEngine engine;
        engine.prepare(rate, block);
        EngineRig rig(rate, block);
        const auto params = harmOn(false, 100.0f, run.sustain);
        playNote(engine, rig, voicedAt(40.0f), 0.2f, 1.0, params);
        const float steady = engine.snapshot().voiceGain[0];
        // Let the note fade slowly (time constant 0.3 s) for 0.3 s.
        float amplitude = 0.2f;
        for (int b = 0; b < blocksFor(0.3); ++b)
        {
            amplitude *= std::exp(-static_cast<float>(block) / (0.3f * static_cast<float>(rate)));
            rig.sine(40.0, amplitude);
            rig.run(engine, voicedAt(40.0f), -1, studio, params);
        }
        ratios.push_back(engine.snapshot().voiceGain[0] / steady);
    }
    const float shape = ratios[0];
    ASSERT_GT(shape, 0.3f);
    ASSERT_LT(shape, 0.8f);
    EXPECT_NEAR(ratios[1], std::pow(shape, 4.0f), 0.15f * std::pow(shape, 4.0f));
    EXPECT_NEAR(ratios[2], std::pow(shape, 0.25f), 0.05f * std::pow(shape, 0.25f));
}

TEST(HarmEngine, NothingAtOrAbove045OfTheSampleRate)
{
    struct Case
    {
        double rate;
        float f0;
        bool second;
        bool third;
    };
    const Case cases[] = {
        {8000.0, 1000.0f, true, true},   // 3000 Hz < 3600
        {8000.0, 1500.0f, true, false},  // 4500 Hz >= 3600
        {8000.0, 1800.0f, false, false}, // the 2nd lands exactly on 3600
        {48000.0, 7500.0f, true, false}, // 15000 < 21600 <= 22500
    };
    const PlaybackProfile high{20000.0f, 12.0f, 150.0f}; // every note below the edge: weight 1
    for (const auto& c : cases)
    {
        HarmEngine engine;
        engine.prepare(c.rate, block);
        EngineRig rig(c.rate, block);
        const auto estimate = voicedAt(c.f0);
        for (int b = 0; b < 100; ++b)
        {
            rig.sine(40.0, 0.5f); // a low input gives the envelope its level
            rig.run(engine, estimate, b == 0 ? 0 : -1, high, harmOn());
        }
        const auto s = engine.snapshot();
        EXPECT_EQ(s.voiceGain[0] > 0.0f, c.second) << c.rate << " " << c.f0;
        EXPECT_EQ(s.voiceGain[1] > 0.0f, c.third) << c.rate << " " << c.f0;
    }
}

// Corrections are swapped from another thread while blocks run; every block weighs its note
// with one whole correction.
TEST(HarmEngine, CorrectionSwapsWhileAudioRunsNeverTear)
{
    HarmEngine engine;
    engine.prepare(rate, block);
    const auto estimate = voicedAt(80.0f); // profile weight 0: only the correction counts
    // Each whole record adds nothing: one is valid with no boost, the other holds a full
    // boost but is not valid. Only a torn copy (the flag of one, the values of the other)
    // makes the engine add harmonics.
    const HarmCorrection validWithoutBoost = correctionFor(estimate.note, 0.0f);
    HarmCorrection boostNotValid = correctionFor(estimate.note, 4.0f);
    boostNotValid.valid = false;
    std::atomic<bool> stop{false};
    std::thread messageThread(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                engine.setCorrectionCurve(i % 2 == 0 ? validWithoutBoost : boostNotValid);
                engine.clearCorrectionCurve();
            }
        });
    EngineRig rig(rate, block);
    for (int b = 0; b < 20000; ++b)
    {
        rig.sine(80.0, 0.5f);
        rig.run(engine, estimate, b == 0 ? 0 : -1, studio, harmOn());
    }
    stop = true;
    messageThread.join();
    for (const float x : rig.history)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_LE(peakOf(rig.history), 1e-6f);
}

TEST(HarmEngine, OddRatesTinyBlocksAndBadInputNeverMisbehave)
{
    for (const double sr : {0.0, 22050.0, 192000.0})
        for (const int n : {1, 17})
        {
            HarmEngine engine;
            engine.prepare(sr, n);
            EngineRig rig(sr > 0 ? sr : 48000.0, n, 2);
            for (int b = 0; b < 3000; ++b)
            {
                for (auto& x : rig.mono)
                    x = (b / 500) % 2 == 0 ? 1.0f : -1.0f; // full-scale square / DC
                auto estimate = voicedAt(b % 3 == 0 ? 41.0f : 300.0f);
                if (b % 11 == 0)
                    estimate.frequencyHz = std::nanf("");
                rig.run(engine, estimate, b % 5 == 0 ? 0 : -1, studio, harmOn(true, 150.0f));
            }
            for (const float x : rig.history)
                ASSERT_TRUE(std::isfinite(x));
        }
}

} // namespace
