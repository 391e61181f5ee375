#include "sub/EnvelopeShaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tavelorn::sub::EnvelopeCurve;
using tavelorn::sub::EnvelopeShaper;

constexpr double rate = 48000.0;
constexpr float msPerSample = 1000.0f / 48000.0f;
constexpr float reference = 1.0f;

EnvelopeShaper prepared(float peakHoldMs = 100.0f)
{
    EnvelopeShaper shaper;
    shaper.prepare(rate, peakHoldMs);
    shaper.setThresholds(0.15f, 0.05f);
    return shaper;
}

// A learned note: rises to 1 over the first 12 points, then decays to 0.2 at the end of
// its 400 ms.
EnvelopeCurve learnedCurve()
{
    EnvelopeCurve curve;
    curve.durationMs = 400.0f;
    curve.valid = true;
    for (int i = 0; i < EnvelopeCurve::pointCount; ++i)
        curve.points[static_cast<size_t>(i)] =
            i <= 12 ? static_cast<float>(i) / 12.0f
                    : 1.0f - 0.8f * static_cast<float>(i - 12) / (EnvelopeCurve::pointCount - 13);
    return curve;
}

// A note starts at 0.15 of the level reference and ends at 0.05; in between it stays on.
TEST(EnvelopeShaper, NoteStartsAtFifteenAndEndsAtFivePercentOfTheReference)
{
    struct Step
    {
        float ratio;
        bool active;
    };
    const Step steps[] = {{0.0f, false},   {0.149f, false}, {0.15f, true},  {0.8f, true},
                          {0.06f, true},   {0.051f, true},  {0.05f, false}, {0.1f, false},
                          {0.149f, false}, {0.2f, true}};
    auto shaper = prepared();
    for (const auto& step : steps)
    {
        shaper.process(step.ratio * reference, reference);
        EXPECT_EQ(shaper.isNoteActive(), step.active) << step.ratio;
    }
    // Against another reference the same ratios hold.
    auto scaled = prepared();
    scaled.process(0.149f * 0.01f, 0.01f);
    EXPECT_FALSE(scaled.isNoteActive());
    scaled.process(0.15f * 0.01f, 0.01f);
    EXPECT_TRUE(scaled.isNoteActive());
}

// A note enters the learned curve where the learned note had the level that started it, so
// the shape continues from 0.15 instead of restarting at the curve's 0.
TEST(EnvelopeShaper, NoteEntersTheCurveAtTheLevelThatStartedIt)
{
    const auto curve = learnedCurve();
    auto shaper = prepared();
    shaper.setCurve(&curve);
    const float entryMs = curve.timeAtRisingLevel(0.15f);
    EXPECT_NEAR(entryMs, 0.15f * 12.0f * curve.msPerPoint(), 1e-3f);
    EXPECT_NEAR(shaper.process(0.15f, reference), 0.15f, 1e-4f);
    for (int n = 1; n < 100; ++n)
    {
        const float shape = shaper.process(0.5f, reference);
        EXPECT_NEAR(shape, curve.sampleAt(entryMs + static_cast<float>(n) * msPerSample), 1e-4f)
            << n;
    }
}

// The curve holds for 75 % of its duration, then hands over to the live shape linearly by
// its end; after it, the live shape alone. A steady input's live shape is 1.
TEST(EnvelopeShaper, CurveHoldsThreeQuartersThenCrossfadesToTheLiveShape)
{
    const auto curve = learnedCurve();
    auto shaper = prepared();
    shaper.setCurve(&curve);
    const float entryMs = curve.timeAtRisingLevel(0.5f); // a note that starts at 0.5
    shaper.setThresholds(0.5f, 0.05f);
    float elapsedMs = entryMs;
    shaper.process(0.5f, reference);
    for (int n = 1; elapsedMs < 450.0f; ++n)
    {
        elapsedMs = entryMs + static_cast<float>(n) * msPerSample;
        const float shape = shaper.process(0.5f, reference);
        const float c = curve.sampleAt(elapsedMs);
        float expected = 1.0f; // live
        if (elapsedMs <= 300.0f)
            expected = c;
        else if (elapsedMs < 400.0f)
            expected = c + (elapsedMs - 300.0f) / 100.0f * (1.0f - c);
        ASSERT_NEAR(shape, expected, 2e-3f) << elapsedMs << " ms";
    }
}

// Without a curve the shape is the live level against its peak, which decays by 1/e over
// the hold time: after a peak of 1 and a steady 0.2, the shape is 0.2 / e^(-t / hold) until
// the peak has fallen to the level (t = hold x ln 5), then 1.
TEST(EnvelopeShaper, LiveShapeFollowsTheLevelAgainstItsDecayingPeak)
{
    constexpr float holdMs = 100.0f;
    auto shaper = prepared(holdMs);
    EXPECT_FLOAT_EQ(shaper.process(1.0f, reference), 1.0f);
    for (int n = 1; n <= 48 * 250; ++n)
    {
        const float t = static_cast<float>(n) * msPerSample;
        const float peak = std::max(0.2f, std::exp(-t / holdMs));
        ASSERT_NEAR(shaper.process(0.2f, reference), 0.2f / peak, 1e-3f) << t << " ms";
    }
}

} // namespace
