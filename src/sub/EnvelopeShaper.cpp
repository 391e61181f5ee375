/*
 * Follows one note at a time: advance runs a two-threshold gate on env / reference, ages the note
 * and updates a decaying peak, and shapeOf turns the current sample into a 0 to 1 shape. That
 * shape is env over the peak, or, while a valid curve is set and the note is younger than the
 * curve, the learned curve handed back to that live value. process is advance then shapeOf, so the
 * shape always reflects the latest sample.
 */
#include "sub/EnvelopeShaper.h"

#include "sub/SubConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub
{
namespace
{
// A reference at or below this gives a ratio of 0 instead of dividing by almost nothing.
constexpr float minReference = 1e-6f;
constexpr float minPeak = 1e-6f;
constexpr float minCrossfadeMs = 0.001f;
} // namespace

void EnvelopeShaper::prepare(double fs, float peakHoldMs)
{
    sampleRate = fs > 0.0 ? fs : 48000.0;
    msPerSample = static_cast<float>(1000.0 / sampleRate);
    // Per-sample factor e^(-1 / (hold seconds x rate)); at 48000 Hz and 100 ms it is e^(-1/4800),
    // about 0.99979. Holds below 1 ms read as 1 ms.
    peakDecay = static_cast<float>(
        std::exp(-1.0 / (std::max(1.0f, peakHoldMs) * 0.001 * std::max(1.0, sampleRate))));
    reset();
}

void EnvelopeShaper::setThresholds(float on, float off)
{
    onRatio = on;
    offRatio = off;
}

void EnvelopeShaper::reset()
{
    elapsedMs = 0.0f;
    noteActive = false;
    peak = 0.0f;
}

float EnvelopeShaper::process(float env, float reference)
{
    advance(env, reference);
    return shapeOf(env);
}

void EnvelopeShaper::advance(const float* env, int n, float reference)
{
    for (int i = 0; i < n; ++i)
        advance(env[i], reference);
}

void EnvelopeShaper::advance(float env, float reference)
{
    // Hysteresis: between offRatio and onRatio the note keeps whatever state it had.
    const float ratio = reference > minReference ? env / reference : 0.0f;
    if (noteActive)
    {
        if (ratio <= offRatio)
            noteActive = false;
        else
            elapsedMs += msPerSample;
    }
    else if (ratio >= onRatio)
    {
        noteActive = true;
        // Restarting the peak at the onset value drops a louder peak left over from the last note.
        peak = env;
        // Enter the curve where the learned note had the same relative level.
        elapsedMs = hasCurve() ? curve->timeAtRisingLevel(onRatio) : 0.0f;
    }
    // Runs on every sample, in or out of a note, so the peak is current when the next note begins.
    peak = std::max(env, peak * peakDecay);
}

float EnvelopeShaper::shapeOf(float env) const
{
    const float live = peak > minPeak ? std::clamp(env / peak, 0.0f, 1.0f) : 0.0f;
    // With no note, or once the note outlives the curve, the shape is purely live.
    if (!hasCurve() || !noteActive || elapsedMs >= curve->durationMs)
        return live;
    return shapeFromCurve(live);
}

float EnvelopeShaper::shapeFromCurve(float live) const
{
    const float c = curve->sampleAt(elapsedMs);
    const float d = curve->durationMs;
    const float holdMs = k::sub::curveHoldFraction * d;
    if (elapsedMs <= holdMs)
        return c;
    // Hand back to the live envelope over the curve's last quarter.
    const float t = (elapsedMs - holdMs) / std::max(minCrossfadeMs, d - holdMs);
    return c + t * (live - c);
}

} // namespace tavelorn::sub
