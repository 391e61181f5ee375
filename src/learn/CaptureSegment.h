#pragma once

#include <vector>

namespace tavelorn::learn
{
/** One stretch of captured dry mono input with its min/max overview for drawing. A value
    type: vectors of segments are copied and moved freely. */
struct CaptureSegment
{
    std::vector<float> samples; // at the capture's sample rate
    // One entry per completed overview block: its smallest and largest sample.
    std::vector<float> peakMin;
    std::vector<float> peakMax;
    // The open overview block, which continues with the next append.
    float runMin = 1e9f;
    float runMax = -1e9f;
    int runCount = 0;

    /** Appends count samples and extends the overview in blocks of blockSize samples. */
    void append(const float* data, int count, int blockSize);
    /** A segment that takes the samples over without copying them, with their overview. */
    static CaptureSegment adopt(std::vector<float>&& samples, int blockSize);
    /** The number of samples divided by the rate; 0 when the rate is not positive. */
    double seconds(double sampleRate) const;

private:
    void extendOverview(const float* data, int count, int blockSize);
};

} // namespace tavelorn::learn
