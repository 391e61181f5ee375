#include "ui/TraceColumns.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using tavelorn::ui::TraceColumns;

// A trace with flat stretches, gentle slopes, a cliff from top to bottom and a spike.
std::vector<float> sampleLevels()
{
    std::vector<float> levels;
    for (int i = 0; i < 120; ++i)
        levels.push_back(-40.0f + 18.0f * std::sin(0.11f * static_cast<float>(i)));
    levels[40] = 0.0f;
    levels[41] = -84.0f;
    for (int i = 80; i < 95; ++i)
        levels[static_cast<size_t>(i)] = -60.0f;
    return levels;
}

juce::Image background(juce::Rectangle<int> size)
{
    juce::Image image(juce::Image::RGB, size.getWidth(), size.getHeight(), false);
    image.clear(image.getBounds(), juce::Colour(0xff20242a));
    return image;
}

// The trace filled straight into the pixels shows what the framework's renderer shows when it
// fills the same columns, at every UI scale and off the device's pixel grid, where two columns
// share a pixel; only inside the part asked for.
TEST(TraceColumns, FillsWhatTheRendererFillsAtEveryScaleAndOffset)
{
    const auto levels = sampleLevels();
    const TraceColumns trace{&levels, 3.0f, 2.0f, 100.0f / 84.0f, 1.6f};
    const auto colour = juce::Colours::white.withAlpha(0.85f);
    struct Case
    {
        float scale;
        float dx;
        float dy;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.0f},  {1.0f, 0.5f, 0.25f}, {1.25f, 0.0f, 0.0f},
                          {1.5f, 0.75f, 0.5f}, {2.0f, 0.0f, 0.0f},  {2.0f, 1.0f, 0.5f}};
    for (const auto& c : cases)
    {
        const auto toPixels = juce::AffineTransform::scale(c.scale).translated(c.dx, c.dy);
        const juce::Rectangle<int> size(0, 0, juce::roundToInt(130 * c.scale),
                                        juce::roundToInt(110 * c.scale));
        auto framework = background(size);
        {
            juce::Graphics g(framework);
            g.addTransform(toPixels);
            g.setColour(colour);
            juce::RectangleList<float> columns;
            for (int i = 0; i < trace.count(); ++i)
                columns.addWithoutMerging(trace.column(i));
            g.fillRectList(columns);
        }
        auto direct = background(size);
        {
            juce::Image::BitmapData pixels(direct, juce::Image::BitmapData::readWrite);
            trace.fillInto(pixels, size, toPixels, colour);
        }
        // Coverage is counted in 256ths either way, rounded at different steps.
        constexpr int rounding = 3;
        EXPECT_EQ(tavelorn::test::differingPixels(direct, framework, rounding), 0) << c.scale;

        // A part: nothing outside it changes, inside it the same pixels as the whole.
        const auto part = size.reduced(size.getWidth() / 3, size.getHeight() / 4);
        auto partly = background(size);
        {
            juce::Image::BitmapData pixels(partly, juce::Image::BitmapData::readWrite);
            trace.fillInto(pixels, part, toPixels, colour);
        }
        EXPECT_EQ(tavelorn::test::differingPixels(partly.getClippedImage(part),
                                                  direct.getClippedImage(part), 0),
                  0)
            << c.scale;
        juce::RectangleList<int> outside(size);
        outside.subtract(part);
        for (const auto& r : outside)
            EXPECT_EQ(tavelorn::test::differingPixels(partly.getClippedImage(r),
                                                      background(r.withZeroOrigin()), 0),
                      0)
                << c.scale << " " << r.toString();
    }
}

TEST(TraceColumns, DrawsNothingWithoutTwoLevelsOrOnARotatedTransform)
{
    const std::vector<float> one{-20.0f};
    const auto levels = sampleLevels();
    const juce::Rectangle<int> size(0, 0, 130, 110);
    const std::pair<TraceColumns, juce::AffineTransform> cases[] = {
        {{nullptr}, {}},
        {{&one, 3.0f, 2.0f, 1.0f, 1.6f}, {}},
        {{&levels, 3.0f, 2.0f, 1.0f, 1.6f}, juce::AffineTransform::rotation(0.3f)},
    };
    for (const auto& [trace, toPixels] : cases)
    {
        auto image = background(size);
        {
            juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
            trace.fillInto(pixels, size, toPixels, juce::Colours::white);
        }
        EXPECT_EQ(tavelorn::test::differingPixels(image, background(size), 0), 0);
    }
}

} // namespace
