/*
 * Keeps captured samples with a min/max overview in blocks of blockSize. Append and adopt feed the
 * same step, whose open block carries across calls, so the blocks stay aligned to the whole
 * segment.
 */
#include "learn/CaptureSegment.h"

#include <algorithm>
#include <utility>

namespace tavelorn::learn
{
void CaptureSegment::append(const float* data, int count, int blockSize)
{
    if (data == nullptr || count <= 0)
        return;

    samples.insert(samples.end(), data, data + count);
    extendOverview(data, count, blockSize);
}

CaptureSegment CaptureSegment::adopt(std::vector<float>&& samplesIn, int blockSize)
{
    CaptureSegment segment;
    segment.samples = std::move(samplesIn);
    segment.extendOverview(segment.samples.data(), static_cast<int>(segment.samples.size()),
                           blockSize);
    return segment;
}

void CaptureSegment::extendOverview(const float* data, int count, int blockSize)
{
    for (int i = 0; i < count; ++i)
    {
        runMin = std::min(runMin, data[i]);
        runMax = std::max(runMax, data[i]);
        // Example: with blockSize 4, appending 6 then 2 samples gives entries after the 4th and
        // 8th samples; a trailing partial block appears in neither vector.
        if (++runCount >= blockSize)
        {
            peakMin.push_back(runMin);
            peakMax.push_back(runMax);
            runMin = 1e9f;
            runMax = -1e9f;
            runCount = 0;
        }
    }
}

double CaptureSegment::seconds(double sampleRate) const
{
    if (sampleRate <= 0.0)
        return 0.0;
    return static_cast<double>(samples.size()) / sampleRate;
}

} // namespace tavelorn::learn
