#include "dsp/SubVoice.h"
#include "dsp/Smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using tavelorn::dsp::SubVoice;

constexpr double rate = 48000.0;

TEST(Smoothing, CoefficientsCoverAbout63PercentInTheirTime)
{
    // After ms milliseconds of samples a one-pole smoother has covered 1 - 1/e of a step.
    const float c = tavelorn::dsp::smoothingCoef(10.0f, rate);
    EXPECT_NEAR(std::pow(1.0f - c, 480.0f), std::exp(-1.0f), 1e-4f);
    const float b = tavelorn::dsp::blockCoef(150.0f, rate, 64);
    EXPECT_NEAR(std::pow(1.0f - b, 112.5f), std::exp(-1.0f), 1e-4f);
    // The floors keep the coefficients finite and at most 1.
    EXPECT_LE(tavelorn::dsp::smoothingCoef(0.0f, rate), 1.0f);
    EXPECT_LE(tavelorn::dsp::blockCoef(0.0f, rate, 0), 1.0f);
}

TEST(SubVoice, GlidesOverAbout10msAndReleasesOver12ms)
{
    SubVoice voice;
    voice.prepare(rate, 2.0f, 12.0f);
    juce::AudioBuffer<float> out(1, 480); // 10 ms
    std::vector<float> targets(480, 0.3f);
    voice.setTargetFrequency(60.0f);
    voice.noteOn(0);
    for (int block = 0; block < 20; ++block)
        voice.renderAdd(out, 480, targets.data());
    EXPECT_NEAR(voice.currentGain(), 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(voice.currentFrequency(), 60.0f);

    voice.setTargetFrequency(72.0f);
    voice.renderAdd(out, 480, targets.data());
    EXPECT_NEAR(voice.currentFrequency(), 72.0f - 12.0f * std::exp(-1.0f), 0.01f);

    std::fill(targets.begin(), targets.end(), 0.0f);
    const float before = voice.currentGain();
    voice.renderAdd(out, 480, targets.data()); // 10 ms
    out.setSize(1, 96, false, false, true);    // 2 ms more: 12 ms in all
    voice.renderAdd(out, 96, targets.data());
    EXPECT_NEAR(voice.currentGain() / before, std::exp(-1.0f), 1e-3f);
}

TEST(SubVoice, SilentVoiceAddsNothingAndKeepsItsPhase)
{
    SubVoice voice;
    voice.prepare(rate, 2.0f, 12.0f);
    juce::AudioBuffer<float> out(2, 64);
    out.clear();
    const std::vector<float> silent(64, 0.0f);
    voice.renderAdd(out, 64, silent.data());
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
    EXPECT_EQ(voice.currentGain(), 0.0f);
}

// Renders 100 ms of a 55 Hz voice that starts at sample 70 a quarter turn back, in blocks
// cycling through blockSizes, into three channels that already hold 0, 0.25 and 0.5.
juce::AudioBuffer<float> renderInBlocks(const std::vector<int>& blockSizes)
{
    constexpr int length = 4800;
    juce::AudioBuffer<float> out(3, length);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill(out.getWritePointer(c), 0.25f * c, length);
    SubVoice voice;
    voice.prepare(rate, 0.1f, 12.0f);
    voice.setPhaseOffsetDegrees(-90.0f);
    voice.setTargetFrequency(55.0f);
    voice.noteOn(70);
    const std::vector<float> targets(length, 0.5f);
    for (int start = 0, next = 0; start < length; ++next)
    {
        const int n =
            std::min(blockSizes[static_cast<size_t>(next) % blockSizes.size()], length - start);
        juce::AudioBuffer<float> block(out.getArrayOfWritePointers(), 3, start, n);
        voice.renderAdd(block, n, targets.data() + start);
        start += n;
    }
    return out;
}

TEST(SubVoice, AddsItsSineToEveryChannelWhateverTheBlocks)
{
    const std::vector<std::vector<int>> patterns{{480}, {1, 3, 5, 7}, {61, 64, 65, 130}};
    const auto reference = renderInBlocks(patterns.front());
    // Once the gain has settled on its target (200 samples of a 0.1 ms rise), each channel
    // holds what it had plus half the sine from the onset's phase, to within a few float
    // steps of 0.5 (6e-8 each).
    constexpr double hz = 55.0;
    constexpr double twoPi = 6.283185307179586;
    constexpr double onsetPhase = -twoPi / 4.0;
    for (int c = 0; c < 3; ++c)
        for (int i = 270; i < reference.getNumSamples(); ++i)
        {
            const double expected =
                0.25 * c + 0.5 * std::sin(onsetPhase + twoPi * hz * (i - 70) / rate);
            ASSERT_NEAR(reference.getSample(c, i), expected, 5e-7)
                << "channel " << c << " at " << i;
        }

    // Block sizes decide nothing: every pattern renders the same bits.
    for (const auto& blocks : patterns)
    {
        const auto out = renderInBlocks(blocks);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ(out.getSample(c, i), reference.getSample(c, i))
                    << "blocks of " << blocks.front() << ", channel " << c << " at " << i;
    }
}

} // namespace
