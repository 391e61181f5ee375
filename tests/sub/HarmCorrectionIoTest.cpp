/*
 * Tests the base64 codec for a harm correction. toBase64 writes a leading byte 2 and then one byte
 * per correction value, 128 values and 129 bytes in all. Each value is clamped to ±3 phon and
 * mapped linearly onto 0..255, and fromBase64 maps the codes back, so a round trip can be off by
 * up to half a step. The tests compare the output with a byte layout built by hand and with a
 * stored file. They also check how out-of-range, non-finite, invalid, damaged and short inputs are
 * handled.
 */
#include "sub/HarmCorrectionIo.h"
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
using tavelorn::test::sampleCorrection;

// One code step covers 6/255 phon; a value comes back within half a step.
constexpr float phonStep = 6.0f / 255.0f;

// Mirrors the encoder's quantisation: clamp, shift to 0..6, scale to 0..255, and round halfway
// cases away from zero, e.g. 1.5 gives 191.25, which becomes 191.
int codeOf(float value)
{
    const float clamped = std::clamp(value, -3.0f, 3.0f);
    return static_cast<int>(std::lround((clamped + 3.0f) / 6.0f * 255.0f));
}

TEST(HarmCorrectionIo, BlobHas129BytesInTheGoldenLayout)
{
    const auto correction = sampleCorrection();
    GoldenBytes golden;
    // The leading byte 2 comes before the values; a leading 1 is refused further down.
    golden.u8(2);
    for (const float value : correction.values)
        golden.u8(codeOf(value));
    // One leading byte plus 128 value codes.
    ASSERT_EQ(golden.size(), 129u);

    const auto text = harmCorrectionIo::toBase64(correction);
    EXPECT_EQ(base64Bytes(text), golden.data());
    // 129 bytes are 43 groups of three, each written as four characters.
    EXPECT_EQ(text.length(), 172); // 129 bytes, padded
    const auto bytes = base64Bytes(text);
    // Offset 1 skips the leading byte; (3 + 3) / 6 * 255 = 255.
    EXPECT_EQ(bytes[1 + 30], 255); // +3
    EXPECT_EQ(bytes[1 + 31], 0);   // -3
    EXPECT_EQ(bytes[1 + 32], 128); // 0 is code 127.5, rounded away from zero
    EXPECT_EQ(bytes[1 + 33], 255); // +4.5 clamped by the byte range
    EXPECT_EQ(bytes[1 + 0], 128);  // notes without a correction
}

TEST(HarmCorrectionIo, CommittedBlobStillDecodesToTheSameCorrection)
{
    // Trimmed because the file is written with a trailing newline.
    const auto stored = goldenFile("harm-correction-v2.b64").loadFileAsString().trim();
    ASSERT_TRUE(stored.isNotEmpty());
    EXPECT_EQ(stored, harmCorrectionIo::toBase64(sampleCorrection()));

    const auto decoded = harmCorrectionIo::fromBase64(stored);
    const auto original = sampleCorrection();
    ASSERT_TRUE(decoded.valid);
    // Each value must decode to its clamped original within 3/255, about 0.0118 phon, with a
    // little float slack.
    for (size_t n = 0; n < decoded.values.size(); ++n)
        ASSERT_NEAR(decoded.values[n], std::clamp(original.values[n], -3.0f, 3.0f),
                    0.5f * phonStep + 1e-5f)
            << n;
    EXPECT_FLOAT_EQ(decoded.values[30], 3.0f);
    EXPECT_FLOAT_EQ(decoded.values[31], -3.0f);
}

TEST(HarmCorrectionIo, ZeroDoesNotSurviveExactly)
{
    HarmCorrection correction;
    correction.valid = true;
    const auto decoded = harmCorrectionIo::fromBase64(harmCorrectionIo::toBase64(correction));
    // Zero encodes as 128, which decodes to 128 / 255 * 6 - 3 = 3/255.
    EXPECT_NEAR(decoded.values[60], 128.0f / 255.0f * 6.0f - 3.0f, 1e-6f);
    EXPECT_NEAR(decoded.values[60], 0.0118f, 1e-4f);
}

