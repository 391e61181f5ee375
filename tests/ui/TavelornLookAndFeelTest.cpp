#include "ui/TavelornLookAndFeel.h"
#include "support/ImageChecks.h"
#include "support/RepaintRecorder.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tavelorn::ui::SurfaceTexture;
using tavelorn::ui::TavelornLookAndFeel;
namespace theme = tavelorn::ui::theme;
using Fill = TavelornLookAndFeel::Fill;

using tavelorn::test::isBlank;
using tavelorn::test::near;
using tavelorn::test::saveSnapshot;

juce::Image blank(int width, int height)
{
    return tavelorn::test::blankImage(width, height);
}

juce::Image drawKnob(int size, float pos, bool enabled)
{
    TavelornLookAndFeel lf;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setEnabled(enabled);
    auto image = blank(size, size);
    juce::Graphics g(image);
    lf.drawRotarySlider(g, 0, 0, size, size, pos, -2.4f, 2.4f, slider);
    return image;
}

TEST(Typography, EmbeddedFacesLoadAndCapsUpperCases)
{
    EXPECT_TRUE(tavelorn::ui::type::embeddedTypefacesLoaded());
    EXPECT_EQ(tavelorn::ui::type::label(10.0f).getTypefacePtr()->getName(), "Archivo Condensed");
    EXPECT_EQ(tavelorn::ui::type::value(10.0f).getTypefacePtr()->getName(), "Archivo");
    EXPECT_FLOAT_EQ(tavelorn::ui::type::label(10.5f, 0.14f).getExtraKerningFactor(), 0.14f);
    EXPECT_FLOAT_EQ(tavelorn::ui::type::value(11.5f).getHeight(), 11.5f);
    EXPECT_EQ(tavelorn::ui::type::caps("Sub top · 80 Hz"), "SUB TOP · 80 HZ");
}

TEST(LookAndFeel, FontsChosenForControls)
{
    TavelornLookAndFeel lf;
    juce::TextButton button("x");
    juce::ComboBox box;
    juce::Label label;
    label.setFont(tavelorn::ui::type::value(9.5f));
    EXPECT_FLOAT_EQ(lf.getTextButtonFont(button, 40).getHeight(), 10.5f);
    EXPECT_FLOAT_EQ(lf.getComboBoxFont(box).getHeight(), 11.5f);
    EXPECT_FLOAT_EQ(lf.getPopupMenuFont().getHeight(), 12.5f);
    EXPECT_FLOAT_EQ(lf.getLabelFont(label).getHeight(), 9.5f);
}

TEST(LookAndFeel, KnobTooSmallDrawsNothing)
{
    EXPECT_TRUE(isBlank(drawKnob(20, 0.5f, true)));
    EXPECT_FALSE(isBlank(drawKnob(40, 0.5f, true)));
}

TEST(LookAndFeel, KnobStyleSwitchesAtDiameter56)
{
    // 2 knobR = min side - 18: 74 px gives 56 (large), 73 px gives 55 (small).
    const auto large = drawKnob(74, 0.0f, true);
    const auto small = drawKnob(73, 0.0f, true);
    saveSnapshot(large, "knob-large.png");
    saveSnapshot(small, "knob-small.png");
    // The small body is flat surfaceControl at its centre; the large one is a shaded gradient.
    EXPECT_TRUE(near(small.getPixelAt(36, 36), theme::surfaceControl));
    EXPECT_FALSE(near(large.getPixelAt(37, 37), theme::surfaceControl, 6));
}

TEST(LookAndFeel, KnobPointerColourFollowsEnablement)
{
    // Pointer straight up at mid travel; odd size puts it on a pixel centre.
    const int size = 61;
    const int cx = 30;
    const int pointerY = 30 - 10; // well inside the pointer's run
    EXPECT_TRUE(near(drawKnob(size, 0.5f, true).getPixelAt(cx, pointerY), theme::dataOutput));
    EXPECT_TRUE(near(drawKnob(size, 0.5f, false).getPixelAt(cx, pointerY), theme::textMuted));
}

