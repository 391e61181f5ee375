#pragma once

#include "sub/HarmCorrection.h"

#include <juce_core/juce_core.h>

// The stored form of a learned harmonic correction, as standard base64 text of 129 bytes: a
// version byte (2) and one byte per MIDI note covering -3 ... +3 phon in 255 steps.
namespace tavelorn::sub::harmCorrectionIo
{
inline constexpr int blobBytes = 129;

/** Any thread: the base64 text of the correction; "" when it is not valid. */
juce::String toBase64(const HarmCorrection& correction);

/** Any thread: the correction a text holds. Empty, undecodable or foreign text gives the
    default (not valid, all 0); a short blob reads its missing bytes as 0. */
HarmCorrection fromBase64(const juce::String& text);

} // namespace tavelorn::sub::harmCorrectionIo
