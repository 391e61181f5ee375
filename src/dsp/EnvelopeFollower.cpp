/*
 * Follows a band's amplitude: each sample goes through an optional high-pass and two identical
 * low-pass sections, is rectified, then moves the envelope at the attack rate while rising and the
 * release rate while falling. prepare designs the filters and the rates and then clears them; the
 * state carries from one processInto call to the next.
 */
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
    // Compared with the old corner, floored at 1 Hz to avoid dividing by zero: 250 to 260 Hz is a
    // 4 % move and is ignored.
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
    // Local copies keep the recursions in registers (out might alias the members as far as
    // the compiler knows).
    Biquad hp = highpass;
    Biquad lp1 = lowpass1;
    Biquad lp2 = lowpass2;
    float env = envelope;
    const float attack = attackCoef;
    const float release = releaseCoef;
    const auto follow = [&](float x)
    {
        const float a = std::abs(lp2.process(lp1.process(x)));
        // One-pole step: the envelope moves the given fraction of the way towards the rectified
        // value.
        env += (a > env ? attack : release) * (a - env);
        return env;
    };
    // The high-pass test sits outside the loop so that each loop body has no branch.
    if (useHighpass)
        for (int i = 0; i < n; ++i)
            out[i] = follow(hp.process(in[i]));
    else
        for (int i = 0; i < n; ++i)
            out[i] = follow(in[i]);
    highpass = hp;
    lowpass1 = lp1;
    lowpass2 = lp2;
    envelope = env;
}

} // namespace tavelorn::dsp
