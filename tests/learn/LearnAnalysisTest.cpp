#include "learn/LearnAnalysis.h"
#include "dsp/Loudness.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using tavelorn::learn::analyzeCapture;
using tavelorn::learn::CaptureSegment;
using tavelorn::learn::LearnResult;

CaptureSegment segmentOf(const std::vector<float>& samples)
{
    CaptureSegment segment;
    segment.append(samples.data(), static_cast<int>(samples.size()), 512);
    return segment;
}

std::vector<float> sine(double hz, double rate, int length, float peak)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] =
            peak *
            static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

// Plucked notes: a fast rise and an exponential decay, with silence between them.
std::vector<float> pluckedNotes(double hz, double rate, int notes, double noteSeconds,
                                double gapSeconds, float peak)
{
    std::vector<float> x;
    const int noteLength = static_cast<int>(noteSeconds * rate);
    const int gap = static_cast<int>(gapSeconds * rate);
    for (int n = 0; n < notes; ++n)
    {
        for (int i = 0; i < noteLength; ++i)
        {
            const double t = i / rate;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.4);
            x.push_back(static_cast<float>(
                peak * envelope * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t)));
        }
        x.insert(x.end(), static_cast<size_t>(gap), 0.0f);
    }
    return x;
}

TEST(LearnAnalysis, NothingToAnalyseGivesOnlyTheDuration)
{
    const auto empty = analyzeCapture({}, 48000.0);
    EXPECT_EQ(empty.seconds, 0.0);
    EXPECT_FALSE(empty.hasData());

    // Shorter than one analysis block each: counted in the duration, never analysed.
    const std::vector<CaptureSegment> shortOnes{segmentOf(sine(55.0, 48000.0, 511, 0.5f)),
                                                segmentOf(sine(55.0, 48000.0, 300, 0.5f))};
    const auto result = analyzeCapture(shortOnes, 48000.0);
    EXPECT_DOUBLE_EQ(result.seconds, 811.0 / 48000.0);
    EXPECT_EQ(result.levelReference, 0.0f);
    EXPECT_FALSE(result.hasData());
    EXPECT_EQ(result.notes.size(), 37u);
    EXPECT_EQ(result.observedRange, std::make_pair(-1, -1));
    EXPECT_EQ(result.referencePresenceDb, -120.0f);
    EXPECT_FALSE(result.modelCompared);
}

TEST(LearnAnalysis, NonPositiveRateGivesTheDefaultResult)
{
    const std::vector<CaptureSegment> segments{segmentOf(sine(55.0, 48000.0, 48000, 0.5f))};
    for (const double rate : {0.0, -44100.0})
    {
        const auto result = analyzeCapture(segments, rate);
        EXPECT_EQ(result.seconds, 0.0);
        EXPECT_TRUE(result.notes.empty());
    }
}

TEST(LearnAnalysis, ObservationStepAndLevelRank)
{
    EXPECT_EQ(tavelorn::learn::observationStep(48000.0), 48);
    EXPECT_EQ(tavelorn::learn::observationStep(44100.0), 44);
    EXPECT_NEAR(44100.0 / tavelorn::learn::observationStep(44100.0), 1002.27, 0.01);
    EXPECT_EQ(tavelorn::learn::observationStep(500.0), 1);

    // Rank trunc(9 * 0.8) = 7 of ten values: the eighth smallest.
    EXPECT_EQ(tavelorn::learn::levelReferenceOf({10, 3, 7, 1, 9, 2, 8, 6, 4, 5}), 8.0f);
    EXPECT_EQ(tavelorn::learn::levelReferenceOf({0.25f}), 0.25f);
    EXPECT_EQ(tavelorn::learn::levelReferenceOf({}), 0.0f);
}

