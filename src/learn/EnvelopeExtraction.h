#pragma once

#include "sub/EnvelopeTemplate.h"

#include <vector>

namespace tavelorn::learn
{
/** One captured segment as the envelope extraction sees it: the envelope follower's output
    and the pitch track, both at the observation rate. The two vectors have the same length. */
struct EnvelopeObservationInput
{
    std::vector<float> envelope;
    std::vector<float> pitchHz; // 0 where no valid pitch was known
    double rateHz = 1000.0;     // the sample rate divided by the observation step
    // The pitch at an index is the tracker's reading of the frame that ended there, this
    // long: a note's own pitch comes once that frame no longer holds what came before it.
    double pitchFrameSeconds = 0.0;
};

/** Thresholds of the extraction, as fractions of the capture's level reference, so the
    result does not depend on the input gain. */
struct EnvelopeExtractionConfig
{
    float windowMs = 500.0f;    // measured part of each note
    float onsetRatio = 0.35f;   // onset threshold
    float floorRatio = 0.05f;   // floor when walking an onset back
    float offRatio = 0.06f;     // note end and re-arm threshold
    float minPeakRatio = 0.25f; // least peak a note needs
    int minNotes = 2;           // notes a bucket needs to become valid
};

/** One note found in an observed envelope, in observation indices. */
struct NoteEvent
{
    int start = 0;
    int end = 0;         // exclusive; the track length when the note never ended
    float freqHz = 0.0f; // median pitch of the note's early part; 0 when none
};

/** Any thread: the notes of one segment. A note starts where the envelope crosses the onset
    threshold upwards (walked back down its rising edge) and ends where it falls to the off
    threshold; a new onset needs the envelope to have fallen that far first. */
std::vector<NoteEvent> findNoteEvents(const EnvelopeObservationInput& input, float levelReference,
                                      const EnvelopeExtractionConfig& config);

/** Any thread: the first windowMs of every loud enough, pitched note, normalised to the
    note's peak and averaged per pitch bucket of the template. Buckets with fewer than
    minNotes notes stay invalid; a level reference <= 0 gives the default template. */
sub::EnvelopeTemplate extractEnvelopeTemplate(const std::vector<EnvelopeObservationInput>& inputs,
                                              float levelReference,
                                              const EnvelopeExtractionConfig& config = {});

} // namespace tavelorn::learn
