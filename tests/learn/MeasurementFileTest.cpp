/*
 * Tests saving and loading of the measurement file against a byte-exact layout built with
 * GoldenBytes. The layout is a head with the magic "TLMEAS", a one-byte version, the sample rate
 * as f64 and the analysis as a base64 string, then a segment count and, for each segment, an i32
 * sample count and its f32 samples. Each test works in its own ScratchFolder and writes a file
 * either through measurementFile::save or by hand with writeBytes, then reads it back with
 * measurementFile::load. Damaged, cut or oversized files must load as the default value checked by
 * isDefault. Failed saves must leave the target and its folder as they were.
 */
#include "learn/MeasurementFile.h"
#include "learn/LearnResultIo.h"
#include "support/AllocationCounter.h"
#include "support/GoldenBytes.h"
#include "support/LearnSamples.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace
{
using namespace tavelorn::learn;
using tavelorn::test::GoldenBytes;
using tavelorn::test::goldenFile;
using tavelorn::test::sampleResult;
using tavelorn::test::sampleSegments;

// A folder of its own for each test, removed with everything in it. The tests run as
// separate processes side by side: a name that is merely free now could be taken by another
// one before it is created, so each folder gets a unique name.
struct ScratchFolder
{
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("tavelorn-measurement-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    int entries() const
    {
        // Counts files and subfolders directly inside the folder, so a count of 1 after a save
        // means the target is the only entry and no temporary file was left beside it.
        return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    }

    juce::File folder;
};

// Builds everything up to the segment count: magic, version 1, rate and the base64 analysis. Tests
// append their own segment count and segments to it, or none at all.
GoldenBytes goldenHead(double sampleRate, const LearnResult& result)
{
    GoldenBytes bytes;
    bytes.raw("TLMEAS").u8(1).f64(sampleRate).str(learnResultIo::toBase64(result).toStdString());
    return bytes;
}

// One segment as the file holds it: an i32 sample count, then each sample as f32. No peak overview
// is written, which is why a loaded segment has an empty one.
void goldenSegment(GoldenBytes& bytes, const std::vector<float>& samples)
{
    bytes.i32(static_cast<int>(samples.size()));
    for (const float sample : samples)
        bytes.f32(sample);
}

GoldenBytes goldenFileBytes(double sampleRate, const std::vector<CaptureSegment>& segments,
                            const LearnResult& result)
{
    auto bytes = goldenHead(sampleRate, result);
    bytes.i32(static_cast<int>(segments.size()));
    for (const auto& segment : segments)
        goldenSegment(bytes, segment.samples);
    return bytes;
}

// Copies the whole file into a byte vector so it can be compared with GoldenBytes data or with an
// earlier copy.
std::vector<std::uint8_t> contentsOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}

// Writes only the first count bytes, so the damaged-file cases can cut a good file short without
// building a new buffer.
void writeBytes(const juce::File& file, const std::vector<std::uint8_t>& bytes, size_t count)
{
    ASSERT_TRUE(file.replaceWithData(bytes.data(), count));
}

void writeBytes(const juce::File& file, const GoldenBytes& bytes)
{
    writeBytes(file, bytes.data(), bytes.size());
}

TEST(MeasurementFile, FileFollowsTheGoldenLayout)
{
    ScratchFolder scratch;
    const auto target = scratch.file("Tavelorn-measurement.tlmeas");
    ASSERT_TRUE(measurementFile::save(target, 44100.0, sampleSegments(), sampleResult()));
    const auto golden = goldenFileBytes(44100.0, sampleSegments(), sampleResult());
    // Byte-for-byte equality means any change to the order, width or byte order of a field fails
    // here.
    EXPECT_EQ(contentsOf(target), golden.data());
    EXPECT_EQ(scratch.entries(), 1); // no temporary file left beside it
}

TEST(MeasurementFile, CommittedFileStillLoads)
{
    const auto file = goldenFile("measurement-v1.tlmeas");
    // The committed file is first matched against the layout built now, so a format change that
    // also changes goldenFileBytes cannot pass without the committed file failing.
    EXPECT_EQ(contentsOf(file), goldenFileBytes(44100.0, sampleSegments(), sampleResult()).data());
    const auto loaded = measurementFile::load(file);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.sampleRate, 44100.0);
    ASSERT_EQ(loaded.segments.size(), 2u);
    EXPECT_EQ(loaded.segments[0].samples, sampleSegments()[0].samples);
    // sampleSegments supplies an empty second segment. It must come back as a segment with no
    // samples, not be dropped.
    EXPECT_TRUE(loaded.segments[1].samples.empty());
    EXPECT_TRUE(loaded.segments[0].peakMin.empty()); // the overview is rebuilt on import
    EXPECT_EQ(learnResultIo::toBase64(loaded.result), learnResultIo::toBase64(sampleResult()));
}

