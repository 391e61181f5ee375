/*
 * Pins the binary layout behind learnResultIo::toBase64 and fromBase64 by rebuilding it field by
 * field with GoldenBytes. goldenHead, goldenNote and goldenTail each write one stretch of that
 * layout in order, so tests can join them into a valid blob or forge one with a wrong count, a
 * changed first byte or a cut-off end. expectSameResult compares a decoded result field by field,
 * and isDefault recognises what the reader returns when it rejects a blob. A committed base64 file
 * keeps the writer and reader tied to the stored format.
 */
#include "learn/LearnResultIo.h"
#include "sub/EnvelopeIo.h"
#include "support/GoldenBytes.h"
#include "support/LearnSamples.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace tavelorn::learn;
using tavelorn::test::base64Bytes;
using tavelorn::test::GoldenBytes;
using tavelorn::test::goldenFile;
using tavelorn::test::sampleResult;

// Used to place non-finite values in fields, to check what the reader turns them into.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// One note record is a one-byte flag, the f64 seconds and seven f32 values: 1 + 8 + 7 * 4 = 37.
constexpr size_t noteRecordBytes = 37;

// The fields before the note records, in their order; N is the note count to claim.
GoldenBytes goldenHead(const LearnResult& r, int noteCount)
{
    GoldenBytes bytes;
    // The leading 1 must stay as it is, because a blob whose first byte is 2 decodes to the
    // default result. The head totals 1 + 8 + 3 * 4 + 2 * 4 + 4 = 33 bytes.
    bytes.u8(1)
        .f64(r.seconds)
        .i32(r.midiLow)
        .i32(r.observedRange.first)
        .i32(r.observedRange.second)
        .f32(r.referencePresenceDb)
        .f32(r.levelReference)
        .i32(noteCount);
    return bytes;
}

void goldenNote(GoldenBytes& bytes, const tavelorn::monitor::NoteStats& n)
{
    bytes.u8(n.observed ? 1 : 0).f64(n.seconds).f32(n.medianDb).f32(n.confidence);
    bytes.f32(n.p10Db).f32(n.p90Db).f32(n.h1Db).f32(n.h2Db).f32(n.h3Db);
}

// The envelope text with its terminating zero comes first, then the i32 model count and its
// values. The tail is 13 bytes: two f32, one i32 and the comparison flag as one byte.
void goldenTail(GoldenBytes& bytes, const LearnResult& r)
{
    bytes.str(tavelorn::sub::envelopeIo::toBase64(r.envelope).toStdString());
    bytes.i32(static_cast<int>(r.modelSone.size()));
    for (const float sone : r.modelSone)
        bytes.f32(sone);
    bytes.f32(r.modelDeviationMeanPhon)
        .f32(r.modelDeviationMaxPhon)
        .i32(r.modelDeviationMaxNote)
        .u8(r.modelCompared ? 1 : 0);
}

GoldenBytes goldenLayoutOf(const LearnResult& r)
{
    auto bytes = goldenHead(r, static_cast<int>(r.notes.size()));
    for (const auto& note : r.notes)
        goldenNote(bytes, note);
    goldenTail(bytes, r);
    return bytes;
}

// Encodes the raw forged bytes in the text form that fromBase64 accepts.
juce::String textOf(const GoldenBytes& bytes)
{
    return juce::Base64::toBase64(bytes.data().data(), bytes.size());
}

// Uses exact equality, floats included, because a round trip must not alter any stored number.
void expectSameResult(const LearnResult& got, const LearnResult& want)
{
    EXPECT_EQ(got.seconds, want.seconds);
    EXPECT_EQ(got.midiLow, want.midiLow);
    EXPECT_EQ(got.observedRange, want.observedRange);
    EXPECT_EQ(got.referencePresenceDb, want.referencePresenceDb);
    EXPECT_EQ(got.levelReference, want.levelReference);
    ASSERT_EQ(got.notes.size(), want.notes.size());
    for (size_t i = 0; i < got.notes.size(); ++i)
    {
        const auto& a = got.notes[i];
        const auto& b = want.notes[i];
        EXPECT_EQ(a.observed, b.observed);
        EXPECT_EQ(a.seconds, b.seconds);
        EXPECT_EQ(a.medianDb, b.medianDb);
        EXPECT_EQ(a.confidence, b.confidence);
        EXPECT_EQ(a.p10Db, b.p10Db);
        EXPECT_EQ(a.p90Db, b.p90Db);
        EXPECT_EQ(a.h1Db, b.h1Db);
        EXPECT_EQ(a.h2Db, b.h2Db);
        EXPECT_EQ(a.h3Db, b.h3Db);
    }
    // The envelope passes through its own quantised encoding.
    EXPECT_EQ(tavelorn::sub::envelopeIo::toBase64(got.envelope),
              tavelorn::sub::envelopeIo::toBase64(want.envelope));
    EXPECT_EQ(got.modelSone, want.modelSone);
    EXPECT_EQ(got.modelDeviationMeanPhon, want.modelDeviationMeanPhon);
    EXPECT_EQ(got.modelDeviationMaxPhon, want.modelDeviationMaxPhon);
    EXPECT_EQ(got.modelDeviationMaxNote, want.modelDeviationMaxNote);
    EXPECT_EQ(got.modelCompared, want.modelCompared);
}

