#include "EnergyAnalyzer.h"

#include "dsp/AnalysisConstants.h"

#include <cmath>

namespace tavelorn::dsp
{
namespace
{
namespace ka = k::analysis;
using Coefficients = juce::dsp::IIR::Coefficients<float>;
} // namespace

float toDb(double meanSquare)
{
    return static_cast<float>(10.0 * std::log10(std::max(ka::levelFloorMeanSquare, meanSquare)));
}

void EnergyAnalyzer::Goertzel::setFrequency(float hz, double rate)
{
    coeff = static_cast<float>(2.0 * std::cos(juce::MathConstants<double>::twoPi * hz / rate));
}

void EnergyAnalyzer::Goertzel::resetState()
{
    s1 = 0.0f;
    s2 = 0.0f;
}

void EnergyAnalyzer::Goertzel::push(float x)
{
    const float s = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
}

float EnergyAnalyzer::Goertzel::meanSquare(int n) const
{
    const float amplitude = 2.0f * std::sqrt(std::max(0.0f, s1 * s1 + s2 * s2 - coeff * s1 * s2)) /
                            static_cast<float>(n);
    return 0.5f * amplitude * amplitude;
}

void EnergyAnalyzer::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    windowLength = std::max(ka::energyMinWindowSamples,
                            static_cast<int>(std::lround(sampleRate * ka::energyWindowSeconds)));
    const auto section = [](const Coefficients::Ptr& design)
    { return Filter::fromNormalised(design->getRawCoefficients()); };
    subHighPass = section(Coefficients::makeHighPass(sampleRate, 25.0f));
    subLowPass = section(Coefficients::makeLowPass(sampleRate, 80.0f));
    lowHighPass = section(Coefficients::makeHighPass(sampleRate, 80.0f));
    lowLowPass = section(Coefficients::makeLowPass(sampleRate, 250.0f));
    midHighPass = section(Coefficients::makeHighPass(sampleRate, 250.0f));
    midLowPass = section(Coefficients::makeLowPass(sampleRate, 800.0f));
    if (noteHz > 0.0f)
        for (size_t h = 0; h < bins.size(); ++h)
            bins[h].setFrequency(noteHz * static_cast<float>(h + 1), sampleRate);
    reset();
}

void EnergyAnalyzer::reset()
{
    for (auto* filter :
         {&subHighPass, &subLowPass, &lowHighPass, &lowLowPass, &midHighPass, &midLowPass})
        filter->reset();
    sumSquares.fill(0.0);
    windowCount = 0;
    resetBins();
}

void EnergyAnalyzer::resetBins()
{
    binCount = 0;
    for (auto& bin : bins)
        bin.resetState();
}

void EnergyAnalyzer::setNoteFrequency(float hz)
{
    if (!(hz > 0.0f))
    {
        noteHz = 0.0f;
        return;
    }
    if (std::abs(hz - noteHz) / hz <= ka::energyNoteRestartFraction)
        return;
    noteHz = hz;
    for (size_t h = 0; h < bins.size(); ++h)
        bins[h].setFrequency(hz * static_cast<float>(h + 1), sampleRate);
    resetBins();
}

void EnergyAnalyzer::processBlock(const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float subBand = subLowPass.process(subHighPass.process(x));
        const float lowBand = lowLowPass.process(lowHighPass.process(x));
        const float midBand = midLowPass.process(midHighPass.process(x));
        sumSquares[total] += static_cast<double>(x) * x;
        sumSquares[sub] += static_cast<double>(subBand) * subBand;
        sumSquares[low] += static_cast<double>(lowBand) * lowBand;
        sumSquares[mid] += static_cast<double>(midBand) * midBand;
        if (noteHz > 0.0f)
        {
            for (auto& bin : bins)
                bin.push(x);
            ++binCount;
        }
        if (++windowCount >= windowLength)
            emitWindow();
    }
}

void EnergyAnalyzer::emitWindow()
{
    Levels levels;
    const double count = windowCount;
    levels.seconds = count / sampleRate;
    levels.totalDb = toDb(sumSquares[total] / count);
    levels.subDb = toDb(sumSquares[sub] / count);
    levels.lowDb = toDb(sumSquares[low] / count);
    levels.midDb = toDb(sumSquares[mid] / count);
    if (noteHz > 0.0f && binCount > 0)
    {
        levels.fundamentalDb = toDb(bins[0].meanSquare(binCount));
        levels.harmonic2Db = toDb(bins[1].meanSquare(binCount));
        levels.harmonic3Db = toDb(bins[2].meanSquare(binCount));
    }
    if (onLevels)
        onLevels(levels);

    // A non-finite sample would otherwise stay in the band filters for good.
    if (!std::isfinite(sumSquares[sub] + sumSquares[low] + sumSquares[mid]))
        for (auto* filter :
             {&subHighPass, &subLowPass, &lowHighPass, &lowLowPass, &midHighPass, &midLowPass})
            filter->reset();

    sumSquares.fill(0.0);
    windowCount = 0;
    resetBins();
}

} // namespace tavelorn::dsp
