#include "learn/CorrectionTable.h"
#include "learn/LearnAnalysis.h"
#include "learn/LearnCaptureService.h"
#include "learn/MeasurementFile.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>

namespace
{
using namespace tavelorn::test;
using tavelorn::learn::analyzeCapture;
using tavelorn::learn::buildCorrectionTable;
using tavelorn::learn::CaptureSegment;
using tavelorn::learn::CorrectionConfig;
using tavelorn::learn::LearnResult;
using tavelorn::learn::ReferenceMode;
using tavelorn::sub::EnvelopeTemplate;

// A note must be observed once its sustained stretches, each at least this long, add up to
// this much (the monitor's own fixture rule: the analysis replays the same components).
constexpr double minStretchSeconds = 0.2;
constexpr double minSustainedSeconds = 0.7;
// A note counts towards its envelope bucket when it starts out of silence (nothing sounding
// for this long before it, so the envelope has fallen to the re-arm level) ...
constexpr double minGapBeforeSeconds = 0.15;
// ... and lasts long enough for the early pitch (measured from 30 to 150 ms).
constexpr double minNoteSeconds = 0.15;
// ... and is played with at least this velocity (loud against the level reference).
constexpr int minVelocity = 70;

int midiOf(double hz)
{
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)));
}

struct Expectation
{
    std::set<int> mustObserve;
    std::set<int> sounded; // every note that sounded, including the way through slides
    std::map<int, double> sustainedSeconds;
    std::array<int, EnvelopeTemplate::bucketCount> separateLoudNotes{};
};

Expectation expectationFrom(const std::vector<TruthRegion>& regions, int midiLow, int midiHigh)
{
    Expectation e;
    double lastSoundEnd = -1.0;
    for (size_t r = 0; r < regions.size(); ++r)
    {
        const auto& region = regions[r];
        if (region.kind == "note")
        {
            e.sounded.insert(region.midi);
            if (region.seconds() >= minStretchSeconds)
                e.sustainedSeconds[region.midi] += region.seconds();
            const bool separate = region.onsetSeconds - lastSoundEnd >= minGapBeforeSeconds;
            if (separate && region.seconds() >= minNoteSeconds && region.velocity >= minVelocity)
                ++e.separateLoudNotes[static_cast<size_t>(
                    EnvelopeTemplate::bucketFor(static_cast<float>(region.f0Hz)))];
        }
        else if (region.kind == "slide")
        {
            const int from = midiOf(region.f0Hz);
            const int to = midiOf(region.f0EndHz);
            for (int m = std::min(from, to); m <= std::max(from, to); ++m)
                e.sounded.insert(m);
        }
        if (region.kind == "note" || region.kind == "slide")
            lastSoundEnd = region.offsetSeconds;
    }
    for (const auto& [midi, seconds] : e.sustainedSeconds)
        if (seconds >= minSustainedSeconds && midi >= midiLow && midi <= midiHigh)
            e.mustObserve.insert(midi);
    return e;
}

class LearnFixture : public testing::TestWithParam<const char*>
{
};

