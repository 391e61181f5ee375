/*
 * Checks an analyzer that cuts a mono stream into fixed windows and, as each window ends, passes a
 * Levels value to onLevels. The value holds the window's total level, band levels and the levels
 * at the note's fundamental and second and third harmonics in dB, with -120 as the floor. The note
 * comes from setNoteFrequency and tunes Goertzel bins. The tests cover window length per rate,
 * silence, the band split of a bass sine, harmonic levels, the 1 % threshold for retuning the bins
 * and recovery after NaN input.
 */
#include "dsp/EnergyAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tavelorn::dsp::EnergyAnalyzer;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Sums sines at f0, 2·f0, 3·f0… with the given peaks, all starting at phase zero on sample 0.
std::vector<float> partials(double rate, int n, double f0, std::initializer_list<float> peaks)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        double sum = 0.0;
        int k = 1;
        for (const float peak : peaks)
            sum += peak * std::sin(twoPi * f0 * k++ * i / rate);
        x[static_cast<size_t>(i)] = static_cast<float>(sum);
    }
    return x;
}

struct Collector
{
    std::vector<EnergyAnalyzer::Levels> windows;
    void attach(EnergyAnalyzer& analyzer)
    {
        // The callback captures the collector, which therefore must outlive any processing that
        // can call it. Each finished window appends one entry.
        analyzer.onLevels = [this](const EnergyAnalyzer::Levels& l) { windows.push_back(l); };
    }
};

TEST(EnergyAnalyzer, WindowIs85ms)
{
    EnergyAnalyzer analyzer;
    // 85 ms: 48 kHz gives 4080 and 44.1 kHz gives 3748.5 rounded to 3749. A rate of 0 gets the 48
    // kHz length, and 2 kHz gets 256 rather than 170.
    for (const auto& [rate, length] : {std::pair{48000.0, 4080}, std::pair{44100.0, 3749},
                                       std::pair{0.0, 4080}, std::pair{2000.0, 256}})
    {
        analyzer.prepare(rate);
        EXPECT_EQ(analyzer.windowSamples(), length) << rate;
    }
}

TEST(EnergyAnalyzer, SilenceReadsTheFloor)
{
    EnergyAnalyzer analyzer;
    analyzer.prepare(48000.0);
    Collector c;
    c.attach(analyzer);
    const std::vector<float> silence(4080, 0.0f);
    analyzer.setNoteFrequency(55.0f);
    analyzer.processBlock(silence.data(), 4080);
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    for (const float db :
         {w.totalDb, w.subDb, w.lowDb, w.midDb, w.fundamentalDb, w.harmonic2Db, w.harmonic3Db})
        EXPECT_EQ(db, -120.0f);
    // The window's length in seconds, 4080 / 48000.
    EXPECT_DOUBLE_EQ(w.seconds, 0.085);
}

TEST(EnergyAnalyzer, FullScaleBassSineLandsInTheSubBand)
{
    EnergyAnalyzer analyzer;
    analyzer.prepare(48000.0);
    Collector c;
    c.attach(analyzer);
    analyzer.setNoteFrequency(55.0f);
    // Four windows; only the last is checked, once the band filters have settled.
    const auto x = partials(48000.0, 4080 * 4, 55.0, {1.0f});
    analyzer.processBlock(x.data(), static_cast<int>(x.size()));
    ASSERT_EQ(c.windows.size(), 4u);
    const auto& w = c.windows.back();
    EXPECT_NEAR(w.totalDb, -3.01f, 0.05f);
    // Both band edges take about 1 dB at 55 Hz.
    EXPECT_NEAR(w.subDb, w.totalDb - 1.0f, 0.5f);
    EXPECT_LT(w.lowDb, w.totalDb - 6.0f);
    EXPECT_LT(w.midDb, w.totalDb - 20.0f);
    // 4.7 periods per window: the bin's leakage stays within a few tenths of a dB.
    EXPECT_NEAR(w.fundamentalDb, -3.01f, 0.5f);
    // The bins are not windowed: a partial period leaks into the neighbouring bins.
    EXPECT_LT(w.harmonic2Db, -20.0f);
}

