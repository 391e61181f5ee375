/*
 * Tests the text form of an envelope template, where envelopeIo::toBase64 must match a byte layout
 * built independently with GoldenBytes and envelopeIo::fromBase64 must read it back.
 * goldenLayoutOf and expectCurve rebuild the expected bytes from sampleEnvelope, and a committed
 * golden file pins the writer's output. The tests cover point quantisation, note-count clamping
 * and non-finite durations, and check that damaged text gives the default template while truncated
 * text reads its missing bytes as zeros.
 */
#include "sub/EnvelopeIo.h"
#include "support/GoldenBytes.h"
#include "support/LearnSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace tavelorn::sub;
using tavelorn::test::base64Bytes;
using tavelorn::test::GoldenBytes;
using tavelorn::test::goldenFile;
using tavelorn::test::sampleEnvelope;

// Edge inputs for the writer's rounding, clamping and duration checks.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// A point is stored to the nearest 1/255.
constexpr float pointStep = 1.0f / 255.0f;

int pointCode(float point)
{
    // Rounds half away from zero, so 0.5 gives 127.5 and then 128; applies no clamp, so it matches
    // the writer only for points already in [0, 1].
    return static_cast<int>(std::lround(point * 255.0f));
}

void expectCurve(GoldenBytes& bytes, const EnvelopeCurve& curve, int storedNoteCount)
{
    // Each curve takes 1 + 4 + 4 + 2 + 128 = 139 bytes.
    bytes.u8(curve.valid ? 1 : 0).f32(curve.durationMs).f32(curve.attackMs).i16be(storedNoteCount);
    for (const float point : curve.points)
        bytes.u8(pointCode(point));
}

juce::String base64Of(const GoldenBytes& bytes)
{
    return juce::Base64::toBase64(bytes.data().data(), bytes.size());
}

// Version 1, three curves of 128 points, each curve with its duration and attack as
// little-endian floats between big-endian counts.
GoldenBytes goldenLayoutOf(const EnvelopeTemplate& envelope)
{
    GoldenBytes bytes;
    // Header is version 1, curve count 3, and 128 points per curve stored as the bytes 0x00 0x80.
    bytes.u8(1).u8(3).i16be(128);
    // Counts passed here are the values the writer must store for sampleEnvelope's curves, not the
    // curves' own fields.
    expectCurve(bytes, envelope.curves[0], 32767);
    expectCurve(bytes, envelope.curves[1], 0);
    expectCurve(bytes, envelope.curves[2], 7);
    return bytes;
}

TEST(EnvelopeIo, BlobHas421BytesInTheGoldenLayout)
{
    const auto envelope = sampleEnvelope();
    const auto golden = goldenLayoutOf(envelope);
    // 4 header bytes + 3 × 139 = 421.
    ASSERT_EQ(golden.size(), 421u);
    const auto text = envelopeIo::toBase64(envelope);
    EXPECT_EQ(base64Bytes(text), golden.data());
    EXPECT_EQ(text, base64Of(golden));
    // Standard alphabet with padding, no line breaks: 421 bytes give 564 characters.
    EXPECT_EQ(text.length(), 564);
    EXPECT_TRUE(text.endsWith("="));
    // Rejects line breaks, spaces and the URL-safe alphabet's '-' and '_'.
    EXPECT_FALSE(text.containsAnyOf("\r\n -_"));

    // The big-endian counts sit where the layout puts them.
    const auto bytes = base64Bytes(text);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x80);
    // Offset 4 + 9 skips the header plus the first curve's valid byte and two floats; 32767 is
    // stored as 0x7f 0xff.
    EXPECT_EQ(bytes[4 + 9], 0x7f); // first curve's note count, high byte first
    EXPECT_EQ(bytes[4 + 10], 0xff);
}

