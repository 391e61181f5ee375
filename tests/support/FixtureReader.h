#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace tavelorn::test
{
/** A recording read from a WAV fixture, mixed to one channel. Empty when unreadable. */
struct MonoRecording
{
    juce::AudioBuffer<float> samples; // one channel
    double sampleRate = 0.0;

    bool hasData() const { return samples.getNumSamples() > 0 && sampleRate > 0.0; }
};

/** One row of a fixture's ground truth: what sounds between onset and offset. */
struct TruthRegion
{
    double onsetSeconds = 0.0;
    double offsetSeconds = 0.0;
    int midi = -1;        // -1 for silence and noise
    double f0Hz = 0.0;    // at the start of the region
    double f0EndHz = 0.0; // at the end (differs only for slides)
    std::string kind;     // "note", "slide", "silence" or "noise"
    int velocity = 0;     // MIDI velocity of a note, 0 for silence and noise

    double seconds() const { return offsetSeconds - onsetSeconds; }
};

/** Reads a WAV file and averages its channels. */
MonoRecording readMonoWav(const juce::File& file);

/** Reads a ground-truth CSV (header onset_s,offset_s,midi,f0_hz,kind,f0_end_hz,...).
    Rows that do not parse are skipped; a missing file gives no rows. */
std::vector<TruthRegion> readGroundTruth(const juce::File& file);

/** The repository's fixture directory (tests/fixtures), as the build passes it in. */
juce::File fixturesDirectory();

} // namespace tavelorn::test
