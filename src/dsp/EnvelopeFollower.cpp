#include "dsp/EnvelopeFollower.h"

#include "dsp/DspConstants.h"
#include "dsp/Smoothing.h"

#include <algorithm>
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
    for (int i = 0; i < n; ++i)
    {
        const float x = useHighpass ? highpass.process(in[i]) : in[i];
        const float a = std::abs(lowpass2.process(lowpass1.process(x)));
        envelope += (a > envelope ? attackCoef : releaseCoef) * (a - envelope);
        out[i] = envelope;
    }
}

} // namespace tavelorn::dsp
