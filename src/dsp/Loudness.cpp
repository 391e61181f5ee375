/*
 * Converts a pure tone's level to loudness by interpolating ISO 226:2003 parameters from an 18-row
 * table, solving the equation for phon and mapping phon to sone; complexSone adds the sones of a
 * fundamental and two harmonics. The Bark model instead pools component energies into 24 critical
 * bands, reads each band's hearing threshold at its energy-weighted centre frequency and sums a
 * specific loudness for each band above threshold.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::dsp
{
namespace iso226
{
const std::array<Row, 18> table{{
    {20.0f, 0.532f, -31.6f, 78.5f},
    {25.0f, 0.506f, -27.2f, 68.7f},
    {31.5f, 0.480f, -23.0f, 59.5f},
    {40.0f, 0.455f, -19.1f, 51.1f},
    {50.0f, 0.432f, -15.9f, 44.0f},
    {63.0f, 0.409f, -13.0f, 37.5f},
    {80.0f, 0.387f, -10.3f, 31.5f},
    {100.0f, 0.367f, -8.1f, 26.5f},
    {125.0f, 0.349f, -6.2f, 22.1f},
    {160.0f, 0.330f, -4.5f, 17.9f},
    {200.0f, 0.315f, -3.1f, 14.4f},
    {250.0f, 0.301f, -2.0f, 11.4f},
    {315.0f, 0.288f, -1.1f, 8.6f},
    {400.0f, 0.276f, -0.4f, 6.2f},
    {500.0f, 0.267f, 0.0f, 4.4f},
    {630.0f, 0.259f, 0.3f, 3.0f},
    {800.0f, 0.253f, 0.5f, 2.2f},
    {1000.0f, 0.250f, 0.0f, 2.4f},
}};

Row interpolated(float hz)
{
    const float clamped = std::clamp(hz, table.front().hz, table.back().hz);
    size_t i = 0;
    // Stopping at size - 2 keeps i + 1 a valid row; at 1 kHz i ends at 16, so lo is 800 Hz, hi is
    // 1 kHz and t is 1.
    while (i < table.size() - 2 && table[i + 1].hz < clamped)
        ++i;
    const Row& lo = table[i];
    const Row& hi = table[i + 1];
    // For 30 Hz, lo is 25 Hz and hi is 31.5 Hz, and t = log2(1.2) / log2(1.26), about 0.79, so
    // each parameter lies 79% of the way toward the 31.5 Hz row.
    const float t = std::log2(clamped / lo.hz) / std::log2(hi.hz / lo.hz);
    const auto mix = [t](float a, float b) { return a + t * (b - a); };
    return {clamped, mix(lo.alphaF, hi.alphaF), mix(lo.luDb, hi.luDb), mix(lo.tfDb, hi.tfDb)};
}
} // namespace iso226

namespace
{
// Constants of the ISO 226:2003 loudness-level equation.
constexpr float isoScale = 0.00447f;
constexpr float isoOffset = 1.15f;
constexpr float isoThresholdFactor = 0.4f;
// Exponent of the sone scale below 40 phon; its inverse is used the other way.
constexpr float lowSoneExponent = 2.642f;
// This is 1 / 2.642, so phonFromSone undoes soneFromPhon below 40 phon.
constexpr float lowSoneExponentInverse = 0.37850115f;
// Loudness-sum constants of the critical-band model.
constexpr int barkBands = 24;
constexpr double specificLoudnessExponent = 0.23;
constexpr double loudnessScale = 0.1694;
} // namespace

float phonFromSpl(float hz, float splDb)
{
    const iso226::Row row = iso226::interpolated(hz);
    const float a = std::pow(10.0f, row.alphaF * (splDb + row.luDb - 94.0f) / 10.0f);
    const float t = std::pow(
        isoThresholdFactor * std::pow(10.0f, (row.tfDb + row.luDb) / 10.0f - 9.0f), row.alphaF);
    const float x = (a - t) / isoScale + isoOffset;
    // An x at or below 1, or NaN, would give a zero or negative level, so the tone counts as
    // inaudible.
    if (!(x > 1.0f))
        return 0.0f;
    return std::max(0.0f, 40.0f * std::log10(x));
}

float soneFromPhon(float phon)
{
    if (phon <= 0.0f)
        return 0.0f;
    // Both branches give 1 sone at 40 phon; above it, 60 phon gives 2^2 = 4 sone.
    if (phon >= 40.0f)
        return std::exp2((phon - 40.0f) / 10.0f);
    return std::pow(phon / 40.0f, lowSoneExponent);
}

float phonFromSone(float sone)
{
    if (sone <= 0.0f)
        return 0.0f;
    if (sone >= 1.0f)
        return 40.0f + 10.0f * std::log2(sone);
    return 40.0f * std::pow(sone, lowSoneExponentInverse);
}

float soneFromSpl(float hz, float splDb)
{
    return soneFromPhon(phonFromSpl(hz, splDb));
}

float complexSone(float f0, float spl1, float spl2, float spl3)
{
    if (f0 <= 0.0f)
        return 0.0f;
    return soneFromSpl(f0, spl1) + soneFromSpl(2.0f * f0, spl2) + soneFromSpl(3.0f * f0, spl3);
}

namespace loudnessModel
{
float barkOf(float hz)
{
    const float h = std::max(1.0f, hz);
    const float ratio = h / 7500.0f;
    return 13.0f * std::atan(0.00076f * h) + 3.5f * std::atan(ratio * ratio);
}

float loudnessSone(const float* splDb, const float* freqHz, int n)
{
    std::array<double, barkBands> energy{};
    std::array<double, barkBands> weightedHz{};
    for (int i = 0; i < n; ++i)
    {
        if (!(freqHz[i] > 1.0f))
            continue;
        // The whole part of the Bark rate picks the band, so anything at 23 Bark or above joins
        // the last band.
        const int band = std::clamp(static_cast<int>(barkOf(freqHz[i])), 0, barkBands - 1);
        const double e = std::pow(10.0, static_cast<double>(splDb[i]) / 10.0);
        energy[static_cast<size_t>(band)] += e;
        weightedHz[static_cast<size_t>(band)] += e * static_cast<double>(freqHz[i]);
    }

    double total = 0.0;
    for (size_t b = 0; b < energy.size(); ++b)
    {
        if (!(energy[b] > 0.0))
            continue;
        const auto centroid = static_cast<float>(weightedHz[b] / energy[b]);
        // interpolated clamps to 20 Hz ... 1 kHz, so a band centred above 1 kHz uses the 2.4 dB
        // threshold of the 1 kHz row.
        const double thresholdDb = iso226::interpolated(centroid).tfDb;
        const double levelDb = 10.0 * std::log10(energy[b]);
        if (!(levelDb > thresholdDb))
            continue;
        const double thresholdEnergy = std::pow(10.0, thresholdDb / 10.0);
        const double ratio = std::pow(10.0, (levelDb - thresholdDb) / 10.0);
        total += std::pow(thresholdEnergy, specificLoudnessExponent) *
                 (std::pow(0.5 + 0.5 * ratio, specificLoudnessExponent) - 1.0);
    }
    return static_cast<float>(loudnessScale * std::max(0.0, total));
}
} // namespace loudnessModel

} // namespace tavelorn::dsp
