#include "sub/HarmCorrectionIo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tavelorn::sub::HarmCorrection;
namespace io = tavelorn::sub::harmCorrectionIo;

HarmCorrection cycling(std::initializer_list<float> pattern)
{
    HarmCorrection c;
    c.valid = true;
    const std::vector<float> values(pattern);
    for (size_t n = 0; n < c.values.size(); ++n)
        c.values[n] = values[n % values.size()];
    return c;
}

juce::MemoryBlock bytesOf(const juce::String& text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::Base64::convertFromBase64(out, text));
    return out.getMemoryBlock();
}

TEST(HarmCorrectionIo, EncodesToGoldenText)
{
    // Version byte 2, then one code per note; -3, -1.5, 0, +1.5, +3 phon give 0, 64, 128,
    // 191, 255 (halves round away from zero).
    const juce::String allZero =
        "AoCAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
        "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
        "gICA";
    const juce::String steps =
        "AgBAgL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBA"
        "gL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBAgL//AECAv/8AQIC//wBAgL//"
        "AECA";
    EXPECT_EQ(io::toBase64(cycling({0.0f})), allZero);
    EXPECT_EQ(io::toBase64(cycling({-3.0f, -1.5f, 0.0f, 1.5f, 3.0f})), steps);
}

TEST(HarmCorrectionIo, BlobIsAVersionByteAndOneCodePerNote)
{
    const auto bytes = bytesOf(io::toBase64(cycling({3.0f, -3.0f, 0.0f, 9.0f, -9.0f})));
    ASSERT_EQ(bytes.getSize(), 129u);
    const auto* b = static_cast<const juce::uint8*>(bytes.getData());
    EXPECT_EQ(b[0], 2);
    // Values outside +-3 are held by the byte range.
    const juce::uint8 expected[] = {255, 0, 128, 255, 0};
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(b[n + 1], expected[n % 5]) << "note " << n;
}

TEST(HarmCorrectionIo, InvalidCorrectionEncodesAsEmptyText)
{
    HarmCorrection c = cycling({1.0f});
    c.valid = false;
    EXPECT_TRUE(io::toBase64(c).isEmpty());
}

TEST(HarmCorrectionIo, DecodesCodesToTheirValues)
{
    const auto decoded = io::fromBase64(io::toBase64(cycling({-3.0f, 0.0f, 3.0f})));
    ASSERT_TRUE(decoded.valid);
    EXPECT_FLOAT_EQ(decoded.values[0], -3.0f);
    // 0 phon is stored as 128, which reads back as 128 / 255 * 6 - 3.
    EXPECT_NEAR(decoded.values[1], 0.0118f, 0.0001f);
    EXPECT_FLOAT_EQ(decoded.values[2], 3.0f);
}

TEST(HarmCorrectionIo, RoundTripIsWithinHalfACodeStep)
{
    const auto original = cycling({-2.71f, -0.4f, 0.33f, 1.9f, 2.5f, -1.05f, 0.01f});
    const auto decoded = io::fromBase64(io::toBase64(original));
    ASSERT_TRUE(decoded.valid);
    const float halfStep = 0.5f * 6.0f / 255.0f;
    for (size_t n = 0; n < original.values.size(); ++n)
        EXPECT_NEAR(decoded.values[n], original.values[n], halfStep + 1e-6f) << "note " << n;
}

TEST(HarmCorrectionIo, DamagedTextGivesTheDefault)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };
    const juce::uint8 versionOne[] = {1, 128, 128};
    const Case cases[] = {
        {"empty", ""},
        {"not base64", "@@not base64@@"},
        {"cut inside a group", "AoC"},
        {"wrong version", juce::Base64::toBase64(versionOne, sizeof(versionOne))},
    };
    for (const auto& c : cases)
    {
        const auto decoded = io::fromBase64(c.text);
        EXPECT_FALSE(decoded.valid) << c.name;
        for (const float v : decoded.values)
            EXPECT_EQ(v, 0.0f) << c.name;
    }
}

TEST(HarmCorrectionIo, ShortBlobReadsMissingCodesAsZeroBytes)
{
    // Version and two codes: the other notes read byte 0, i.e. -3.
    const juce::uint8 shortBlob[] = {2, 255, 128};
    const auto decoded = io::fromBase64(juce::Base64::toBase64(shortBlob, sizeof(shortBlob)));
    ASSERT_TRUE(decoded.valid);
    EXPECT_FLOAT_EQ(decoded.values[0], 3.0f);
    EXPECT_NEAR(decoded.values[1], 0.0118f, 0.0001f);
    for (size_t n = 2; n < decoded.values.size(); ++n)
        EXPECT_FLOAT_EQ(decoded.values[n], -3.0f);
}

} // namespace