TEST(LookAndFeel, TextButtonOnIsLightWithoutOutlineOffIsDarkWithHairline)
{
    TavelornLookAndFeel lf;
    juce::TextButton button("Record");
    button.setLookAndFeel(&lf);
    button.setBounds(0, 0, 80, 24);
    button.setClickingTogglesState(true);

    button.setToggleState(true, juce::dontSendNotification);
    auto on = button.createComponentSnapshot(button.getLocalBounds());
    button.setToggleState(false, juce::dontSendNotification);
    auto off = button.createComponentSnapshot(button.getLocalBounds());
    saveSnapshot(on, "button-on.png");
    saveSnapshot(off, "button-off.png");
    button.setLookAndFeel(nullptr);

    // Corner areas inside the rounding, away from the text.
    EXPECT_TRUE(near(on.getPixelAt(4, 12), theme::textParam, 8));
    EXPECT_TRUE(near(on.getPixelAt(1, 12), theme::textParam, 8));
    EXPECT_TRUE(near(off.getPixelAt(4, 12), theme::surfaceField));
    EXPECT_TRUE(near(off.getPixelAt(0, 12), theme::hairline, 8));
}

TEST(LookAndFeel, FillPatternFallsBackToSolidWhenNarrow)
{
    struct Case
    {
        float width;
        Fill fill;
        bool interiorFilled;
        bool drawsAnything;
    };
    const Case cases[] = {
        {10, Fill::Hatch, true, true},    {10, Fill::Dots, true, true},
        {10, Fill::Outline, false, true}, {30, Fill::Solid, true, true},
        {30, Fill::None, false, false},   {0, Fill::Solid, false, false},
    };
    for (const auto& c : cases)
    {
        auto image = blank(40, 20);
        {
            juce::Graphics g(image);
            TavelornLookAndFeel::fillPattern(g, {2.0f, 2.0f, c.width, 12.0f}, c.fill,
                                             juce::Colours::white);
        }
        SCOPED_TRACE(static_cast<int>(c.fill));
        EXPECT_EQ(image.getPixelAt(6, 8).getAlpha() == 255, c.interiorFilled);
        EXPECT_EQ(!isBlank(image), c.drawsAnything);
    }
}