TEST(MeasurementFile, AcceptsAFullCaptureAt192kHz)
{
    ScratchFolder scratch;
    const auto target = scratch.file("long.tlmeas");
    std::vector<CaptureSegment> segments(1);
    auto& samples = segments[0].samples;
    samples.resize(static_cast<size_t>(measurementFile::maxTotalSamples)); // 180 s at 192 kHz
    // Only every 4099th sample is set, to values that vary with i, so the comparison checks
    // positions across the whole range without filling every sample.
    for (size_t i = 0; i < samples.size(); i += 4099)
        samples[i] = static_cast<float>(i % 1000) / 1000.0f;
    // A capture of exactly maxTotalSamples sits at the limit and must both save and load.
    // CountsAboveTheLimitsAreRejected covers one sample more.
    ASSERT_TRUE(measurementFile::save(target, 192000.0, segments, LearnResult{}));
    const auto loaded = measurementFile::load(target);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.segments.size(), 1u);
    EXPECT_TRUE(loaded.segments[0].samples == samples);
}

TEST(MeasurementFile, SaveRefusesWhatCouldNotBeLoadedAgain)
{
    ScratchFolder scratch;
    const auto target = scratch.file("many.tlmeas");
    // One segment over maxSegments: save must refuse before the target exists. With that segment
    // removed, the same data saves and all 64 segments load back.
    std::vector<CaptureSegment> segments(measurementFile::maxSegments + 1);
    EXPECT_FALSE(measurementFile::save(target, 48000.0, segments, sampleResult()));
    EXPECT_FALSE(target.exists());
    segments.pop_back();
    EXPECT_TRUE(measurementFile::save(target, 48000.0, segments, sampleResult()));
    EXPECT_EQ(measurementFile::load(target).segments.size(), 64u);
}

TEST(MeasurementFile, SampleRateIsStoredAndDamagedRatesReadAsTheDefault)
{
    ScratchFolder scratch;
    const auto target = scratch.file("rate.tlmeas");
    // NaN, infinity and zero are saved as given but load as 48000, the rate a rejected file also
    // reports. A valid rate such as 96000 survives unchanged.
    for (const auto& [stored, loaded] :
         {std::pair{96000.0, 96000.0}, std::pair{std::numeric_limits<double>::quiet_NaN(), 48000.0},
          std::pair{std::numeric_limits<double>::infinity(), 48000.0}, std::pair{0.0, 48000.0}})
    {
        ASSERT_TRUE(measurementFile::save(target, stored, sampleSegments(), sampleResult()));
        EXPECT_EQ(measurementFile::load(target).sampleRate, loaded) << stored;
    }
}

TEST(MeasurementFile, NonFiniteSamplesLoadAsSilence)
{
    ScratchFolder scratch;
    const auto target = scratch.file("nan.tlmeas");
    // An empty analysis and one segment of three samples, two of them not finite. Load keeps 0.5
    // and turns the other two into 0.
    auto bytes = goldenHead(48000.0, LearnResult{});
    bytes.i32(1)
        .i32(3)
        .f32(0.5f)
        .f32(std::numeric_limits<float>::quiet_NaN())
        .f32(-std::numeric_limits<float>::infinity());
    writeBytes(target, bytes);
    const auto loaded = measurementFile::load(target);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.segments[0].samples, (std::vector<float>{0.5f, 0.0f, 0.0f}));
}

TEST(MeasurementFile, OkNeedsAnAnalysisWithDataOrASegment)
{
    ScratchFolder scratch;
    const auto target = scratch.file("ok.tlmeas");
    struct Case
    {
        bool withData;
        std::vector<CaptureSegment> segments;
        bool ok;
    };
    // ok is false only when the analysis has no data and there are no segments. Either one alone
    // makes it true.
    const Case cases[] = {{false, {}, false},
                          {true, {}, true},
                          {false, {CaptureSegment{}}, true}}; // an empty segment counts
    for (const auto& c : cases)
    {
        ASSERT_TRUE(measurementFile::save(target, 48000.0, c.segments,
                                          c.withData ? sampleResult() : LearnResult{}));
        EXPECT_EQ(measurementFile::load(target).ok, c.ok);
    }
}

TEST(MeasurementFile, EndingRightAfterTheAnalysisReadsNoSegments)
{
    ScratchFolder scratch;
    const auto target = scratch.file("short.tlmeas");
    // The file stops before any segment count, and load reads that as zero segments. So ok then
    // depends on the analysis alone: true with sampleResult, false with an empty LearnResult.
    writeBytes(target, goldenHead(48000.0, sampleResult()));
    const auto loaded = measurementFile::load(target);
    EXPECT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.segments.empty());
    EXPECT_TRUE(loaded.result.hasData());

    writeBytes(target, goldenHead(48000.0, LearnResult{}));
    EXPECT_FALSE(measurementFile::load(target).ok);
}