TEST(HarmCorrectionIo, RoundTripErrorIsAtMostHalfAStep)
{
    HarmCorrection correction;
    correction.valid = true;
    for (size_t n = 0; n < correction.values.size(); ++n)
        correction.values[n] = -3.0f + 6.0f * static_cast<float>(n) / 127.0f;
    const auto decoded = harmCorrectionIo::fromBase64(harmCorrectionIo::toBase64(correction));
    float worst = 0.0f;
    for (size_t n = 0; n < correction.values.size(); ++n)
        worst = std::max(worst, std::abs(decoded.values[n] - correction.values[n]));
    // Puts the measured worst error into the test report.
    RecordProperty("worstPhonError", juce::String(worst, 6).toStdString());
    EXPECT_LE(worst, 0.5f * phonStep + 1e-5f);
}

TEST(HarmCorrectionIo, NonFiniteValuesAreStoredAsNeutralOrClamped)
{
    HarmCorrection correction;
    correction.valid = true;
    correction.values[1] = std::numeric_limits<float>::quiet_NaN();
    correction.values[2] = std::numeric_limits<float>::infinity();
    correction.values[3] = -std::numeric_limits<float>::infinity();
    const auto bytes = base64Bytes(harmCorrectionIo::toBase64(correction));
    ASSERT_EQ(bytes.size(), 129u);
    // NaN is written as the neutral code 128, +inf as 255 and -inf as 0.
    EXPECT_EQ(bytes[1 + 1], 128);
    EXPECT_EQ(bytes[1 + 2], 255);
    EXPECT_EQ(bytes[1 + 3], 0);
}

TEST(HarmCorrectionIo, AnInvalidCorrectionIsTheEmptyText)
{
    auto correction = sampleCorrection();
    correction.valid = false;
    // An invalid record gives no text at all, not even the leading byte.
    EXPECT_EQ(harmCorrectionIo::toBase64(correction), "");
}

TEST(HarmCorrectionIo, DamagedTextGivesTheDefault)
{
    GoldenBytes wrongVersion;
    // The same kind of three-byte blob as the truncated test below, but with leading byte 1; it
    // must be rejected.
    wrongVersion.u8(1).u8(200).u8(200);
    const juce::String texts[] = {"", "%%%", "AAAA=", "A",
                                  juce::Base64::toBase64(wrongVersion.data().data(), 3)};
    for (const auto& text : texts)
    {
        const auto decoded = harmCorrectionIo::fromBase64(text);
        EXPECT_FALSE(decoded.valid) << text;
        for (const float value : decoded.values)
            ASSERT_EQ(value, 0.0f) << text;
    }
}

TEST(HarmCorrectionIo, TruncatedBlobReadsItsMissingCodesAsZero)
{
    GoldenBytes shortBlob;
    // Leading byte 2 and only two codes: values 0 and 1 decode from 255 and 128, and the missing
    // ones read as code 0, which is -3, while the record stays valid.
    shortBlob.u8(2).u8(255).u8(128);
    const auto decoded =
        harmCorrectionIo::fromBase64(juce::Base64::toBase64(shortBlob.data().data(), 3));
    ASSERT_TRUE(decoded.valid);
    EXPECT_FLOAT_EQ(decoded.values[0], 3.0f);
    EXPECT_NEAR(decoded.values[1], 0.0118f, 1e-4f);
    EXPECT_FLOAT_EQ(decoded.values[2], -3.0f); // code 0
    EXPECT_FLOAT_EQ(decoded.values[127], -3.0f);
}

// Writes the committed golden blob; run by hand only for a deliberate format change.
TEST(HarmCorrectionIo, DISABLED_WriteGoldenBlob)
{
    // Rewrites the stored blob from sampleCorrection, so only run it when the encoding is meant to
    // change.
    ASSERT_TRUE(goldenFile("harm-correction-v2.b64")
                    .replaceWithText(harmCorrectionIo::toBase64(sampleCorrection()) + "\n"));
}

} // namespace
