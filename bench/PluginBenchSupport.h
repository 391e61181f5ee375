#pragma once

#include "BenchSupport.h"
#include "Parameters.h"
#include "PluginProcessor.h"

// What the editor and panel benchmarks share: a processor prepared as a host would, with
// every engine on or all off.
namespace tavelorn::bench
{
inline void setPlain(TavelornAudioProcessor& p, const juce::ParameterID& id, float value)
{
    auto* parameter = p.parameters.getParameter(id.getParamID());
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline void prepareWithEngines(TavelornAudioProcessor& processor, int blockSize, bool allOn)
{
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    if (!allOn)
        return;
    for (const auto* id : {&params::subEnabled, &params::harmEnabled, &params::satEnabled,
                           &params::presenceEnabled, &params::compEnabled, &params::wideEnabled})
        setPlain(processor, *id, 1.0f);
}

} // namespace tavelorn::bench