bool isDefault(const measurementFile::Loaded& loaded)
{
    // What load returns for any rejected file: not ok, rate 48000, no segments, and an analysis
    // with no data and no notes.
    return !loaded.ok && loaded.sampleRate == 48000.0 && loaded.segments.empty() &&
           !loaded.result.hasData() && loaded.result.notes.empty();
}

TEST(MeasurementFile, DamagedFilesAreRejected)
{
    ScratchFolder scratch;
    const auto target = scratch.file("damaged.tlmeas");
    const auto good = goldenFileBytes(44100.0, sampleSegments(), sampleResult()).data();
    // Byte offsets from here: headBytes to headBytes + 3 is the segment count, and headBytes + 4
    // to headBytes + 7 is the first sample count.
    const auto headBytes = goldenHead(44100.0, sampleResult()).size();

    const auto withByte = [&good](size_t index, int value)
    {
        auto bytes = good;
        bytes[index] = static_cast<std::uint8_t>(value);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        size_t count;
    };
    // Offset 2 falls inside the six-byte magic and offset 6 is the version byte. headBytes + 6
    // stops halfway through the first sample count. Setting the last byte of an i32 count to 0x80
    // makes it negative, so counts are stored little-endian.
    const Case cases[] = {
        {"empty", good, 0},
        {"cut inside the magic", good, 4},
        {"wrong magic", withByte(2, 'X'), good.size()},
        {"wrong version", withByte(6, 2), good.size()},
        {"cut inside the samples", good, good.size() - 5},
        {"cut inside a sample count", good, headBytes + 6},
        {"negative segment count", withByte(headBytes + 3, 0x80), good.size()},
        {"negative sample count", withByte(headBytes + 7, 0x80), good.size()},
    };
    for (const auto& c : cases)
    {
        writeBytes(target, c.bytes, c.count);
        EXPECT_TRUE(isDefault(measurementFile::load(target))) << c.what;
    }
    // A missing path and a folder must also give the default value rather than fail in another
    // way.
    EXPECT_TRUE(isDefault(measurementFile::load(scratch.file("missing.tlmeas"))));
    EXPECT_TRUE(isDefault(measurementFile::load(scratch.folder)));
}

TEST(MeasurementFile, CountsAboveTheLimitsAreRejected)
{
    ScratchFolder scratch;
    const auto target = scratch.file("limits.tlmeas");

    // The count claims maxSegments + 1, and the loop writes that many empty segments. The file
    // holds everything it claims, so only the segment limit can reject it.
    auto tooMany = goldenHead(48000.0, sampleResult());
    tooMany.i32(measurementFile::maxSegments + 1);
    for (int s = 0; s <= measurementFile::maxSegments; ++s)
        tooMany.i32(0);
    writeBytes(target, tooMany);
    EXPECT_TRUE(isDefault(measurementFile::load(target)));

    auto tooLong = goldenHead(48000.0, sampleResult());
    // One segment claiming one sample more than maxTotalSamples.
    tooLong.i32(1).i32(static_cast<int>(measurementFile::maxTotalSamples) + 1);
    writeBytes(target, tooLong);
    EXPECT_TRUE(isDefault(measurementFile::load(target)));
}

// Extends the file to size bytes without writing them: the file system keeps a hole, so a
// claim of millions of samples can be backed by real file length cheaply.
void extendTo(const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    // Writing one byte at size - 1 makes the length exactly size, so size must be at least 1.
    ASSERT_TRUE(out.setPosition(size - 1));
    ASSERT_TRUE(out.writeByte(0));
}

TEST(MeasurementFile, TotalOverAllSegmentsIsCapped)
{
    ScratchFolder scratch;
    const auto target = scratch.file("total.tlmeas");
    const auto cap = static_cast<int>(measurementFile::maxTotalSamples);
    // One sample, then a segment just within the limit on its own but not together.
    auto bytes = goldenHead(48000.0, sampleResult());
    // Two segments: one of a single sample, then one claiming cap samples. Together they make cap
    // + 1, one over the total, while the second alone is within the limit.
    bytes.i32(2).i32(1).f32(0.25f).i32(cap);
    writeBytes(target, bytes);
    // Backs the claimed cap samples with 4 bytes each, so the file is long enough and only the
    // total cap can reject it.
    extendTo(target, static_cast<juce::int64>(bytes.size()) + 4 * static_cast<juce::int64>(cap));

    // Records allocations from here on, so the check below sees whether load reserved memory for
    // claimed samples before finding them absent.
    tavelorn::test::ScopedAllocationCounter allocations;
    EXPECT_TRUE(isDefault(measurementFile::load(target)));
    EXPECT_LT(allocations.largestBytes(), 1u << 20); // the claimed samples were never allocated
}

