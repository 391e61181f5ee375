#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace tavelorn::test
{
/** The folder of the bass recordings with ground truth; may not exist. */
juce::File bassFixturesDir();

/** Reads a WAV file, mixed to mono. False when it cannot be read. */
bool readWavMono(const juce::File& file, std::vector<float>& samples, double& sampleRate);

/** One ground-truth row of a bass fixture. */
struct FixtureRegion
{
    double onsetS = 0.0;
    double offsetS = 0.0;
    int midi = -1;
    float f0Hz = 0.0f;
    std::string kind; // "note", "slide", "silence" or "noise"
    float f0EndHz = 0.0f;
};

/** The rows of a fixture's CSV, in time order; empty when it cannot be read. */
std::vector<FixtureRegion> readFixtureRegions(const juce::File& csv);

} // namespace tavelorn::test
