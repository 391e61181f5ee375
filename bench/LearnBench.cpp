#include "learn/LearnAnalysis.h"
#include "learn/LearnCaptureService.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <random>

namespace
{
using tavelorn::learn::CaptureSegment;

constexpr double rate = 48000.0;
constexpr double captureSeconds = 180.0; // the longest capture the service keeps

// A bass line of plucked notes 28 ... 50 (fundamental and three harmonics, 5 ms rise,
// 400 ms decay), 150 to 900 ms long with short gaps, over a faint noise floor.
CaptureSegment bassLine(double seconds)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> noteDist(28, 50);
    std::uniform_real_distribution<double> lengthDist(0.15, 0.9);
    std::uniform_real_distribution<float> noise(-1e-3f, 1e-3f);
    const auto total = static_cast<size_t>(seconds * rate);
    std::vector<float> x;
    x.reserve(total);
    while (x.size() < total)
    {
        const double hz = 440.0 * std::pow(2.0, (noteDist(random) - 69) / 12.0);
        const auto length = static_cast<size_t>(lengthDist(random) * rate);
        for (size_t i = 0; i < length && x.size() < total; ++i)
        {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.4);
            double sum = 0.0;
            for (int h = 1; h <= 4; ++h)
                sum += std::sin(2.0 * juce::MathConstants<double>::pi * hz * h * t) / h;
            x.push_back(static_cast<float>(0.4 * envelope * sum) + noise(random));
        }
        for (int i = 0; i < 2400 && x.size() < total; ++i)
            x.push_back(noise(random));
    }
    CaptureSegment segment;
    segment.append(x.data(), static_cast<int>(x.size()), 512);
    return segment;
}

// What Stop & Analyze costs the message thread for a full capture.
void BM_AnalyzeCapture180s(benchmark::State& state)
{
    const std::vector<CaptureSegment> segments{bassLine(captureSeconds)};
    for (auto _ : state)
        benchmark::DoNotOptimize(tavelorn::learn::analyzeCapture(segments, rate));
    state.SetLabel("180 s at 48 kHz");
}
BENCHMARK(BM_AnalyzeCapture180s)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bass recordings of the repository at 48 kHz, one after the other and looped to the
// length; empty when none is there.
CaptureSegment recordedBass(double seconds)
{
    juce::Array<juce::File> files;
    juce::File(TAVELORN_FIXTURES_DIR "/bass")
        .findChildFiles(files, juce::File::findFiles, false, "*.wav");
    files.sort();
    juce::WavAudioFormat wav;
    std::vector<float> line;
    for (const auto& file : files)
    {
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr || reader->sampleRate != rate || reader->numChannels != 1)
            continue;
        juce::AudioBuffer<float> audio(1, static_cast<int>(reader->lengthInSamples));
        reader->read(&audio, 0, audio.getNumSamples(), 0, true, false);
        line.insert(line.end(), audio.getReadPointer(0),
                    audio.getReadPointer(0) + audio.getNumSamples());
    }
    CaptureSegment segment;
    if (line.empty())
        return segment;
    const auto total = static_cast<size_t>(seconds * rate);
    std::vector<float> x;
    x.reserve(total);
    while (x.size() < total)
        x.insert(x.end(), line.begin(),
                 line.begin() +
                     static_cast<std::ptrdiff_t>(std::min(line.size(), total - x.size())));
    segment.append(x.data(), static_cast<int>(x.size()), 512);
    return segment;
}

// The same on real playing: the 48 kHz bass recordings looped to 180 s.
void BM_AnalyzeRecordedBass180s(benchmark::State& state)
{
    const std::vector<CaptureSegment> segments{recordedBass(captureSeconds)};
    if (segments.front().samples.empty())
    {
        state.SkipWithError("no 48 kHz bass recordings in the fixtures");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tavelorn::learn::analyzeCapture(segments, rate));
    state.SetLabel("180 s of recorded bass at 48 kHz");
}
BENCHMARK(BM_AnalyzeRecordedBass180s)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a copy of the full automatic ring costs, decoded to floats (the background analysis
// reads the ring itself, a block at a time).
void BM_AutoSnapshotFullRing(benchmark::State& state)
{
    tavelorn::learn::LearnCaptureService service(tavelorn::learn::LearnConfig{});
    service.stopTimer();
    service.prepare(rate);
    std::vector<float> block(16384, 0.1f);
    const auto ringSamples = static_cast<int>(captureSeconds * rate);
    for (int written = 0; written < ringSamples + 16384; written += 16384)
    {
        service.pushAutoAudio(block.data(), 16384);
        service.drainAutoNow();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(service.autoSnapshot());
}
BENCHMARK(BM_AutoSnapshotFullRing)->Unit(benchmark::kMillisecond);

} // namespace
