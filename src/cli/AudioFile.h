#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

namespace tavelorn::cli
{
/** An audio file opened for reading block by block. Empty (no reader) when it failed. */
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error; // why opening failed, for the user

    bool isOpen() const { return reader != nullptr; }
    int channels() const { return reader != nullptr ? static_cast<int>(reader->numChannels) : 0; }
    double sampleRate() const { return reader != nullptr ? reader->sampleRate : 0.0; }
    juce::int64 length() const { return reader != nullptr ? reader->lengthInSamples : 0; }
};

/** Opens a WAV (or AIFF) file; error says what is wrong when it cannot be read. */
AudioInput openAudioInput(const juce::File& file);

/** Reads the whole file; an empty buffer (and error set) when it cannot be read. */
juce::AudioBuffer<float> readWholeFile(AudioInput& input);

/** The average of the channels, one channel. */
juce::AudioBuffer<float> monoMix(const juce::AudioBuffer<float>& buffer);

/** Writes a file through a temporary beside it, which replaces the target only when every
    byte was written: a failure never leaves a partial file behind. writeBody writes the
    temporary file it is given and returns false to abandon it. Returns false with error set
    on any failure. */
bool writeFileAtomically(const juce::File& target,
                         const std::function<bool(const juce::File&)>& writeBody,
                         juce::String& error);

/** Writes text to a file the same way. */
bool writeTextAtomically(const juce::File& target, const juce::String& text, juce::String& error);

/** A 32-bit float WAV writer that owns a new stream on file; null when it cannot be opened. */
std::unique_ptr<juce::AudioFormatWriter> createFloatWavWriter(const juce::File& file,
                                                              double sampleRate, int channels);

} // namespace tavelorn::cli
