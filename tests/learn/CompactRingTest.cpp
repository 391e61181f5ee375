/*
 * Checks a ring that stores audio in blocks scaled to each block's peak, keeping 15 bits below it,
 * and holds only the newest capacity samples. reset sets the capacity, write appends, decoded
 * returns the held samples oldest first, and a Reader streams the same samples in pieces. The last
 * test runs the learn analysis on the ring and on plain floats and compares the results.
 */
#include "learn/CompactRing.h"
#include "learn/LearnAnalysis.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using tavelorn::learn::analyzeCapture;
using tavelorn::learn::analyzeRing;
using tavelorn::learn::CaptureSegment;
using tavelorn::learn::CompactRing;

// Whole numbers below 2^15 come back exactly, so a count modulo 2^15 shows every sample's
// place.
float countAt(size_t n)
{
    // For example, sample 40000 is stored as 7232; the case with capacity 40000 writes past that
    // wrap.
    return static_cast<float>(n % 32768);
}

TEST(CompactRing, HoldsTheNewestSamplesInOrderWhateverThePieces)
{
    struct Case
    {
        size_t capacity;
        std::vector<size_t> pieces;
    };
    // Capacities on and off the block size; pieces smaller than a block, across blocks,
    // larger than the ring.
    const std::vector<Case> cases{{1000, {700, 700, 333}},
                                  {1024, {1, 511, 1, 1023, 512}},
                                  {5000, {6000}},
                                  {513, {100, 100, 100, 100, 100, 100, 100}},
                                  {40000, {33000, 3000, 9999}}};
    for (const auto& c : cases)
    {
        CompactRing ring;
        ring.reset(c.capacity);
        size_t written = 0;
        // Each piece is checked right after its write, so wrapping is tested in the middle of a
        // sequence, not only at its end; the 5000 case with one 6000-sample piece keeps only
        // samples 1000 to 5999.
        for (const size_t piece : c.pieces)
        {
            std::vector<float> block(piece);
            for (auto& x : block)
                x = countAt(written++);
            ring.write(block.data(), block.size());

            // Until the ring fills it holds everything written; after that it holds exactly
            // capacity samples, the first being sample written - held.
            const size_t held = std::min(written, c.capacity);
            const auto samples = ring.decoded();
            ASSERT_EQ(samples.size(), held) << c.capacity;
            for (size_t i = 0; i < held; ++i)
                ASSERT_EQ(samples[i], countAt(written - held + i)) << c.capacity << " " << i;
        }
        // After clear the ring is empty, and a fresh write decodes to exactly what was written.
        ring.clear();
        EXPECT_EQ(ring.size(), 0u);
        const std::vector<float> again{1.0f, 2.0f, 3.0f};
        ring.write(again.data(), again.size());
        EXPECT_EQ(ring.decoded(), again);
    }
}