TEST(EnvelopeIo, CommittedBlobStillDecodesToTheSameTemplate)
{
    // trim removes the trailing newline that DISABLED_WriteGoldenBlob appends.
    const auto stored = goldenFile("envelope-v1.b64").loadFileAsString().trim();
    ASSERT_TRUE(stored.isNotEmpty());
    EXPECT_EQ(stored, envelopeIo::toBase64(sampleEnvelope())); // the writer has not drifted

    const auto decoded = envelopeIo::fromBase64(stored);
    const auto original = sampleEnvelope();
    EXPECT_TRUE(decoded.valid);
    for (size_t c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        const auto& got = decoded.curves[c];
        const auto& want = original.curves[c];
        EXPECT_EQ(got.valid, want.valid);
        EXPECT_FLOAT_EQ(got.durationMs, want.durationMs);
        EXPECT_FLOAT_EQ(got.attackMs, want.attackMs);
        for (size_t k = 0; k < got.points.size(); ++k)
            ASSERT_NEAR(got.points[k], want.points[k], 0.5f * pointStep + 1e-6f) << k;
    }
    EXPECT_EQ(decoded.curves[0].noteCount, 32767);
    EXPECT_EQ(decoded.curves[2].noteCount, 7);
}

TEST(EnvelopeIo, PointsRoundTripToTheNearestStep)
{
    EnvelopeTemplate envelope;
    envelope.valid = true;
    envelope.curves[1].valid = true;
    auto& points = envelope.curves[1].points;
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = static_cast<float>(k) / 127.0f * 0.999f + 0.0003f;
    const auto decoded = envelopeIo::fromBase64(envelopeIo::toBase64(envelope));
    float worst = 0.0f;
    for (size_t k = 0; k < points.size(); ++k)
        worst = std::max(worst, std::abs(decoded.curves[1].points[k] - points[k]));
    RecordProperty("worstPointError", juce::String(worst, 6).toStdString());
    EXPECT_LE(worst, 0.5f * pointStep + 1e-6f);
    // A worst error above a quarter step shows that points are quantised rather than stored as
    // floats.
    EXPECT_GT(worst, 0.25f * pointStep); // quantised, not stored exactly
}

TEST(EnvelopeIo, PointCodesRoundHalvesAwayFromZeroAndClamp)
{
    struct Case
    {
        float point;
        int code;
    };
    // NaN stores as 0, infinities clamp to the ends, and 2.5/255 becomes 2.5 × 255 / 255 = 2.5,
    // which rounds up to 3.
    const Case cases[] = {{0.0f, 0},  {1.0f, 255}, {0.5f, 128}, // 127.5 rounds up
                          {-0.2f, 0}, {1.7f, 255}, {nan, 0},
                          {inf, 255}, {-inf, 0},   {2.5f / 255.0f, 3}};
    for (const auto& c : cases)
    {
        EnvelopeTemplate envelope;
        envelope.valid = true;
        envelope.curves[0].points[5] = c.point;
        const auto bytes = base64Bytes(envelopeIo::toBase64(envelope));
        ASSERT_EQ(bytes.size(), 421u);
        // Point 5 of curve 0 sits at offset 4 + 11 + 5 = 20.
        EXPECT_EQ(bytes[4 + 11 + 5], c.code) << c.point;
    }
}

TEST(EnvelopeIo, NoteCountIsClampedToTheSixteenBitRange)
{
    // 40000 clamps to 32767 and -5 clamps to 0; in-range counts pass through unchanged.
    for (const auto& [count, stored] :
         {std::pair{40000, 32767}, std::pair{-5, 0}, std::pair{32767, 32767}, std::pair{12, 12}})
    {
        EnvelopeTemplate envelope;
        envelope.valid = true;
        envelope.curves[2].noteCount = count;
        EXPECT_EQ(envelopeIo::fromBase64(envelopeIo::toBase64(envelope)).curves[2].noteCount,
                  stored);
    }
}

TEST(EnvelopeIo, AnInvalidTemplateIsTheEmptyText)
{
    auto envelope = sampleEnvelope();
    envelope.valid = false;
    EXPECT_EQ(envelopeIo::toBase64(envelope), "");
    EXPECT_FALSE(envelopeIo::fromBase64("").valid);
}

