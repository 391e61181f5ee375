#pragma once

#include "cli/CommandContext.h"
#include "dsp/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tavelorn::cli
{
/** One pitch analysis: the time at the end of the analysed window and the estimate. */
struct TrackRow
{
    double timeSeconds = 0.0;
    dsp::PitchTracker::Estimate estimate;
};

/** Any thread: the pitch tracker's estimates as the processor's analysis chain makes them
    from the buffer's mono mix, one row per analysis. */
std::vector<TrackRow> trackPitch(const juce::AudioBuffer<float>& audio, double sampleRate);

/** The CSV text: the header time_s,frequency_hz,voiced,midi,note,confidence and one line per
    row (voiced 1/0, note -1 when unvoiced). */
juce::String trackCsv(const std::vector<TrackRow>& rows);

/** "track IN.wav [--csv FILE]": writes the CSV to the file, or to standard output. */
int runTrack(const juce::StringArray& args, const CommandContext& context);

} // namespace tavelorn::cli
