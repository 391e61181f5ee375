/*
 * Finds notes in envelope tracks and averages their peak-normalised attack shapes by pitch.
 * findNoteEvents scans each envelope with onset, floor and off thresholds scaled by the level
 * reference, and tags each note with an early pitch. extractEnvelopeTemplate passes each input
 * with a positive rate to accumulateInput. That function keeps notes that have a pitch and a large
 * enough peak, and adds their shapes to that pitch's bucket. Buckets with enough notes become
 * curves of averaged, renormalised points.
 */
#include "learn/EnvelopeExtraction.h"

#include "learn/LearnConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::learn
{
namespace
{
using Curve = sub::EnvelopeCurve;

// Absolute envelope levels: on starts a note, floor bounds the walk back, and off ends a note and
// re-arms detection.
struct Thresholds
{
    float on = 0.0f;
    float floor = 0.0f;
    float off = 0.0f;
};

// Steps an onset back down the rising edge it was found on, to the floor or to a local
// minimum, so the note's shape starts where its rise does.
int walkBackOnset(const std::vector<float>& e, int i, float floor)
{
    // Example: values 0.1, 0.3, 0.5 with floor 0.2 and the onset found at 0.5 start at 0.3,
    // because 0.1 is not above the floor.
    int start = i;
    while (start > 0 && e[static_cast<size_t>(start - 1)] > floor &&
           e[static_cast<size_t>(start - 1)] <= e[static_cast<size_t>(start)])
        --start;
    return start;
}

int findNoteEnd(const std::vector<float>& e, int i, float off)
{
    const int n = static_cast<int>(e.size());
    // The end is exclusive: the first point after the onset at or below the off level, or the
    // track's length if none is.
    for (int k = i + 1; k < n; ++k)
        if (e[static_cast<size_t>(k)] <= off)
            return k;
    return n;
}

// The median (upper middle) of the valid pitches of the frames that lie between 30 and 150 ms
// after the onset. Read any earlier, a frame still holds the silence before the note and
// may read an octave or more low.
float earlyPitch(const EnvelopeObservationInput& input, int start, int end)
{
    // Every bound is shifted by frame, one pitch frame's length in envelope points; the window is
    // also cut at the note's end and at the pitch track's end.
    const int frame = static_cast<int>(std::lround(input.pitchFrameSeconds * input.rateHz));
    const int from =
        start + frame + static_cast<int>(k::learn::notePitchFromSeconds * input.rateHz);
    const auto to = std::min(
        {end + frame, start + frame + static_cast<int>(k::learn::notePitchToSeconds * input.rateHz),
         static_cast<int>(input.pitchHz.size())});
    std::vector<float> pitches;
    for (int j = std::max(0, from); j < to; ++j)
        if (input.pitchHz[static_cast<size_t>(j)] > 0.0f)
            pitches.push_back(input.pitchHz[static_cast<size_t>(j)]);
    if (pitches.empty())
        return 0.0f;
    const auto middle = pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2);
    std::nth_element(pitches.begin(), middle, pitches.end());
    return *middle;
}

// Shape sums of one pitch bucket.
struct BucketSums
{
    std::array<double, Curve::pointCount> shape{};
    double attackMs = 0.0;
    int count = 0;
};

struct Peak
{
    float value = 0.0f;
    int index = 0;
};

// The first largest envelope value inside the window and before the note's end.
Peak notePeak(const std::vector<float>& e, const NoteEvent& event, int window)
{
    const int n = static_cast<int>(e.size());
    const int stop = std::min({n, event.start + window, event.end});
    // With nothing above 0 in range, the peak stays 0 at the onset, which accumulateInput rejects.
    Peak peak{0.0f, event.start};
    for (int idx = event.start; idx < stop; ++idx)
        if (e[static_cast<size_t>(idx)] > peak.value)
            peak = {e[static_cast<size_t>(idx)], idx};
    return peak;
}

void addNoteShape(BucketSums& sums, const std::vector<float>& e, const NoteEvent& event,
                  const Peak& peak, int window, double pointsPerMs)
{
    const int n = static_cast<int>(e.size());
    for (int q = 0; q < Curve::pointCount; ++q)
    {
        // Points spread evenly from the onset across the window; for example, 5 points over a
        // window of 100 sit at offsets 0, 25, 50, 75 and 100.
        const double offset = static_cast<double>(q) / (Curve::pointCount - 1) * window;
        const int pos = event.start + static_cast<int>(offset);
        // Points at or past the note's end or the track's end count as 0, so a short note's shape
        // falls to zero.
        const float value = pos < n && pos < event.end ? e[static_cast<size_t>(pos)] : 0.0f;
        sums.shape[static_cast<size_t>(q)] += value / peak.value;
    }
    // The attack is the distance from onset to peak, converted to milliseconds by pointsPerMs, the
    // envelope points per millisecond.
    sums.attackMs += (peak.index - event.start) / pointsPerMs;
    ++sums.count;
}

void accumulateInput(std::array<BucketSums, sub::EnvelopeTemplate::bucketCount>& buckets,
                     const EnvelopeObservationInput& input, float levelReference,
                     const EnvelopeExtractionConfig& config)
{
    const double pointsPerMs = input.rateHz / 1000.0;
    // At least 2 points, so the window reaches past the onset.
    const int window = std::max(2, static_cast<int>(config.windowMs * pointsPerMs));
    const float minPeak = config.minPeakRatio * levelReference;

    for (const auto& event : findNoteEvents(input, levelReference, config))
    {
        if (event.freqHz <= 0.0f)
            continue;
        const Peak peak = notePeak(input.envelope, event, window);
        // A zero peak can only pass with a zero ratio; it has no shape to normalise.
        if (peak.value < minPeak || peak.value <= 0.0f)
            continue;
        auto& sums = buckets[static_cast<size_t>(sub::EnvelopeTemplate::bucketFor(event.freqHz))];
        addNoteShape(sums, input.envelope, event, peak, window, pointsPerMs);
    }
}

void finishCurve(Curve& curve, const BucketSums& sums, const EnvelopeExtractionConfig& config)
{
    curve.durationMs = config.windowMs;
    curve.noteCount = sums.count;
    float largest = 0.0f;
    for (int q = 0; q < Curve::pointCount; ++q)
    {
        // Each point is the mean over the bucket's notes; count is at least 1 here because the
        // caller skips smaller buckets.
        const auto point = static_cast<float>(sums.shape[static_cast<size_t>(q)] / sums.count);
        curve.points[static_cast<size_t>(q)] = point;
        largest = std::max(largest, point);
    }
    // Rescales the mean shape so that its largest point is 1, unless that point is at or below
    // curveNormaliseFloor, in which case the raw means stay.
    if (largest > k::learn::curveNormaliseFloor)
        for (auto& point : curve.points)
            point = std::clamp(point / largest, 0.0f, 1.0f);
    curve.attackMs = static_cast<float>(sums.attackMs / sums.count);
    curve.valid = true;
}
} // namespace

