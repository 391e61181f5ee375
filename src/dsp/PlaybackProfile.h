#pragma once

#include <array>

namespace tavelorn::dsp
{
/** What a playback system reproduces: full level down to lowHz, falling by rolloff dB per
    octave below it; the engines may fill the sub band up to subUpperHz. Copied by value. */
struct PlaybackProfile
{
    float lowHz = 35.0f;
    float rolloff = 18.0f;
    float subUpperHz = 80.0f;

    /** The system's level at hz relative to full level: 0 at and above lowHz, -120 for
        hz <= 0, otherwise -rolloff dB per octave below lowHz. Any thread. */
    float responseDb(float hz) const;
};

/** A named playback system the monitor offers. */
struct ProfilePreset
{
    const char* name = "";
    float lowHz = 35.0f;
    float rolloff = 18.0f;
    float subUpperHz = 80.0f;
};

/** The presets in the order the monitor lists them (item ids 1, 2, 3). */
extern const std::array<ProfilePreset, 3> profilePresets;

/** Where a note's fundamental falls for a playback profile; the values are stored. */
enum class NoteZone
{
    TooLow = 0,
    DirectSub = 1,
    OctaveDown = 2,
    OutOfScope = 3
};

/** Any thread: the zone of a fundamental at hz for profile p. */
NoteZone zoneForFrequency(float hz, const PlaybackProfile& p);

/** Any thread: the user-facing sentence for a zone; "" for a value outside the enumeration. */
const char* zoneDescription(NoteZone zone);

} // namespace tavelorn::dsp
