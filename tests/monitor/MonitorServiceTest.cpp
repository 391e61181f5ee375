#include "monitor/MonitorService.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace tavelorn::test;
using tavelorn::dsp::AnalysisChain;
using tavelorn::dsp::AnalysisFrame;
using tavelorn::monitor::MonitorService;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerFrame = 4080; // one 85 ms analysis window at 48 kHz

// Runs seconds of a 55 Hz sine (MIDI 33) or of silence through the chain, without draining.
void analyse(AnalysisChain& chain, double seconds, float peak, int& position)
{
    juce::AudioBuffer<float> buffer(1, blockSize);
    const int blocks = static_cast<int>(seconds * rate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        fillSine(buffer, rate, 55.0, peak, position);
        position += blockSize;
        chain.process(buffer);
    }
}

TEST(MonitorService, TimerRunsAt20HzFromConstruction)
{
    AnalysisChain chain;
    const MonitorService service(chain);
    EXPECT_TRUE(service.isTimerRunning());
    EXPECT_EQ(service.getTimerInterval(), 50);

    const TavelornAudioProcessor processor;
    EXPECT_TRUE(processor.monitorService.isTimerRunning());
}

// More frames than one read of 64 are waiting: a drain takes them all, in order.
TEST(MonitorService, DrainEmptiesTheFrameFifoIntoTheStore)
{
    AnalysisChain chain;
    chain.prepare(rate, blockSize);
    MonitorService service(chain);
    EXPECT_FALSE(service.hasRecentSignal());
    EXPECT_EQ(service.lastFrame().totalDb, -120.0f);

    int position = 0;
    const double seconds = 100 * samplesPerFrame / rate;
    analyse(chain, seconds, 0.5f, position);
    service.drainFrames();

    const auto last = service.lastFrame();
    EXPECT_TRUE(service.hasRecentSignal());
    EXPECT_NEAR(last.activeSeconds, 99 * 0.085, 0.1); // the clock reached the newest frame
    EXPECT_EQ(last.note, 33);
    EXPECT_TRUE(service.store.hasData());
    EXPECT_NEAR(service.store.analyzedSeconds(), last.activeSeconds, 0.5);
    const auto map = service.store.computeMap();
    EXPECT_TRUE(map[33 - 12].observed);
    EXPECT_GT(map[33 - 12].seconds, 7.0);

    AnalysisFrame unused[1];
    EXPECT_EQ(chain.readFrames(unused, 1), 0);

    // Silence: the last frame drops below the gate, the history stays.
    analyse(chain, 1.0, 0.0f, position);
    service.drainFrames();
    EXPECT_FALSE(service.hasRecentSignal());
    EXPECT_TRUE(service.store.hasData());
}

// Through the processor, draining as the timer would: half a minute of silence leaves a
// 10 s history untouched, because only audible time moves the clock; 12 s of new playing
// then pushes the first note out.
TEST(MonitorService, SilenceDoesNotAgeTheHistory)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, blockSize);
    processor.setPreferredHistorySeconds(10.0f);
    auto& service = processor.monitorService;
    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    const auto play = [&](double seconds, double hz, float peak)
    {
        const int blocks = static_cast<int>(seconds * rate / blockSize);
        for (int b = 0; b < blocks; ++b, position += blockSize)
        {
            fillSine(buffer, rate, hz, peak, position);
            process(processor, buffer);
            if (b % 5 == 4) // about every 50 ms
                service.drainFrames();
        }
        service.drainFrames();
    };
    const auto secondsOf = [&](int note)
    { return service.store.computeMap()[static_cast<size_t>(note - 12)].seconds; };

    play(3.0, 55.0, 0.5f); // MIDI 33
    play(1.0, 55.0, 0.0f); // the note's last windows reach the store
    const double played = secondsOf(33);
    ASSERT_GT(played, 2.0);
    play(30.0, 55.0, 0.0f);
    EXPECT_EQ(secondsOf(33), played);

    play(12.0, 82.40689, 0.5f); // MIDI 40
    EXPECT_EQ(secondsOf(33), 0.0);
    EXPECT_GT(secondsOf(40), 9.0);
    EXPECT_LE(service.store.analyzedSeconds(), 10.0);
}

