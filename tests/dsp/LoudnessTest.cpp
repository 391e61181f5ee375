/*
 * Checks loudness helpers. It covers an ISO 226:2003 table from 20 Hz to 1 kHz and its
 * log-frequency interpolation, the step from sound pressure level to phon and between phon and
 * sone, a note loudness that sums a fundamental and two harmonics, a Bark scale, and a
 * critical-band loudness sum over arrays of levels and frequencies.
 */
#include "dsp/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace dsp = tavelorn::dsp;
namespace iso226 = tavelorn::dsp::iso226;

TEST(Loudness, TableHoldsTheStandardsRowsFrom20HzTo1kHz)
{
    struct Row
    {
        float hz, alphaF, luDb, tfDb;
    };
    // Every row of ISO 226:2003 Table 1 from 20 Hz to 1 kHz: frequency, exponent of loudness
    // perception, magnitude of the linear transfer function, threshold of hearing.
    const Row standard[] = {
        {20.0f, 0.532f, -31.6f, 78.5f}, {25.0f, 0.506f, -27.2f, 68.7f},
        {31.5f, 0.480f, -23.0f, 59.5f}, {40.0f, 0.455f, -19.1f, 51.1f},
        {50.0f, 0.432f, -15.9f, 44.0f}, {63.0f, 0.409f, -13.0f, 37.5f},
        {80.0f, 0.387f, -10.3f, 31.5f}, {100.0f, 0.367f, -8.1f, 26.5f},
        {125.0f, 0.349f, -6.2f, 22.1f}, {160.0f, 0.330f, -4.5f, 17.9f},
        {200.0f, 0.315f, -3.1f, 14.4f}, {250.0f, 0.301f, -2.0f, 11.4f},
        {315.0f, 0.288f, -1.1f, 8.6f},  {400.0f, 0.276f, -0.4f, 6.2f},
        {500.0f, 0.267f, 0.0f, 4.4f},   {630.0f, 0.259f, 0.3f, 3.0f},
        {800.0f, 0.253f, 0.5f, 2.2f},   {1000.0f, 0.250f, 0.0f, 2.4f},
    };
    // The table must have exactly as many rows as the standard's list; each is found by exact
    // frequency.
    ASSERT_EQ(iso226::table.size(), std::size(standard));
    for (const Row r : standard)
    {
        const auto it = std::find_if(iso226::table.begin(), iso226::table.end(),
                                     [&](const iso226::Row& t) { return t.hz == r.hz; });
        ASSERT_NE(it, iso226::table.end()) << r.hz;
        EXPECT_FLOAT_EQ(it->alphaF, r.alphaF) << r.hz;
        EXPECT_FLOAT_EQ(it->luDb, r.luDb) << r.hz;
        EXPECT_FLOAT_EQ(it->tfDb, r.tfDb) << r.hz;
    }
    // Frequencies must rise strictly from row to row.
    for (size_t i = 1; i < iso226::table.size(); ++i)
        EXPECT_GT(iso226::table[i].hz, iso226::table[i - 1].hz);
}

TEST(Loudness, LevelsOnTheStandardsContoursReadTheirPhon)
{
    // Sound pressure levels of the ISO 226:2003 equal-loudness contours, to 0.01 dB.
    struct Point
    {
        float hz, splDb, phon;
    };
    for (const Point p :
         {Point{1000.0f, 40.0f, 40.0f}, Point{1000.0f, 80.0f, 80.0f}, Point{100.0f, 64.37f, 40.0f},
          Point{20.0f, 99.85f, 40.0f}, Point{20.0f, 89.58f, 20.0f}, Point{50.0f, 89.96f, 60.0f},
          Point{200.0f, 53.41f, 40.0f}, Point{500.0f, 80.86f, 80.0f}})
        EXPECT_NEAR(dsp::phonFromSpl(p.hz, p.splDb), p.phon, 0.05f) << p.hz << " Hz";
}

TEST(Loudness, InterpolationClampsAndIsLinearInLogFrequency)
{
    // Below 20 Hz and above 1 kHz the end rows are returned unchanged, with no extrapolation.
    const auto low = iso226::interpolated(10.0f);
    EXPECT_FLOAT_EQ(low.alphaF, 0.532f);
    EXPECT_FLOAT_EQ(low.tfDb, 78.5f);
    const auto high = iso226::interpolated(5000.0f);
    EXPECT_FLOAT_EQ(high.alphaF, 0.250f);
    EXPECT_FLOAT_EQ(high.tfDb, 2.4f);
    const auto at1k = iso226::interpolated(1000.0f);
    EXPECT_FLOAT_EQ(at1k.luDb, 0.0f);
    EXPECT_FLOAT_EQ(at1k.alphaF, 0.250f);

    // Halfway between 100 and 125 Hz in log-frequency.
    const auto mid = iso226::interpolated(std::sqrt(100.0f * 125.0f));
    EXPECT_NEAR(mid.tfDb, 0.5f * (26.5f + 22.1f), 1e-4f);
    EXPECT_NEAR(mid.alphaF, 0.5f * (0.367f + 0.349f), 1e-6f);
}