TEST(MeasurementFile, HeaderClaimsBeyondTheFileAllocateNothing)
{
    ScratchFolder scratch;
    const auto target = scratch.file("hostile.tlmeas");
    const auto cap = static_cast<int>(measurementFile::maxTotalSamples);
    auto bytes = goldenHead(48000.0, sampleResult());
    // maxSegments segments are claimed, but only the first begins, and just two of its cap samples
    // are present.
    bytes.i32(measurementFile::maxSegments);
    bytes.i32(cap).f32(0.5f).f32(0.5f); // claims 138 MB, holds 8 bytes
    writeBytes(target, bytes);

    tavelorn::test::ScopedAllocationCounter allocations;
    EXPECT_TRUE(isDefault(measurementFile::load(target)));
    EXPECT_LT(allocations.largestBytes(), 1u << 20);
}

TEST(MeasurementFile, FailedReplacementLeavesTheTargetUntouched)
{
    // A folder with something in it cannot be replaced by a file, also not by root.
    ScratchFolder scratch;
    const auto target = scratch.file("occupied.tlmeas");
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(target.getChildFile("keep.txt").replaceWithText("keep"));

    // The final replacement cannot put a file where a non-empty folder stands, so save must report
    // failure and leave the folder and its contents in place.
    EXPECT_FALSE(measurementFile::save(target, 48000.0, sampleSegments(), sampleResult()));
    EXPECT_TRUE(target.isDirectory());
    EXPECT_EQ(target.getChildFile("keep.txt").loadFileAsString(), "keep");
    EXPECT_EQ(scratch.entries(), 1); // the temporary file is gone
}

TEST(MeasurementFile, SaveIntoAMissingFolderFails)
{
    ScratchFolder scratch;
    // The parent folder does not exist, so nothing can be written next to the target.
    EXPECT_FALSE(measurementFile::save(scratch.file("absent").getChildFile("x.tlmeas"), 48000.0,
                                       sampleSegments(), sampleResult()));
}

// Lowers the file size limit of the process for its lifetime, so writes beyond it fail as on
// a full disk (the signal such a write raises is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The current limit is kept so the destructor can restore it.
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process on the first write past the limit. Ignored, the
        // write fails with an error instead, as on a full disk.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        // Only the soft limit is lowered. Raising it back to the unchanged hard limit later needs
        // no privilege.
        lowered.rlim_cur = bytes;
        // The test asserts this, so a refused setrlimit cannot let an unrelated failure pass as
        // the expected one.
        active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write at the lowered limit can happen
        // while SIGXFSZ is no longer ignored.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    bool isActive() const { return active; }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
    bool active = false;
};

TEST(MeasurementFile, FailedWritesLeaveTheExistingFileUntouched)
{
    ScratchFolder scratch;
    const auto target = scratch.file("existing.tlmeas");
    ASSERT_TRUE(measurementFile::save(target, 44100.0, sampleSegments(), sampleResult()));
    const auto before = contentsOf(target);

    // Sizes around the write buffer: the failure comes from a full buffer, a large direct
    // write and the final flush.
    for (const size_t sampleCount : {size_t{100}, size_t{3000}, size_t{48000}})
    {
        std::vector<CaptureSegment> segments(1);
        segments[0].samples.assign(sampleCount, 0.125f);
        const auto fullSize = goldenFileBytes(48000.0, segments, sampleResult()).size();
        {
            // fullSize - 3 lets all but the last three bytes fit, so each save fails only at its
            // very end.
            const FileSizeLimit limit(static_cast<rlim_t>(fullSize - 3));
            ASSERT_TRUE(limit.isActive());
            EXPECT_FALSE(measurementFile::save(target, 48000.0, segments, sampleResult()))
                << sampleCount;
        }
        // After each of the three sizes, the earlier file must be unchanged byte for byte and no
        // temporary file may remain.
        EXPECT_EQ(contentsOf(target), before) << sampleCount;
        EXPECT_EQ(scratch.entries(), 1) << sampleCount;
    }
}

// Writes the committed golden file; run by hand only for a deliberate format change.
TEST(MeasurementFile, DISABLED_WriteGoldenFile)
{
    // Overwrites the committed file that CommittedFileStillLoads compares against, using the same
    // rate, segments and analysis.
    ASSERT_TRUE(measurementFile::save(goldenFile("measurement-v1.tlmeas"), 44100.0,
                                      sampleSegments(), sampleResult()));
}

} // namespace
