/*
 * Reads a WAV at a path into a float vector averaged over its channels, and returns a default
 * MonoWav, whose valid() is false, whenever the file cannot be opened, parsed or read.
 */
#include "support/WavReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tavelorn::test
{
MonoWav readMonoWav(const std::string& path)
{
    const juce::File file(path);
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return {};

    const int length = static_cast<int>(reader->lengthInSamples);
    const int channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> audio(channels, length);
    // A failed read also yields the empty result rather than partial audio.
    if (!reader->read(&audio, 0, length, 0, true, true))
        return {};

    MonoWav wav;
    wav.sampleRate = reader->sampleRate;
    wav.samples.assign(static_cast<size_t>(length), 0.0f);
    // Each sample is divided by the channel count before summing, so stereo 0.5 and -0.5 give 0.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            wav.samples[static_cast<size_t>(i)] +=
                audio.getSample(c, i) / static_cast<float>(channels);
    return wav;
}

} // namespace tavelorn::test
