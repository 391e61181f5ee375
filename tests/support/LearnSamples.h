#pragma once

#include "learn/LearnAnalysis.h"
#include "sub/EnvelopeTemplate.h"
#include "sub/HarmCorrection.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tavelorn::test
{
/** The learned records the golden files were written from. Changing them changes what the
    committed files must hold: regenerate those only for a deliberate format change. */
sub::EnvelopeTemplate sampleEnvelope();
sub::HarmCorrection sampleCorrection();
learn::LearnResult sampleResult();
/** Two short segments (the second empty) for the golden measurement file. */
std::vector<learn::CaptureSegment> sampleSegments();

/** A file among the committed golden files (tests/fixtures). */
juce::File goldenFile(const juce::String& name);
/** The bytes a base64 text decodes to; empty when it does not decode. */
std::vector<std::uint8_t> base64Bytes(const juce::String& text);

} // namespace tavelorn::test
