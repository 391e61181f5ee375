#include "sub/SubEngine.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Smoothing.h"
#include "sub/EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using namespace tavelorn::sub;
using tavelorn::dsp::PitchTracker;
using tavelorn::dsp::PlaybackProfile;
using tavelorn::test::EngineRig;
using tavelorn::test::largestStep;
using tavelorn::test::peakOf;
using tavelorn::test::voicedAt;

constexpr double rate = 48000.0;
constexpr int block = 64;
const PlaybackProfile studio{40.0f, 18.0f, 80.0f};
const PlaybackProfile club{30.0f, 12.0f, 90.0f};

SubEngine::Params sameOctave(float amount = 100.0f, float phase = 0.0f)
{
    SubEngine::Params p;
    p.enabled = true;
    p.amount = amount;
    p.octaveMode = OctaveMode::Same;
    p.phaseDegrees = phase;
    return p;
}

int blocksFor(double seconds)
{
    return static_cast<int>(seconds * rate / block);
}

// Plays a steady sine note into the engine for the given time.
void playNote(SubEngine& engine, EngineRig& rig, float hz, float amplitude, double seconds,
              const PlaybackProfile& profile, const SubEngine::Params& params)
{
    const auto estimate = voicedAt(hz);
    for (int b = 0; b < blocksFor(seconds); ++b)
    {
        rig.sine(hz, amplitude);
        rig.run(engine, estimate, b == 0 ? 0 : -1, profile, params);
    }
}

// The range of the sub-band envelope of a steady sine, as the engine's sub-band follower
// sees it once the note has retuned it (25 Hz high-pass, low-pass at 0.7 x the note).
std::pair<float, float> subBandEnvelopeRange(float hz, float amplitude)
{
    const SubConfig cfg;
    tavelorn::dsp::EnvelopeFollower follower;
    follower.prepare(rate, 100.0f, 25.0f, cfg.followerAttackMs, cfg.followerReleaseMs);
    follower.setLowpassCutoff(std::clamp(0.7f * hz, 30.0f, 120.0f));
    EngineRig rig(rate, block);
    std::vector<float> env(block);
    float low = 1e9f;
    float high = 0.0f;
    for (int b = 0; b < blocksFor(1.0); ++b)
    {
        rig.sine(hz, amplitude);
        follower.processInto(rig.mono.data(), env.data(), block);
        if (b >= blocksFor(0.5))
            for (const float e : env)
            {
                low = std::min(low, e);
                high = std::max(high, e);
            }
    }
    return {low, high};
}

// The target is shape x weight x reference less what the sub band already holds: with a
// reference the input's sub band already reaches, nothing is added; with a higher one, the
// sub fills the difference and no more.
TEST(SubEngine, AddsOnlyWhatTheSubBandLacks)
{
    const float weight = std::log2(60.0f / 40.0f); // a 60 Hz note in the studio profile
    const auto [subLow, subHigh] = subBandEnvelopeRange(60.0f, 0.5f);
    const float amount = 0.5f;
    const float atTarget = 0.95f * subLow / weight; // weight x reference just below the input

    for (const float reference : {atTarget, 0.5f, 1.0f})
    {
        SubEngine engine;
        engine.prepare(rate, block);
        engine.setLearnedReference(reference);
        EngineRig rig(rate, block);
        playNote(engine, rig, 60.0f, 0.5f, 0.5, studio, sameOctave(100.0f * amount));
        float steadyPeak = 0.0f;
        for (int b = 0; b < blocksFor(0.5); ++b)
        {
            rig.sine(60.0, 0.5f);
            rig.run(engine, voicedAt(60.0f), -1, studio, sameOctave(100.0f * amount));
            steadyPeak = std::max(steadyPeak, rig.peakOfLastBlock());
        }
        // The shape is at most 1 and, on a steady note, close to it.
        const float most = amount * std::max(0.0f, weight * reference - subLow);
        const float least = amount * std::max(0.0f, 0.9f * weight * reference - subHigh);
        EXPECT_LE(steadyPeak, most + 1e-6f) << "reference " << reference;
        EXPECT_GE(steadyPeak, least) << "reference " << reference;
        if (reference == atTarget)
        {
            EXPECT_EQ(steadyPeak, 0.0f);
        }
    }
}

