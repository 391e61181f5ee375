#include "dsp/InputGuard.h"

#include "dsp/DspConstants.h"
#include "dsp/FloatLanes.h"

#include <cmath>

namespace tavelorn::dsp
{
namespace
{
// Nearly every block is all within: one pass of four-lane compares without branches spares
// the per-sample branch of the repair below. NaN fails both compares.
bool allWithin(const float* samples, int numSamples, float limit)
{
    const Float4 high = splat(limit);
    const Float4 low = splat(-limit);
    Int4 within = Int4{} - 1; // all bits set: every lane within so far
    int i = 0;
    for (; i + laneCount <= numSamples; i += laneCount)
    {
        const Float4 x = load4(samples + i);
        within &= (x >= low) & (x <= high);
    }
    bool all = (within[0] & within[1] & within[2] & within[3]) != 0;
    for (; i < numSamples; ++i)
        all = all && std::abs(samples[i]) <= limit;
    return all;
}
} // namespace

int guardInput(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    constexpr float limit = k::processor::inputGuardLimit;
    const int channels = juce::jmin(numChannels, buffer.getNumChannels());
    int changed = 0;
    for (int c = 0; c < channels; ++c)
    {
        float* samples = buffer.getWritePointer(c);
        if (allWithin(samples, numSamples, limit))
            continue;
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
