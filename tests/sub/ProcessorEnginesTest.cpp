/*
 * Drives the full processor with a steady 55 Hz sine and checks what the sub and harmonics engines
 * publish through their snapshots. Each test builds a fresh processor and sets parameters with
 * setPlain before prepareToPlay. It then feeds 64-sample stereo blocks. playNote carries the
 * sample position across calls, so consecutive notes stay phase-continuous.
 */
#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

constexpr double rate = 48000.0;
constexpr int block = 64;

// Plays a steady 55 Hz bass note through the processor for the given time.
void playNote(TavelornAudioProcessor& processor, double seconds, int& position)
{
    juce::AudioBuffer<float> buffer(2, block);
    // One second at 48 kHz gives 48000 / 64 = 750 blocks; the count truncates, so any fraction of
    // a block is dropped.
    for (int b = 0; b < static_cast<int>(seconds * rate / block); ++b)
    {
        fillSine(buffer, rate, 55.0, 0.4f, position);
        position += block;
        process(processor, buffer);
    }
}

TEST(ProcessorEngines, SubAndHarmonicsRunInTheirSlotsWithTheirParameters)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::subEnabled, 1.0f);
    setPlain(processor, p::harmEnabled, 1.0f);
    // The snapshot checks below expect this setting to give the octave-down voice alone: octaveMix
    // 1 at 55 / 2 = 27.5 Hz.
    setPlain(processor, p::subOctave, 2.0f); // "-1"
    // 55 Hz lies between these profile bounds of 40 and 80 Hz, so the note falls in the sub's
    // range.
    setPlain(processor, p::profileLowHz, 40.0f);
    setPlain(processor, p::profileSubUpperHz, 80.0f);
    processor.prepareToPlay(rate, block);
    int position = 0;
    playNote(processor, 1.0, position);

    const auto sub = processor.subEngine.snapshot();
    EXPECT_TRUE(sub.active);
    EXPECT_NEAR(sub.detectedHz, 55.0f, 1.0f);
    EXPECT_FLOAT_EQ(sub.octaveMix, 1.0f);
    EXPECT_NEAR(sub.octaveDownHz, 27.5f, 0.5f);
    EXPECT_GT(sub.outputGain, 0.0f);
    const auto harm = processor.harmEngine.snapshot();
    // The second harmonic of 55 Hz is 2 x 55 = 110 Hz.
    EXPECT_NEAR(harm.harmonic2Hz, 110.0f, 2.0f);

    // Bypass switches both off: they release and report nothing generated.
    setPlain(processor, p::bypass, 1.0f);
    // 0.2 s is 150 blocks, after which both engines must report themselves inactive.
    playNote(processor, 0.2, position);
    EXPECT_FALSE(processor.subEngine.snapshot().active);
    EXPECT_EQ(processor.subEngine.snapshot().reason, tavelorn::sub::SubReason::NoNote);
    EXPECT_FALSE(processor.harmEngine.snapshot().active);
}

TEST(ProcessorEngines, LearnAppliedFollowsTheSubEnginesReference)
{
    TavelornAudioProcessor processor;
    EXPECT_FALSE(processor.isLearnApplied());
    // A reference of 0.2 counts as applied and 0 clears it again; the clip threshold stays at
    // 0.999 through both changes.
    processor.subEngine.setLearnedReference(0.2f);
    EXPECT_TRUE(processor.isLearnApplied());
    processor.subEngine.setLearnedReference(0.0f);
    EXPECT_FALSE(processor.isLearnApplied());
    EXPECT_FLOAT_EQ(processor.subEngine.config().clipThreshold, 0.999f);
}

TEST(ProcessorEngines, NonFiniteInputLeavesTheEnginesHealthy)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::subEnabled, 1.0f);
    setPlain(processor, p::harmEnabled, 1.0f);
    processor.prepareToPlay(rate, block);
    int position = 0;
    playNote(processor, 0.3, position);

    juce::AudioBuffer<float> buffer(2, block);
    // Ten blocks in which every even sample is NaN and every odd one is infinity, on both
    // channels.
    for (int b = 0; b < 10; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i,
                                 i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                            : std::numeric_limits<float>::infinity());
        process(processor, buffer);
    }
    // The dry input passes as it is, but what the engines add stays finite.
    juce::AudioBuffer<float> clean(2, block);
    // 50 clean blocks, about 67 ms, continue the sine from where playNote stopped; only channel 0
    // is checked in each block.
    for (int b = 0; b < 50; ++b)
    {
        fillSine(clean, rate, 55.0, 0.4f, position);
        position += block;
        process(processor, clean);
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE(std::isfinite(clean.getSample(0, i)));
    }
    EXPECT_TRUE(std::isfinite(processor.subEngine.snapshot().outputGain));
    EXPECT_TRUE(std::isfinite(processor.harmEngine.snapshot().outputGain));
}

} // namespace
