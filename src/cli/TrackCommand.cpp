#include "cli/TrackCommand.h"

#include "cli/AudioFile.h"
#include "cli/CommandArguments.h"
#include "dsp/AnalysisChain.h"

namespace tavelorn::cli
{
namespace
{
juce::String usage()
{
    return "usage: tavelorn-cli track IN.wav [--csv FILE]";
}

// Input samples between two analyses: the chain's tracker analyses once per hop of
// decimated samples, so a block of exactly this length ends with exactly one analysis.
int analysisPeriodSamples(double sampleRate)
{
    dsp::PitchTracker probe;
    probe.prepare(sampleRate);
    return probe.hopSize() * probe.decimationFactor();
}
} // namespace

std::vector<TrackRow> trackPitch(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    std::vector<TrackRow> rows;
    if (sampleRate <= 0.0 || audio.getNumChannels() < 1)
        return rows;
    // As the processor runs the chain: tails decaying below the smallest normal float flush
    // to zero (and do not take a hundred times longer).
    const juce::ScopedNoDenormals noDenormals;
    const int period = analysisPeriodSamples(sampleRate);
    dsp::AnalysisChain chain;
    chain.prepare(sampleRate, period);
    auto* const* channels = const_cast<float* const*>(audio.getArrayOfReadPointers());
    for (int start = 0; start + period <= audio.getNumSamples(); start += period)
    {
        // A view on the file's samples; the chain reads and never writes its input.
        const juce::AudioBuffer<float> block(channels, audio.getNumChannels(), start, period);
        chain.process(block);
        const dsp::PitchTracker::Estimate estimate = chain.currentNoteState();
        rows.push_back({static_cast<double>(start + period) / sampleRate, estimate});
    }
    return rows;
}

juce::String trackCsv(const std::vector<TrackRow>& rows)
{
    juce::String csv = "time_s,frequency_hz,voiced,midi,note,confidence\n";
    for (const auto& row : rows)
    {
        const auto& e = row.estimate;
        csv << juce::String(row.timeSeconds, 6) << "," << juce::String(e.frequencyHz, 3) << ","
            << (e.voiced ? 1 : 0) << "," << juce::String(e.midi, 3) << ","
            << (e.voiced ? e.note : -1) << "," << juce::String(e.confidence, 4) << "\n";
    }
    return csv;
}

int runTrack(const juce::StringArray& args, const CommandContext& context)
{
    const auto parsed = parseArguments(args, {"--csv"});
    if (!parsed.ok() || parsed.positional.size() != 1)
    {
        context.err << "track: " << (parsed.ok() ? "" : parsed.error + "\n") << usage() << "\n";
        return exitUsage;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto input = openAudioInput(cwd.getChildFile(parsed.positional[0]));
    const auto audio = readWholeFile(input);
    if (!input.isOpen() || input.error.isNotEmpty())
    {
        context.err << "track: " << input.error << "\n";
        return exitFailure;
    }
    const auto csv = trackCsv(trackPitch(audio, input.sampleRate()));
    if (!parsed.has("--csv"))
    {
        context.out << csv;
        return exitOk;
    }
    juce::String error;
    if (!writeTextAtomically(cwd.getChildFile(parsed.value("--csv")), csv, error))
    {
        context.err << "track: " << error << "\n";
        return exitFailure;
    }
    return exitOk;
}

} // namespace tavelorn::cli
