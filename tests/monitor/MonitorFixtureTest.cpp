/*
 * Plays recorded bass fixtures through the processor end to end and checks the monitor's note map
 * against CSV ground truth. expectationFrom turns the truth regions into two sets: the notes that
 * must be observed (sustained long enough and inside the given MIDI range) and every note that
 * sounded, including each semitone crossed by a slide. observedNotes feeds the WAV in blocks,
 * drains the monitor's frames at the timer's period and collects the notes the map marks observed.
 * Every required note must be observed, and every observed note must have sounded. Tolerated
 * extras are counted and printed.
 */
#include "PluginProcessor.h"
#include "support/FixtureReader.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace
{
using namespace tavelorn::test;

constexpr int blockSize = 512;
constexpr double drainIntervalSeconds = 0.05; // the service's timer period
// A note must be observed once its sustained stretches, each at least this long, ...
constexpr double minStretchSeconds = 0.2;
// ... add up to this much.
constexpr double minSustainedSeconds = 0.7;

int midiOf(double hz)
{
    // Nearest MIDI number for a frequency, with 440 Hz as 69. For example, 55 Hz gives 69 + 12 *
    // log2(0.125) = 69 - 36 = 33.
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)));
}

struct Expectation
{
    std::set<int> mustObserve; // sustained long enough and inside the map
    std::set<int> sounded;     // every note that sounded, including the way through slides
    std::set<int> played;      // the notes of "note" rows
    // Seconds per note summed over only those note regions at least minStretchSeconds long.
    std::map<int, double> sustainedSeconds;
};

Expectation expectationFrom(const std::vector<TruthRegion>& regions, int midiLow, int midiHigh)
{
    Expectation e;
    for (const auto& region : regions)
    {
        if (region.kind == "note")
        {
            e.sounded.insert(region.midi);
            e.played.insert(region.midi);
            // A 0.15 s region adds nothing, while two 0.4 s regions add 0.8 s, enough for
            // minSustainedSeconds.
            if (region.seconds() >= minStretchSeconds)
                e.sustainedSeconds[region.midi] += region.seconds();
        }
        else if (region.kind == "slide")
        {
            const int from = midiOf(region.f0Hz);
            const int to = midiOf(region.f0EndHz);
            // Every note between a slide's start and end, in either direction, counts as sounded,
            // so observing a note a slide passed through is not reported as spurious.
            for (int m = std::min(from, to); m <= std::max(from, to); ++m)
                e.sounded.insert(m);
        }
    }
    // A note is required only if its total reaches minSustainedSeconds and it lies within midiLow
    // to midiHigh inclusive.
    for (const auto& [midi, seconds] : e.sustainedSeconds)
        if (seconds >= minSustainedSeconds && midi >= midiLow && midi <= midiHigh)
            e.mustObserve.insert(midi);
    return e;
}

// Plays a recording through the processor in blocks, draining the frames as the service's
// timer would, and returns the notes the monitor observed.
std::set<int> observedNotes(const MonoRecording& recording)
{
    TavelornAudioProcessor processor;
    EXPECT_TRUE(useLayout(processor, juce::AudioChannelSet::mono()));
    processor.prepareToPlay(recording.sampleRate, blockSize);

    const int total = recording.samples.getNumSamples();
    // Samples between drains, e.g. 2400 at 48 kHz. A drain happens after the block that reaches
    // the count, so with 512-sample blocks it comes every 2560 samples.
    const int drainEvery = static_cast<int>(drainIntervalSeconds * recording.sampleRate);
    juce::AudioBuffer<float> buffer(1, blockSize);
    int sinceDrain = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min(blockSize, total - start);
        // The last block may be shorter than blockSize. Resizing without reallocating makes
        // process see only the n real samples.
        buffer.setSize(1, n, false, false, true);
        buffer.copyFrom(0, 0, recording.samples, 0, start, n);
        process(processor, buffer);
        sinceDrain += n;
        if (sinceDrain >= drainEvery)
        {
            processor.monitorService.drainFrames();
            sinceDrain = 0;
        }
    }
    // A last drain collects the frames produced after the final periodic one.
    processor.monitorService.drainFrames();

    const auto& store = processor.monitorService.store;
    const auto map = store.computeMap();
    std::set<int> observed;
    // Map index i stands for note midiLow + i of the store's own configuration.
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].observed)
            observed.insert(store.config().midiLow + static_cast<int>(i));
    return observed;
}

class MonitorFixture : public testing::TestWithParam<const char*>
{
};

// End to end on recorded bass: every note sustained long enough is observed with its MIDI
// number, and nothing that never sounded is.
TEST_P(MonitorFixture, ObservesTheSustainedNotesAndNothingElse)
{
    const auto directory = fixturesDirectory().getChildFile("bass");
    const auto wav = directory.getChildFile(juce::String(GetParam()) + ".wav");
    const auto csv = directory.getChildFile(juce::String(GetParam()) + ".csv");
    // A missing fixture fails the test instead of skipping it, so a lost file cannot go unnoticed.
    if (!wav.existsAsFile() || !csv.existsAsFile())
        FAIL() << "fixture missing: " << wav.getFullPathName();

    const auto recording = readMonoWav(wav);
    ASSERT_TRUE(recording.hasData());
    const auto regions = readGroundTruth(csv);
    ASSERT_FALSE(regions.empty());

    const tavelorn::monitor::MonitorConfig config;
    const auto expected = expectationFrom(regions, config.midiLow, config.midiHigh);
    const auto observed = observedNotes(recording);

    int found = 0;
    for (const int note : expected.mustObserve)
    {
        const bool seen = observed.count(note) > 0;
        found += seen ? 1 : 0;
        EXPECT_TRUE(seen) << "note " << note << " sustained " << expected.sustainedSeconds.at(note)
                          << " s was not observed";
    }
    int spurious = 0;
    int shorter = 0;
    int inSlides = 0;
    for (const int note : observed)
    {
        const bool sounded = expected.sounded.count(note) > 0;
        spurious += sounded ? 0 : 1;
        // shorter counts played notes observed without being required, and inSlides counts notes
        // crossed only in slides. Both are allowed and only reported.
        shorter += expected.played.count(note) > 0 && expected.mustObserve.count(note) == 0 ? 1 : 0;
        inSlides += sounded && expected.played.count(note) == 0 ? 1 : 0;
        EXPECT_TRUE(sounded) << "note " << note << " observed but never played";
    }
    std::cout << "[ monitor  ] " << GetParam() << ": sustained notes observed " << found << "/"
              << expected.mustObserve.size() << "; also observed: " << shorter
              << " shorter played notes, " << inSlides << " notes passed in slides, " << spurious
              << " never played\n";
}

// Each name selects the WAV and CSV with that base name in the fixtures' bass folder.
INSTANTIATE_TEST_SUITE_P(Bass, MonitorFixture,
                         testing::Values("dev01_acoustic_walk", "dev02_finger_riff_noise",
                                         "dev03_pick_pedal_octaves", "dev04_fretless_slides",
                                         "dev05_slap1_riff_rumble", "dev06_slap2_staccato_run",
                                         "dev07_synth1_low_sustain", "dev08_synth2_runs",
                                         "dev09_finger_lowB_soft", "dev10_mixed_sparse"));

} // namespace
