#include "dsp/InputGuard.h"

#include "Constants.h"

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
            // NaN fails every comparison, so it lands here together with the infinities.
            if (!(std::abs(x) <= limit))
            {
                samples[i] = std::isnan(x) ? 0.0f : std::copysign(limit, x);
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace tavelorn::dsp
