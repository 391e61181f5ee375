#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavelorn::ui
{
/** A spectrum trace drawn as the pixel columns joining its levels: column i is one unit wide
    from left + i and spans, vertically, the segment from level i to level i + 1 widened by
    half the thickness above and below. A ribbon of columns looks like the stroked line at the
    scale it is drawn at. */
struct TraceColumns
{
    const std::vector<float>* levels = nullptr; // dB, one per pixel column
    float left = 0.0f;                          // x of the first level
    float zeroDbY = 0.0f;                       // y of 0 dB
    float unitsPerDb = 0.0f;                    // how far y moves down per dB
    float thickness = 1.0f;

    /** Columns to draw: one fewer than the levels, none without two levels. */
    int count() const;
    /** The y of a level. */
    float yAt(float db) const { return zeroDbY - unitsPerDb * db; }
    juce::Rectangle<float> column(int i) const;

    /** Fills the columns into an RGB or ARGB picture whose pixels toPixels maps the trace's
        units onto (scaled and moved only, nothing drawn otherwise), changing only the pixels
        inside part. Each pixel takes the colour by the share of its area the columns cover,
        blended the way the framework's renderer blends an antialiased fill, so the picture
        shows what filling the columns through a graphics context shows, without building an
        outline and a scanline table for them at every repaint. */
    void fillInto(juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                  const juce::AffineTransform& toPixels, juce::Colour colour) const;

private:
    template <typename Pixel>
    void fillPixels(const juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                    const juce::AffineTransform& toPixels, juce::Colour colour) const;
    /** Each column on whole pixels of its own (a whole-number scale and offset): its pixels
        are blended straight from its span. */
    template <typename Pixel>
    void fillWholePixelColumns(const juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                               const juce::AffineTransform& toPixels, juce::Colour colour) const;
    /** Columns that share pixels with their neighbours (a scale or offset between pixels). */
    template <typename Pixel>
    void fillSharedPixelColumns(const juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                                const juce::AffineTransform& toPixels, juce::Colour colour) const;
};

} // namespace tavelorn::ui
