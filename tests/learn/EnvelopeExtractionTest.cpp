#include "learn/EnvelopeExtraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using tavelorn::learn::EnvelopeExtractionConfig;
using tavelorn::learn::EnvelopeObservationInput;
using tavelorn::learn::extractEnvelopeTemplate;
using tavelorn::learn::findNoteEvents;
using tavelorn::sub::EnvelopeCurve;

constexpr float reference = 1.0f; // thresholds: onset 0.35, floor 0.05, off 0.06, peak 0.25
constexpr int window = 500;       // observation points of the 500 ms window at 1 kHz

/** Builds an observed envelope at 1 kHz note by note. */
struct Track
{
    EnvelopeObservationInput input;

    Track& silence(int points) { return hold(points, 0.0f, 0.0f); }

    Track& hold(int points, float level, float hz)
    {
        for (int i = 0; i < points; ++i)
            push(level, hz);
        return *this;
    }

    // A linear rise to peak over attack points, then an exponential decay of tau points down
    // to a level at which the note is cut to silence.
    Track& note(float hz, float peak, int attack, int length, float tau = 200.0f,
                float cutBelow = 0.0f)
    {
        for (int i = 0; i < length; ++i)
        {
            const float v = i < attack ? peak * static_cast<float>(i + 1) / attack
                                       : peak * std::exp(-static_cast<float>(i - attack) / tau);
            push(v < cutBelow ? 0.0f : v, hz);
        }
        return *this;
    }

    void push(float level, float hz)
    {
        input.envelope.push_back(level);
        input.pitchHz.push_back(hz);
    }
};

TEST(EnvelopeExtraction, SeparateNotesAreFoundWithTheirEarlyPitch)
{
    Track t;
    t.silence(50).note(41.2f, 1.0f, 10, 400, 60.0f).silence(100).note(98.0f, 0.8f, 5, 300, 60.0f);
    const auto events = findNoteEvents(t.input, reference, {});
    ASSERT_EQ(events.size(), 2u);
    // The crossing of 0.35 is walked back down the rise to the silence before it.
    EXPECT_EQ(events[0].start, 50);
    EXPECT_EQ(events[1].start, 550);
    EXPECT_FLOAT_EQ(events[0].freqHz, 41.2f);
    EXPECT_FLOAT_EQ(events[1].freqHz, 98.0f);
    // The first ends where its decay reaches the off threshold (0.06).
    const int expectedEnd = 50 + 10 + static_cast<int>(std::ceil(-60.0 * std::log(0.06)));
    EXPECT_NEAR(events[0].end, expectedEnd, 1);
}

TEST(EnvelopeExtraction, OnsetDuringTheDecayOfTheLastNoteIsNotDetected)
{
    Track t;
    // The first note decays only to about 0.11 before the second attack: the envelope never
    // falls to the off threshold, so the detector is not armed again.
    t.silence(20).note(55.0f, 1.0f, 10, 120, 50.0f).note(55.0f, 1.0f, 10, 300, 50.0f);
    EXPECT_EQ(findNoteEvents(t.input, reference, {}).size(), 1u);
}

TEST(EnvelopeExtraction, RiseFromJustAboveTheFloorStartsWhereTheLastNoteEnded)
{
    Track t;
    t.silence(20);
    // The first note dips to 0.058 (off 0.06, floor 0.05) and rises again from there.
    for (const float v :
         {0.5f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0.058f, 0.058f, 0.07f, 0.2f, 0.5f, 1.0f})
        t.push(v, 55.0f);
    t.note(55.0f, 1.0f, 1, 200, 50.0f);
    const auto events = findNoteEvents(t.input, reference, {});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].start, 20);
    EXPECT_EQ(events[0].end, 27);
    // Walked back from the crossing at 31 down the rise and along the dip: the next note
    // begins exactly where the previous one ended, never inside it.
    EXPECT_EQ(events[1].start, 27);
}

TEST(EnvelopeExtraction, PitchIsTheUpperMedianBetween30And150Ms)
{
    Track t;
    t.silence(10);
    const int start = 10;
    t.note(0.0f, 1.0f, 1, 400, 1000.0f);
    // Only points 30 ... 149 after the onset count; zeros are skipped.
    for (int j = 0; j < 400; ++j)
        t.input.pitchHz[static_cast<size_t>(start + j)] = j < 30 || j >= 150 ? 500.0f : 0.0f;
    const float pitches[] = {40.0f, 50.0f, 60.0f, 70.0f};
    for (int i = 0; i < 4; ++i)
        t.input.pitchHz[static_cast<size_t>(start + 40 + i)] = pitches[i];
    const auto events = findNoteEvents(t.input, reference, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].freqHz, 60.0f); // rank 4 / 2 of 40, 50, 60, 70
}

TEST(EnvelopeExtraction, NothingBelowFourPointsOrWithoutReference)
{
    Track shortTrack;
    shortTrack.silence(1).hold(2, 1.0f, 55.0f);
    EXPECT_TRUE(findNoteEvents(shortTrack.input, reference, {}).empty());

    Track t;
    t.silence(20).note(55.0f, 1.0f, 10, 300);
    EXPECT_TRUE(findNoteEvents(t.input, 0.0f, {}).empty());
    EXPECT_FALSE(extractEnvelopeTemplate({t.input, t.input}, 0.0f).valid);
    EXPECT_FALSE(extractEnvelopeTemplate({t.input, t.input}, -1.0f).valid);
}