bool isDefault(const EnvelopeTemplate& envelope)
{
    // durationMs and points are compared with a fresh curve, while attackMs is compared with 0
    // directly.
    const EnvelopeCurve fresh;
    for (const auto& curve : envelope.curves)
        if (curve.valid || curve.durationMs != fresh.durationMs || curve.attackMs != 0.0f ||
            curve.noteCount != 0 || curve.points != fresh.points)
            return false;
    return !envelope.valid;
}

TEST(EnvelopeIo, DamagedTextGivesTheDefaultTemplate)
{
    auto golden = goldenLayoutOf(sampleEnvelope()).data();
    const auto withByte = [&golden](size_t index, int value)
    {
        auto bytes = golden;
        bytes[index] = static_cast<std::uint8_t>(value);
        return juce::Base64::toBase64(bytes.data(), bytes.size());
    };
    // Covers non-base64 text, a wrong version, a wrong curve count, 64 points, 0x0180 = 384
    // points, and a one-byte blob.
    const juce::String texts[] = {
        "",
        "not base64 at all!",
        "QUJD\n",        // a line break is not part of the alphabet
        withByte(0, 2),  // version
        withByte(1, 4),  // curve count
        withByte(3, 64), // points per curve
        withByte(2, 1),  // points per curve, high byte
        juce::Base64::toBase64(golden.data(), 1),
    };
    for (const auto& text : texts)
        EXPECT_TRUE(isDefault(envelopeIo::fromBase64(text))) << text;
}

TEST(EnvelopeIo, TruncatedBlobReadsItsMissingBytesAsZeros)
{
    const auto golden = goldenLayoutOf(sampleEnvelope()).data();
    // The header and the first curve up to half its points: the rest reads as zeros.
    const size_t kept = 4 + 11 + 64;
    const auto decoded = envelopeIo::fromBase64(juce::Base64::toBase64(golden.data(), kept));
    EXPECT_TRUE(decoded.valid);
    EXPECT_TRUE(decoded.curves[0].valid);
    EXPECT_NEAR(decoded.curves[0].points[63], 63.0f / 127.0f, pointStep);
    EXPECT_EQ(decoded.curves[0].points[64], 0.0f);
    // Curve 2's valid byte lies past the kept bytes, so it reads as 0.
    EXPECT_FALSE(decoded.curves[2].valid); // its valid byte reads as 0
}

TEST(EnvelopeIo, CurvesWithoutAFinitePositiveDurationAreNotValid)
{
    struct Case
    {
        float durationMs;
        bool valid;
        float decodedMs;
    };
    // Non-finite durations decode as 500 ms; zero and negative durations keep their value, but
    // each of these cases marks the curve not valid.
    const Case cases[] = {{nan, false, 500.0f}, {inf, false, 500.0f},  {-inf, false, 500.0f},
                          {0.0f, false, 0.0f},  {-3.0f, false, -3.0f}, {250.0f, true, 250.0f}};
    for (const auto& c : cases)
    {
        EnvelopeTemplate envelope;
        envelope.valid = true;
        envelope.curves[1].valid = true;
        envelope.curves[1].durationMs = c.durationMs;
        envelope.curves[1].attackMs = nan;
        const auto decoded = envelopeIo::fromBase64(envelopeIo::toBase64(envelope));
        EXPECT_EQ(decoded.curves[1].valid, c.valid) << c.durationMs;
        // Curve 1 is the only curve flagged valid, so the decoded template's validity follows it.
        EXPECT_EQ(decoded.valid, c.valid) << c.durationMs; // the only flagged curve
        EXPECT_FLOAT_EQ(decoded.curves[1].durationMs, c.decodedMs) << c.durationMs;
        // A NaN attack always decodes as 0.
        EXPECT_EQ(decoded.curves[1].attackMs, 0.0f);
    }
}

// Writes the committed golden blob; run by hand only for a deliberate format change.
TEST(EnvelopeIo, DISABLED_WriteGoldenBlob)
{
    // Appends a newline, which the committed-blob test trims off before comparing.
    ASSERT_TRUE(goldenFile("envelope-v1.b64")
                    .replaceWithText(envelopeIo::toBase64(sampleEnvelope()) + "\n"));
}

} // namespace
