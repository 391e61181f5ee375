#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The fuzz targets hand the decoders exactly what a damaged session or file could hold: any
// bytes, read as the text a state property stores or as a file's content.
namespace tavelorn::fuzz
{
inline juce::String asText(const std::uint8_t* data, std::size_t size)
{
    return juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

} // namespace tavelorn::fuzz
