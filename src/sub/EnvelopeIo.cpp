/*
 * Converts a learned note envelope template to and from the base64 blob laid out in the header.
 * toBase64 writes a four-byte header and then each curve through writeCurve. fromBase64 decodes
 * the text, refuses a wrong version or shape, and reads each curve back through readCurve, so the
 * two must keep the same field order. Points are stored as one byte each through encodePoint and
 * scaled back by dividing by 255. A decoded template is valid as soon as one of its curves is.
 */
#include "sub/EnvelopeIo.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub::envelopeIo
{
namespace
{
// fromBase64 checks this first: any other first byte makes the whole text read as the default
// template.
constexpr juce::uint8 blobVersion = 1;
// Point 0 maps to code 0 and 1.0 to 255; e.g. 0.5 gives round(127.5) = 128, which reads back as
// about 0.502.
constexpr float pointSteps = 255.0f;
// The largest value a signed 16-bit field holds, so the clamped count never wraps negative in the
// short cast.
constexpr int maxStoredNoteCount = 32767;

juce::uint8 encodePoint(float point)
{
    // std::round rounds halves away from zero; NaN and everything below 0 give 0.
    const float code = std::round(point * pointSteps);
    // Written as a negated test so that NaN, for which every comparison is false, takes this
    // branch.
    if (!(code >= 0.0f))
        return 0;
    // Points above 1 saturate at 255 instead of wrapping in the uint8 cast.
    return static_cast<juce::uint8>(std::min(code, pointSteps));
}

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

void writeCurve(juce::MemoryOutputStream& out, const EnvelopeCurve& curve)
{
    // Field order must match readCurve: valid byte, duration, attack, note count, then the points.
    out.writeByte(curve.valid ? 1 : 0);
    out.writeFloat(curve.durationMs);
    out.writeFloat(curve.attackMs);
    out.writeShortBigEndian(static_cast<short>(std::clamp(curve.noteCount, 0, maxStoredNoteCount)));
    for (const float point : curve.points)
        out.writeByte(static_cast<char>(encodePoint(point)));
}

EnvelopeCurve readCurve(juce::MemoryInputStream& in)
{
    const EnvelopeCurve defaults;
    EnvelopeCurve curve;
    // The stored flag is only half of validity: the valid bit is set at the end, once the duration
    // is checked.
    const bool flagged = in.readByte() != 0;
    const float durationMs = in.readFloat();
    // The raw duration is kept for the test below, so a NaN duration both falls back to the
    // default and marks the curve invalid.
    curve.durationMs = finiteOr(durationMs, defaults.durationMs);
    curve.attackMs = finiteOr(in.readFloat(), defaults.attackMs);
    curve.noteCount = in.readShortBigEndian();
    for (auto& point : curve.points)
        point = static_cast<float>(static_cast<juce::uint8>(in.readByte())) / pointSteps;
    // The engine divides by the duration: a curve without a usable one is not used.
    curve.valid = flagged && std::isfinite(durationMs) && durationMs > 0.0f;
    return curve;
}
} // namespace

juce::String toBase64(const EnvelopeTemplate& envelope)
{
    if (!envelope.valid)
        return {};
    // Reserves the known size: 4 header bytes plus 3 curves of 1 + 4 + 4 + 2 + 128 = 139 bytes
    // give 421.
    juce::MemoryOutputStream out(static_cast<size_t>(blobBytes));
    out.writeByte(static_cast<char>(blobVersion));
    out.writeByte(static_cast<char>(EnvelopeTemplate::bucketCount));
    out.writeShortBigEndian(static_cast<short>(EnvelopeCurve::pointCount));
    for (const auto& curve : envelope.curves)
        writeCurve(out, curve);
    return juce::Base64::toBase64(out.getData(), out.getDataSize());
}

EnvelopeTemplate fromBase64(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, text))
        return {};
    // Reads past the end give 0, so a truncated blob reads its tail as zeros.
    juce::MemoryInputStream in(decoded.getData(), decoded.getDataSize(), false);
    // Cast to uint8 so the comparison does not depend on the signedness of char.
    if (static_cast<juce::uint8>(in.readByte()) != blobVersion)
        return {};
    const int curveCount = static_cast<juce::uint8>(in.readByte());
    const int pointCount = in.readShortBigEndian();
    // A blob with another bucket or point count is refused whole rather than read misaligned.
    if (curveCount != EnvelopeTemplate::bucketCount || pointCount != EnvelopeCurve::pointCount)
        return {};

    EnvelopeTemplate envelope;
    for (auto& curve : envelope.curves)
    {
        curve = readCurve(in);
        // curveFor later falls back to a valid neighbour for the invalid curves.
        envelope.valid = envelope.valid || curve.valid;
    }
    return envelope;
}

} // namespace tavelorn::sub::envelopeIo
