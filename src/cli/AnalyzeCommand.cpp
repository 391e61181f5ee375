/*
 * Runs the analyze command: it reads a WAV or AIFF file, mixes it to mono, runs the learn analysis
 * on it as a single capture segment and builds a correction table from the result. runAnalyze
 * writes the optional measurement file first and the JSON second, and deletes a newly created
 * measurement file if the JSON write fails. It then prints either the JSON or a one-line summary,
 * depending on which outputs were requested.
 */
#include "cli/AnalyzeCommand.h"

#include "cli/AudioFile.h"
#include "cli/CliConstants.h"
#include "cli/CommandArguments.h"
#include "cli/LearnJson.h"
#include "learn/MeasurementFile.h"

namespace tavelorn::cli
{
namespace
{
juce::String usage()
{
    return "usage: tavelorn-cli analyze IN.wav [--json FILE] [--tlmeas FILE]";
}

juce::String summary(const AnalysisReport& report)
{
    const auto& r = report.result;
    // Only notes the analysis marked observed are counted, so this figure can be smaller than the
    // size of the note map.
    int observed = 0;
    for (const auto& note : r.notes)
        observed += note.observed ? 1 : 0;
    return juce::String(r.seconds, 3) + " s analysed, " + juce::String(observed) +
           " notes observed, range " + juce::String(r.observedRange.first) + " to " +
           juce::String(r.observedRange.second) + ", reference presence " +
           juce::String(r.referencePresenceDb, 2) + " dB, level reference " +
           juce::String(r.levelReference, 5) + (r.hasData() ? "" : " (no usable data)");
}
} // namespace

AnalysisReport analyzeRecording(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto mono = monoMix(audio);
    AnalysisReport report;
    // The one segment is built in place: a recording of minutes is not copied twice more.
    report.segments.emplace_back().samples.assign(mono.getReadPointer(0),
                                                  mono.getReadPointer(0) + mono.getNumSamples());
    report.result = learn::analyzeCapture(report.segments, sampleRate);
    learn::CorrectionConfig config;
    config.assumedSpl = k::cli::assumedSplAt0Dbfs;
    // The reported table is built against the median of the performance, with the command line's
    // assumed playback level at 0 dBFS.
    report.table =
        learn::buildCorrectionTable(report.result, learn::ReferenceMode::MedianOfPerformance,
                                    report.result.observedRange.second, config);
    return report;
}

int runAnalyze(const juce::StringArray& args, const CommandContext& context)
{
    const auto parsed = parseArguments(args, {"--json", "--tlmeas"});
    // Exactly one positional argument, the input file, is allowed; a parse error is printed on its
    // own line before the usage text.
    if (!parsed.ok() || parsed.positional.size() != 1)
    {
        context.err << "analyze: " << (parsed.ok() ? "" : parsed.error + "\n") << usage() << "\n";
        return exitUsage;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto input = openAudioInput(cwd.getChildFile(parsed.positional[0]));
    const auto audio = readWholeFile(input);
    // Both checks are needed: readWholeFile leaves the reader open but sets error when the file is
    // too long or the read fails.
    if (!input.isOpen() || input.error.isNotEmpty())
    {
        context.err << "analyze: " << input.error << "\n";
        return exitFailure;
    }

    const auto report = analyzeRecording(audio, input.sampleRate());
    // The file the plug-in's Import reads: the whole recording as one capture segment. It is
    // written first and taken back if the JSON then fails, so a failed run leaves nothing new.
    const auto measurement = cwd.getChildFile(parsed.value("--tlmeas"));
    // This is taken before saving, so the failure path below deletes only a file this run created
    // and never one that was already there.
    const bool measurementExisted = measurement.exists();
    if (parsed.has("--tlmeas") && !learn::measurementFile::save(measurement, input.sampleRate(),
                                                                report.segments, report.result))
    {
        context.err << "analyze: cannot write the measurement file "
                    << measurement.getFullPathName() << "\n";
        return exitFailure;
    }

    const auto json = juce::JSON::toString(learnResultJson(report.result, report.table));
    // Without --json, standard output gets the summary when a measurement file was written, and
    // the full JSON otherwise.
    if (!parsed.has("--json"))
    {
        if (parsed.has("--tlmeas"))
            context.out << summary(report) << "\n";
        else
            context.out << json << "\n";
        return exitOk;
    }
    juce::String error;
    if (!writeTextAtomically(cwd.getChildFile(parsed.value("--json")), json + "\n", error))
    {
        // An existing measurement file has already been overwritten by the save, so only a newly
        // created one can be taken back.
        if (parsed.has("--tlmeas") && !measurementExisted)
            measurement.deleteFile();
        context.err << "analyze: " << error << "\n";
        return exitFailure;
    }
    context.out << summary(report) << "\n";
    return exitOk;
}

} // namespace tavelorn::cli
