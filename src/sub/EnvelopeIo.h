#pragma once

#include "sub/EnvelopeTemplate.h"

#include <juce_core/juce_core.h>

// The stored form of a learned note envelope, as standard base64 text of 421 bytes: a version
// byte (1), the curve count (3, one byte), the points per curve (128, 16-bit big-endian), then
// per curve (low, mid, high) its valid byte, durationMs and attackMs as little-endian floats,
// its note count (16-bit big-endian, 0 ... 32767) and one byte per point (point x 255).
namespace tavelorn::sub::envelopeIo
{
inline constexpr int blobBytes = 421;

/** Any thread: the base64 text of the template; "" when it is not valid. */
juce::String toBase64(const EnvelopeTemplate& envelope);

/** Any thread: the template a text holds. Empty, undecodable or foreign text gives the default
    (not valid); a short blob reads its missing bytes as 0. A curve whose duration is not a
    finite positive number is not valid; other non-finite times read as their defaults. */
EnvelopeTemplate fromBase64(const juce::String& text);

} // namespace tavelorn::sub::envelopeIo