TEST(CompactRing, ReadsInStretchesAsInOne)
{
    CompactRing ring;
    ring.reset(3000);
    std::vector<float> ramp(4321);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = countAt(i);
    ring.write(ramp.data(), ramp.size());
    const auto whole = ring.decoded();

    CompactRing::Reader reader(ring);
    std::vector<float> pieces;
    // Stretches grow 1, 4, 13, 40, 121, 364, 1093; after those 1636 samples the next stretch of
    // 3280 is cut to the 1364 left of the 3000 held, so reads end at uneven offsets.
    for (size_t stretch = 1; reader.remaining() > 0; stretch = stretch * 3 + 1)
    {
        std::vector<float> part(std::min(stretch, reader.remaining()));
        reader.read(part.data(), part.size());
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    // The ring holds the newest 3000 of the 4321 written, so the reader has to begin at sample
    // 1321 just as decoded does.
    EXPECT_EQ(pieces, whole);
}

TEST(CompactRing, EachSampleWithinHalfAStepOfItsBlocksScale)
{
    // A block's samples keep 15 bits below its peak: every sample is off by at most
    // 2^-15 of the peak, 90 dB down, whatever the level.
    for (const float amplitude : {1e-7f, 1e-3f, 0.5f, 1.0f, 16.0f})
    {
        CompactRing ring;
        ring.reset(48000);
        std::vector<float> sine(48000);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = amplitude * static_cast<float>(std::sin(0.0123 * static_cast<double>(i)));
        ring.write(sine.data(), sine.size());
        const auto samples = ring.decoded();
        ASSERT_EQ(samples.size(), sine.size());
        for (size_t i = 0; i < sine.size(); ++i)
            ASSERT_NEAR(samples[i], sine[i], amplitude * std::ldexp(1.0f, -15)) << amplitude;
    }
}

TEST(CompactRing, BadSamplesKeepTheirBlocksReadable)
{
    // Non-finite samples as 0, as the analysis reads them; a huge one keeps its 15 bits and
    // its neighbours theirs of it; silence stays silence.
    CompactRing ring;
    ring.reset(2048);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> bad(1024, 0.0f);
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    bad[4] = inf;
    bad[5] = -1e9f;
    bad[6] = 0.25f;
    bad[700] = 1e-40f; // a denormal alone in its block
    ring.write(bad.data(), bad.size());
    const auto samples = ring.decoded();
    ASSERT_EQ(samples.size(), bad.size());
    // NaN and infinity decode as 0 and do not set the block's scale.
    EXPECT_EQ(samples[3], 0.0f);
    EXPECT_EQ(samples[4], 0.0f);
    // The -1e9 sample sets the block's peak, so its neighbours are held only to within about
    // 30518; 0.25 passes whatever it decodes to.
    EXPECT_NEAR(samples[5], -1e9f, 1e9f * std::ldexp(1.0f, -15));
    EXPECT_NEAR(samples[6], 0.25f, 1e9f * std::ldexp(1.0f, -15));
    EXPECT_EQ(samples[700], 0.0f);
    EXPECT_EQ(samples[1000], 0.0f);
}

TEST(CompactRing, TheAnalysisOfTheRingMatchesTheAnalysisOfTheFloats)
{
    // The learn analysis of a real bass line read from the ring gives what it gives from the
    // float samples, within hundredths of a dB.
    const auto recording = tavelorn::test::readMonoWav(
        tavelorn::test::fixturesDirectory().getChildFile("bass/dev02_finger_riff_noise.wav"));
    ASSERT_TRUE(recording.hasData());
    const float* x = recording.samples.getReadPointer(0);
    const auto length = static_cast<size_t>(recording.samples.getNumSamples());
    CaptureSegment segment;
    segment.samples.assign(x, x + length);
    CompactRing ring;
    ring.reset(length);
    ring.write(x, length);

    // analyzeCapture takes a list of segments, here one holding the whole recording as floats;
    // analyzeRing reads the same samples back from the ring.
    const auto fromFloats = analyzeCapture({segment}, recording.sampleRate);
    const auto fromRing = analyzeRing(ring, recording.sampleRate);
    ASSERT_TRUE(fromFloats.isUsable());
    ASSERT_TRUE(fromRing.isUsable());
    // Duration and observed range must match exactly, levels within 0.1 per cent and dB values
    // within 0.01.
    EXPECT_DOUBLE_EQ(fromRing.seconds, fromFloats.seconds);
    EXPECT_EQ(fromRing.observedRange, fromFloats.observedRange);
    EXPECT_NEAR(fromRing.levelReference, fromFloats.levelReference,
                1e-3f * fromFloats.levelReference);
    EXPECT_NEAR(fromRing.referencePresenceDb, fromFloats.referencePresenceDb, 0.01f);
    // The note counts must match before the loop indexes fromRing by fromFloats.
    ASSERT_EQ(fromRing.notes.size(), fromFloats.notes.size());
    for (size_t i = 0; i < fromFloats.notes.size(); ++i)
    {
        const auto& a = fromFloats.notes[i];
        const auto& b = fromRing.notes[i];
        ASSERT_EQ(b.observed, a.observed) << i;
        EXPECT_NEAR(b.seconds, a.seconds, 1e-9) << i;
        EXPECT_NEAR(b.medianDb, a.medianDb, 0.01f) << i;
        EXPECT_NEAR(b.h1Db, a.h1Db, 0.01f) << i;
        EXPECT_NEAR(b.h2Db, a.h2Db, 0.01f) << i;
        EXPECT_NEAR(b.h3Db, a.h3Db, 0.01f) << i;
    }
    for (size_t c = 0; c < fromFloats.envelope.curves.size(); ++c)
    {
        const auto& a = fromFloats.envelope.curves[c];
        const auto& b = fromRing.envelope.curves[c];
        ASSERT_EQ(b.valid, a.valid) << c;
        EXPECT_EQ(b.noteCount, a.noteCount) << c;
        for (size_t p = 0; p < a.points.size(); ++p)
            EXPECT_NEAR(b.points[p], a.points[p], 1e-3f) << c << " " << p;
    }
}

} // namespace