TEST_P(LearnFixture, WholeFileAnalysisAgreesWithTheGroundTruth)
{
    const auto directory = fixturesDirectory().getChildFile("bass");
    const auto wav = directory.getChildFile(juce::String(GetParam()) + ".wav");
    const auto csv = directory.getChildFile(juce::String(GetParam()) + ".csv");
    if (!wav.existsAsFile() || !csv.existsAsFile())
        FAIL() << "fixture missing: " << wav.getFullPathName();

    const auto recording = readMonoWav(wav);
    ASSERT_TRUE(recording.hasData());
    const auto regions = readGroundTruth(csv);
    ASSERT_FALSE(regions.empty());

    CaptureSegment segment;
    segment.append(recording.samples.getReadPointer(0), recording.samples.getNumSamples(), 512);
    const auto result = analyzeCapture({segment}, recording.sampleRate);

    ASSERT_TRUE(result.hasData());
    EXPECT_GT(result.levelReference, 0.0f);
    EXPECT_DOUBLE_EQ(result.seconds, segment.seconds(recording.sampleRate));

    // Observed notes against the ground truth.
    const auto expected = expectationFrom(regions, 12, 48);
    std::set<int> observed;
    for (size_t i = 0; i < result.notes.size(); ++i)
        if (result.notes[i].observed)
            observed.insert(result.midiLow + static_cast<int>(i));
    int found = 0;
    for (const int note : expected.mustObserve)
    {
        const bool seen = observed.count(note) > 0;
        found += seen ? 1 : 0;
        EXPECT_TRUE(seen) << "note " << note << " sustained " << expected.sustainedSeconds.at(note)
                          << " s was not observed";
    }
    int spurious = 0;
    for (const int note : observed)
    {
        const bool sounded = expected.sounded.count(note) > 0;
        spurious += sounded ? 0 : 1;
        EXPECT_TRUE(sounded) << "note " << note << " observed but never played";
    }

    // The envelope: every bucket with two loud notes out of silence yields a valid curve,
    // in its own bucket or a lower one (slapped attacks may still read low; the test below
    // holds the other basses to their own bucket).
    const auto& curves = result.envelope.curves;
    for (int b = 0; b < EnvelopeTemplate::bucketCount; ++b)
    {
        const auto& curve = curves[static_cast<size_t>(b)];
        const int loudNotes = expected.separateLoudNotes[static_cast<size_t>(b)];
        if (loudNotes >= 2)
        {
            EXPECT_TRUE(std::any_of(curves.begin(), curves.begin() + b + 1,
                                    [](const auto& c) { return c.valid; }))
                << "bucket " << b << " has " << loudNotes << " separate loud notes";
        }
        if (curve.valid)
        {
            EXPECT_GE(curve.noteCount, 2);
            EXPECT_FLOAT_EQ(*std::max_element(curve.points.begin(), curve.points.end()), 1.0f);
        }
    }
    EXPECT_EQ(result.envelope.valid,
              std::any_of(result.envelope.curves.begin(), result.envelope.curves.end(),
                          [](const auto& c) { return c.valid; }));

    // The correction table built from it.
    const auto table = buildCorrectionTable(result, ReferenceMode::MedianOfPerformance,
                                            result.observedRange.second, CorrectionConfig{});
    ASSERT_TRUE(table.valid);
    ASSERT_EQ(table.notes.size(), result.notes.size());
    int filled = 0;
    for (size_t i = 0; i < table.notes.size(); ++i)
    {
        const auto& note = table.notes[i];
        EXPECT_GE(note.harmCorrection, -3.0f);
        EXPECT_LE(note.harmCorrection, 3.0f);
        if (note.observed)
            continue;
        // Filled from the nearest observed neighbours: their plain average, or the one.
        std::optional<float> below;
        std::optional<float> above;
        for (size_t j = i; j-- > 0;)
            if (table.notes[j].observed)
            {
                below = table.notes[j].harmCorrection;
                break;
            }
        for (size_t j = i + 1; j < table.notes.size(); ++j)
            if (table.notes[j].observed)
            {
                above = table.notes[j].harmCorrection;
                break;
            }
        const bool hasNeighbour = below.has_value() || above.has_value();
        EXPECT_EQ(note.interpolated, hasNeighbour);
        if (below && above)
        {
            EXPECT_FLOAT_EQ(note.harmCorrection, 0.5f * (*below + *above));
        }
        else if (hasNeighbour)
        {
            EXPECT_FLOAT_EQ(note.harmCorrection, below ? *below : *above);
        }
        filled += note.interpolated ? 1 : 0;
    }

    std::cout << "[ learn    ] " << GetParam() << ": sustained notes observed " << found << "/"
              << expected.mustObserve.size() << ", observed never played " << spurious
              << ", observed " << observed.size() << "; level ref " << result.levelReference
              << "; envelope buckets (valid/notes/expected):";
    for (int b = 0; b < EnvelopeTemplate::bucketCount; ++b)
    {
        const auto& curve = result.envelope.curves[static_cast<size_t>(b)];
        std::cout << " " << (curve.valid ? "V" : "-") << "/" << curve.noteCount << "/"
                  << expected.separateLoudNotes[static_cast<size_t>(b)];
    }
    std::cout << "; model dev mean " << result.modelDeviationMeanPhon << " max "
              << result.modelDeviationMaxPhon << " phon; correction ref " << table.referencePhon
              << " phon, spread " << table.phonSpreadBefore << " -> " << table.phonSpreadAfter
              << ", filled " << filled << "\n";
}