TEST(LookAndFeel, HatchAndDotsLeaveGaps)
{
    auto image = blank(60, 30);
    {
        juce::Graphics g(image);
        TavelornLookAndFeel::fillPattern(g, {0, 0, 30, 30}, Fill::Hatch, juce::Colours::white);
        TavelornLookAndFeel::fillPattern(g, {30, 0, 30, 30}, Fill::Dots, juce::Colours::white);
    }
    saveSnapshot(image, "patterns.png");
    int hatchLit = 0, dotsLit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            hatchLit += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
            dotsLit += image.getPixelAt(30 + x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_GT(hatchLit, 100);
    EXPECT_LT(hatchLit, 900);
    EXPECT_GT(dotsLit, 40);
    EXPECT_LT(dotsLit, 450);
}

TEST(LookAndFeel, GroupOutlineOpensForTheTitle)
{
    auto image = blank(120, 60);
    {
        juce::Graphics g(image);
        TavelornLookAndFeel::drawGroup(g, {0, 10, 120, 50}, "");
    }
    // The top edge is drawn at y = 10.5 except within the 14-unit gap around the centre.
    EXPECT_GT(image.getPixelAt(30, 10).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(60, 10).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(60, 59).getAlpha(), 0);
}

TEST(LookAndFeel, InvertedChipAndWells)
{
    auto image = blank(60, 30);
    {
        juce::Graphics g(image);
        TavelornLookAndFeel::drawInvertedChip(g, {0, 0, 60, 14}, "clip");
        TavelornLookAndFeel::fillWell(g, {0, 16, 60, 14});
    }
    EXPECT_TRUE(near(image.getPixelAt(2, 7), theme::stateAlert));
    EXPECT_TRUE(near(image.getPixelAt(30, 23), theme::surfaceInset));
}

// A well is a rounded fill with a hairline frame on its bounds' outermost pixels. A repaint
// clear of the edges and corners (a plot's trace repainting the margin inside the frame) fills
// a plain rectangle and leaves the frame out; whatever the repaint holds is drawn as a whole
// well draws it, at 100 % and 125 %.
TEST(LookAndFeel, AWellsRepaintShowsWhatAWholeWellShows)
{
    const juce::Rectangle<int> well(10, 10, 100, 60);
    for (const float scale : {1.0f, 1.25f})
    {
        const auto draw = [&](const juce::RectangleList<int>& clip)
        {
            auto image = blank(150, 100);
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.reduceClipRegion(clip);
            TavelornLookAndFeel::fillWell(g, well);
            TavelornLookAndFeel::strokeWell(g, well);
            return image;
        };
        const auto whole = draw(juce::Rectangle<int>(0, 0, 150, 100));
        const struct
        {
            const char* what;
            juce::Rectangle<int> area;
        } cases[] = {
            {"the margin inside the left edge", {12, 20, 4, 40}},
            {"the pixels just inside the left and right edges", {11, 20, 98, 40}},
            {"the plot", {20, 20, 80, 40}},
            {"the left edge", {9, 30, 2, 10}},
            {"the inside of the top-left corner's curve", {11, 11, 2, 2}},
            {"the top-left corner outside its curve", {9, 9, 2, 2}},
            {"the bottom edge", {40, 68, 10, 3}},
        };
        for (const auto& c : cases)
        {
            const auto repainted = draw(c.area);
            const auto device = c.area.toFloat()
                                    .transformedBy(juce::AffineTransform::scale(scale))
                                    .getSmallestIntegerContainer();
            // A clipped stroke comes out a few steps of 255 apart from a whole one (the
            // rasteriser's rounding); a frame left out would lack its hairline altogether, a
            // plain fill reaching the corners would square them off.
            constexpr int rounding = 4;
            EXPECT_EQ(tavelorn::test::differingPixels(repainted.getClippedImage(device),
                                                      whole.getClippedImage(device), rounding),
                      0)
                << c.what << " at " << scale;
        }
    }
}

// A label repainted in a narrow strip (a readout's changed characters) shows there what the
// whole label shows, wherever the strip cuts through its glyphs, at 100 and 125 %: each glyph
// the strip reaches is drawn. (Glyphs cut by a clip come out up to a few steps of 255 apart
// from whole ones, the rasteriser's rounding, in the framework's own label drawing too; a
// glyph left out would lack its ink altogether.)
TEST(LookAndFeel, ALabelsRepaintInAStripShowsWhatTheWholeLabelShows)
{
    TavelornLookAndFeel lookAndFeel;
    juce::Label label;
    label.setLookAndFeel(&lookAndFeel);
    label.setFont(tavelorn::ui::type::value(tavelorn::ui::type::readout));
    label.setBorderSize({0, 0, 0, 0});
    label.setText("Current: B2  |  MIDI 47  |  123.2 Hz  |  Wf 97%", juce::dontSendNotification);
    label.setBounds(0, 0, 420, 20);
    for (const float scale : {1.0f, 1.25f})
    {
        const auto draw = [&](juce::Rectangle<int> clip)
        {
            // Over the panel's colour, as in the window.
            juce::Image image(juce::Image::RGB, 530, 30, false);
            image.clear(image.getBounds(), theme::surfaceField);
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.reduceClipRegion(clip);
            label.paintEntireComponent(g, false);
            return image;
        };
        const auto whole = draw(label.getLocalBounds());
        int differing = 0;
        for (int x = 0; x < 330; x += 3)
        {
            // The device pixels the strip covers whole.
            const auto strip = juce::Rectangle<int>(x, 0, 2, 20).toFloat() * scale;
            const auto inside = juce::Rectangle<int>::leftTopRightBottom(
                static_cast<int>(std::ceil(strip.getX())), 0,
                static_cast<int>(std::floor(strip.getRight())),
                static_cast<int>(std::floor(strip.getBottom())));
            constexpr int rounding = 3;
            differing +=
                tavelorn::test::differingPixels(draw({x, 0, 2, 20}).getClippedImage(inside),
                                                whole.getClippedImage(inside), rounding);
        }
        EXPECT_EQ(differing, 0) << "at " << scale;
    }
    label.setLookAndFeel(nullptr);
}

TEST(SurfaceTexture, DeterministicAndRegeneratedOnlyOnNewSize)
{
    SurfaceTexture a, b;
    a.setSize(64, 48);
    b.setSize(64, 48);
    ASSERT_TRUE(a.getImage().isValid());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(a.getImage().getPixelAt(x, y).getARGB(),
                      b.getImage().getPixelAt(x, y).getARGB());

    const auto* pixels = a.getImage().getPixelData();
    a.setSize(64, 48);
    EXPECT_EQ(a.getImage().getPixelData(), pixels);
    a.setSize(0, 10);
    a.setSize(-4, -4);
    EXPECT_EQ(a.getImage().getPixelData(), pixels);
    a.setSize(32, 32);
    EXPECT_NE(a.getImage().getPixelData(), pixels);
    EXPECT_EQ(a.getImage().getWidth(), 32);
}

TEST(SurfaceTexture, GrainBytesArePremultipliedSpecksFromTheFixedSeed)
{
    // Inside 0.55 of the vignette's radius the gradient is fully transparent, so the stored
    // bytes are the grain alone: alpha |c|, each colour byte |c| for white (c > 0), 0 for black.
    const int width = 120, height = 90;
    SurfaceTexture texture;
    texture.setSize(width, height);
    const juce::Image::BitmapData pixels(texture.getImage(), juce::Image::BitmapData::readOnly);
    const float cx = width * 0.5f, cy = 0.86f * height * 0.5f;
    const float clearRadius = 0.55f * 0.5f * std::sqrt(float(width * width + height * height));

    juce::Random random(0x5B0FFEED);
    int checked = 0, white = 0, black = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int c = random.nextInt(29) - 14;
            if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) > clearRadius - 2.0f)
                continue;
            const auto* p = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            const int level = c > 0 ? c : 0;
            ASSERT_EQ(p->getAlpha(), std::abs(c)) << x << "," << y;
            ASSERT_EQ(p->getRed(), level) << x << "," << y;
            ASSERT_EQ(p->getGreen(), level);
            ASSERT_EQ(p->getBlue(), level);
            ++checked;
            white += c > 0 ? 1 : 0;
            black += c < 0 ? 1 : 0;
        }
    EXPECT_GT(checked, 2000);
    // 14 of the 29 values are white specks and 14 black: both kinds are present in quantity.
    EXPECT_GT(white, checked / 3);
    EXPECT_GT(black, checked / 3);
}

