#pragma once

#include "learn/CaptureSegment.h"
#include "learn/LearnAnalysis.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The measurement file (".tlmeas") the user exports and imports: the magic "TLMEAS", a version
// byte (1), the sample rate (little-endian double), the analysis as the learn-result base64
// text with a terminating zero byte, the segment count and per segment its sample count and
// raw little-endian float samples.
namespace tavelorn::learn::measurementFile
{
inline constexpr int maxSegments = 64;
// 180 s at 192 kHz, the longest capture the service can record at the rates it meets; the
// limit holds for every segment and for all of them together.
inline constexpr std::int64_t maxTotalSamples = 34'560'000;

struct Loaded
{
    bool ok = false; // read in full and holds a usable analysis or at least one segment
    double sampleRate = 48000.0;
    std::vector<CaptureSegment> segments; // only the samples are filled
    LearnResult result;
};

/** Any thread: whether the capture's segments and samples are within what a file holds. */
bool fitsInFile(const std::vector<CaptureSegment>& segments);

/** Message thread (or any thread not sharing the file): writes the capture and its analysis
    to a temporary file beside target and replaces target with it only when every write
    succeeded. False when anything failed (target then untouched) or when the capture holds
    more segments or samples than a file may. */
bool save(const juce::File& target, double sampleRate, const std::vector<CaptureSegment>& segments,
          const LearnResult& result);

/** Message thread (or any thread not sharing the file): reads a file; any damage gives the
    default (ok false). Memory is only taken for samples the file really holds. */
Loaded load(const juce::File& file);

} // namespace tavelorn::learn::measurementFile
