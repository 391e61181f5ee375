/*
 * Checks the playback profile model: the default profile and the three presets, the low-end
 * response curve, how a frequency maps to a note zone, and the text shown for each zone. Each test
 * builds its own profile, so none depends on another.
 */
#include "dsp/PlaybackProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace tavelorn::dsp;

// Presets are checked by index as well as by name, so reordering the preset list breaks this test.
TEST(PlaybackProfile, DefaultsAndPresets)
{
    const PlaybackProfile p;
    EXPECT_EQ(p.lowHz, 35.0f);
    EXPECT_EQ(p.rolloff, 18.0f);
    EXPECT_EQ(p.subUpperHz, 80.0f);

    ASSERT_EQ(profilePresets.size(), 3u);
    EXPECT_STREQ(profilePresets[0].name, "Club / PA");
    EXPECT_STREQ(profilePresets[1].name, "Studio monitor");
    EXPECT_STREQ(profilePresets[2].name, "Small speaker");
    EXPECT_EQ(profilePresets[0].lowHz, 30.0f);
    EXPECT_EQ(profilePresets[0].rolloff, 12.0f);
    EXPECT_EQ(profilePresets[0].subUpperHz, 90.0f);
    EXPECT_EQ(profilePresets[1].lowHz, 40.0f);
    EXPECT_EQ(profilePresets[1].rolloff, 18.0f);
    EXPECT_EQ(profilePresets[1].subUpperHz, 80.0f);
    EXPECT_EQ(profilePresets[2].lowHz, 60.0f);
    EXPECT_EQ(profilePresets[2].rolloff, 24.0f);
    EXPECT_EQ(profilePresets[2].subUpperHz, 100.0f);
}

// With lowHz 40 and rolloff 18, 20 Hz is one octave below and reads -18 dB, and 10 Hz, two octaves
// below, reads -36 dB. Anything at or above lowHz reads 0 dB, and zero or negative input is held
// at a -120 dB floor.
TEST(PlaybackProfile, ResponseFallsByTheRolloffPerOctave)
{
    const PlaybackProfile p{40.0f, 18.0f, 80.0f};
    EXPECT_EQ(p.responseDb(40.0f), 0.0f);
    EXPECT_EQ(p.responseDb(1000.0f), 0.0f);
    EXPECT_EQ(p.responseDb(0.0f), -120.0f);
    EXPECT_EQ(p.responseDb(-5.0f), -120.0f);
    EXPECT_FLOAT_EQ(p.responseDb(20.0f), -18.0f);
    EXPECT_FLOAT_EQ(p.responseDb(10.0f), -36.0f);
}

// The default profile has lowHz 35 and subUpperHz 80; both 35 and 80 count as DirectSub, so both
// bounds are inclusive.
TEST(PlaybackProfile, ZonesOfTheDefaultProfile)
{
    const PlaybackProfile p;
    struct Case
    {
        float hz;
        NoteZone zone;
    };
    for (const Case c : {Case{30.0f, NoteZone::TooLow}, Case{35.0f, NoteZone::DirectSub},
                         Case{80.0f, NoteZone::DirectSub}, Case{100.0f, NoteZone::OctaveDown},
                         Case{160.0f, NoteZone::OctaveDown}, Case{200.0f, NoteZone::OutOfScope},
                         Case{0.0f, NoteZone::OutOfScope}, Case{-1.0f, NoteZone::OutOfScope}})
        EXPECT_EQ(zoneForFrequency(c.hz, p), c.zone) << c.hz;
}

// A value outside the four named zones gives an empty string rather than failing.
TEST(PlaybackProfile, ZoneDescriptions)
{
    EXPECT_STREQ(zoneDescription(NoteZone::TooLow),
                 "Below selected playback range - harmonic support recommended");
    EXPECT_STREQ(zoneDescription(NoteZone::DirectSub), "Directly reproducible on selected profile");
    EXPECT_STREQ(zoneDescription(NoteZone::OctaveDown), "Eligible for octave-down support");
    EXPECT_STREQ(zoneDescription(NoteZone::OutOfScope), "Out of automatic support range");
    EXPECT_STREQ(zoneDescription(static_cast<NoteZone>(7)), "");
    EXPECT_EQ(static_cast<int>(NoteZone::TooLow), 0);
    EXPECT_EQ(static_cast<int>(NoteZone::OutOfScope), 3);
}

} // namespace
