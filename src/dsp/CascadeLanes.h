#pragma once

#include "dsp/FloatLanes.h"
#include "dsp/TransposedBiquad.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavelorn::dsp
{
/** Four TransposedBiquad sections in series, run over a block with one section per lane:
    at step t lane j filters sample t - j, the output of lane j - 1 one step earlier. Every
    section still takes its own samples in order with the scalar arithmetic, so the output
    and the states left behind are the scalar cascade's bit for bit, in a quarter of the
    section steps. */
class CascadeLanes
{
public:
    static constexpr int sectionCount = laneCount;
    using Sections = std::array<TransposedBiquad, sectionCount>;

    /** Filters samples[0 .. n) through the sections in place and leaves each section's state
        where one sample at a time would have. */
    static void run(Sections& sections, float* samples, int n)
    {
        if (n <= 0)
            return;
        BiquadLanes lanes = gather(sections);
        Float4 outputs{};
        // Until the pipeline fills, the later sections wait for their first sample.
        const int fillEnd = n < pipelineDepth ? n : pipelineDepth;
        int t = 0;
        for (; t < fillEnd; ++t)
            outputs = partialStep(lanes, outputs, samples[t], t, n);
        for (; t < n; ++t)
        {
            outputs = lanes.process(shiftIn(outputs, samples[t]));
            samples[t - pipelineDepth] = outputs[lastLane];
        }
        // Draining: the earlier sections have seen the whole block and rest.
        for (; t < n + pipelineDepth; ++t)
        {
            outputs = partialStep(lanes, outputs, 0.0f, t, n);
            if (t >= pipelineDepth)
                samples[t - pipelineDepth] = outputs[lastLane];
        }
        scatter(lanes, sections);
    }

private:
    // Steps a sample takes from the first section's input to the last's output, less one.
    static constexpr int pipelineDepth = sectionCount - 1;
    static constexpr int lastLane = sectionCount - 1;

    static BiquadLanes gather(const Sections& sections)
    {
        BiquadLanes lanes;
        for (int j = 0; j < sectionCount; ++j)
        {
            const auto& section = sections[static_cast<std::size_t>(j)];
            lanes.setLane(j, section);
            lanes.z1[j] = section.z1;
            lanes.z2[j] = section.z2;
        }
        return lanes;
    }

    static void scatter(const BiquadLanes& lanes, Sections& sections)
    {
        for (int j = 0; j < sectionCount; ++j)
        {
            auto& section = sections[static_cast<std::size_t>(j)];
            section.z1 = lanes.z1[j];
            section.z2 = lanes.z2[j];
        }
    }

    /** The new sample into the first lane, each lane's last output into the next one. */
    static Float4 shiftIn(Float4 outputs, float x)
    {
        Float4 shifted = __builtin_shufflevector(outputs, Float4{}, 4, 0, 1, 2);
        shifted[0] = x;
        return shifted;
    }

    static Float4 select(Int4 mask, Float4 chosen, Float4 other)
    {
        return (Float4)(((Int4)chosen & mask) | ((Int4)other & ~mask));
    }

    /** Step t of a block of n where some lanes have no sample: those keep their state. */
    static Float4 partialStep(BiquadLanes& lanes, Float4 outputs, float x, int t, int n)
    {
        const Int4 lane{0, 1, 2, 3};
        const Int4 t4{t, t, t, t};
        const Int4 busy = (lane <= t4) & (lane > t4 - n);
        const Float4 z1 = lanes.z1;
        const Float4 z2 = lanes.z2;
        const Float4 y = lanes.process(shiftIn(outputs, x));
        lanes.z1 = select(busy, lanes.z1, z1);
        lanes.z2 = select(busy, lanes.z2, z2);
        return y;
    }
};

} // namespace tavelorn::dsp
