#include "dsp/AnalysisChain.h"
#include "dsp/PitchTracker.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Frame-wise accuracy of the analysis chain's pitch estimate on rendered bass recordings
// with note-level ground truth. Each file runs at its own rate through the chain, one
// analysis per fed chunk; every estimate is stamped at the centre of its analysis frame.
namespace
{
using tavelorn::test::fixturesDirectory;
using tavelorn::test::readGroundTruth;
using tavelorn::test::readMonoWav;
using tavelorn::test::TruthRegion;

struct Frame
{
    double seconds = 0.0;
    tavelorn::dsp::PitchTracker::Estimate estimate;
};

// Counts over note frames (past the first 60 ms of their note) and unpitched frames.
struct Score
{
    int noteFrames = 0;
    int voicedFrames = 0;
    int grossErrors = 0;
    int octaveErrors = 0;
    int heldCorrect = 0;
    int noteFramesFromE1 = 0; // MIDI 28 and up
    int voicedFromE1 = 0;
    int grossFromE1 = 0;
    int silenceFrames = 0;
    int silenceVoiced = 0;
    int noiseFrames = 0;
    int noiseVoiced = 0;
    // What the engines act on: voiced with a confidence of at least 0.4.
    int noteConfident = 0;
    int silenceConfident = 0;
    int noiseConfident = 0;
    int strayNoteChanges = 0; // held note moved on the strength of a single analysis

