#include "sub/EnvelopeTemplate.h"

#include <gtest/gtest.h>

namespace
{
using namespace tavelorn::sub;

EnvelopeCurve ramp()
{
    EnvelopeCurve c;
    for (int k = 0; k < EnvelopeCurve::pointCount; ++k)
        c.points[static_cast<size_t>(k)] = static_cast<float>(k) / 127.0f;
    c.durationMs = 127.0f; // one point per ms
    c.valid = true;
    return c;
}

TEST(EnvelopeCurve, SamplesInterpolateAndClampAtTheEnds)
{
    const auto c = ramp();
    EXPECT_FLOAT_EQ(c.msPerPoint(), 1.0f);
    EXPECT_FLOAT_EQ(c.sampleAt(-5.0f), 0.0f);
    EXPECT_NEAR(c.sampleAt(10.5f), 10.5f / 127.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c.sampleAt(500.0f), 1.0f);
    EXPECT_NEAR(c.timeAtRisingLevel(0.5f), 63.5f, 1e-3f);
    EXPECT_EQ(c.timeAtRisingLevel(2.0f), 0.0f); // never reached
}

TEST(EnvelopeTemplate, BucketsAndTheNeighbourRule)
{
    EXPECT_EQ(EnvelopeTemplate::bucketFor(40.0f), 0);
    EXPECT_EQ(EnvelopeTemplate::bucketFor(55.0f), 1);
    EXPECT_EQ(EnvelopeTemplate::bucketFor(109.9f), 1);
    EXPECT_EQ(EnvelopeTemplate::bucketFor(110.0f), 2);

    EnvelopeTemplate t;
    t.curves[2] = ramp();
    EXPECT_EQ(t.curveFor(40.0f), nullptr); // the template itself is not valid
    t.valid = true;
    // Only bucket 2 valid: a 40 Hz note (bucket 0) skips -1 and -2, finds 1 invalid, uses 2.
    EXPECT_EQ(t.curveFor(40.0f), &t.curves[2]);

    // Nearer first, lower first.
    t.curves[0] = ramp();
    EXPECT_EQ(t.curveFor(80.0f), &t.curves[0]);
    t.curves[1] = ramp();
    EXPECT_EQ(t.curveFor(80.0f), &t.curves[1]);

    EnvelopeTemplate none;
    none.valid = true;
    EXPECT_EQ(none.curveFor(80.0f), nullptr);
}

} // namespace
