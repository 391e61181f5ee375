/*
 * Loads a whole audio file into memory and writes 32-bit float WAV files, with both paths taken
 * relative to the working directory. read sizes an Audio to the file's channels and length and
 * records its rate; write replaces any file already at the path.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace tavelorn::e2e
{
bool read(const juce::String& path, Audio& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(juce::File::getCurrentWorkingDirectory().getChildFile(path)));
    if (reader == nullptr)
    {
        std::cerr << "cannot read " << path << "\n";
        return false;
    }
    audio.samples.setSize(static_cast<int>(reader->numChannels),
                          static_cast<int>(reader->lengthInSamples));
    // Fills every channel from the file's first sample.
    reader->read(&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    audio.rate = reader->sampleRate;
    return true;
}

bool write(const juce::String& path, const juce::AudioBuffer<float>& samples, double rate)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    // Deleting first stops the new stream from appending to an older file's data.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), rate, static_cast<unsigned int>(samples.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // On success the writer owns the stream and deletes it; on failure the unique_ptr still frees
    // it.
    stream.release();
    return writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}

} // namespace tavelorn::e2e
