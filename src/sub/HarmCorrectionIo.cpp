#include "sub/HarmCorrectionIo.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub::harmCorrectionIo
{
namespace
{
constexpr juce::uint8 blobVersion = 2;
constexpr float rangePhon = 3.0f;
constexpr float codeSteps = 255.0f;

juce::uint8 encodeValue(float value)
{
    // A NaN asks for nothing: the code of 0 phon.
    const float phon = std::isnan(value) ? 0.0f : value;
    // std::round rounds halves away from zero, so 0 phon (code 127.5) lands on 128.
    const float code = std::round((phon + rangePhon) / (2.0f * rangePhon) * codeSteps);
    return static_cast<juce::uint8>(std::clamp(code, 0.0f, codeSteps));
}

float decodeValue(juce::uint8 code)
{
    return static_cast<float>(code) / codeSteps * (2.0f * rangePhon) - rangePhon;
}
} // namespace

juce::String toBase64(const HarmCorrection& correction)
{
    if (!correction.valid)
        return {};
    juce::MemoryOutputStream out(static_cast<size_t>(blobBytes));
    out.writeByte(static_cast<char>(blobVersion));
    for (const float value : correction.values)
        out.writeByte(static_cast<char>(encodeValue(value)));
    return juce::Base64::toBase64(out.getData(), out.getDataSize());
}

HarmCorrection fromBase64(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, text))
        return {};
    // Reads past the end give 0, so a truncated blob decodes its tail as -3.
    juce::MemoryInputStream in(decoded.getData(), decoded.getDataSize(), false);
    if (static_cast<juce::uint8>(in.readByte()) != blobVersion)
        return {};
    HarmCorrection correction;
    for (auto& value : correction.values)
        value = decodeValue(static_cast<juce::uint8>(in.readByte()));
    correction.valid = true;
    return correction;
}

} // namespace tavelorn::sub::harmCorrectionIo
