#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Checks on images rendered offscreen, and a way to keep them for a look.
namespace tavelorn::test
{
inline juce::Image blankImage(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}

inline bool isBlank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

/** Colours compared per channel; the default 2 steps of 255 absorb the rasteriser's
    rounding. */
inline ::testing::AssertionResult near(juce::Colour actual, juce::Colour expected,
                                       int tolerance = 2)
{
    const auto diff = [](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)); };
    if (diff(actual.getRed(), expected.getRed()) <= tolerance &&
        diff(actual.getGreen(), expected.getGreen()) <= tolerance &&
        diff(actual.getBlue(), expected.getBlue()) <= tolerance &&
        diff(actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString(true) << " vs " << expected.toDisplayString(true);
}

/** Writes the image as a PNG into the build tree's snapshot folder (never committed). */
inline void saveSnapshot(const juce::Image& image, const char* name)
{
    const juce::File dir(TAVELORN_SNAPSHOT_DIR);
    dir.createDirectory();
    juce::FileOutputStream out(dir.getChildFile(name));
    if (out.openedOk())
    {
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

} // namespace tavelorn::test
