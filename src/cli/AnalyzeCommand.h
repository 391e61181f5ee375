#pragma once

#include "cli/CommandContext.h"
#include "learn/CorrectionTable.h"
#include "learn/LearnAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavelorn::cli
{
/** What the analysis command computes from one recording. */
struct AnalysisReport
{
    std::vector<learn::CaptureSegment> segments; // the recording's mono mix, one segment
    learn::LearnResult result;
    learn::CorrectionTable table;
};

/** Any thread: the learn analysis of the buffer's mono mix as one capture segment, and the
    correction table the capture panel starts from (median of the performance, the default
    bounds and playback level). */
AnalysisReport analyzeRecording(const juce::AudioBuffer<float>& audio, double sampleRate);

/** "analyze IN.wav [--json FILE] [--tlmeas FILE]": the JSON goes to the file (with a summary
    line on standard output) or, without --json, to standard output; --tlmeas also writes the
    recording and its analysis as a measurement file for the plug-in's Import. */
int runAnalyze(const juce::StringArray& args, const CommandContext& context);

} // namespace tavelorn::cli