TEST(MonitorService, ResetEmptiesTheStoreNowAndTheRingsAtTheNextBlock)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int b = 0; b < 200; ++b)
    {
        fillSine(buffer, rate, 55.0, 0.5f, b * blockSize);
        process(processor, buffer);
    }
    auto& service = processor.monitorService;
    service.drainFrames();
    ASSERT_TRUE(service.store.hasData());

    service.resetMonitor();
    EXPECT_FALSE(service.store.hasData());
    for (const auto* ring : {&service.inputWaveforms, &service.outputWaveforms})
        for (const auto& slot : ring->snapshot().slots)
            EXPECT_FALSE(slot.used);

    // The note keeps sounding: no onset, so the rings stay empty after the next block.
    fillSine(buffer, rate, 55.0, 0.5f, 200 * blockSize);
    process(processor, buffer);
    for (const auto* ring : {&service.inputWaveforms, &service.outputWaveforms})
        for (const auto& slot : ring->snapshot().slots)
            EXPECT_FALSE(slot.used);
}

// The processor feeds both rings from the same note state: the dry input and the processed
// mix show the same note, and with every engine off the same waveform.
TEST(MonitorService, ProcessorFeedsBothRingsWithTheSameNotes)
{
    TavelornAudioProcessor processor;
    ASSERT_TRUE(useLayout(processor, juce::AudioChannelSet::mono()));
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(1, blockSize);
    int position = 0;
    for (const double hz : {55.0, 82.40689})
        for (int b = 0; b < 100; ++b, position += blockSize)
        {
            fillSine(buffer, rate, hz, 0.5f, position);
            process(processor, buffer);
        }

    const auto input = processor.monitorService.inputWaveforms.snapshot();
    const auto output = processor.monitorService.outputWaveforms.snapshot();
    EXPECT_EQ(input.slots[6].note, 33);
    EXPECT_EQ(input.slots[7].note, 40);
    for (size_t s = 0; s < input.slots.size(); ++s)
    {
        const auto& in = input.slots[s];
        const auto& out = output.slots[s];
        EXPECT_EQ(in.used, out.used);
        EXPECT_EQ(in.note, out.note);
        EXPECT_EQ(in.bucketCount, out.bucketCount);
        // The dry input went through the DC blocker, which shifts a 55 Hz sine's phase by a
        // few degrees: single buckets differ, the picture's peaks do not.
        const auto peak = [](const auto& values, int count)
        { return *std::max_element(values.begin(), values.begin() + count); };
        if (in.bucketCount > 0)
        {
            EXPECT_NEAR(peak(in.maxValues, in.bucketCount), peak(out.maxValues, out.bucketCount),
                        0.01f);
        }
    }
    EXPECT_EQ(input.slots[7].bucketCount, 128);
    EXPECT_GT(input.slots[7].maxValues[100], 0.45f);
}

TEST(MonitorService, PreferencesReachTheStoreClamped)
{
    TavelornAudioProcessor processor;
    processor.setPreferredHistorySeconds(5.0f);
    processor.setPreferredAssumedSpl(200.0f);
    const auto& config = processor.monitorService.store.config();
    EXPECT_EQ(config.historySeconds, 10.0f);
    EXPECT_EQ(config.assumedSplAt0Dbfs, 130.0f);
    // The tree keeps what was asked for.
    EXPECT_EQ(processor.preferredHistorySeconds(), 5.0f);
    EXPECT_EQ(processor.preferredAssumedSpl(), 200.0f);
}

TEST(MonitorService, LoadedStatePushesThePreferencesIntoTheStore)
{
    TavelornAudioProcessor saved;
    saved.setPreferredHistorySeconds(900.0f);
    saved.setPreferredAssumedSpl(92.0f);
    juce::MemoryBlock state;
    saved.getStateInformation(state);

    TavelornAudioProcessor loaded;
    loaded.monitorService.store.setHistorySeconds(60.0f);
    loaded.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(loaded.monitorService.store.config().historySeconds, 900.0f);
    EXPECT_EQ(loaded.monitorService.store.config().assumedSplAt0Dbfs, 92.0f);

    // A state without the preferences brings back the defaults.
    TavelornAudioProcessor fresh;
    juce::MemoryBlock freshState;
    fresh.getStateInformation(freshState);
    loaded.setStateInformation(freshState.getData(), static_cast<int>(freshState.getSize()));
    EXPECT_EQ(loaded.monitorService.store.config().historySeconds, 300.0f);
    EXPECT_EQ(loaded.monitorService.store.config().assumedSplAt0Dbfs, 105.0f);
}

} // namespace