// Compares against a freshly built result, but requires levelReference to be 0 and
// modelDeviationMaxNote to be -1 outright. A truncated blob reads that note index as 0, so a
// cut-off blob is told apart from a rejected one.
bool isDefault(const LearnResult& r)
{
    const LearnResult fresh;
    return r.seconds == fresh.seconds && r.midiLow == fresh.midiLow && r.notes.empty() &&
           r.observedRange == fresh.observedRange &&
           r.referencePresenceDb == fresh.referencePresenceDb && r.levelReference == 0.0f &&
           !r.envelope.valid && r.modelSone.empty() && r.modelDeviationMaxNote == -1 &&
           !r.modelCompared;
}

// The writer's bytes must match the layout built here byte for byte. The size sum shows
// sampleResult holds three notes and three model values.
TEST(LearnResultIo, BlobFollowsTheGoldenLayout)
{
    const auto result = sampleResult();
    const auto golden = goldenLayoutOf(result);
    const auto bytes = base64Bytes(learnResultIo::toBase64(result));
    EXPECT_EQ(bytes, golden.data());
    // 33 bytes of head, 37 per note, the envelope text (564 characters and its zero), the
    // model values and 13 bytes of tail.
    EXPECT_EQ(bytes.size(), 33 + 3 * noteRecordBytes + 565 + 4 + 3 * 4 + 13);
}

// Checks both directions: the writer still produces the committed text, and the committed text
// still decodes to sampleResult.
TEST(LearnResultIo, CommittedBlobStillDecodesToTheSameResult)
{
    const auto stored = goldenFile("learn-result-v1.b64").loadFileAsString().trim();
    ASSERT_TRUE(stored.isNotEmpty());
    EXPECT_EQ(stored, learnResultIo::toBase64(sampleResult()));
    expectSameResult(learnResultIo::fromBase64(stored), sampleResult());
}

// 33 head bytes, one zero byte for the empty envelope text, four bytes for a zero model count and
// the 13-byte tail.
TEST(LearnResultIo, DefaultResultIsWrittenAndReadBack)
{
    const auto text = learnResultIo::toBase64(LearnResult{});
    EXPECT_EQ(base64Bytes(text).size(), 33 + 1 + 4 + 13u); // empty envelope text: its zero only
    EXPECT_TRUE(isDefault(learnResultIo::fromBase64(text)));
}

// Claims 512, 513 or -1 notes while writing exactly that many records, none for -1. Only 512 is
// accepted; the other two reject the whole blob rather than clamping it.
TEST(LearnResultIo, NoteCountLimitIs512)
{
    for (const int count : {512, 513, -1})
    {
        auto result = sampleResult();
        result.notes.resize(static_cast<size_t>(std::max(count, 0)));
        auto bytes = goldenHead(result, count);
        for (const auto& note : result.notes)
            goldenNote(bytes, note);
        goldenTail(bytes, result);
        const auto decoded = learnResultIo::fromBase64(textOf(bytes));
        if (count == 512)
            expectSameResult(decoded, result);
        else
            EXPECT_TRUE(isDefault(decoded)) << count;
    }
}

// midiLow must lie within 0 to 127. The values -1, 128 and 100000 reject the blob, while the edge
// value 127 survives the round trip.
TEST(LearnResultIo, FirstNoteOutsideTheMidiRangeGivesTheDefault)
{
    for (const int midiLow : {-1, 128, 100000})
    {
        auto result = sampleResult();
        result.midiLow = midiLow;
        EXPECT_TRUE(isDefault(learnResultIo::fromBase64(learnResultIo::toBase64(result))))
            << midiLow;
    }
    auto edge = sampleResult();
    edge.midiLow = 127;
    EXPECT_EQ(learnResultIo::fromBase64(learnResultIo::toBase64(edge)).midiLow, 127);
}

