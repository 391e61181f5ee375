/*
 * Checks decideSub, which turns a pitch estimate, a playback profile, an octave mode and the
 * previous decision into a new SubDecision. A table of cases covers the confidence gate, the low
 * and high range limits with their one-semitone hysteresis, the octave modes and the Auto
 * crossfade. Every case also checks that an active decision carries the note and half of it, and
 * that an inactive one carries zeros. Further tests cover the reason texts and a NaN frequency.
 */
#include "sub/SubDecision.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tavelorn::sub;
using tavelorn::dsp::PitchTracker;
using tavelorn::dsp::PlaybackProfile;

// The cases use this as a low edge of 40 Hz and an Auto top of 80 Hz.
const PlaybackProfile studio{40.0f, 18.0f, 80.0f};
const float semitone = std::exp2(1.0f / 12.0f);

// The default confidence of 0.9 is well above the 0.4 gate the table finds.
PitchTracker::Estimate voiced(float hz, float confidence = 0.9f)
{
    PitchTracker::Estimate e;
    e.voiced = true;
    e.frequencyHz = hz;
    e.confidence = confidence;
    return e;
}

// A previous decision that was sounding, with an octaveMix of 0.3 so cases can see that value
// carried into an inactive result.
SubDecision sounding()
{
    SubDecision d;
    d.active = true;
    d.reason = SubReason::None;
    d.octaveMix = 0.3f;
    return d;
}

// A previous decision stopped below range, with an octaveMix of 0.7. It raises the re-entry edge
// to 40 x 2^(1/12) = 42.38 Hz, so 41 Hz stays off and 42.5 Hz starts.
SubDecision stoppedBelow()
{
    SubDecision d;
    d.reason = SubReason::BelowRange;
    d.octaveMix = 0.7f;
    return d;
}

struct Case
{
    const char* what;
    PitchTracker::Estimate estimate;
    SubDecision previous;
    OctaveMode mode;
    PlaybackProfile profile;
    bool active;
    SubReason reason;
    float octaveMix;
};