INSTANTIATE_TEST_SUITE_P(Bass, LearnFixture,
                         testing::Values("dev01_acoustic_walk", "dev02_finger_riff_noise",
                                         "dev03_pick_pedal_octaves", "dev04_fretless_slides",
                                         "dev05_slap1_riff_rumble", "dev06_slap2_staccato_run",
                                         "dev07_synth1_low_sustain", "dev08_synth2_runs",
                                         "dev09_finger_lowB_soft", "dev10_mixed_sparse"));

// Notes that start out of silence go to their own pitch bucket: a note's pitch is read from
// the tracker's frames that lie 30 to 150 ms into it. Read from the frames that ended there,
// which still held the silence before the note, the acoustic walk's and the mixed recording's
// notes of the middle register read an octave low and that bucket stayed empty.
TEST(LearnEnvelope, NotesAfterSilenceFillTheirOwnBucket)
{
    for (const char* name : {"dev01_acoustic_walk", "dev04_fretless_slides",
                             "dev07_synth1_low_sustain", "dev10_mixed_sparse"})
    {
        const auto directory = fixturesDirectory().getChildFile("bass");
        const auto recording = readMonoWav(directory.getChildFile(juce::String(name) + ".wav"));
        const auto regions = readGroundTruth(directory.getChildFile(juce::String(name) + ".csv"));
        ASSERT_TRUE(recording.hasData()) << name;
        CaptureSegment segment;
        segment.append(recording.samples.getReadPointer(0), recording.samples.getNumSamples(), 512);
        const auto result = analyzeCapture({segment}, recording.sampleRate);
        const auto expected = expectationFrom(regions, 12, 48);
        for (int b = 0; b < EnvelopeTemplate::bucketCount; ++b)
        {
            if (expected.separateLoudNotes[static_cast<size_t>(b)] >= 2)
            {
                EXPECT_TRUE(result.envelope.curves[static_cast<size_t>(b)].valid)
                    << name << " bucket " << b;
            }
        }
    }
}

// A measurement exported in a 44.1 kHz session and imported into a 48 kHz one is the same
// measurement: its stored analysis, and any analysis made again from its samples, at the
// file's rate (analysed at the session's rate every note read 1.47 semitones sharp). Audio
// of another rate is never added to it, and exporting it again keeps the file's rate.
TEST(LearnImport, AMeasurementKeepsItsOwnSampleRate)
{
    const auto wav = fixturesDirectory().getChildFile("bass/dev02_finger_riff_noise.wav");
    const auto recording = readMonoWav(wav);
    ASSERT_TRUE(recording.hasData()) << wav.getFullPathName();
    ASSERT_EQ(recording.sampleRate, 44100.0);
    CaptureSegment segment;
    segment.append(recording.samples.getReadPointer(0), recording.samples.getNumSamples(), 512);
    const auto original = analyzeCapture({segment}, recording.sampleRate);
    ASSERT_TRUE(original.isUsable());

    const juce::TemporaryFile exported(".tlmeas");
    ASSERT_TRUE(tavelorn::learn::measurementFile::save(exported.getFile(), 44100.0, {segment},
                                                       LearnResult{}));
    const auto loaded = tavelorn::learn::measurementFile::load(exported.getFile());
    ASSERT_TRUE(loaded.ok);

    tavelorn::learn::LearnCaptureService service;
    service.stopTimer();
    service.prepare(48000.0);
    // The file holds no analysis: the samples are analysed on import, at the file's rate.
    service.importCapture(loaded.segments, loaded.result, loaded.sampleRate);
    ASSERT_TRUE(service.hasAnalysis());
    EXPECT_EQ(service.analysis().observedRange, original.observedRange);
    EXPECT_EQ(service.analysis().midiLow, original.midiLow);
    EXPECT_NEAR(service.capturedSeconds(), segment.seconds(44100.0), 1e-9);
    EXPECT_EQ(service.captureSampleRate(), 44100.0);

    EXPECT_TRUE(service.captureAtOtherRate());
    service.addSegment();
    EXPECT_EQ(service.numSegments(), 1);
    EXPECT_EQ(service.state(), tavelorn::learn::CaptureState::Analyzed);

    // In a session at the file's own rate the capture takes new segments again.
    service.prepare(44100.0);
    EXPECT_FALSE(service.captureAtOtherRate());
    service.addSegment();
    EXPECT_EQ(service.numSegments(), 2);
}

} // namespace