// An out-of-range model count behaves unlike the note count. Only the model values are dropped,
// and the bytes right after the count are read as the tail.
TEST(LearnResultIo, ModelValuesAboveTheLimitAreSkippedAndReadingGoesOn)
{
    auto result = sampleResult();
    auto bytes = goldenHead(result, 3);
    for (const auto& note : result.notes)
        goldenNote(bytes, note);
    bytes.str(tavelorn::sub::envelopeIo::toBase64(result.envelope).toStdString());
    bytes.i32(513); // no values follow: the tail is read from here on
    bytes.f32(0.75f).f32(2.5f).i32(25).u8(1);
    const auto decoded = learnResultIo::fromBase64(textOf(bytes));
    EXPECT_TRUE(decoded.modelSone.empty());
    EXPECT_EQ(decoded.modelDeviationMeanPhon, 0.75f);
    EXPECT_EQ(decoded.modelDeviationMaxNote, 25);
    EXPECT_TRUE(decoded.modelCompared);
    EXPECT_EQ(decoded.notes.size(), 3u);
}

// The reader replaces each non-finite value with its field's default: 0 for most fields and -120
// for the dB values checked here. Finite fields in the same note keep their values.
TEST(LearnResultIo, NonFiniteNumbersReadAsTheirDefaults)
{
    auto result = sampleResult();
    result.seconds = std::numeric_limits<double>::quiet_NaN();
    result.levelReference = inf; // would pass hasData()
    result.referencePresenceDb = -inf;
    result.notes[1].seconds = std::numeric_limits<double>::infinity();
    result.notes[1].medianDb = nan;
    result.notes[2].confidence = inf;
    result.modelSone[0] = nan;
    result.modelDeviationMaxPhon = inf;
    const auto decoded = learnResultIo::fromBase64(learnResultIo::toBase64(result));
    EXPECT_EQ(decoded.seconds, 0.0);
    EXPECT_EQ(decoded.levelReference, 0.0f);
    EXPECT_FALSE(decoded.hasData());
    EXPECT_EQ(decoded.referencePresenceDb, -120.0f);
    EXPECT_EQ(decoded.notes[1].seconds, 0.0);
    EXPECT_EQ(decoded.notes[1].medianDb, -120.0f);
    EXPECT_EQ(decoded.notes[2].confidence, 0.0f);
    EXPECT_EQ(decoded.modelSone[0], 0.0f);
    EXPECT_EQ(decoded.modelDeviationMaxPhon, 0.0f);
    EXPECT_EQ(decoded.notes[1].h1Db, result.notes[1].h1Db); // finite fields untouched
}

TEST(LearnResultIo, DamagedTextGivesTheDefaultResult)
{
    auto golden = goldenLayoutOf(sampleResult()).data();
    // Changing only the first byte of an otherwise valid blob must be enough to reject it.
    golden[0] = 2;
    const juce::String texts[] = {"", "**", "AQ",
                                  juce::Base64::toBase64(golden.data(), golden.size())};
    for (const auto& text : texts)
        EXPECT_TRUE(isDefault(learnResultIo::fromBase64(text))) << text;
}

TEST(LearnResultIo, TruncatedBlobReadsItsMissingBytesAsZeros)
{
    const auto result = sampleResult();
    const auto golden = goldenLayoutOf(result).data();
    // Cut in the middle of the second note record.
    const size_t kept = 33 + noteRecordBytes + 20;
    const auto decoded = learnResultIo::fromBase64(juce::Base64::toBase64(golden.data(), kept));
    EXPECT_EQ(decoded.seconds, result.seconds);
    EXPECT_EQ(decoded.levelReference, result.levelReference);
    ASSERT_EQ(decoded.notes.size(), 3u);
    EXPECT_EQ(decoded.notes[0].h3Db, result.notes[0].h3Db);
    EXPECT_EQ(decoded.notes[1].medianDb, result.notes[1].medianDb);
    EXPECT_EQ(decoded.notes[1].p90Db, 0.0f); // past the end
    EXPECT_FALSE(decoded.notes[2].observed);
    EXPECT_FALSE(decoded.envelope.valid);
    EXPECT_TRUE(decoded.modelSone.empty());
    EXPECT_EQ(decoded.modelDeviationMaxNote, 0);
    EXPECT_FALSE(decoded.modelCompared);
}

// Writes the committed golden blob; run by hand only for a deliberate format change.
TEST(LearnResultIo, DISABLED_WriteGoldenBlob)
{
    // Appends a trailing newline, which CommittedBlobStillDecodesToTheSameResult trims before
    // comparing.
    ASSERT_TRUE(goldenFile("learn-result-v1.b64")
                    .replaceWithText(learnResultIo::toBase64(sampleResult()) + "\n"));
}

} // namespace
