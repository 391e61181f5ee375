#pragma once

#include "learn/LearnAnalysis.h"

#include <juce_core/juce_core.h>

// The stored form of a capture analysis, as standard base64 text: a version byte (1), the
// result's scalar fields, the per-note statistics (37 bytes each), the envelope as its own
// base64 text with a terminating zero byte, the per-note model loudness and the model
// comparison. Numbers are little-endian.
namespace tavelorn::learn::learnResultIo
{
// A blob claiming more notes than this is damaged and decodes to the default result.
inline constexpr int maxNotes = 512;
// More model values than this are not read (the rest of the blob is read on regardless).
inline constexpr int maxModelValues = 512;

/** Any thread: the base64 text of the result; always written, also for a default result. */
juce::String toBase64(const LearnResult& result);

/** Any thread: the result a text holds. Empty, undecodable or foreign text, a note count above
    the limit or a first note outside 0 ... 127 gives the default result; a short blob reads its
    missing bytes as 0. Non-finite numbers read as their field's default. */
LearnResult fromBase64(const juce::String& text);

} // namespace tavelorn::learn::learnResultIo
