#include "dsp/InputGuard.h"

#include "dsp/DspConstants.h"

#include <cmath>

namespace tavelorn::dsp
{
int guardInput(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    constexpr float limit = k::processor::inputGuardLimit;
    const int channels = juce::jmin(numChannels, buffer.getNumChannels());
    int changed = 0;
    for (int c = 0; c < channels; ++c)
    {
        float* samples = buffer.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            // NaN fails every comparison, so it lands here together with the infinities. A
            // non-finite sample carries no level at all: it becomes silence, never a +60 dBFS
            // spike that the followers would take for the bass.
            if (!(std::abs(x) <= limit))
            {
                samples[i] = std::isfinite(x) ? std::copysign(limit, x) : 0.0f;
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace tavelorn::dsp