// One input per case: a bucket needs two counted notes.
struct BucketCase
{
    const char* name;
    int notes;
    float hz;
    float peak;
    bool valid;
};

TEST(EnvelopeExtraction, BucketValidity)
{
    const BucketCase cases[] = {
        {"one note", 1, 41.2f, 1.0f, false},
        {"two notes", 2, 41.2f, 1.0f, true},
        {"two unpitched notes", 2, 0.0f, 1.0f, false},
        {"two notes peaking below a quarter of the reference", 2, 41.2f, 0.2f, false},
    };
    for (const auto& c : cases)
    {
        Track t;
        t.silence(20);
        for (int i = 0; i < c.notes; ++i)
            t.note(c.hz, c.peak, 10, 400, 80.0f).silence(50);
        // An onset threshold below the quarter-reference peak floor, so quiet notes are found
        // and then refused for their peak.
        EnvelopeExtractionConfig config;
        config.onsetRatio = 0.1f;
        config.offRatio = 0.02f;
        config.floorRatio = 0.01f;
        const auto result = extractEnvelopeTemplate({t.input}, reference, config);
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.curves[0].valid, c.valid) << c.name;
        EXPECT_EQ(result.curves[0].noteCount, c.valid ? c.notes : 0) << c.name;
    }
}

TEST(EnvelopeExtraction, NotesGoToTheirPitchBucket)
{
    Track t;
    t.silence(20);
    for (const float hz : {41.2f, 41.2f, 82.4f, 82.4f, 130.8f})
        t.note(hz, 1.0f, 10, 400, 80.0f).silence(50);
    const auto result = extractEnvelopeTemplate({t.input}, reference);
    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(result.curves[0].valid);
    EXPECT_TRUE(result.curves[1].valid);
    EXPECT_FALSE(result.curves[2].valid); // one note only
    EXPECT_EQ(result.curves[2].noteCount, 0);
    EXPECT_EQ(result.curves[2].durationMs, 500.0f);
}

TEST(EnvelopeExtraction, CurveIsTheAveragedShapeNormalisedToItsLargestPoint)
{
    Track t;
    t.silence(20);
    // Same shape at two levels: normalised to each note's peak they are identical.
    t.note(55.0f, 1.0f, 20, 600, 1e9f).silence(50).note(55.0f, 0.5f, 20, 600, 1e9f);
    const auto result = extractEnvelopeTemplate({t.input}, 0.4f);
    const auto& curve = result.curves[1];
    ASSERT_TRUE(curve.valid);
    EXPECT_EQ(curve.noteCount, 2);
    EXPECT_FLOAT_EQ(curve.durationMs, 500.0f);
    // Attack: the peak is the first point of the plateau, 19 points after the onset.
    EXPECT_NEAR(curve.attackMs, 19.0f, 1e-4f);
    // The onset is walked back to the first point of the rise, 1 / 20 of the peak.
    EXPECT_NEAR(curve.points[0], 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(*std::max_element(curve.points.begin(), curve.points.end()), 1.0f);
    EXPECT_NEAR(curve.points[127], 1.0f, 1e-5f); // 500 ms in, still on the plateau
    for (const float p : curve.points)
    {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST(EnvelopeExtraction, NotesShorterThanTheWindowFallToZero)
{
    Track t;
    t.silence(20);
    // 200-point notes ending abruptly in silence.
    t.note(55.0f, 1.0f, 5, 200, 1e9f).silence(400).note(55.0f, 1.0f, 5, 200, 1e9f).silence(400);
    const auto curve = extractEnvelopeTemplate({t.input}, reference).curves[1];
    ASSERT_TRUE(curve.valid);
    const int lastInside = static_cast<int>(199.0 / window * 127.0);
    EXPECT_NEAR(curve.points[static_cast<size_t>(lastInside)], 1.0f, 1e-5f);
    for (int q = lastInside + 1; q < EnvelopeCurve::pointCount; ++q)
        EXPECT_EQ(curve.points[static_cast<size_t>(q)], 0.0f) << q;
}

TEST(EnvelopeExtraction, WindowFollowsTheObservationRate)
{
    // At 2 kHz the 500 ms window spans 1000 points; the attack still reads in ms.
    Track t;
    t.input.rateHz = 2000.0;
    t.silence(20);
    t.note(55.0f, 1.0f, 40, 1200, 1e9f).silence(50).note(55.0f, 1.0f, 40, 1200, 1e9f);
    const auto curve = extractEnvelopeTemplate({t.input}, reference).curves[1];
    ASSERT_TRUE(curve.valid);
    // The onset walks back to the last ramp point above the floor (index 2, 0.075); the
    // peak is ramp point 39.
    EXPECT_NEAR(curve.attackMs, (39.0f - 2.0f) / 2.0f, 1e-4f);

    Track unusable = t;
    unusable.input.rateHz = 0.0;
    EXPECT_FALSE(extractEnvelopeTemplate({unusable.input}, reference).valid);
}

TEST(EnvelopeExtraction, NotesAddUpAcrossInputs)
{
    Track a;
    a.silence(20).note(55.0f, 1.0f, 10, 400, 80.0f);
    EXPECT_FALSE(extractEnvelopeTemplate({a.input}, reference).valid);
    const auto both = extractEnvelopeTemplate({a.input, a.input}, reference);
    EXPECT_TRUE(both.curves[1].valid);
    EXPECT_EQ(both.curves[1].noteCount, 2);
}

} // namespace