TEST(EnergyAnalyzer, PartialLevelsFollowTheHarmonics)
{
    EnergyAnalyzer analyzer;
    analyzer.prepare(48000.0);
    Collector c;
    c.attach(analyzer);
    // Five whole periods in a window, so the bins do not leak into each other.
    const double f0 = 48000.0 * 5 / 4080;
    analyzer.setNoteFrequency(static_cast<float>(f0));
    const auto x = partials(48000.0, 4080, f0, {0.5f, 0.25f, 0.125f});
    analyzer.processBlock(x.data(), 4080);
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    // A sine's mean square in dB: peak 0.5 gives 0.125, about -9.03 dB.
    const auto level = [](float peak) { return 10.0f * std::log10(0.5f * peak * peak); };
    EXPECT_NEAR(w.fundamentalDb, level(0.5f), 0.1f);
    EXPECT_NEAR(w.harmonic2Db, level(0.25f), 0.1f);
    EXPECT_NEAR(w.harmonic3Db, level(0.125f), 0.1f);
}

TEST(EnergyAnalyzer, BinsRestartOnlyWhenTheNoteMovesMoreThanOnePercent)
{
    EnergyAnalyzer analyzer;
    analyzer.prepare(48000.0);
    analyzer.setNoteFrequency(55.0f);
    // 55.5 is within 1 % of 55, so the bins keep 55; 56 is 1.8 % away and is taken. Zero clears
    // the note.
    analyzer.setNoteFrequency(55.5f); // 0.9 %
    EXPECT_EQ(analyzer.noteFrequency(), 55.0f);
    analyzer.setNoteFrequency(56.0f); // 1.8 %
    EXPECT_EQ(analyzer.noteFrequency(), 56.0f);
    analyzer.setNoteFrequency(0.0f);
    EXPECT_EQ(analyzer.noteFrequency(), 0.0f);

    // Without a note the partials stay at the floor.
    Collector c;
    c.attach(analyzer);
    const auto x = partials(48000.0, 4080, 56.0, {0.5f});
    analyzer.processBlock(x.data(), 4080);
    ASSERT_EQ(c.windows.size(), 1u);
    EXPECT_EQ(c.windows[0].fundamentalDb, -120.0f);
    EXPECT_GT(c.windows[0].totalDb, -10.0f);
}

TEST(EnergyAnalyzer, GoertzelMeanSquareOfASine)
{
    EnergyAnalyzer::Goertzel bin;
    // 800 samples at 8 kHz are ten whole periods of 100 Hz. The mean square of a 0.8 peak sine is
    // 0.8²/2 = 0.32, and after resetState the bin reads 0.
    bin.setFrequency(100.0f, 8000.0);
    for (int i = 0; i < 800; ++i)
        bin.push(0.8f * static_cast<float>(std::sin(twoPi * 100.0 * i / 8000.0)));
    EXPECT_NEAR(bin.meanSquare(800), 0.32f, 0.001f);
    bin.resetState();
    EXPECT_EQ(bin.meanSquare(800), 0.0f);
}

TEST(EnergyAnalyzer, RecoversFromNonFiniteInput)
{
    EnergyAnalyzer analyzer;
    analyzer.prepare(48000.0);
    Collector c;
    c.attach(analyzer);
    // One window of NaN, then two of tone. The third window must read the tone's -3 dB, so the NaN
    // did not stay in any filter or bin.
    std::vector<float> bad(4080, std::numeric_limits<float>::quiet_NaN());
    analyzer.processBlock(bad.data(), 4080);
    const auto x = partials(48000.0, 4080 * 2, 55.0, {1.0f});
    analyzer.processBlock(x.data(), static_cast<int>(x.size()));
    ASSERT_EQ(c.windows.size(), 3u);
    EXPECT_NEAR(c.windows[2].totalDb, -3.0f, 0.2f);
    EXPECT_TRUE(std::isfinite(c.windows[2].subDb));
    EXPECT_GT(c.windows[2].subDb, -6.0f);
}

} // namespace
