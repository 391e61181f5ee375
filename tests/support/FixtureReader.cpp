/*
 * Loads test fixtures from disk: a WAV file averaged to one channel, and a ground-truth CSV parsed
 * row by row into regions. Neither reader throws or reports an error; each returns an empty result
 * instead, so tests check hasData() or the row count first. The fixture folder comes from a
 * definition the build supplies.
 */
#include "support/FixtureReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tavelorn::test
{
MonoRecording readMonoWav(const juce::File& file)
{
    MonoRecording recording;
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return recording;
    // The stream is released because the reader takes it over and deletes it, also when opening
    // fails, so nothing is deleted twice.
    const std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(stream.release(), true));
    // A zero-length or channel-less file leaves the recording empty, which hasData() reports as
    // false.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1)
        return recording;

    const int length = static_cast<int>(reader->lengthInSamples);
    const int channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> all(channels, length);
    reader->read(&all, 0, length, 0, true, true);

    // Cleared before mixing because each channel is added on top; every channel is scaled by
    // 1/channels, so stereo samples 0.4 and 0.2 give 0.3.
    recording.samples.setSize(1, length);
    recording.samples.clear();
    for (int c = 0; c < channels; ++c)
        recording.samples.addFrom(0, 0, all, c, 0, length, 1.0f / static_cast<float>(channels));
    recording.sampleRate = reader->sampleRate;
    return recording;
}

std::vector<TruthRegion> readGroundTruth(const juce::File& file)
{
    std::vector<TruthRegion> regions;
    juce::StringArray lines;
    file.readLines(lines);
    for (int i = 1; i < lines.size(); ++i) // the first line is the header
    {
        juce::StringArray cells;
        cells.addTokens(lines[i], ",", "");
        // Blank or truncated lines are skipped; cells split on every comma, with no quote
        // handling.
        if (cells.size() < 6)
            continue;
        TruthRegion region;
        region.onsetSeconds = cells[0].getDoubleValue();
        region.offsetSeconds = cells[1].getDoubleValue();
        region.midi = cells[2].getIntValue();
        region.f0Hz = cells[3].getDoubleValue();
        // Trimmed so stray spaces or a carriage return at the cell's edge do not end up in the
        // kind.
        region.kind = cells[4].trim().toStdString();
        region.f0EndHz = cells[5].getDoubleValue();
        // The seventh column is optional; rows without it get velocity 0.
        region.velocity = cells.size() > 6 ? cells[6].getIntValue() : 0;
        regions.push_back(region);
    }
    return regions;
}

juce::File fixturesDirectory()
{
    return juce::File(TAVELORN_FIXTURES_DIR);
}

} // namespace tavelorn::test
