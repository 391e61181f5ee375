#pragma once

namespace tavelorn::dsp
{
/** What a playback system reproduces: full level down to lowHz, falling by rolloff dB per
    octave below it; the engines may fill the sub band up to subUpperHz. Copied by value. */
struct PlaybackProfile
{
    float lowHz = 35.0f;
    float rolloff = 18.0f;
    float subUpperHz = 80.0f;
};

} // namespace tavelorn::dsp