    void add(const Score& s)
    {
        noteFrames += s.noteFrames;
        voicedFrames += s.voicedFrames;
        grossErrors += s.grossErrors;
        octaveErrors += s.octaveErrors;
        heldCorrect += s.heldCorrect;
        noteFramesFromE1 += s.noteFramesFromE1;
        voicedFromE1 += s.voicedFromE1;
        grossFromE1 += s.grossFromE1;
        silenceFrames += s.silenceFrames;
        silenceVoiced += s.silenceVoiced;
        noiseFrames += s.noiseFrames;
        noiseVoiced += s.noiseVoiced;
        noteConfident += s.noteConfident;
        silenceConfident += s.silenceConfident;
        noiseConfident += s.noiseConfident;
        strayNoteChanges += s.strayNoteChanges;
    }
};

constexpr double skipAfterOnsetSeconds = 0.06;
constexpr double grossErrorCents = 50.0;
constexpr int lowestTargetNote = 28;
constexpr float engineConfidence = 0.4f; // the harmonics engine adds nothing below it

bool confident(const tavelorn::dsp::PitchTracker::Estimate& e)
{
    return e.voiced && e.confidence >= engineConfidence;
}

double percent(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

std::vector<Frame> track(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    tavelorn::dsp::PitchTracker timing;
    timing.prepare(sampleRate);
    const int chunk = timing.hopSize() * timing.decimationFactor();
    const double frameCentreDelay = 0.5 * timing.frameLength() / timing.analysisRateHz();

    tavelorn::dsp::AnalysisChain chain;
    chain.prepare(sampleRate, chunk);
    std::vector<Frame> frames;
    std::vector<float> drain(4096);
    for (int start = 0; start + chunk <= audio.getNumSamples(); start += chunk)
    {
        const float* channel = audio.getReadPointer(0) + start;
        const juce::AudioBuffer<float> block(const_cast<float**>(&channel), 1, chunk);
        chain.process(block);
        while (chain.readAudioTap(drain.data(), 4096) > 0 ||
               chain.readAudioTap2(drain.data(), 4096) > 0)
        {
        }
        const double end = (start + chunk) / sampleRate;
        frames.push_back({end - frameCentreDelay, chain.currentNoteState()});
    }
    return frames;
}

const TruthRegion* regionAt(const std::vector<TruthRegion>& regions, double t)
{
    for (const auto& r : regions)
        if (t >= r.onsetSeconds && t < r.offsetSeconds)
            return &r;
    return nullptr;
}

Score score(const std::vector<TruthRegion>& regions, const std::vector<Frame>& frames)
{
    Score s;
    for (const auto& frame : frames)
    {
        const TruthRegion* region = regionAt(regions, frame.seconds);
        if (region == nullptr)
            continue;
        const auto& e = frame.estimate;
        if (region->kind == "silence" || region->kind == "noise")
        {
            const bool silence = region->kind == "silence";
            (silence ? s.silenceFrames : s.noiseFrames) += 1;
            (silence ? s.silenceVoiced : s.noiseVoiced) += e.voiced ? 1 : 0;
            (silence ? s.silenceConfident : s.noiseConfident) += confident(e) ? 1 : 0;
            continue;
        }
        if (region->kind != "note" || frame.seconds < region->onsetSeconds + skipAfterOnsetSeconds)
            continue;
        const bool fromE1 = region->midi >= lowestTargetNote;
        ++s.noteFrames;
        s.noteFramesFromE1 += fromE1 ? 1 : 0;
        s.heldCorrect += e.note == region->midi ? 1 : 0;
        s.noteConfident += confident(e) ? 1 : 0;
        if (!e.voiced || !(e.frequencyHz > 0.0f))
            continue;
        ++s.voicedFrames;
        s.voicedFromE1 += fromE1 ? 1 : 0;
        const double cents = 1200.0 * std::log2(e.frequencyHz / region->f0Hz);
        if (std::abs(cents) <= grossErrorCents)
            continue;
        ++s.grossErrors;
        s.grossFromE1 += fromE1 ? 1 : 0;
        const double octaves = std::round(cents / 1200.0);
        if (octaves != 0.0 && std::abs(cents - 1200.0 * octaves) <= grossErrorCents)
            ++s.octaveErrors;
    }

    // The held note may only move to a note that the analysis before also found.
    for (size_t i = 1; i < frames.size(); ++i)
    {
        const auto& before = frames[i - 1].estimate;
        const auto& now = frames[i].estimate;
        if (before.note >= 0 && now.note >= 0 && now.note != before.note &&
            static_cast<int>(std::round(before.midi)) != now.note)
            ++s.strayNoteChanges;
    }
    return s;
}

void writeEstimates(const std::string& dir, const juce::String& name,
                    const std::vector<Frame>& frames)
{
    std::ofstream out(dir + "/" + name.toStdString() + ".csv");
    out << "time_s,f0_hz,voiced,note,confidence\n";
    for (const auto& f : frames)
        out << f.seconds << "," << f.estimate.frequencyHz << "," << (f.estimate.voiced ? 1 : 0)
            << "," << f.estimate.note << "," << f.estimate.confidence << "\n";
}

void printRow(const std::string& name, const Score& s)
{
    std::cout << std::left << std::setw(26) << name << std::right << std::fixed
              << std::setprecision(1) << std::setw(7) << s.noteFrames << std::setw(8)
              << percent(s.grossErrors, s.voicedFrames) << std::setw(8)
              << percent(s.grossFromE1, s.voicedFromE1) << std::setw(8)
              << percent(s.octaveErrors, s.voicedFrames) << std::setw(8)
              << percent(s.voicedFrames, s.noteFrames) << std::setw(8)
              << percent(s.heldCorrect, s.noteFrames) << std::setw(9)
              << percent(s.silenceVoiced, s.silenceFrames) << std::setw(9)
              << percent(s.noiseVoiced, s.noiseFrames) << std::setw(8)
              << percent(s.noteConfident, s.noteFrames) << std::setw(8)
              << percent(s.silenceConfident, s.silenceFrames) << std::setw(8)
              << percent(s.noiseConfident, s.noiseFrames) << std::setw(6) << s.strayNoteChanges
              << "\n";
}

TEST(PitchAccuracy, BassRecordingsMeetTheTrackingTargets)
{
    const auto dir = fixturesDirectory().getChildFile("bass");
    if (!dir.isDirectory())
        FAIL() << "no bass fixtures at " << dir.getFullPathName();

    auto wavs = dir.findChildFiles(juce::File::findFiles, false, "*.wav");
    wavs.sort();
    ASSERT_FALSE(wavs.isEmpty());
    const char* csvDir = std::getenv("TAVELORN_PITCH_ESTIMATES_DIR");

    std::cout << std::left << std::setw(26) << "file" << std::right << std::setw(7) << "frames"
              << std::setw(8) << "GPE%" << std::setw(8) << "GPE28%" << std::setw(8) << "OCT%"
              << std::setw(8) << "VR%" << std::setw(8) << "NOTE%" << std::setw(9) << "FVsil%"
              << std::setw(9) << "FVnoise%" << std::setw(8) << "C-note" << std::setw(8) << "C-sil"
              << std::setw(8) << "C-noise" << std::setw(6) << "stray"
              << "\n";
    Score total;
    for (const auto& wav : wavs)
    {
        const auto recording = readMonoWav(wav);
        ASSERT_TRUE(recording.hasData()) << wav.getFileName();
        const auto& audio = recording.samples;
        const double rate = recording.sampleRate;
        const auto regions = readGroundTruth(wav.withFileExtension("csv"));
        ASSERT_FALSE(regions.empty()) << wav.getFileName();

        const auto frames = track(audio, rate);
        if (csvDir != nullptr)
            writeEstimates(csvDir, wav.getFileNameWithoutExtension(), frames);
        const Score s = score(regions, frames);
        printRow(wav.getFileNameWithoutExtension().toStdString(), s);
        total.add(s);
    }
    printRow("TOTAL", total);

    // Digital silence never voices, and the note hold never moves on one analysis alone.
    EXPECT_EQ(total.silenceVoiced, 0) << "voiced frames in digital silence";
    EXPECT_EQ(total.strayNoteChanges, 0) << "held note moved on a single analysis";

    // The harmonic check takes back most of what the difference search gets wrong on slap
    // bass (two or three periods where content lies below a weak fundamental): 2.7 % gross
    // errors and 1.7 % octave errors before it, 1.4 % and 0.3 % with it. What remains is
    // slap too: dev05 where the search settles on two of three periods, and dev06, whose
    // 80-150 ms slapped notes sound 45-120 cents sharp over their whole length (measured
    // offline), so frames near 50 cents fall either side of the tolerance.
    EXPECT_LT(percent(total.grossErrors, total.voicedFrames), 1.6) << "gross errors";
    EXPECT_LT(percent(total.grossFromE1, total.voicedFromE1), 2.0) << "gross errors from E1 up";
    EXPECT_LT(percent(total.octaveErrors, total.voicedFrames), 0.5) << "octave errors";
    EXPECT_GT(percent(total.voicedFrames, total.noteFrames), 99.0) << "voicing recall";
    EXPECT_GT(percent(total.heldCorrect, total.noteFrames), 94.5) << "held note right";
    // What the engines act on (voiced, confidence 0.4 or more): nearly every note frame,
    // hardly any noise frame, no silence frame.
    EXPECT_GE(percent(total.noteConfident, total.noteFrames), 97.0) << "notes the engines follow";
    EXPECT_LE(percent(total.noiseConfident, total.noiseFrames), 2.0) << "noise taken for notes";
    EXPECT_EQ(total.silenceConfident, 0) << "silence taken for notes";
}

} // namespace
