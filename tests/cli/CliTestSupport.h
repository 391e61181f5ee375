/*
 * Test helpers that run the command-line entry point inside the test process and move audio
 * through WAV files on disk. runCli passes runCommand two string streams and keeps what each
 * collected, together with the returned status. writeWav and readWav work as a pair. A test can
 * write an input file, run a command on it, and read the result back with its sample rate, bit
 * depth and whether the samples are floating point.
 */
#pragma once

#include "cli/Cli.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sstream>
#include <string>

namespace tavelorn::test
{
/** What one command run printed and returned. */
struct CliRun
{
    // Holds -1 until runCli stores runCommand's return value.
    int status = -1;
    std::string out;
    std::string err;
};

/** Runs the command line in process, capturing both streams. */
inline CliRun runCli(const juce::StringArray& args)
{
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    // runCommand writes into the two local streams; their text is copied out only after it
    // returns.
    run.status = tavelorn::cli::runCommand(args, {out, err, false});
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** Writes a WAV file in the given sample format. */
inline bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio,
                     double sampleRate, int bitsPerSample = 32)
{
    // FileOutputStream appends to an existing file, so the old file is removed first and the
    // header and samples start at byte zero.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), bitsPerSample,
        {}, 0));
    if (writer == nullptr)
        return false;
    // On success the writer has taken the raw stream, so the unique_ptr gives it up to avoid a
    // second delete. On failure it still owns the stream and frees it on return.
    stream.release();
    // Writes every channel from sample 0. The header is finished when the writer is destroyed at
    // the end of this function.
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

/** A WAV file read back whole, with its format. */
struct WavContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
};

inline WavContents readWav(const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    // A missing or unreadable file gives an empty buffer and a zero rate, which the caller's
    // checks then reject.
    if (reader == nullptr)
        return contents;
    contents.audio.setSize(static_cast<int>(reader->numChannels),
                           static_cast<int>(reader->lengthInSamples));
    reader->read(&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    return contents;
}

} // namespace tavelorn::test