TEST(LearnAnalysis, SteadyToneIsObservedWithItsLevelAndSpectrum)
{
    constexpr double rate = 48000.0;
    constexpr float peak = 0.5f;
    const std::vector<CaptureSegment> segments{segmentOf(sine(55.0, rate, 3 * 48000, peak))};
    const auto result = analyzeCapture(segments, rate);

    EXPECT_DOUBLE_EQ(result.seconds, 3.0);
    ASSERT_EQ(result.notes.size(), 37u);
    const int a1 = 33 - result.midiLow;
    EXPECT_TRUE(result.notes[static_cast<size_t>(a1)].observed);
    EXPECT_EQ(result.observedRange, std::make_pair(33, 33));
    EXPECT_GT(result.referencePresenceDb, -30.0f);
    // The follower rectifies and smooths: its level sits between the mean and the peak of
    // the rectified sine.
    EXPECT_GT(result.levelReference, 0.5f * peak);
    EXPECT_LE(result.levelReference, 1.05f * peak);
    EXPECT_TRUE(result.hasData());

    ASSERT_EQ(result.modelSone.size(), 37u);
    EXPECT_GT(result.modelSone[static_cast<size_t>(a1)], 0.0f);
    for (size_t i = 0; i < result.modelSone.size(); ++i)
    {
        if (static_cast<int>(i) != a1)
        {
            EXPECT_EQ(result.modelSone[i], 0.0f) << i;
        }
    }
    EXPECT_TRUE(result.modelCompared);
    EXPECT_EQ(result.modelDeviationMaxNote, 33);
    EXPECT_FLOAT_EQ(result.modelDeviationMeanPhon, result.modelDeviationMaxPhon);
    // A pure tone: the full spectrum and the three partials are the same sound; what remains
    // is the difference between the band-summed and the per-partial loudness model.
    EXPECT_GT(result.modelDeviationMaxPhon, 0.0f);
    EXPECT_LT(result.modelDeviationMaxPhon, 10.0f);
    EXPECT_FALSE(result.envelope.valid); // one long note, no onsets to average
}

// The model comparison's summary: the mean over the compared notes and the largest, which on
// equal deviations names the lower note.
TEST(LearnAnalysis, ModelDeviationSummaryNamesTheLowerNoteOnEqualMaxima)
{
    using tavelorn::learn::ModelDeviation;
    struct Case
    {
        std::vector<ModelDeviation> deviations;
        bool compared;
        float mean, max;
        int maxNote;
    };
    const Case cases[] = {
        {{}, false, 0.0f, 0.0f, -1},
        {{{40, 2.0f}}, true, 2.0f, 2.0f, 40},
        {{{30, 1.0f}, {31, 3.0f}, {32, 2.0f}}, true, 2.0f, 3.0f, 31},
        {{{28, 4.0f}, {35, 1.0f}, {40, 4.0f}}, true, 3.0f, 4.0f, 28},
        {{{33, 0.0f}, {45, 0.0f}}, true, 0.0f, 0.0f, 33},
    };
    for (const auto& c : cases)
    {
        LearnResult result;
        result.modelDeviationMaxNote = 99; // whatever was there is replaced
        tavelorn::learn::summarizeModelDeviations(c.deviations, result);
        EXPECT_EQ(result.modelCompared, c.compared) << c.deviations.size();
        EXPECT_FLOAT_EQ(result.modelDeviationMeanPhon, c.mean);
        EXPECT_FLOAT_EQ(result.modelDeviationMaxPhon, c.max);
        EXPECT_EQ(result.modelDeviationMaxNote, c.maxNote);
    }
}

// The loudness of a note's averaged spectrum depends on two scalings: the spectrum's
// normalisation (a full-scale sine's power, whatever the window) and the assumed level of full
// scale (105 dB SPL). A pure 55 Hz tone at three levels reads the same loudness as when these
// were checked; 3 dB off in either moves every row by 2 phon or more.
TEST(LearnAnalysis, SpectrumLoudnessKeepsItsNormalisationAndLevel)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        float peak;
        float phon;
    };
    for (const auto& c : {Case{0.5f, 85.22f}, Case{0.05f, 67.23f}, Case{0.005f, 43.89f}})
    {
        const auto result = analyzeCapture({segmentOf(sine(55.0, rate, 3 * 48000, c.peak))}, rate);
        const int a1 = 33 - result.midiLow;
        ASSERT_GT(result.modelSone.size(), static_cast<size_t>(a1));
        EXPECT_NEAR(tavelorn::dsp::phonFromSone(result.modelSone[static_cast<size_t>(a1)]), c.phon,
                    0.5f)
            << c.peak;
    }
}

TEST(LearnAnalysis, SpectrumFrameNeedsFullLengthInOneSegment)
{
    // At 16 kHz a 4096-sample frame is long enough for the tracker to have the note by the
    // time the frame completes.
    constexpr double rate = 16000.0;
    const int a1 = 33 - 12;
    // Two segments of 4095 samples each: the frame never spans segments.
    const auto split = analyzeCapture(
        {segmentOf(sine(55.0, rate, 4095, 0.5f)), segmentOf(sine(55.0, rate, 4095, 0.5f))}, rate);
    EXPECT_EQ(split.modelSone[static_cast<size_t>(a1)], 0.0f);
    EXPECT_DOUBLE_EQ(split.seconds, 2 * 4095 / rate);

    const auto exact = analyzeCapture({segmentOf(sine(55.0, rate, 4096, 0.5f))}, rate);
    EXPECT_GT(exact.modelSone[static_cast<size_t>(a1)], 0.0f);
}

