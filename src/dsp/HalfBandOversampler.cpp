#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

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
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    upDirect = design(upTransitionWidth, upStopbandDb, upCoefficients);
    downDirect = design(downTransitionWidth, downStopbandDb, downCoefficients);
    jassert(upCoefficients.size() <= maxStages && downCoefficients.size() <= maxStages);
    reset();
}

void HalfBandOversampler::reset()
{
    for (auto& states : upStates)
        states.fill(0.0f);
    for (auto& states : downStates)
        states.fill(0.0f);
    delayedDown.fill(0.0f);
}

void HalfBandOversampler::endBlock()
{
    for (auto* all : {&upStates, &downStates})
        for (auto& states : *all)
            for (auto& state : states)
                juce::dsp::util::snapToZero(state);
}

} // namespace tavelorn::dsp
