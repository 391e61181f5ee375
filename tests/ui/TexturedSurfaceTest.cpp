#include "ui/TexturedSurface.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

namespace
{
using tavelorn::ui::TexturedSurface;

// Something different in nearly every pixel, antialiased edges included.
struct Painting : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(juce::Colours::darkred, 0.0f, 0.0f,
                                               juce::Colours::lightblue, 200.0f, 90.0f, false));
        g.fillAll();
        g.setColour(juce::Colours::yellow.withAlpha(0.7f));
        g.fillEllipse(20.3f, 10.6f, 70.0f, 50.0f);
    }
};

// The editor's surface over a painted child, as a window holds it.
struct Surface
{
    Surface()
    {
        window.setSize(200, 120);
        surface.setBounds(window.getLocalBounds());
        painting.setBounds(10, 8, 170, 100);
        surface.addAndMakeVisible(painting);
        window.addAndMakeVisible(surface);
    }

    juce::Component window;
    TexturedSurface surface;
    Painting painting;
};

juce::Image filled(juce::Image::PixelFormat format)
{
    juce::Image image(format, 230, 150, false);
    image.clear(image.getBounds(), juce::Colours::magenta);
    return image;
}

// Through a window's kind of context: a list of rectangles to repaint in the window's pixels,
// and where the window's origin lies in them.
juce::Image throughAWindowsContext(Surface& s, juce::Image::PixelFormat format,
                                   const juce::RectangleList<int>& repainted,
                                   juce::Point<int> origin)
{
    auto image = filled(format);
    juce::LowLevelGraphicsSoftwareRenderer context(image, origin, repainted);
    juce::Graphics g(context);
    s.window.paintEntireComponent(g, true);
    return image;
}

// Through a context clipped to an outline rather than a list of rectangles.
juce::Image throughAnOutlineClip(Surface& s, juce::Image::PixelFormat format)
{
    auto image = filled(format);
    juce::Graphics g(image);
    juce::Path outline;
    outline.addRectangle(image.getBounds());
    g.reduceClipRegion(outline);
    s.window.paintEntireComponent(g, true);
    return image;
}

// The kept picture shown in a window's pixels (ARGB, or RGB as some displays have them), in
// two rectangles of a repaint of a window whose origin lies off its pixels' corner: inside
// the rectangles the window shows the picture, moved by the origin and opaque; outside them
// it keeps what it had. Any kind of clip shows the same picture.
TEST(TexturedSurface, AWindowShowsThePictureInTheRepaintedRectanglesOnly)
{
    Surface s;
    const auto picture =
        throughAWindowsContext(s, juce::Image::RGB, juce::Rectangle<int>(230, 150), {});
    ASSERT_EQ(
        tavelorn::test::differingPixels(picture, throughAnOutlineClip(s, juce::Image::RGB), 0), 0);
    ASSERT_EQ(
        tavelorn::test::differingPixels(picture, throughAnOutlineClip(s, juce::Image::ARGB), 0), 0);

    const juce::Point<int> origin{13, 9};
    juce::RectangleList<int> repainted({20, 15, 90, 40});
    repainted.add({120, 60, 100, 70});
    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        SCOPED_TRACE(format == juce::Image::ARGB ? "ARGB" : "RGB");
        const auto copied = throughAWindowsContext(s, format, repainted, origin);
        int wrong = 0;
        for (int y = 0; y < copied.getHeight(); ++y)
            for (int x = 0; x < copied.getWidth(); ++x)
            {
                const bool inside =
                    repainted.containsPoint({x, y}) &&
                    s.window.getLocalBounds().contains(juce::Point<int>(x, y) - origin);
                const auto expected = inside ? picture.getPixelAt(x - origin.x, y - origin.y)
                                             : juce::Colours::magenta;
                wrong += copied.getPixelAt(x, y) != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
