/*
 * Builds fixed learned records from arithmetic alone, so every run yields the same envelope,
 * correction, learn result and segments; sampleResult embeds sampleEnvelope. goldenFile points
 * into the fixture folder, and base64Bytes turns base64 text into bytes for comparisons.
 */
#include "LearnSamples.h"

#include <cmath>

namespace tavelorn::test
{
sub::EnvelopeTemplate sampleEnvelope()
{
    sub::EnvelopeTemplate envelope;
    auto& low = envelope.curves[0];
    // A linear ramp: point k holds k/127, rising from 0 by 1/127 per point.
    for (size_t k = 0; k < low.points.size(); ++k)
        low.points[k] = static_cast<float>(k) / 127.0f;
    low.durationMs = 500.0f;
    low.attackMs = 12.5f;
    low.noteCount = 40000; // stored as 32767
    low.valid = true;

    // Only points and duration are set; attack, note count and validity keep their defaults.
    auto& mid = envelope.curves[1]; // present but not valid
    mid.points.fill(0.25f);
    mid.durationMs = 480.0f;

    auto& high = envelope.curves[2];
    // An exponential decay from 1.0: point 40 holds e^-1, about 0.368.
    for (size_t k = 0; k < high.points.size(); ++k)
        high.points[k] = std::exp(-static_cast<float>(k) / 40.0f);
    high.durationMs = 450.5f;
    high.attackMs = 8.0f;
    high.noteCount = 7;
    high.valid = true;

    envelope.valid = true;
    return envelope;
}

sub::HarmCorrection sampleCorrection()
{
    sub::HarmCorrection correction;
    // Notes 24 to 64 get values within ±2.9; note 24 gives 2.9·sin(8.88), about 1.50. Indices
    // outside that span keep their defaults.
    for (int note = 24; note <= 64; ++note)
        correction.values[static_cast<size_t>(note)] = 2.9f * std::sin(0.37f * note);
    // These four overwrite the sine values with edge cases: the two extremes, zero, and one value
    // beyond them.
    correction.values[30] = 3.0f;
    correction.values[31] = -3.0f;
    correction.values[32] = 0.0f;
    correction.values[33] = 4.5f; // outside the coded range
    correction.valid = true;
    return correction;
}

learn::LearnResult sampleResult()
{
    learn::LearnResult result;
    result.seconds = 42.5;
    result.midiLow = 24;
    for (int i = 0; i < 3; ++i)
    {
        monitor::NoteStats note;
        // Note 0 is unobserved, notes 1 and 2 are observed, and every field steps with i so the
        // three notes differ.
        note.observed = i != 0;
        note.seconds = 1.25 * i;
        note.medianDb = -30.0f - static_cast<float>(i);
        note.confidence = 0.5f + 0.125f * static_cast<float>(i);
        note.p10Db = -40.0f - static_cast<float>(i);
        note.p90Db = -20.0f - static_cast<float>(i);
        note.h1Db = -24.5f + static_cast<float>(i);
        note.h2Db = -36.25f + static_cast<float>(i);
        note.h3Db = -48.0f + static_cast<float>(i);
        result.notes.push_back(note);
    }
    // With midiLow 24, the observed notes at indices 1 and 2 are MIDI 25 and 26.
    result.observedRange = {25, 26};
    result.referencePresenceDb = -31.5f;
    result.levelReference = 0.125f;
    result.envelope = sampleEnvelope();
    result.modelSone = {1.5f, 2.25f, 0.0f};
    result.modelDeviationMeanPhon = 0.75f;
    result.modelDeviationMaxPhon = 2.5f;
    result.modelDeviationMaxNote = 25;
    result.modelCompared = true;
    return result;
}

std::vector<learn::CaptureSegment> sampleSegments()
{
    learn::CaptureSegment first;
    first.samples = {0.5f, -0.25f, 1.0f};
    // The second segment is default-constructed and holds no samples.
    return {first, learn::CaptureSegment{}};
}

juce::File goldenFile(const juce::String& name)
{
    return juce::File(TAVELORN_FIXTURES_DIR).getChildFile(name);
}

std::vector<std::uint8_t> base64Bytes(const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Text that fails to decode gives an empty vector.
    if (!juce::Base64::convertFromBase64(out, text))
        return {};
    const auto* data = static_cast<const std::uint8_t*>(out.getData());
    return {data, data + out.getDataSize()};
}

} // namespace tavelorn::test
