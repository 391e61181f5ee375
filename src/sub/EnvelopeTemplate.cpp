/*
 * Reads learned envelope curves and picks one per fundamental. sampleAt and timeAtRisingLevel both
 * convert between milliseconds and point index through msPerPoint, and curveFor maps a frequency
 * to one of three buckets and searches outward for a valid curve.
 */
#include "sub/EnvelopeTemplate.h"

#include <algorithm>

namespace tavelorn::sub
{
namespace
{
// Keeps the division in sampleAt finite when the duration is zero or negative.
constexpr float minMsPerPoint = 0.001f;
constexpr float minRise = 1e-6f;
constexpr float lowBucketTopHz = 55.0f;
constexpr float midBucketTopHz = 110.0f;
} // namespace

float EnvelopeCurve::sampleAt(float ms) const
{
    if (ms <= 0.0f)
        return points[0];
    // E.g. 500 ms over 127 gaps is about 3.94 ms per point; at 10 ms x is about 2.54, blending
    // points 2 and 3 at 0.54.
    const float x = ms / std::max(minMsPerPoint, msPerPoint());
    const int last = pointCount - 1;
    // Clamping here also keeps i + 1 inside the array.
    if (x >= static_cast<float>(last))
        return points[static_cast<size_t>(last)];
    const int i = static_cast<int>(x);
    const float frac = x - static_cast<float>(i);
    const float a = points[static_cast<size_t>(i)];
    const float b = points[static_cast<size_t>(i + 1)];
    return a + frac * (b - a);
}

float EnvelopeCurve::timeAtRisingLevel(float level) const
{
    for (int k = 1; k < pointCount; ++k)
    {
        const float here = points[static_cast<size_t>(k)];
        // The first point at or above level ends the search, so a later rise is never reached.
        if (level > here)
            continue;
        const float before = points[static_cast<size_t>(k - 1)];
        const float rise = here - before;
        // A flat step returns the earlier point's time.
        const float frac = rise > minRise ? (level - before) / rise : 0.0f;
        return (static_cast<float>(k - 1) + frac) * msPerPoint();
    }
    // Also the answer when level is above every point after the first.
    return 0.0f;
}

int EnvelopeTemplate::bucketFor(float hz)
{
    if (hz < lowBucketTopHz)
        return 0;
    if (hz < midBucketTopHz)
        return 1;
    return 2;
}

const EnvelopeCurve* EnvelopeTemplate::curveFor(float hz) const
{
    if (!valid)
        return nullptr;
    const int bucket = bucketFor(hz);
    // E.g. bucket 0 tries 0, skips -1, tries 1, skips -2, then tries 2.
    for (const int offset : {0, -1, 1, -2, 2})
    {
        const int b = bucket + offset;
        if (b >= 0 && b < bucketCount && curves[static_cast<size_t>(b)].valid)
            return &curves[static_cast<size_t>(b)];
    }
    return nullptr;
}

} // namespace tavelorn::sub
