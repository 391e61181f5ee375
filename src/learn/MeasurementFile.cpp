#include "learn/MeasurementFile.h"

#include "learn/LearnResultIo.h"

#include <cmath>
#include <cstring>

namespace tavelorn::learn::measurementFile
{
namespace
{
constexpr char magic[] = {'T', 'L', 'M', 'E', 'A', 'S'};
constexpr int magicBytes = static_cast<int>(sizeof(magic));
constexpr juce::uint8 fileVersion = 1;
constexpr int writeBufferBytes = 16384;
constexpr int readBufferBytes = 65536;
// Far above the longest analysis text a result can give; a file whose text runs on past it
// is damaged.
constexpr int maxAnalysisTextBytes = 1 << 20;

bool writeSamples(juce::OutputStream& out, const std::vector<float>& samples)
{
    if (!out.writeInt(static_cast<int>(samples.size())))
        return false;
    if constexpr (juce::ByteOrder::isBigEndian())
    {
        for (const float sample : samples)
            if (!out.writeFloat(sample))
                return false;
        return true;
    }
    else
    {
        return samples.empty() || out.write(samples.data(), samples.size() * sizeof(float));
    }
}

bool writeAll(juce::OutputStream& out, double sampleRate,
              const std::vector<CaptureSegment>& segments, const LearnResult& result)
{
    if (!out.write(magic, sizeof(magic)) || !out.writeByte(static_cast<char>(fileVersion)) ||
        !out.writeDouble(sampleRate) || !out.writeString(learnResultIo::toBase64(result)) ||
        !out.writeInt(static_cast<int>(segments.size())))
        return false;
    for (const auto& segment : segments)
        if (!writeSamples(out, segment.samples))
            return false;
    return true;
}

// The zero-terminated analysis text; false when it runs past the limit.
bool readAnalysisText(juce::InputStream& in, juce::String& text)
{
    juce::MemoryOutputStream bytes;
    for (int count = 0; count <= maxAnalysisTextBytes; ++count)
    {
        const char c = in.readByte(); // 0 at the end of the file, which ends the text too
        if (c == 0)
        {
            text = bytes.toUTF8();
            return true;
        }
        bytes.writeByte(c);
    }
    return false;
}

bool readSamples(juce::InputStream& in, int count, std::vector<float>& samples)
{
    samples.resize(static_cast<size_t>(count));
    const auto bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(float));
    if (count > 0 && in.read(samples.data(), static_cast<int>(bytes)) != bytes)
        return false;
    for (auto& sample : samples)
    {
        if constexpr (juce::ByteOrder::isBigEndian())
            sample = juce::ByteOrder::swapIfBigEndian(sample);
        // A damaged sample is silence, never a non-finite number for the analysis.
        if (!std::isfinite(sample))
            sample = 0.0f;
    }
    return true;
}

juce::int64 bytesLeft(juce::InputStream& in)
{
    return in.getTotalLength() - in.getPosition();
}

// A count the file really holds; false when the file ends inside it.
bool readCount(juce::InputStream& in, int& count)
{
    if (bytesLeft(in) < static_cast<juce::int64>(sizeof(std::int32_t)))
        return false;
    count = in.readInt();
    return true;
}

bool readSegments(juce::InputStream& in, std::vector<CaptureSegment>& segments)
{
    // A file that ends right after the analysis holds no segment.
    int count = 0;
    if (bytesLeft(in) > 0 && !readCount(in, count))
        return false;
    if (count < 0 || count > maxSegments)
        return false;
    segments.resize(static_cast<size_t>(count));
    std::int64_t total = 0;
    for (auto& segment : segments)
    {
        int samples = 0;
        if (!readCount(in, samples))
            return false;
        total += samples;
        // What the header claims is checked against the limits and the bytes really left
        // before any memory is taken for it.
        const auto claimedBytes =
            static_cast<std::int64_t>(samples) * static_cast<std::int64_t>(sizeof(float));
        if (samples < 0 || total > maxTotalSamples || claimedBytes > bytesLeft(in))
            return false;
        if (!readSamples(in, samples, segment.samples))
            return false;
    }
    return true;
}
} // namespace

bool fitsInFile(const std::vector<CaptureSegment>& segments)
{
    if (segments.size() > static_cast<size_t>(maxSegments))
        return false;
    std::int64_t total = 0;
    for (const auto& segment : segments)
        total += static_cast<std::int64_t>(segment.samples.size());
    return total <= maxTotalSamples;
}

bool save(const juce::File& target, double sampleRate, const std::vector<CaptureSegment>& segments,
          const LearnResult& result)
{
    if (!fitsInFile(segments))
        return false;
    const juce::TemporaryFile temporary(target);
    juce::int64 bytesWritten = 0;
    {
        juce::FileOutputStream out(temporary.getFile(), writeBufferBytes);
        if (!out.openedOk())
            return false;
        // Every write, the final flush and the stream's status must hold: a short write (full
        // disk, I/O error) must never replace a good file with a truncated one.
        if (!writeAll(out, sampleRate, segments, result))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
        bytesWritten = out.getPosition();
    }
    // The stream does not report a short write of its last buffer; the file's size does.
    if (temporary.getFile().getSize() != bytesWritten)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

Loaded load(const juce::File& file)
{
    juce::FileInputStream fileStream(file);
    if (!fileStream.openedOk())
        return {};
    // The analysis text is read byte by byte: through a buffer, not a system call each.
    juce::BufferedInputStream in(fileStream, readBufferBytes);
    char header[magicBytes] = {};
    if (in.read(header, magicBytes) != magicBytes || std::memcmp(header, magic, sizeof(magic)) != 0)
        return {};
    if (static_cast<juce::uint8>(in.readByte()) != fileVersion)
        return {};

    Loaded loaded;
    const double sampleRate = in.readDouble();
    if (std::isfinite(sampleRate) && sampleRate > 0.0)
        loaded.sampleRate = sampleRate;
    juce::String analysisText;
    if (!readAnalysisText(in, analysisText))
        return {};
    loaded.result = learnResultIo::fromBase64(analysisText);
    if (!readSegments(in, loaded.segments))
        return {};
    loaded.ok = loaded.result.hasData() || !loaded.segments.empty();
    return loaded;
}

} // namespace tavelorn::learn::measurementFile
