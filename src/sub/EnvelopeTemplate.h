#pragma once

#include <array>

namespace tavelorn::sub
{
/** One learned note envelope: the normalised level (0 to 1) at equally spaced times from the
    note onset. Plain data, copied by value. */
struct EnvelopeCurve
{
    static constexpr int pointCount = 128;

    std::array<float, pointCount> points{};
    float durationMs = 500.0f;
    float attackMs = 0.0f; // found by the extraction; the engine does not use it
    int noteCount = 0;     // notes averaged into the curve; the engine does not use it
    bool valid = false;

    /** Any thread: time between two points. */
    float msPerPoint() const { return durationMs / static_cast<float>(pointCount - 1); }
    /** Any thread: the level at ms after onset, interpolated linearly; the first point before
        the onset and the last after the end. */
    float sampleAt(float ms) const;
    /** Any thread: the first time the curve rises to level (interpolated), 0 if it never
        does. */
    float timeAtRisingLevel(float level) const;
};

/** Learned envelopes for three registers of fundamentals: below 55 Hz, below 110 Hz, and
    110 Hz and above. Plain data; a default template has three default curves and is not
    valid. */
struct EnvelopeTemplate
{
    static constexpr int bucketCount = 3;

    std::array<EnvelopeCurve, bucketCount> curves{};
    bool valid = false;

    /** Any thread: the register of a fundamental. */
    static int bucketFor(float hz);
    /** Any thread: the curve for a fundamental, falling back to the nearest valid neighbour
        (nearer first, lower first); null when the template or every curve is invalid. */
    const EnvelopeCurve* curveFor(float hz) const;
};

} // namespace tavelorn::sub
