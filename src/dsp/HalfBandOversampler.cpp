#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace tavelorn::dsp
{
namespace
{
// The framework's first 2x stage below maximum quality: transition widths of 0.12 and 0.15
// halved, stop bands at -70 dB up and -60 dB down.
constexpr float upTransitionWidth = 0.12f * 0.5f;
constexpr float upStopbandDb = -70.0f;
constexpr float downTransitionWidth = 0.15f * 0.5f;
constexpr float downStopbandDb = -60.0f;

// The path's all-pass coefficients: the direct path's, then the delayed path's after its
// delay; returns how many belong to the direct path.
size_t design(float transitionWidth, float stopbandDb, std::vector<float>& coefficients)
{
    using Design = juce::dsp::FilterDesign<float>;
    auto structure =
        Design::designIIRLowpassHalfBandPolyphaseAllpassMethod(transitionWidth, stopbandDb);
    coefficients.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back(structure.directPath.getObjectPointer(i)->coefficients[0]);
    const auto direct = coefficients.size();
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back(structure.delayedPath.getObjectPointer(i)->coefficients[0]);
    return direct;
}

// Every coefficient in all four lanes.
template <typename Stages>
void fill(const std::vector<float>& coefficients, Stages& alphas)
{
    jassert(coefficients.size() <= alphas.size());
    const size_t count = std::min(coefficients.size(), alphas.size());
    for (size_t n = 0; n < count; ++n)
        alphas[n] = splat(coefficients[n]);
}
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    jassert(sectionCountsMatchTheDesigns());
    std::vector<float> coefficients;
    design(upTransitionWidth, upStopbandDb, coefficients);
    fill(coefficients, upAlphas);
    design(downTransitionWidth, downStopbandDb, coefficients);
    fill(coefficients, downAlphas);
    reset();
}

bool HalfBandOversampler::sectionCountsMatchTheDesigns()
{
    std::vector<float> up, down;
    const size_t upDirectDesigned = design(upTransitionWidth, upStopbandDb, up);
    const size_t downDirectDesigned = design(downTransitionWidth, downStopbandDb, down);
    return upDirectDesigned == upDirect && up.size() == upCount &&
           downDirectDesigned == downDirect && down.size() == downCount;
}

void HalfBandOversampler::reset()
{
    upStates.fill(Float4{});
    downStates.fill(Float4{});
    delayedDown = Float4{};
}

void HalfBandOversampler::endBlock()
{
    for (auto* stages : {&upStates, &downStates})
        for (auto& state : *stages)
            for (int lane = 0; lane < laneCount; ++lane)
            {
                float value = state[lane];
                juce::dsp::util::snapToZero(value);
                state[lane] = value;
            }
}

} // namespace tavelorn::dsp
