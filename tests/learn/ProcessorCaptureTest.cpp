#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace
{
using namespace tavelorn::test;
using tavelorn::learn::CaptureSegment;
using tavelorn::learn::CaptureState;
using tavelorn::learn::LearnResult;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Plays a 55 Hz sine (or silence) through the processor for the given time and drains the
// capture FIFOs as the service's timer would.
void play(TavelornAudioProcessor& processor, double seconds, float peak, int& position)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    const int blocks = static_cast<int>(seconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        fillSine(buffer, rate, 55.0, peak, position);
        position += blockSize;
        process(processor, buffer);
        if (b % 20 == 19)
        {
            processor.learnCapture.drainNow();
            processor.learnCapture.drainAutoNow();
        }
    }
    processor.learnCapture.drainNow();
    processor.learnCapture.drainAutoNow();
}

std::unique_ptr<TavelornAudioProcessor> preparedProcessor()
{
    auto processor = std::make_unique<TavelornAudioProcessor>();
    processor->learnCapture.stopTimer();
    processor->prepareToPlay(rate, blockSize);
    return processor;
}

TEST(ProcessorCapture, ManualCaptureRecordsTheDryMonoInput)
{
    const auto processor = preparedProcessor();
    setPlain(*processor, tavelorn::params::subEnabled, 1.0f); // the capture takes the dry input
    auto& capture = processor->learnCapture;
    EXPECT_DOUBLE_EQ(capture.sampleRate(), rate);
    capture.recordNew();
    int position = 0;
    play(*processor, 1.0, 0.5f, position);
    capture.pause();
    ASSERT_EQ(capture.numSegments(), 1);
    const auto& samples = capture.segments()[0].samples;
    ASSERT_EQ(static_cast<int>(samples.size()), position);
    // The mono mix of two channels a quarter turn apart: a sine of peak 0.5 / sqrt(2).
    double sumSquares = 0.0;
    for (size_t i = samples.size() / 2; i < samples.size(); ++i)
        sumSquares += samples[i] * samples[i];
    const double rms = std::sqrt(sumSquares / static_cast<double>(samples.size() / 2));
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 0.01);
    EXPECT_FALSE(capture.autoCollecting()); // a manual capture keeps the automatic one off
}

TEST(ProcessorCapture, AutoCollectionStartsAfterTwoSecondsOfPlayingAndStopsAfterThreeQuiet)
{
    const auto processor = preparedProcessor();
    auto& capture = processor->learnCapture;
    int position = 0;
    play(*processor, 1.9, 0.5f, position);
    EXPECT_FALSE(capture.autoCollecting());
    EXPECT_EQ(capture.autoSeconds(), 0.0);
    play(*processor, 3.0, 0.5f, position);
    EXPECT_TRUE(capture.autoCollecting());
    // Collected from the block that reached 2 s of playing on.
    EXPECT_NEAR(capture.autoSeconds(), 4.9 - 2.0, 0.03);

    play(*processor, 2.9, 0.0f, position); // quiet, still collecting
    EXPECT_TRUE(capture.autoCollecting());
    play(*processor, 0.5, 0.0f, position);
    EXPECT_FALSE(capture.autoCollecting());
    // 3 s of quiet after the playing; the input's DC blocker rings out over the first
    // blocks of silence (about 0.1 s above the playing floor), which still count as playing.
    const double collected = capture.autoSeconds();
    EXPECT_GE(collected, 2.9 + 3.0 - 0.01);
    EXPECT_LE(collected, 2.9 + 3.0 + 0.15);
    play(*processor, 1.0, 0.5f, position);
    EXPECT_DOUBLE_EQ(capture.autoSeconds(), collected);
}

// What counts as playing for the automatic capture: a stopped transport is quiet, a host
// that gives no position (or no play head at all) is taken as playing, and the dry mono
// input must peak above 0.001.
struct FixedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

TEST(ProcessorCapture, PlayingMeansATransportThatRunsAndAPeakAboveTheFloor)
{
    enum class Head
    {
        none,
        withoutPosition,
        playing,
        stopped
    };
    struct Case
    {
        const char* what;
        Head head;
        float inputPeak; // the mono mix of the two channels peaks at 0.707 of it
        bool collecting;
    };
    const Case cases[] = {
        {"no play head", Head::none, 0.5f, true},
        {"a play head without a position", Head::withoutPosition, 0.5f, true},
        {"transport playing", Head::playing, 0.5f, true},
        {"transport stopped", Head::stopped, 0.5f, false},
        {"mono peak 0.00092", Head::none, 0.0013f, false},
        {"mono peak 0.00113", Head::none, 0.0016f, true},
    };
    for (const auto& c : cases)
    {
        const auto processor = preparedProcessor();
        FixedPlayHead head;
        if (c.head == Head::playing || c.head == Head::stopped)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying(c.head == Head::playing);
            head.position = info;
        }
        if (c.head != Head::none)
            processor->setPlayHead(&head);
        int position = 0;
        play(*processor, 3.0, c.inputPeak, position);
        EXPECT_EQ(processor->learnCapture.autoCollecting(), c.collecting) << c.what;
        processor->setPlayHead(nullptr);
    }
}

TEST(ProcessorCapture, NoAutoCollectionWhileRecordingOrSwitchedOff)
{
    const auto processor = preparedProcessor();
    auto& capture = processor->learnCapture;
    int position = 0;
    capture.setAutoEnabled(false);
    play(*processor, 3.0, 0.5f, position);
    EXPECT_FALSE(capture.autoCollecting());
    capture.setAutoEnabled(true);
    capture.recordNew();
    play(*processor, 3.0, 0.5f, position);
    EXPECT_FALSE(capture.autoCollecting());
    EXPECT_EQ(capture.autoSeconds(), 0.0);
    capture.resetCapture();
    play(*processor, 2.5, 0.5f, position);
    EXPECT_TRUE(capture.autoCollecting());
}

// Storage the processor is built in, so that after its destruction the memory can be
// marked and checked: a late delivery that reached the dead service would write into it.
struct alignas(TavelornAudioProcessor) ProcessorStorage
{
    unsigned char bytes[sizeof(TavelornAudioProcessor)];
};

TEST(ProcessorCapture, ProcessorDestroyedWhileAnAutoAnalysisRuns)
{
    auto storage = std::make_unique<ProcessorStorage>();
    auto* processor = new (storage->bytes) TavelornAudioProcessor();
    processor->learnCapture.stopTimer();
    processor->prepareToPlay(rate, blockSize);

    std::atomic<bool> started{false};
    processor->learnCapture.setAutoAnalysis(
        [&started](const tavelorn::learn::CompactRing& ring, double sampleRate,
                   const std::atomic<bool>& cancel)
        {
            started = true;
            auto result = tavelorn::learn::analyzeRing(ring, sampleRate, &cancel);
            // Slow on purpose: the processor goes away before the delivery is posted.
            for (int i = 0; i < 1000 && !cancel; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return result;
        });
    int position = 0;
    play(*processor, 22.5, 0.5f, position);
    processor->learnCapture.maybeStartAutoAnalysis();
    ASSERT_TRUE(processor->learnCapture.autoAnalysisRunning());
    while (!started)
        std::this_thread::yield();

    processor->~TavelornAudioProcessor();
    std::memset(storage->bytes, 0x5A, sizeof(storage->bytes));
    dispatchPendingMessages();
    for (const auto byte : storage->bytes)
        ASSERT_EQ(byte, 0x5A);
}

} // namespace
