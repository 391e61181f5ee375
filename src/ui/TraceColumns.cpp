#include "ui/TraceColumns.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
// The framework's renderer counts coverage in 256ths and blends a whole pixel without the
// extra alpha step.
constexpr int fullLevel = 255;

// A float's floor and ceiling, without the library call they compile to on a baseline
// x86-64 build.
int floorToInt(float v)
{
    const auto i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

int ceilToInt(float v)
{
    const auto i = static_cast<int>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
}

// How much of pixel row py a span from y0 to y1 covers, times the share of the row's
// breadth it covers.
float rowCover(float y0, float y1, float width, int py)
{
    const float row = static_cast<float>(py);
    return width * (std::min(y1, row + 1.0f) - std::max(y0, row));
}

[[gnu::always_inline]] inline int levelOf(float cover)
{
    return std::min(fullLevel, static_cast<int>(cover * 256.0f));
}

// Inlined: a trace's pixel costs little more than the blend itself.
template <typename Pixel>
[[gnu::always_inline]] inline void blendPixel(Pixel* pixel, juce::PixelARGB source, int level)
{
    if (level >= fullLevel)
        pixel->blend(source);
    else if (level > 0)
        pixel->blend(source, static_cast<juce::uint32>(level));
}

template <typename Pixel>
Pixel* pixelAt(const juce::Image::BitmapData& pixels, int x, int y)
{
    return reinterpret_cast<Pixel*>(pixels.getPixelPointer(x, y));
}

// Blends rows from ... to - 1 of pixel column x, which one trace column covers alone: it
// spans y0 ... y1 (device pixels) and `width` of the column's breadth. The first and last
// rows are covered partly, those between at one level.
template <typename Pixel>
void blendSpan(const juce::Image::BitmapData& pixels, int x, int from, int to, float y0, float y1,
               float width, juce::PixelARGB source)
{
    const auto blendRow = [&](int py)
    { blendPixel(pixelAt<Pixel>(pixels, x, py), source, levelOf(rowCover(y0, y1, width, py))); };
    if (to - from <= 2)
    {
        for (int py = from; py < to; ++py)
            blendRow(py);
        return;
    }
    blendRow(from);
    // The rows between at one level: the colour is scaled once for all of them, as the
    // renderer does for a run of pixels at the same level.
    auto scaled = source;
    if (const int level = levelOf(width); level < fullLevel)
        scaled.multiplyAlpha(level);
    auto* pixel = pixelAt<Pixel>(pixels, x, from + 1);
    for (int py = from + 1; py < to - 1; ++py)
    {
        pixel->blend(scaled);
        pixel = juce::addBytesToPointer(pixel, pixels.lineStride);
    }
    blendRow(to - 1);
}

template <typename Pixel>
void blendCovered(const juce::Image::BitmapData& pixels, int x, int firstRow, const float* cover,
                  int rows, juce::PixelARGB source)
{
    for (int r = 0; r < rows; ++r)
        blendPixel(pixelAt<Pixel>(pixels, x, firstRow + r), source, levelOf(cover[r]));
}
} // namespace

int TraceColumns::count() const
{
    return levels == nullptr ? 0 : std::max(0, static_cast<int>(levels->size()) - 1);
}

juce::Rectangle<float> TraceColumns::column(int i) const
{
    const float a = yAt((*levels)[static_cast<size_t>(i)]);
    const float b = yAt((*levels)[static_cast<size_t>(i) + 1]);
    return {left + static_cast<float>(i), std::min(a, b) - 0.5f * thickness, 1.0f,
            std::abs(b - a) + thickness};
}

void TraceColumns::fillInto(juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                            const juce::AffineTransform& toPixels, juce::Colour colour) const
{
    const bool axisAligned = toPixels.mat01 == 0.0f && toPixels.mat10 == 0.0f &&
                             toPixels.mat00 > 0.0f && toPixels.mat11 > 0.0f;
    if (!axisAligned)
        return;
    if (pixels.pixelFormat == juce::Image::RGB)
        fillPixels<juce::PixelRGB>(pixels, part, toPixels, colour);
    else if (pixels.pixelFormat == juce::Image::ARGB)
        fillPixels<juce::PixelARGB>(pixels, part, toPixels, colour);
}

