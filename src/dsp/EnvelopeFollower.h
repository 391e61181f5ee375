#pragma once

#include "dsp/Biquad.h"

namespace tavelorn::dsp
{
/** Amplitude envelope of a band: optional high-pass, two low-pass sections, rectifier and an
    attack/release smoother. Belongs to one thread (the audio thread in the engines). */
class EnvelopeFollower
{
public:
    /** Rates <= 0 read 48000; the high-pass is used only when highpassHz > 0. Ends with
        reset. */
    void prepare(double fs, float lowpassHz, float highpassHz, float attackMs, float releaseMs);
    /** Clears the filters and the envelope. */
    void reset();
    /** Moves the low-pass corner without clearing the filters; changes of 5 % or less are
        ignored so that a wavering note does not keep redesigning the filter. */
    void setLowpassCutoff(float hz);
    float lowpassCutoff() const { return cutoffHz; }
    /** out[i] = the envelope after in[i]; in and out may not overlap. */
    void processInto(const float* in, float* out, int n);

private:
    void designLowpass();

    double sampleRate = 48000.0;
    float cutoffHz = 250.0f;
    bool useHighpass = false;
    Biquad highpass;
    Biquad lowpass1;
    Biquad lowpass2;
    float envelope = 0.0f;
    float attackCoef = 0.1f;
    float releaseCoef = 0.01f;
};

} // namespace tavelorn::dsp