TEST(SubEngine, NeverExceedsMaxGainAndAmountZeroAddsNothing)
{
    struct Case
    {
        float amount;
        OctaveMode mode;
        float hz;
        float ceiling;
    };
    const float maxGain = SubConfig{}.maxGain;
    const Case cases[] = {
        {150.0f, OctaveMode::Same, 80.0f, maxGain},
        {150.0f, OctaveMode::Down, 80.0f, maxGain},
        // Auto mid-crossfade in the club profile: two voices at equal power.
        {150.0f, OctaveMode::Auto, 73.5f, std::sqrt(2.0f) * maxGain},
        {0.0f, OctaveMode::Same, 80.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SubEngine engine;
        engine.prepare(rate, block);
        engine.setLearnedReference(10.0f); // asks for far more than the ceiling
        EngineRig rig(rate, block);
        auto params = sameOctave(c.amount);
        params.octaveMode = c.mode;
        playNote(engine, rig, c.hz, 0.5f, 1.0, club, params);
        EXPECT_LE(peakOf(rig.history), c.ceiling + 1e-5f);
        if (c.amount > 0.0f)
            EXPECT_GT(engine.snapshot().outputGain, 0.99f * maxGain);
        else
            EXPECT_EQ(engine.snapshot().outputGain, 0.0f);
    }
}

// Phase of a sine at hz in x[begin, end), measured against sin(2 pi hz i / rate).
double phaseOf(const std::vector<float>& x, double hz, size_t begin, size_t end)
{
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        const double w = 2.0 * 3.141592653589793 * hz * static_cast<double>(i) / rate;
        inPhase += x[i] * std::sin(w);
        quadrature += x[i] * std::cos(w);
    }
    return std::atan2(quadrature, inPhase);
}

double wrappedDifference(double a, double b)
{
    return std::remainder(a - b, 2.0 * 3.141592653589793);
}

TEST(SubEngine, FreshNoteStartsAtThePhaseOffsetWithoutGlide)
{
    for (const float degrees : {0.0f, 90.0f, 180.0f, 270.0f})
    {
        SubEngine engine;
        engine.prepare(rate, block);
        engine.setLearnedReference(1.0f);
        EngineRig rig(rate, block);
        // 60 Hz after a 57 Hz note long gone: the new note must not glide from the old pitch.
        playNote(engine, rig, 57.0f, 0.5f, 0.2, studio, sameOctave(100.0f, degrees));
        for (int b = 0; b < blocksFor(0.5); ++b)
        {
            rig.sine(0.0, 0.0f);
            rig.run(engine, PitchTracker::Estimate{}, -1, studio, sameOctave(100.0f, degrees));
        }
        ASSERT_EQ(engine.snapshot().outputGain, 0.0f);

        // The input starts at its crest, so the note opens the gate within its first block
        // and the voice starts there.
        rig.phase = 0.5 * 3.141592653589793;
        const size_t start = rig.history.size();
        playNote(engine, rig, 60.0f, 0.5f, 0.3, studio, sameOctave(100.0f, degrees));
        std::vector<float> note(rig.history.begin() + static_cast<long>(start), rig.history.end());
        // The voice starts with the first block that opens the gate (the note's envelope
        // needs a block or two to rise); phases count from that block's first sample.
        const auto firstSound = static_cast<size_t>(
            std::find_if(note.begin(), note.end(), [](float x) { return x != 0.0f; }) -
            note.begin());
        const size_t voiceStart = firstSound / block * block;
        ASSERT_LT(voiceStart, static_cast<size_t>(4 * block));
        // Measured once the note is steady: a glide up from 57 Hz would have left a lasting
        // lag of about 2 pi x 3 Hz x 10 ms ~ 11 degrees.
        const double measured = phaseOf(note, 60.0, 4800, 14400);
        const double wanted = degrees * 3.141592653589793 / 180.0 -
                              2.0 * 3.141592653589793 * 60.0 * voiceStart / rate;
        EXPECT_NEAR(wrappedDifference(measured, wanted), 0.0, 0.02) << degrees;
        EXPECT_EQ(engine.snapshot().reason, SubReason::None);
    }
}

// Counts upward zero crossings to measure a frequency over x[begin, end).
double frequencyOf(const std::vector<float>& x, size_t begin, size_t end)
{
    size_t first = 0;
    size_t last = 0;
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0.0;
}

