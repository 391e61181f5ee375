#include "dsp/EnvelopeFollower.h"

#include "dsp/CascadeLanes.h"
#include "dsp/DspConstants.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::dsp
{
void EnvelopeFollower::prepare(double fs, float lowpassHz, float highpassHz, float attackMs,
                               float releaseMs)
{
    sampleRate = fs > 0.0 ? fs : 48000.0;
    cutoffHz = lowpassHz;
    useHighpass = highpassHz > 0.0f;
    if (useHighpass)
        highpass.highpass(sampleRate, highpassHz, k::sub::butterworthQ);
    designLowpass();
    attackCoef = smoothingCoef(attackMs, sampleRate);
    releaseCoef = smoothingCoef(releaseMs, sampleRate);
    reset();
}

void EnvelopeFollower::reset()
{
    highpass.reset();
    lowpass1.reset();
    lowpass2.reset();
    envelope = 0.0f;
}

void EnvelopeFollower::setLowpassCutoff(float hz)
{
    if (std::abs(hz - cutoffHz) / std::max(1.0f, cutoffHz) <= k::sub::followerRetuneFraction)
        return;
    cutoffHz = hz;
    designLowpass();
}

void EnvelopeFollower::designLowpass()
{
    lowpass1.lowpass(sampleRate, cutoffHz, k::sub::butterworthQ);
    lowpass2.lowpass(sampleRate, cutoffHz, k::sub::butterworthQ);
}

void EnvelopeFollower::processInto(const float* in, float* out, int n)
{
    if (n <= 0)
        return;
    // The sections run side by side in lanes, one sample apart, over the block; the lanes
    // after the last section pass the samples through unchanged (up to the sign of a zero,
    // which the rectifier drops).
    std::array<Biquad*, 3> sections{&highpass, &lowpass1, &lowpass2};
    const size_t first = useHighpass ? 0 : 1;
    DirectFormLanes lanes;
    for (size_t s = first; s < sections.size(); ++s)
        lanes.setLane(static_cast<int>(s - first), *sections[s]);
    std::copy_n(in, n, out);
    CascadeLanes::runLanes(lanes, out, n);
    for (size_t s = first; s < sections.size(); ++s)
        lanes.takeLaneState(static_cast<int>(s - first), *sections[s]);

    float env = envelope;
    const float attack = attackCoef;
    const float release = releaseCoef;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs(out[i]);
        env += (a > env ? attack : release) * (a - env);
        out[i] = env;
    }
    envelope = env;
}

} // namespace tavelorn::dsp