TEST(Loudness, ThresholdOfHearingReadsAboutTwoPhonAndZeroBelowIt)
{
    // At the threshold the equation gives 40 log10(1.15), about 2.4 phon; it reaches 0 only
    // some dB below the threshold (about 2.4 dB at 1 kHz, 6 dB at 100 Hz).
    for (const float hz : {20.0f, 31.5f, 100.0f, 1000.0f})
    {
        const float threshold = iso226::interpolated(hz).tfDb;
        EXPECT_NEAR(dsp::phonFromSpl(hz, threshold), 2.43f, 0.1f) << hz;
        // One dB below the threshold still reads above zero. Ten dB below and at -100 dB it reads
        // exactly 0, never negative.
        EXPECT_GT(dsp::phonFromSpl(hz, threshold - 1.0f), 0.0f) << hz;
        EXPECT_EQ(dsp::phonFromSpl(hz, threshold - 10.0f), 0.0f) << hz;
        EXPECT_EQ(dsp::phonFromSpl(hz, -100.0f), 0.0f) << hz;
    }
}

TEST(Loudness, SoneAndPhonAreInverse)
{
    // 40 phon is 1 sone and each further 10 phon doubles it: 50 → 2, 60 → 4. Zero and negative
    // phon give 0 sone.
    EXPECT_FLOAT_EQ(dsp::soneFromPhon(40.0f), 1.0f);
    EXPECT_FLOAT_EQ(dsp::soneFromPhon(50.0f), 2.0f);
    EXPECT_FLOAT_EQ(dsp::phonFromSone(1.0f), 40.0f);
    EXPECT_FLOAT_EQ(dsp::phonFromSone(4.0f), 60.0f);
    EXPECT_EQ(dsp::soneFromPhon(0.0f), 0.0f);
    EXPECT_EQ(dsp::soneFromPhon(-5.0f), 0.0f);
    EXPECT_EQ(dsp::phonFromSone(0.0f), 0.0f);
    for (const float phon : {5.0f, 20.0f, 39.0f, 41.0f, 90.0f})
        EXPECT_NEAR(dsp::phonFromSone(dsp::soneFromPhon(phon)), phon, 1e-3f) << phon;
}

TEST(Loudness, NoteLoudnessSumsItsThreePartials)
{
    // A fundamental of 0 Hz gives zero loudness whatever the levels.
    EXPECT_EQ(dsp::complexSone(0.0f, 90.0f, 90.0f, 90.0f), 0.0f);
    const float f0 = 55.0f;
    // Partials at 55, 110 and 165 Hz at 80, 70 and 60 dB.
    const float expected = dsp::soneFromSpl(f0, 80.0f) + dsp::soneFromSpl(2 * f0, 70.0f) +
                           dsp::soneFromSpl(3 * f0, 60.0f);
    EXPECT_FLOAT_EQ(dsp::complexSone(f0, 80.0f, 70.0f, 60.0f), expected);
    EXPECT_FLOAT_EQ(dsp::soneFromSpl(1000.0f, 40.0f),
                    dsp::soneFromPhon(dsp::phonFromSpl(1000.0f, 40.0f)));
}

TEST(Loudness, BarkScale)
{
    // 1 kHz reads 8.51 Bark and 100 Hz reads 0.99. 0 Hz reads the same as 1 Hz, so inputs below 1
    // Hz are treated as 1 Hz.
    EXPECT_NEAR(dsp::loudnessModel::barkOf(1000.0f), 8.51f, 0.01f);
    EXPECT_NEAR(dsp::loudnessModel::barkOf(100.0f), 0.99f, 0.01f);
    EXPECT_FLOAT_EQ(dsp::loudnessModel::barkOf(0.0f), dsp::loudnessModel::barkOf(1.0f));
}

TEST(Loudness, CriticalBandSum)
{
    namespace lm = dsp::loudnessModel;
    // An empty input gives 0 without reading either pointer.
    EXPECT_EQ(lm::loudnessSone(nullptr, nullptr, 0), 0.0f);

    const float quiet[] = {10.0f, 20.0f};
    const float lowHz[] = {40.0f, 100.0f};
    EXPECT_EQ(lm::loudnessSone(quiet, lowHz, 2), 0.0f) << "both below threshold";
    const float ignored[] = {0.5f, 1.0f};
    const float loud[] = {90.0f, 90.0f};
    EXPECT_EQ(lm::loudnessSone(loud, ignored, 2), 0.0f) << "components at or below 1 Hz";

    // One band: 60 dB at 1 kHz. Same energy split over two components in one band reads
    // the same; spread over two bands it reads louder.
    const float one[] = {60.0f};
    const float oneHz[] = {1000.0f};
    const float single = lm::loudnessSone(one, oneHz, 1);
    const double level = 10.0 * std::log10(std::pow(10.0, 6.0) / std::pow(10.0, 0.24));
    // The expected value repeats the model's formula in double for one 60 dB component.
    const double expected = 0.1694 * std::pow(std::pow(10.0, 0.24), 0.23) *
                            (std::pow(0.5 + 0.5 * std::pow(10.0, level / 10.0), 0.23) - 1.0);
    EXPECT_NEAR(single, expected, 1e-4);

    // 60 − 10·log10(2) ≈ 56.9897 dB, so the two halves together carry the power of one 60 dB
    // component.
    const float halves[] = {56.9897f, 56.9897f};
    const float sameBand[] = {1000.0f, 1000.0f};
    EXPECT_NEAR(lm::loudnessSone(halves, sameBand, 2), single, 1e-3f);
    const float twoBands[] = {1000.0f, 3000.0f};
    // The same power spread over two critical bands reads louder than in one.
    EXPECT_GT(lm::loudnessSone(halves, twoBands, 2), single);
}

} // namespace