TEST(SubEngine, NoteChangeGlidesWithoutAPhaseRestart)
{
    SubEngine engine;
    engine.prepare(rate, block);
    engine.setLearnedReference(1.0f);
    EngineRig rig(rate, block);
    const auto params = sameOctave(100.0f, 90.0f); // a restart would jump to the crest
    playNote(engine, rig, 60.0f, 0.5f, 0.5, studio, params);
    const size_t change = rig.history.size();
    playNote(engine, rig, 72.0f, 0.5f, 0.5, studio, params); // onset flagged at the change

    // A sine of gain g at f moves by at most g x 2 pi f / rate per sample, plus what the
    // 2 ms gain rise allows; a phase restart would jump by up to the gain itself.
    const float gain = SubConfig{}.maxGain;
    const float allowed = gain * (2.0f * 3.14159265f * 72.0f / static_cast<float>(rate) +
                                  tavelorn::dsp::smoothingCoef(2.0f, rate));
    EXPECT_LE(largestStep(rig.history, change - 1000), allowed);
    EXPECT_NEAR(frequencyOf(rig.history, change + 4800, rig.history.size()), 72.0, 0.3);
    // Over the first 40 ms the pitch is still on its way (an instant jump would read 72).
    const double early = frequencyOf(rig.history, change, change + 1920);
    EXPECT_GT(early, 64.0);
    EXPECT_LT(early, 71.5);
}

TEST(SubEngine, ReleasesOver12msWhenTheNoteGoesAway)
{
    SubEngine engine;
    engine.prepare(rate, block);
    engine.setLearnedReference(1.0f);
    EngineRig rig(rate, block);
    playNote(engine, rig, 60.0f, 0.5f, 0.5, studio, sameOctave());
    const float sounding = engine.snapshot().outputGain;
    ASSERT_GT(sounding, 0.1f);

    // 9 blocks of 64 samples = 12 ms at 48 kHz.
    for (int b = 0; b < 9; ++b)
    {
        rig.sine(60.0, 0.5f);
        rig.run(engine, PitchTracker::Estimate{}, -1, studio, sameOctave());
    }
    const auto s = engine.snapshot();
    EXPECT_NEAR(s.outputGain / sounding, std::exp(-1.0f), 1e-3f);
    EXPECT_EQ(s.reason, SubReason::NoNote);
    EXPECT_EQ(s.unisonHz, 0.0f);
    EXPECT_FALSE(s.active);
}

TEST(SubEngine, SwitchedOffPublishesNoNoteAndAddsNothing)
{
    SubEngine engine;
    engine.prepare(rate, block);
    engine.setLearnedReference(1.0f);
    EngineRig rig(rate, block);
    auto params = sameOctave();
    params.enabled = false;
    playNote(engine, rig, 60.0f, 0.5f, 0.3, studio, params);
    const auto s = engine.snapshot();
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.reason, SubReason::NoNote);
    EXPECT_FLOAT_EQ(s.detectedHz, 60.0f);
    EXPECT_EQ(peakOf(rig.history), 0.0f);
}

// A sub switched on in the middle of a note joins it: within 100 ms it adds what a sub that
// was on all along adds. Its sub-band follower starts afresh at the switch, so for the first
// tens of ms it sees less sub in the input and adds a little more, never 1.5 dB more.
TEST(SubEngine, SwitchedOnMidNoteJoinsTheNote)
{
    auto on = sameOctave(50.0f);
    auto off = on;
    off.enabled = false;
    SubEngine always;
    SubEngine switched;
    EngineRig alwaysRig(rate, block);
    EngineRig switchedRig(rate, block);
    for (auto* engine : {&always, &switched})
    {
        engine->prepare(rate, block);
        engine->setLearnedReference(1.0f);
    }
    playNote(always, alwaysRig, 60.0f, 0.5f, 0.5, studio, on);
    playNote(switched, switchedRig, 60.0f, 0.5f, 0.5, studio, off);
    ASSERT_EQ(peakOf(switchedRig.history), 0.0f);

    const int settled = blocksFor(0.1);
    const float mostAbove = juce::Decibels::decibelsToGain(1.5f);
    for (int b = 0; b < blocksFor(0.3); ++b)
    {
        alwaysRig.sine(60.0, 0.5f);
        switchedRig.sine(60.0, 0.5f);
        alwaysRig.run(always, voicedAt(60.0f), -1, studio, on);
        switchedRig.run(switched, voicedAt(60.0f), -1, studio, on);
        // The voices' gains: the switched voice starts in its own phase, so its samples differ.
        const float steady = always.snapshot().outputGain;
        const float joined = switched.snapshot().outputGain;
        ASSERT_GT(steady, 0.01f);
        EXPECT_LE(joined, steady * mostAbove) << "block " << b;
        if (b >= settled)
        {
            EXPECT_NEAR(joined, steady, 0.01f * steady) << "block " << b;
        }
    }
}

