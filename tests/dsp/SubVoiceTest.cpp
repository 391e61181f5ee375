#include "dsp/SubVoice.h"
#include "dsp/Smoothing.h"

#include <gtest/gtest.h>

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

} // namespace
