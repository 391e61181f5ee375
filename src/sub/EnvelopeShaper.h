#pragma once

#include "sub/EnvelopeTemplate.h"

namespace tavelorn::sub
{
/** Turns a live envelope into the shape a note should have (0 to 1): the live level relative
    to its decaying peak, or, while a learned curve is set and the note is young, the curve.
    Belongs to one thread (the audio thread in the sub engine). */
class EnvelopeShaper
{
public:
    /** Rates <= 0 read 48000; the peak decays by 1/e over peakHoldMs. Ends with reset. */
    void prepare(double fs, float peakHoldMs);
    /** A note starts when the envelope reaches onRatio of the reference and ends when it
        falls to offRatio. */
    void setThresholds(float onRatio, float offRatio);
    /** The curve to follow, or null for the live shape. The curve must stay alive and
        unchanged while process runs. */
    void setCurve(const EnvelopeCurve* newCurve) { curve = newCurve; }
    /** One sample: the shape for envelope value env against the level reference. */
    float process(float env, float reference);
    /** What process does for n samples, without their shapes: only the note's state (start,
        end, age, peak) moves on, for a block whose shapes nobody needs. */
    void advance(const float* env, int n, float reference);
    /** The shape for env, the last sample given. */
    float shapeOf(float env) const;
    bool isNoteActive() const { return noteActive; }
    /** Forgets the note and the peak. */
    void reset();

private:
    void advance(float env, float reference);
    bool hasCurve() const { return curve != nullptr && curve->valid; }
    float shapeFromCurve(float live) const;

    double sampleRate = 48000.0;
    float msPerSample = 1000.0f / 48000.0f;
    const EnvelopeCurve* curve = nullptr;
    float elapsedMs = 0.0f;
    bool noteActive = false;
    float peak = 0.0f;
    float peakDecay = 0.9999f;
    float onRatio = 0.15f;
    float offRatio = 0.05f;
};

} // namespace tavelorn::sub