TEST(LearnAnalysis, PluckedNotesGiveAnEnvelopeTemplate)
{
    constexpr double rate = 48000.0;
    const auto x = pluckedNotes(73.4, rate, 6, 0.8, 0.4, 0.6f); // D2: the middle bucket
    const auto result = analyzeCapture({segmentOf(x)}, rate);
    ASSERT_TRUE(result.hasData());
    ASSERT_TRUE(result.envelope.valid);
    const auto& curve = result.envelope.curves[1];
    EXPECT_TRUE(curve.valid);
    EXPECT_FALSE(result.envelope.curves[0].valid);
    EXPECT_FALSE(result.envelope.curves[2].valid);
    EXPECT_GE(curve.noteCount, 5); // the first note's pitch may come too late to count
    // A 400 ms decay: half-way through the window the curve is well down from its peak.
    EXPECT_LT(curve.points[64], 0.8f);
    EXPECT_GT(curve.points[64], 0.2f);
    EXPECT_LT(curve.attackMs, 40.0f);
}

TEST(LearnAnalysis, SegmentsAddUpAndTheirOrderKeepsTheResult)
{
    constexpr double rate = 44100.0;
    const auto a = segmentOf(pluckedNotes(73.4, rate, 3, 0.8, 0.4, 0.6f));
    const auto b = segmentOf(pluckedNotes(110.0, rate, 3, 0.8, 0.4, 0.3f));
    const auto result = analyzeCapture({a, b}, rate);
    EXPECT_DOUBLE_EQ(result.seconds, a.seconds(rate) + b.seconds(rate));
    ASSERT_TRUE(result.hasData());

    // The other order gives the same notes: each observed with the same stored time and
    // level (each segment starts from silence, so nothing of one carries into the next).
    const auto swapped = analyzeCapture({b, a}, rate);
    EXPECT_DOUBLE_EQ(swapped.seconds, result.seconds);
    EXPECT_EQ(swapped.observedRange, result.observedRange);
    ASSERT_EQ(swapped.notes.size(), result.notes.size());
    int observed = 0;
    for (size_t i = 0; i < result.notes.size(); ++i)
    {
        EXPECT_EQ(swapped.notes[i].observed, result.notes[i].observed) << i;
        EXPECT_NEAR(swapped.notes[i].seconds, result.notes[i].seconds, 0.05) << i;
        EXPECT_NEAR(swapped.notes[i].medianDb, result.notes[i].medianDb, 0.5) << i;
        observed += result.notes[i].observed ? 1 : 0;
    }
    EXPECT_EQ(observed, 2); // D2 and A2
}

TEST(LearnAnalysis, BadInputNeverBreaksTheAnalysis)
{
    constexpr double rate = 48000.0;
    std::vector<float> bad(48000, 0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = 0; i < bad.size(); ++i)
    {
        switch ((i / 6000) % 4)
        {
        case 0:
            bad[i] = std::numeric_limits<float>::quiet_NaN();
            break;
        case 1:
            bad[i] = noise(random);
            break;
        case 2:
            bad[i] = 0.7f;
            break; // DC
        default:
            bad[i] = (i % 2 == 0) ? std::numeric_limits<float>::infinity() : 1e30f;
            break;
        }
    }
    const auto result =
        analyzeCapture({segmentOf(bad), segmentOf(std::vector<float>(9000, 0.0f))}, rate);
    EXPECT_TRUE(std::isfinite(result.levelReference));
    EXPECT_TRUE(std::isfinite(result.modelDeviationMeanPhon));
    for (const float s : result.modelSone)
        EXPECT_TRUE(std::isfinite(s));
    for (const auto& note : result.notes)
        EXPECT_TRUE(std::isfinite(note.medianDb));

    // Odd rates.
    for (const double odd : {8000.0, 22050.0, 96000.0, 192000.0})
    {
        const auto r =
            analyzeCapture({segmentOf(sine(55.0, odd, static_cast<int>(odd), 0.5f))}, odd);
        EXPECT_DOUBLE_EQ(r.seconds, 1.0) << odd;
    }
}

TEST(LearnAnalysis, CancelledAnalysisReturnsEarlyWithNothing)
{
    std::atomic<bool> cancel{true};
    const auto result =
        analyzeCapture({segmentOf(sine(55.0, 48000.0, 96000, 0.5f))}, 48000.0, &cancel);
    EXPECT_EQ(result.seconds, 0.0);
    EXPECT_TRUE(result.notes.empty());
}

} // namespace
