#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavelorn::dsp
{
/** Keeps samples that no filter or follower can recover from out of the chain: a non-finite
    sample (NaN or an infinity) becomes 0 and a finite one beyond +-inputGuardLimit is clamped
    to it. Clean audio
    passes bit-identical. Audio thread; returns how many samples were changed. */
int guardInput(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

} // namespace tavelorn::dsp
