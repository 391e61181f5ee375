/*
 * Runs the render command: parses the arguments into a job, opens the input, sets the processor to
 * a matching mono or stereo layout, restores an optional state file and applies the --set values.
 * It then streams the file block by block through the processor into a float WAV written through
 * writeFileAtomically. Peaks before and after processing collect in a report, and a one-line
 * summary goes to the output stream. Argument errors return exitUsage; read, layout, state and
 * write failures return exitFailure.
 */
#include "cli/RenderCommand.h"

#include "PluginProcessor.h"
#include "cli/AudioFile.h"
#include "cli/CliConstants.h"
#include "cli/CommandArguments.h"
#include "cli/ParameterSetting.h"
#include "cli/ProgressBar.h"

#include <algorithm>
#include <iomanip>

namespace tavelorn::cli
{
namespace
{
// What parseJob takes from the command line; every path is resolved against the current working
// directory.
struct RenderJob
{
    juce::File input;
    juce::File output;
    juce::File state; // none when not given
    std::vector<ParameterSetting> settings;
    int blockSize = k::cli::defaultBlockSamples;
};

struct RenderReport
{
    // File length over sample rate, e.g. 96000 samples at 48000 Hz give 2.0 s; it also decides
    // whether the progress bar shows.
    double seconds = 0.0;
    float peakIn = 0.0f;
    float peakOut = 0.0f;
    bool clipped = false;
};

juce::String usage()
{
    return "usage: tavelorn-cli render IN.wav OUT.wav [--state FILE] [--set ID=VALUE ...] "
           "[--block N]";
}

// Fills job and returns false with error set at the first bad option; a parse error is followed by
// the usage text.
bool parseJob(const juce::StringArray& args, RenderJob& job, juce::String& error)
{
    const auto parsed = parseArguments(args, {"--state", "--set", "--block"});
    if (!parsed.ok())
    {
        error = parsed.error + "\n" + usage();
        return false;
    }
    // Exactly an input and an output path; any other count reports the usage line alone.
    if (parsed.positional.size() != 2)
    {
        error = usage();
        return false;
    }
    job.input = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.positional[0]);
    job.output = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.positional[1]);
    if (parsed.has("--state"))
        job.state = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.value("--state"));
    if (parsed.has("--block"))
    {
        const auto text = parsed.value("--block").trim();
        // Anything but digits becomes 0, which the range check rejects: "512" passes, while "-5"
        // and "12a" fail.
        job.blockSize = text.containsOnly("0123456789") ? text.getIntValue() : 0;
        if (job.blockSize < 1 || job.blockSize > k::cli::maxBlockSamples)
        {
            error = "--block must be a whole number from 1 to " +
                    juce::String(k::cli::maxBlockSamples) + ", got \"" + text + "\"";
            return false;
        }
    }
    // Each --set is only parsed here and is applied once the processor exists; the first malformed
    // one stops the parse.
    for (const auto& text : parsed.values("--set"))
    {
        ParameterSetting setting;
        if (!parseParameterSetting(text, setting, error))
            return false;
        job.settings.push_back(setting);
    }
    return true;
}

// Asks for one input and one output bus of the same set; any count other than 1 is treated as
// stereo, so the caller checks for 1 or 2 first.
bool setLayout(TavelornAudioProcessor& processor, int channels)
{
    const auto set =
        channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return processor.setBusesLayout(layout);
}

// Reads the whole file into memory and hands the bytes to the processor; the return value reflects
// only whether the file could be read.
bool restoreState(TavelornAudioProcessor& processor, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock blob;
    if (!file.existsAsFile() || !file.loadFileAsData(blob))
    {
        error = "cannot read the state file " + file.getFullPathName();
        return false;
    }
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    return true;
}

// Largest absolute sample over all channels in the first numSamples; 0 for silence.
float peakOf(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, numSamples));
    return peak;
}