TEST(DecideSub, TableOfCases)
{
    const SubDecision silence{};
    const PlaybackProfile club{30.0f, 12.0f, 90.0f};
    // Club: knee = max(60, 90 * 2^(-7/12) = 60.07) = 60.07, a real crossfade up to 90 Hz.
    const float clubKnee = 90.0f * std::exp2(-7.0f / 12.0f);
    // The geometric mean sqrt(60.07 x 90) = 73.53 Hz, where the crossfade is expected to read 0.5.
    const float clubMid = std::sqrt(clubKnee * 90.0f); // halfway in log frequency

    // When a case goes inactive, octaveMix keeps the previous decision's value: 0.3, 0.7, or 0
    // after silence. 165 Hz is refused after silence but kept while sounding, because the upper
    // edge then rises from 160 to 169.51 Hz.
    const Case cases[] = {
        {"unvoiced", PitchTracker::Estimate{}, sounding(), OctaveMode::Auto, studio, false,
         SubReason::NoNote, 0.3f},
        {"low confidence", voiced(50.0f, 0.39f), sounding(), OctaveMode::Auto, studio, false,
         SubReason::LowConfidence, 0.3f},
        {"confidence at the threshold", voiced(50.0f, 0.4f), silence, OctaveMode::Same, studio,
         true, SubReason::None, 0.0f},
        {"45 Hz, auto: knee 80 = top, own octave", voiced(45.0f), silence, OctaveMode::Auto, studio,
         true, SubReason::None, 0.0f},
        {"80 Hz, auto: at the top, octave down", voiced(80.0f), silence, OctaveMode::Auto, studio,
         true, SubReason::None, 1.0f},
        {"39 Hz after silence", voiced(39.0f), silence, OctaveMode::Auto, studio, false,
         SubReason::BelowRange, 0.0f},
        {"40 Hz after silence", voiced(40.0f), silence, OctaveMode::Auto, studio, true,
         SubReason::None, 0.0f},
        {"38 Hz while sounding: within the semitone", voiced(38.0f), sounding(), OctaveMode::Auto,
         studio, true, SubReason::None, 0.0f},
        {"37.7 Hz while sounding: below 40/2^(1/12)", voiced(37.7f), sounding(), OctaveMode::Auto,
         studio, false, SubReason::BelowRange, 0.3f},
        {"41 Hz after stopping below: must clear 40*2^(1/12)", voiced(41.0f), stoppedBelow(),
         OctaveMode::Auto, studio, false, SubReason::BelowRange, 0.7f},
        {"42.5 Hz after stopping below", voiced(42.5f), stoppedBelow(), OctaveMode::Same, studio,
         true, SubReason::None, 0.0f},
        {"170 Hz after silence", voiced(170.0f), silence, OctaveMode::Auto, studio, false,
         SubReason::OutOfRange, 0.0f},
        {"165 Hz after silence", voiced(165.0f), silence, OctaveMode::Auto, studio, false,
         SubReason::OutOfRange, 0.0f},
        {"165 Hz while sounding: below 160*2^(1/12)", voiced(165.0f), sounding(), OctaveMode::Auto,
         studio, true, SubReason::None, 1.0f},
        {"170 Hz while sounding: above 169.5", voiced(170.0f), sounding(), OctaveMode::Auto, studio,
         false, SubReason::OutOfRange, 0.3f},
        {"Same keeps the octave", voiced(80.0f), silence, OctaveMode::Same, studio, true,
         SubReason::None, 0.0f},
        {"Down goes an octave down", voiced(45.0f), silence, OctaveMode::Down, studio, true,
         SubReason::None, 1.0f},
        {"auto crossfade: at the knee", voiced(clubKnee), silence, OctaveMode::Auto, club, true,
         SubReason::None, 0.0f},
        {"auto crossfade: halfway", voiced(clubMid), silence, OctaveMode::Auto, club, true,
         SubReason::None, 0.5f},
        {"auto crossfade: at the top", voiced(90.0f), silence, OctaveMode::Auto, club, true,
         SubReason::None, 1.0f},
        {"auto crossfade: below the knee", voiced(45.0f), silence, OctaveMode::Auto, club, true,
         SubReason::None, 0.0f},
    };

    for (const auto& c : cases)
    {
        const auto d = decideSub(c.estimate, c.profile, c.mode, c.previous, SubConfig{});
        EXPECT_EQ(d.active, c.active) << c.what;
        EXPECT_EQ(d.reason, c.reason) << c.what;
        EXPECT_NEAR(d.octaveMix, c.octaveMix, 1e-4f) << c.what;
        if (d.active)
        {
            // An active decision reports the note as its unison and half of it as the octave down,
            // e.g. 80 Hz gives 40 Hz.
            EXPECT_FLOAT_EQ(d.unisonHz, c.estimate.frequencyHz) << c.what;
            EXPECT_FLOAT_EQ(d.octaveDownHz, 0.5f * c.estimate.frequencyHz) << c.what;
        }
        else
        {
            EXPECT_EQ(d.unisonHz, 0.0f) << c.what;
            EXPECT_EQ(d.octaveDownHz, 0.0f) << c.what;
        }
    }
    // The hysteresis edges the cases straddle.
    EXPECT_NEAR(40.0f / semitone, 37.76f, 0.01f);
    // The upper edge is 160 x 2^(1/12) = 169.51 Hz, so a sounding 165 Hz note stays while 170 Hz
    // drops.
    EXPECT_NEAR(160.0f * semitone, 169.51f, 0.01f);
}

TEST(DecideSub, ReasonTexts)
{
    EXPECT_STREQ(subReasonText(SubReason::None), "");
    EXPECT_STREQ(subReasonText(SubReason::NoNote), "No stable note detected");
    EXPECT_STREQ(subReasonText(SubReason::LowConfidence), "Low confidence - holding");
    EXPECT_STREQ(subReasonText(SubReason::BelowRange), "Below playback range - no sub synthesis");
    EXPECT_STREQ(subReasonText(SubReason::OutOfRange), "Out of automatic support range");
    // A value outside the enum's named reasons maps to the empty text, just as None does.
    EXPECT_STREQ(subReasonText(static_cast<SubReason>(17)), "");
}

TEST(DecideSub, NonFiniteFrequencyIsNoNote)
{
    // The estimate is voiced, yet its frequency is NaN; it must still be reported as NoNote rather
    // than as a range reason.
    const auto d =
        decideSub(voiced(std::nanf("")), studio, OctaveMode::Auto, SubDecision{}, SubConfig{});
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.reason, SubReason::NoNote);
}

} // namespace
