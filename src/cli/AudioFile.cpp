/*
 * Handles file input and output for the command-line tool. openAudioInput checks the file and
 * creates a reader from the framework's basic formats, readWholeFile pulls every sample into one
 * buffer, and monoMix averages its channels. For writing, writeFileAtomically has a
 * caller-supplied body fill a temporary file beside the target and swaps it in only after the body
 * succeeds. writeTextAtomically is that path with a text body.
 */
#include "cli/AudioFile.h"

#include <limits>

namespace tavelorn::cli
{
AudioInput openAudioInput(const juce::File& file)
{
    AudioInput input;
    if (!file.existsAsFile())
    {
        input.error = "no such file: " + file.getFullPathName();
        return input;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    input.reader.reset(formats.createReaderFor(file));
    if (input.reader == nullptr)
        input.error = "not a readable WAV or AIFF file: " + file.getFullPathName();
    else if (input.reader->sampleRate <= 0.0 || input.reader->lengthInSamples < 0)
    {
        input.reader.reset();
        input.error = "the file has no valid sample rate: " + file.getFullPathName();
    }
    return input;
}

juce::AudioBuffer<float> readWholeFile(AudioInput& input)
{
    if (!input.isOpen())
        return {};
    // AudioBuffer sizes are int, so a file with more samples than an int holds is refused rather
    // than truncated.
    if (input.length() > std::numeric_limits<int>::max())
    {
        input.error = "the file is too long to read at once";
        return {};
    }
    const int length = static_cast<int>(input.length());
    juce::AudioBuffer<float> buffer(input.channels(), length);
    if (!input.reader->read(&buffer, 0, length, 0, true, true))
    {
        input.error = "reading the samples failed";
        return {};
    }
    return buffer;
}

juce::AudioBuffer<float> monoMix(const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    juce::AudioBuffer<float> mono(1, length);
    mono.clear();
    for (int c = 0; c < channels; ++c)
        mono.addFrom(0, 0, buffer, c, 0, length, 1.0f / static_cast<float>(channels));
    return mono;
}

bool writeFileAtomically(const juce::File& target,
                         const std::function<bool(const juce::File&)>& writeBody,
                         juce::String& error)
{
    if (target.isDirectory())
    {
        error = "the output is a directory: " + target.getFullPathName();
        return false;
    }
    if (!target.getParentDirectory().isDirectory())
    {
        error = "no such directory: " + target.getParentDirectory().getFullPathName();
        return false;
    }
    // The temporary file sits beside the target. If it is never moved over the target, it is
    // deleted when this object goes out of scope.
    const juce::TemporaryFile temporary(target);
    if (!writeBody(temporary.getFile()))
    {
        // writeBody may have set its own message; the generic one is used only when error is still
        // empty.
        if (error.isEmpty())
            error = "cannot write " + target.getFullPathName();
        return false;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writeTextAtomically(const juce::File& target, const juce::String& text, juce::String& error)
{
    return writeFileAtomically(
        target,
        [&](const juce::File& file)
        {
            juce::FileOutputStream stream(file);
            // The text is written as UTF-8 with no byte-order mark and line endings as given. The
            // flush makes a late write error show in the status before the file replaces the
            // target.
            if (!stream.openedOk() || !stream.writeText(text, false, false, nullptr))
                return false;
            stream.flush();
            return !stream.getStatus().failed();
        },
        error);
}

std::unique_ptr<juce::AudioFormatWriter> createFloatWavWriter(const juce::File& file,
                                                              double sampleRate, int channels)
{
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return {};
    juce::WavAudioFormat wav;
    // 32 bits per sample makes the WAV writer store IEEE floats.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(channels), 32, {}, 0));
    // The stream is released only to a writer that was created; otherwise the unique_ptr still
    // holds it and closes it on return.
    if (writer != nullptr)
        stream.release(); // the writer owns the stream now
    return writer;
}

} // namespace tavelorn::cli
