/*
 * Builds the label and value fonts from two typefaces embedded in the binary, each parsed on first
 * use and kept for the process. If a face comes back null, makeFont falls back to the framework's
 * default font, and embeddedTypefacesLoaded reports that case.
 */
#include "ui/Typography.h"

#include "BinaryData.h"

namespace tavelorn::ui::type
{
namespace
{
// Parsed once per process, on first use; function-local statics make that thread-safe.
juce::Typeface::Ptr labelTypeface()
{
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        BinaryData::ArchivoCondensedBold_ttf, BinaryData::ArchivoCondensedBold_ttfSize);
    return face;
}

juce::Typeface::Ptr valueTypeface()
{
    static const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(
        BinaryData::ArchivoMedium_ttf, BinaryData::ArchivoMedium_ttfSize);
    return face;
}

juce::Font makeFont(const juce::Typeface::Ptr& face, float height, float kerning)
{
    juce::Font font = face != nullptr ? juce::Font(face) : juce::Font();
    font.setHeight(height);
    // A zero kerning leaves the font's own kerning untouched instead of setting it explicitly.
    if (kerning != 0.0f)
        font.setExtraKerningFactor(kerning);
    return font;
}
} // namespace

juce::Font label(float height, float kerning)
{
    return makeFont(labelTypeface(), height, kerning);
}

juce::Font value(float height, float kerning)
{
    return makeFont(valueTypeface(), height, kerning);
}

juce::String caps(juce::StringRef text)
{
    return juce::String(text).toUpperCase();
}

bool embeddedTypefacesLoaded()
{
    return labelTypeface() != nullptr && valueTypeface() != nullptr;
}

} // namespace tavelorn::ui::type