std::vector<NoteEvent> findNoteEvents(const EnvelopeObservationInput& input, float levelReference,
                                      const EnvelopeExtractionConfig& config)
{
    std::vector<NoteEvent> events;
    const auto& e = input.envelope;
    const int n = static_cast<int>(e.size());
    // Fewer than four points, or a non-positive reference, yields no events.
    if (n <= 3 || levelReference <= 0.0f)
        return events;

    const Thresholds t{config.onsetRatio * levelReference, config.floorRatio * levelReference,
                       config.offRatio * levelReference};
    bool armed = true;
    for (int i = 1; i < n; ++i)
    {
        const float v = e[static_cast<size_t>(i)];
        if (armed && v >= t.on && e[static_cast<size_t>(i - 1)] < t.on)
        {
            NoteEvent event;
            event.start = walkBackOnset(e, i, t.floor);
            // A note that rose again from just above the floor ends where the new one starts.
            if (!events.empty() && events.back().end > event.start)
                events.back().end = event.start;
            event.end = findNoteEnd(e, i, t.off);
            event.freqHz = earlyPitch(input, event.start, event.end);
            events.push_back(event);
            armed = false;
        }
        else if (!armed && v <= t.off)
        {
            armed = true;
        }
    }
    return events;
}

sub::EnvelopeTemplate extractEnvelopeTemplate(const std::vector<EnvelopeObservationInput>& inputs,
                                              float levelReference,
                                              const EnvelopeExtractionConfig& config)
{
    sub::EnvelopeTemplate result;
    // A non-positive reference gives an invalid template with no curves.
    if (levelReference <= 0.0f)
        return result;

    std::array<BucketSums, sub::EnvelopeTemplate::bucketCount> buckets{};
    for (const auto& input : inputs)
        if (input.rateHz > 0.0)
            accumulateInput(buckets, input, levelReference, config);

    for (size_t b = 0; b < buckets.size(); ++b)
    {
        // Buckets with fewer than minNotes notes, and at least one, stay invalid; the template is
        // valid if any bucket is.
        if (buckets[b].count < std::max(1, config.minNotes))
            continue;
        finishCurve(result.curves[b], buckets[b], config);
        result.valid = true;
    }
    return result;
}

} // namespace tavelorn::learn
