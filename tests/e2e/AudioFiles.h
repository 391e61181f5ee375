#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavelorn::e2e
{
/** A whole audio file in memory. */
struct Audio
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};

/** Reads a WAV file (path relative to the working directory); false, with a message on
    stderr, when it cannot be read. */
bool read(const juce::String& path, Audio& audio);

/** Writes a 32-bit float WAV file (path relative to the working directory). */
bool write(const juce::String& path, const juce::AudioBuffer<float>& samples, double rate);

} // namespace tavelorn::e2e