template <typename Pixel>
void TraceColumns::fillPixels(const juce::Image::BitmapData& pixels, juce::Rectangle<int> part,
                              const juce::AffineTransform& toPixels, juce::Colour colour) const
{
    part = part.getIntersection({pixels.width, pixels.height});
    if (count() == 0 || part.isEmpty())
        return;
    const auto whole = [](float v) { return v == std::floor(v); };
    if (whole(toPixels.mat00) && whole(toPixels.mat00 * left + toPixels.mat02))
        fillWholePixelColumns<Pixel>(pixels, part, toPixels, colour);
    else
        fillSharedPixelColumns<Pixel>(pixels, part, toPixels, colour);
}

template <typename Pixel>
void TraceColumns::fillWholePixelColumns(const juce::Image::BitmapData& pixels,
                                         juce::Rectangle<int> part,
                                         const juce::AffineTransform& toPixels,
                                         juce::Colour colour) const
{
    const int step = static_cast<int>(toPixels.mat00);
    const int origin = static_cast<int>(toPixels.mat00 * left + toPixels.mat02);
    const float sy = toPixels.mat11;
    const float ty = toPixels.mat12;
    const auto source = colour.getPixelARGB();
    const auto columnAt = [&](int px)
    { return floorToInt(static_cast<float>(px - origin) / static_cast<float>(step)); };
    const int first = std::max(0, columnAt(part.getX()));
    const int last = std::min(count() - 1, columnAt(part.getRight() - 1));
    for (int i = first; i <= last; ++i)
    {
        const auto span = column(i);
        const float y0 = sy * span.getY() + ty;
        const float y1 = sy * span.getBottom() + ty;
        const int from = std::max(part.getY(), floorToInt(y0));
        const int to = std::min(part.getBottom(), ceilToInt(y1));
        if (to <= from)
            continue;
        const int x = origin + step * i;
        for (int px = std::max(x, part.getX()); px < std::min(x + step, part.getRight()); ++px)
            blendSpan<Pixel>(pixels, px, from, to, y0, y1, 1.0f, source);
    }
}

template <typename Pixel>
void TraceColumns::fillSharedPixelColumns(const juce::Image::BitmapData& pixels,
                                          juce::Rectangle<int> part,
                                          const juce::AffineTransform& toPixels,
                                          juce::Colour colour) const
{
    const int n = count();
    const float sx = toPixels.mat00;
    const float unitsPerPixel = 1.0f / sx;
    const float tx = toPixels.mat02;
    const float sy = toPixels.mat11;
    const float ty = toPixels.mat12;
    const auto source = colour.getPixelARGB();
    // Where two trace columns meet one pixel column, their coverage of its rows is summed
    // before the pixel is blended, as the renderer does.
    std::vector<float> cover(static_cast<size_t>(part.getHeight()), 0.0f);

    for (int px = part.getX(); px < part.getRight(); ++px)
    {
        const float pixelLeft = static_cast<float>(px);
        const float pixelRight = pixelLeft + 1.0f;
        const int first = std::max(0, floorToInt((pixelLeft - tx) * unitsPerPixel - left));
        const int last = std::min(n - 1, ceilToInt((pixelRight - tx) * unitsPerPixel - left) - 1);
        int lowRow = part.getBottom();
        int highRow = part.getY();
        for (int i = first; i <= last; ++i)
        {
            const float x0 = sx * (left + static_cast<float>(i)) + tx;
            const float width = std::min(x0 + sx, pixelRight) - std::max(x0, pixelLeft);
            if (width <= 0.0f)
                continue;
            const auto span = column(i);
            const float y0 = sy * span.getY() + ty;
            const float y1 = sy * span.getBottom() + ty;
            const int from = std::max(part.getY(), floorToInt(y0));
            const int to = std::min(part.getBottom(), ceilToInt(y1));
            for (int py = from; py < to; ++py)
                cover[static_cast<size_t>(py - part.getY())] += rowCover(y0, y1, width, py);
            lowRow = std::min(lowRow, from);
            highRow = std::max(highRow, to);
        }
        if (highRow <= lowRow)
            continue;
        float* rows = cover.data() + (lowRow - part.getY());
        blendCovered<Pixel>(pixels, px, lowRow, rows, highRow - lowRow, source);
        std::fill(rows, rows + (highRow - lowRow), 0.0f);
    }
}

} // namespace tavelorn::ui
