/*
 * Sorts a fundamental into zones against a playback profile, gives each zone's sentence, models
 * the profile's low-end level and holds the three presets.
 */
#include "PlaybackProfile.h"

#include "dsp/AnalysisConstants.h"

#include <cmath>

namespace tavelorn::dsp
{
float PlaybackProfile::responseDb(float hz) const
{
    if (hz >= lowHz)
        return 0.0f;
    if (hz <= 0.0f)
        return k::analysis::levelFloorDb;
    // Below lowHz the level falls by rolloff dB per octave: lowHz 40, rolloff 18 and hz 20 give
    // -18 dB.
    return -rolloff * std::log2(lowHz / hz);
}

const std::array<ProfilePreset, 3> profilePresets{{
    {"Club / PA", 30.0f, 12.0f, 90.0f},
    {"Studio monitor", 40.0f, 18.0f, 80.0f},
    {"Small speaker", 60.0f, 24.0f, 100.0f},
}};

NoteZone zoneForFrequency(float hz, const PlaybackProfile& p)
{
    if (hz <= 0.0f)
        return NoteZone::OutOfScope;
    if (hz < p.lowHz)
        return NoteZone::TooLow;
    if (hz <= p.subUpperHz)
        return NoteZone::DirectSub;
    // A note above the sub band still qualifies when its octave below falls inside it: with lowHz
    // 40 and subUpperHz 80, 120 Hz halves to 60 and reads OctaveDown.
    const float half = 0.5f * hz;
    if (half >= p.lowHz && half <= p.subUpperHz)
        return NoteZone::OctaveDown;
    return NoteZone::OutOfScope;
}

const char* zoneDescription(NoteZone zone)
{
    switch (zone)
    {
    case NoteZone::TooLow:
        return "Below selected playback range - harmonic support recommended";
    case NoteZone::DirectSub:
        return "Directly reproducible on selected profile";
    case NoteZone::OctaveDown:
        return "Eligible for octave-down support";
    case NoteZone::OutOfScope:
        return "Out of automatic support range";
    }
    return "";
}

} // namespace tavelorn::dsp
