/*
 * Loads bass test fixtures from the fixtures folder set at build time. Audio comes back as a mono
 * float vector with its sample rate, and note regions come from a CSV file.
 */
#include "support/BassFixtures.h"

namespace tavelorn::test
{
juce::File bassFixturesDir()
{
    return juce::File(TAVELORN_FIXTURES_DIR).getChildFile("bass");
}

bool readWavMono(const juce::File& file, std::vector<float>& samples, double& sampleRate)
{
    juce::WavAudioFormat format;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;
    // The reader takes ownership of the released stream, so the stream is freed together with the
    // reader.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream.release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const int length = static_cast<int>(reader->lengthInSamples);
    const int channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> buffer(channels, length);
    if (!reader->read(&buffer, 0, length, 0, true, true))
        return false;
    samples.assign(static_cast<size_t>(length), 0.0f);
    // Channels are averaged into mono: a stereo pair of 0.2 and 0.4 gives 0.3.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            samples[static_cast<size_t>(i)] +=
                buffer.getSample(c, i) / static_cast<float>(channels);
    // Written only on success; each failure above returns false and leaves both samples and
    // sampleRate untouched.
    sampleRate = reader->sampleRate;
    return true;
}

std::vector<FixtureRegion> readFixtureRegions(const juce::File& csv)
{
    std::vector<FixtureRegion> regions;
    juce::StringArray lines;
    csv.readLines(lines);
    for (int i = 1; i < lines.size(); ++i) // the first line is the header
    {
        const auto fields = juce::StringArray::fromTokens(lines[i], ",", "");
        // Rows with fewer than six fields, blank lines included, are skipped. The columns are
        // onset, offset, MIDI note, start f0, kind and end f0.
        if (fields.size() < 6)
            continue;
        FixtureRegion r;
        r.onsetS = fields[0].getDoubleValue();
        r.offsetS = fields[1].getDoubleValue();
        r.midi = fields[2].getIntValue();
        r.f0Hz = fields[3].getFloatValue();
        r.kind = fields[4].toStdString();
        r.f0EndHz = fields[5].getFloatValue();
        regions.push_back(r);
    }
    return regions;
}

} // namespace tavelorn::test