EnvelopeTemplate flatTemplate(int bucket, float level, float durationMs)
{
    EnvelopeTemplate t;
    auto& curve = t.curves[static_cast<size_t>(bucket)];
    curve.points.fill(level); // flat: the note is entered at its start
    curve.durationMs = durationMs;
    curve.valid = true;
    t.valid = true;
    return t;
}

TEST(SubEngine, LearnedEnvelopeIsPickedByBucketWithTheNeighbourRule)
{
    SubEngine engine;
    engine.prepare(rate, block);
    // Only bucket 2 (110 Hz and above) is learned; a 40 Hz note falls back to it.
    engine.setLearnedEnvelope(flatTemplate(2, 0.2f, 5000.0f));
    EngineRig rig(rate, block);
    playNote(engine, rig, 40.0f, 0.5f, 0.3, club, sameOctave());
    auto s = engine.snapshot();
    EXPECT_TRUE(s.envelopeActive);
    EXPECT_FLOAT_EQ(s.shape, 0.2f);

    engine.clearLearnedEnvelope();
    playNote(engine, rig, 40.0f, 0.5f, 0.1, club, sameOctave());
    s = engine.snapshot();
    EXPECT_FALSE(s.envelopeActive);
    EXPECT_GT(s.shape, 0.5f); // the live shape of a steady note
}

// The message thread swaps templates as fast as it can while the audio thread runs blocks:
// every block shapes the note with one whole template, never a mixture.
TEST(SubEngine, TemplateSwapsWhileAudioRunsNeverTear)
{
    SubEngine engine;
    engine.prepare(rate, block);
    const auto low = flatTemplate(0, 0.2f, 1.0e7f);
    const auto high = flatTemplate(0, 0.6f, 1.0e7f);
    engine.setLearnedEnvelope(low);

    std::atomic<bool> stop{false};
    std::thread messageThread(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                engine.setLearnedEnvelope(i % 2 == 0 ? high : low);
                engine.setLearnedEnvelope(i % 2 == 0 ? low : high); // twice per "block"
            }
        });

    EngineRig rig(rate, block);
    int mixed = 0;
    int sawLow = 0;
    int sawHigh = 0;
    const auto estimate = voicedAt(40.0f);
    for (int b = 0; b < 20000; ++b)
    {
        rig.sine(40.0, 0.5f);
        rig.run(engine, estimate, b == 0 ? 0 : -1, club, sameOctave());
        const float shape = engine.snapshot().shape;
        if (b < 10)
            continue; // the note is still starting
        if (shape == 0.2f)
            ++sawLow;
        else if (shape == 0.6f)
            ++sawHigh;
        else
            ++mixed;
    }
    stop = true;
    messageThread.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(sawLow + sawHigh, 0);
    for (const float x : rig.history)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(SubEngine, OddRatesTinyBlocksAndBadInputNeverMisbehave)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fullScale(-1.0f, 1.0f);
    for (const double sr : {0.0, 22050.0, 192000.0})
        for (const int n : {1, 17})
        {
            SubEngine engine;
            engine.prepare(sr, n);
            EngineRig rig(sr > 0 ? sr : 48000.0, n, 2);
            const auto params = sameOctave(150.0f);
            for (int b = 0; b < 3000; ++b)
            {
                const int phase = (b / 500) % 3; // noise, DC, silence
                for (auto& x : rig.mono)
                    x = phase == 0 ? fullScale(random) : phase == 1 ? 0.8f : 0.0f;
                rig.run(engine, voicedAt(b % 2 == 0 ? 45.0f : 90.0f), b % 7 == 0 ? 0 : -1, club,
                        params);
            }
            for (const float x : rig.history)
                ASSERT_TRUE(std::isfinite(x));
            EXPECT_LE(peakOf(rig.history), std::sqrt(2.0f) * SubConfig{}.maxGain + 1e-5f);
        }
}

TEST(SubEngine, BlockLongerThanPreparedIsSkipped)
{
    SubEngine engine;
    engine.prepare(rate, 32);
    engine.setLearnedReference(1.0f);
    EngineRig rig(rate, 64);
    playNote(engine, rig, 60.0f, 0.5f, 0.2, studio, sameOctave());
    EXPECT_EQ(peakOf(rig.history), 0.0f);
    EXPECT_EQ(engine.snapshot().reason, SubReason::NoNote); // nothing was published
}

} // namespace