TEST(SurfaceTexture, GrainIsFaintAndVignetteDarkensCorners)
{
    SurfaceTexture texture;
    texture.setSize(200, 150);
    const auto& image = texture.getImage();
    saveSnapshot(image, "surface-texture.png");
    // Near the vignette's centre only the grain shows: at most 14/255 opacity.
    for (int x = 90; x < 110; ++x)
        EXPECT_LE(image.getPixelAt(x, 64).getAlpha(), 14);
    // A corner carries the vignette's 0.42 black under the grain.
    EXPECT_GT(image.getPixelAt(0, 149).getAlpha(), 90);

    SurfaceTexture empty;
    auto canvas = blank(10, 10);
    juce::Graphics g(canvas);
    empty.draw(g);
    EXPECT_TRUE(isBlank(canvas));
}

} // namespace

// The fast blend must give the framework's pixels exactly: the editor's picture is textured
// either way depending on the display's scale.
TEST(SurfaceTexture, BlendOverMatchesTheFrameworksDrawByteForByte)
{
    const int width = 173, height = 121;
    SurfaceTexture texture;
    texture.setSize(width, height);

    juce::Image under(juce::Image::RGB, width, height, false);
    juce::Random random(42);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            under.setPixelAt(x, y,
                             juce::Colour(random.nextInt(256) & 0xff, random.nextInt(256) & 0xff,
                                          random.nextInt(256) & 0xff));
    // Saturated corners too: the sum of colour and what shows through must clamp.
    for (int x = 0; x < 20; ++x)
        under.setPixelAt(x, 0, juce::Colours::white);

    juce::RectangleList<int> areas;
    areas.add({0, 0, 40, 30});
    areas.add({35, 20, 1, 77});
    areas.add({100, 5, 73, 116});
    areas.add({150, 110, 60, 60}); // runs off the picture

    auto drawn = under.createCopy();
    {
        juce::Graphics g(drawn);
        g.reduceClipRegion(areas);
        texture.draw(g);
    }
    auto blended = under.createCopy();
    ASSERT_TRUE(texture.blendOver(blended, areas));

    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += drawn.getPixelAt(x, y) == blended.getPixelAt(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    // Outside the areas nothing changed.
    EXPECT_EQ(blended.getPixelAt(60, 60), under.getPixelAt(60, 60));
    EXPECT_NE(blended.getPixelAt(120, 60), under.getPixelAt(120, 60));

    // Only RGB pictures: anything else is left to the framework.
    auto argb = blank(width, height);
    EXPECT_FALSE(texture.blendOver(argb, areas));
    EXPECT_TRUE(isBlank(argb));
}
