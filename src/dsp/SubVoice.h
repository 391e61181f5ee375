#pragma once

#include "dsp/DspConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavelorn::dsp
{
/** One sine voice with a gliding frequency and a per-sample gain that follows a target with
    separate rise and fall times. It adds itself to every channel of a buffer. Belongs to one
    thread (the audio thread in the engines). */
class SubVoice
{
public:
    /** Rates <= 0 read 48000. Sets the gain times, a 10 ms glide, then resets. */
    void prepare(double fs, float gainUpMs, float gainDownMs);
    void setGlideMs(float ms);
    void setGainUpMs(float ms);
    /** Phase at which a fresh note starts. */
    void setPhaseOffsetDegrees(float degrees);
    /** The next render starts a fresh note at this sample of its block (negative reads 0):
        phase offset, target frequency without glide. */
    void noteOn(int sample);
    /** Ignored unless hz > 0, so a releasing voice keeps its pitch. */
    void setTargetFrequency(float hz);
    /** Adds n samples to every channel; targets[i] is the gain the voice heads for at sample
        i. A silent voice with no target and no pending onset returns at once. */
    void renderAdd(juce::AudioBuffer<float>& buffer, int n, const float* targets);
    /** Phase 0, gain 0, no pending onset; frequency and coefficients stay. */
    void reset();
    float currentGain() const { return gain; }
    /** Gain 0 and no pending onset: with no target either, rendering adds nothing. */
    bool isSilent() const { return gain == 0.0f && pendingOnset < 0; }
    float currentFrequency() const { return frequency; }

private:
    static constexpr int renderRun = k::dsp::stageRunSamples;

    bool isIdle(int n, const float* targets) const;
    /** The recursions over count samples of targets: each sample's phase and gain. */
    void advance(const float* targets, int count, int blockOffset, double* phases, float* gains);
    /** Adds each sample's gain times the sine of its phase to every channel from start. */
    static void addSines(juce::AudioBuffer<float>& buffer, int start, int count,
                         const double* phases, const float* gains);

    double sampleRate = 48000.0;
    double phase = 0.0;
    float frequency = 55.0f;
    float targetFrequency = 55.0f;
    float gain = 0.0f;
    float gainUpCoef = 0.1f;
    float gainDownCoef = 0.05f;
    float glideCoef = 0.1f;
    float phaseOffset = 0.0f;
    int pendingOnset = -1;
};

} // namespace tavelorn::dsp