// Streams the input through the processor into the writer, block by block.
bool renderBlocks(AudioInput& input, TavelornAudioProcessor& processor,
                  juce::AudioFormatWriter& writer, int blockSize, ProgressBar& progress,
                  RenderReport& report)
{
    const juce::int64 length = input.length();
    juce::AudioBuffer<float> buffer(input.channels(), blockSize);
    juce::MidiBuffer midi;
    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const int n = static_cast<int>(std::min<juce::int64>(blockSize, length - position));
        // Keeps the allocation made for a full block, so the shorter last block needs no new
        // memory; e.g. 1000 samples in blocks of 512 give blocks of 512 and 488.
        buffer.setSize(input.channels(), n, false, false, true);
        if (!input.reader->read(&buffer, 0, n, position, true, true))
            return false;
        // Taken before processBlock, which overwrites the buffer in place with the output.
        report.peakIn = std::max(report.peakIn, peakOf(buffer, n));
        processor.processBlock(buffer, midi);
        report.peakOut = std::max(report.peakOut, peakOf(buffer, n));
        if (!writer.writeFromAudioSampleBuffer(buffer, 0, n))
            return false;
        // The share of samples done after this block; the last block gives exactly 1.
        progress.update(static_cast<double>(position + n) / static_cast<double>(length));
    }
    return true;
}

// Zero gain has no finite decibel value, so it prints as -inf; 0.5 prints as -6.02 dBFS.
juce::String decibels(float gain)
{
    return gain > 0.0f ? juce::String(juce::Decibels::gainToDecibels(gain), 2) + " dBFS"
                       : juce::String("-inf dBFS");
}

juce::String summary(const RenderJob& job, const AudioInput& input, const RenderReport& report)
{
    return job.output.getFileName() + ": " + juce::String(report.seconds, 3) + " s, " +
           juce::String(input.sampleRate(), 0) + " Hz, " +
           (input.channels() == 1 ? "mono" : "stereo") + ", peak in " + decibels(report.peakIn) +
           ", peak out " + decibels(report.peakOut) +
           (report.clipped ? ", output CLIPPED" : ", no clipping");
}
} // namespace

// Returns exitUsage for argument and --set errors, exitFailure for input, layout, state and write
// failures, and exitOk after printing the summary.
int runRender(const juce::StringArray& args, const CommandContext& context)
{
    RenderJob job;
    juce::String error;
    if (!parseJob(args, job, error))
    {
        context.err << "render: " << error << "\n";
        return exitUsage;
    }

    auto input = openAudioInput(job.input);
    if (!input.isOpen())
    {
        context.err << "render: " << input.error << "\n";
        return exitFailure;
    }
    if (input.channels() < 1 || input.channels() > 2)
    {
        context.err << "render: unsupported channel count " << input.channels()
                    << " (the processor takes mono or stereo)\n";
        return exitFailure;
    }

    TavelornAudioProcessor processor;
    if (!setLayout(processor, input.channels()))
    {
        context.err << "render: the processor refused the channel layout\n";
        return exitFailure;
    }
    // As a host: the saved state first, then the parameter changes on top of it.
    if (!job.state.getFullPathName().isEmpty() && !restoreState(processor, job.state, error))
    {
        context.err << "render: " << error << "\n";
        return exitFailure;
    }
    for (const auto& setting : job.settings)
        if (!applyParameterSetting(processor.parameters, setting, error))
        {
            context.err << "render: " << error << "\n";
            return exitUsage;
        }
    // Runs only after the layout, state and parameters are in place, with the job's block size as
    // the largest block processBlock will receive.
    processor.prepareToPlay(input.sampleRate(), job.blockSize);

    RenderReport report;
    report.seconds = static_cast<double>(input.length()) / input.sampleRate();
    const bool written = writeFileAtomically(
        job.output,
        [&](const juce::File& file)
        {
            auto writer = createFloatWavWriter(file, input.sampleRate(), input.channels());
            if (writer == nullptr)
                return false;
            // Draws only when the error stream is a terminal and the file lasts at least
            // progressMinSeconds; it is destroyed, and so cleared, before the lambda returns.
            ProgressBar progress(context.err, context.errIsTerminal &&
                                                  report.seconds >= k::cli::progressMinSeconds);
            if (!renderBlocks(input, processor, *writer, job.blockSize, progress, report))
            {
                error = "reading or writing the audio failed";
                return false;
            }
            // A failed flush makes the lambda return false, just as a failed write does.
            return writer->flush();
        },
        error);
    // Runs whether or not the write succeeded.
    processor.releaseResources();
    if (!written)
    {
        context.err << "render: " << error << "\n";
        return exitFailure;
    }
    report.clipped = processor.consumeClipFlag();
    context.out << summary(job, input, report) << "\n";
    return exitOk;
}

} // namespace tavelorn::cli
