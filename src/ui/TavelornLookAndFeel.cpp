/*
 * Draws the editor's controls and shared panel parts in theme colours, and builds and blends a
 * grain-and-vignette surface texture. The look-and-feel overrides work out each control's geometry
 * from the bounds the framework passes in. The static helpers draw wells, group outlines, chips
 * and pattern fills, and use frameInClip to skip outlines the repaint clip cannot reach.
 * SurfaceTexture::setSize rebuilds the image in a fixed order: it clears it, adds grain, adds the
 * vignette, then lays the pixels out as per-byte colour and opacity arrays. blendOver reads only
 * those arrays, so it relies on setSize having run for the current size.
 */
#include "ui/TavelornLookAndFeel.h"

#include "dsp/FloatLanes.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Point;

// Shared by buttons, combo boxes and wells; wellFrameInClip derives its corner band from it (3 + 2
// = 5 pixels).
constexpr float cornerRadius = 3.0f;
// Knobs at least this wide get the shaded body with gloss and rim.
constexpr float largeKnobDiameter = 56.0f;
// The grain is the same on every run and every regeneration.
constexpr juce::int64 grainSeed = 0x5B0FFEED;
// Each grain pixel takes a signed level in [-14, 14], and its magnitude becomes the alpha, so no
// speck is more than 14/255 opaque.
constexpr int grainSpread = 14;

// Whether a frame drawn along the edges of bounds (its corners rounding off within
// cornerBand of them, its straight runs within edgeBand of the edges, plus extra above the
// top edge) can show in the area being repainted. A repaint inside a plot, or in the margin
// between a plot and its frame, misses the frame; stroking the whole outline only to clip it
// away costs more than what the plot itself draws.
bool frameInClip(const juce::Graphics& g, juce::Rectangle<int> bounds, int cornerBand, int edgeBand,
                 int extraAbove)
{
    // Exact: the context rounds a scaled area out to whole device pixels before it compares,
    // so a pixel the frame shares with a repaint at 125 % still counts. One unit more would
    // draw the frame for every repaint that only reaches the well's edge (a chart running to
    // the edge, at every tick).
    const auto touched = [&g](juce::Rectangle<int> area) { return g.clipRegionIntersects(area); };
    // A square cornerBand pixels on a side, with its top-left at (x, y).
    const auto corner = [&](int x, int y) { return touched({x, y, cornerBand, cornerBand}); };
    // right and bottom are the top-left coordinates of the right and bottom corner squares, which
    // keeps every square inside bounds: with x 10, width 100 and band 5, right is 105 and the
    // square covers 105 to 110.
    const int right = bounds.getRight() - cornerBand;
    const int bottom = bounds.getBottom() - cornerBand;
    // Top strip first, grown upward by extraAbove so a title straddling the top edge counts, then
    // the bottom, left and right strips, then the four corners; the first hit ends the test.
    return touched(bounds.withHeight(edgeBand).withTrimmedTop(-extraAbove)) ||
           touched(bounds.withTop(bounds.getBottom() - edgeBand)) ||
           touched(bounds.withWidth(edgeBand)) ||
           touched(bounds.withLeft(bounds.getRight() - edgeBand)) ||
           corner(bounds.getX(), bounds.getY()) || corner(right, bounds.getY()) ||
           corner(bounds.getX(), bottom) || corner(right, bottom);
}

// Whether the repaint reaches a well's frame: a hairline on the edges' outermost pixels,
// rounded off at the corners.
bool wellFrameInClip(const juce::Graphics& g, juce::Rectangle<int> bounds)
{
    // The corner band is the radius truncated plus two pixels, the edges are one pixel, and
    // nothing is added above because a well has no title.
    return frameInClip(g, bounds, static_cast<int>(cornerRadius) + 2, 1, 0);
}

// A point at angle a (clockwise from twelve o'clock) and distance d from the centre.
Point<float> polar(Point<float> centre, float angle, float distance)
{
    // Angle 0 gives the point straight above the centre and a positive angle turns right, because
    // y grows downward: centre (50, 50), angle 0, distance 10 gives (50, 40).
    return {centre.x + distance * std::sin(angle), centre.y - distance * std::cos(angle)};
}

// Draws the fixed scale: a one-unit arc at radius arcR across the knob's range, crossed by radial
// ticks.
void drawKnobTrack(juce::Graphics& g, Point<float> centre, float arcR, float startAngle,
                   float endAngle)
{
    g.setColour(theme::tickArc);
    juce::Path arc;
    // addCentredArc measures angles clockwise from twelve o'clock, as polar does, so the ticks
    // land on the arc.
    arc.addCentredArc(centre.x, centre.y, arcR, arcR, 0.0f, startAngle, endAngle, true);
    g.strokePath(
        arc, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    constexpr int tickCount = 4;
    // i runs from 0 to tickCount inclusive, giving five ticks that include both ends and split the
    // range into quarters; each reaches 3 units inside and outside the arc.
    for (int i = 0; i <= tickCount; ++i)
    {
        const float a = startAngle + static_cast<float>(i) / tickCount * (endAngle - startAngle);
        g.drawLine(juce::Line<float>(polar(centre, a, arcR - 3.0f), polar(centre, a, arcR + 3.0f)),
                   1.0f);
    }
}

// Draws a shadow disc 1.5 units lower at 45 % black, then the body with a diagonal gradient, then
// a gloss clipped to the body.
void drawLargeKnobBody(juce::Graphics& g, Point<float> centre, float knobR)
{
    const juce::Rectangle<float> disc(centre.x - knobR, centre.y - knobR, 2 * knobR, 2 * knobR);
    g.setColour(Colours::black.withAlpha(0.45f));
    g.fillEllipse(disc.translated(0.0f, 1.5f));

    // About -3π/4 in the plain cos/sin convention with y downward, which puts the light point at
    // the upper left of the rim; dark is the mirrored point at the lower right.
    const float lightAngle = -2.36f;
    const Point<float> light{centre.x + knobR * std::cos(lightAngle),
                             centre.y + knobR * std::sin(lightAngle)};
    const Point<float> dark{centre.x - knobR * std::cos(lightAngle),
                            centre.y - knobR * std::sin(lightAngle)};
    g.setGradientFill(juce::ColourGradient(theme::surfaceControl.brighter(0.25f), light,
                                           Colour(0xFF0A0A09), dark, false));
    g.fillEllipse(disc);

    // Restores the clip when the function returns, so the circular clip does not cut the rim and
    // pointer that drawRotarySlider draws next.
    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path clip;
    clip.addEllipse(disc);
    g.reduceClipRegion(clip);
    juce::Path gloss;
    // An ellipse 1.42 R wide and 0.72 R tall, starting left of and above the centre, so it covers
    // the upper-left part of the body; the clip removes whatever lies outside the disc.
    gloss.addEllipse(centre.x - 0.98f * knobR, centre.y - 0.86f * knobR, 1.42f * knobR,
                     0.72f * knobR);
    // Fades from 26 % white near the upper left to fully transparent just above the centre.
    g.setGradientFill(juce::ColourGradient(
        Colours::white.withAlpha(0.26f), centre.x - 0.5f * knobR, centre.y - 0.8f * knobR,
        Colours::white.withAlpha(0.0f), centre.x + 0.1f * knobR, centre.y - 0.05f * knobR, false));
    g.fillPath(gloss);
}

// A flat disc with a hairline rim and a muted dot at each end of the range, half a unit inside the
// arc.
void drawSmallKnobBody(juce::Graphics& g, Point<float> centre, float knobR, float arcR,
                       float startAngle, float endAngle)
{
    const juce::Rectangle<float> disc(centre.x - knobR, centre.y - knobR, 2 * knobR, 2 * knobR);
    g.setColour(theme::surfaceControl);
    g.fillEllipse(disc);
    g.setColour(theme::hairline);
    g.drawEllipse(disc, 1.0f);

    g.setColour(theme::textMuted);
    for (const float a : {startAngle, endAngle})
    {
        const auto dot = polar(centre, a, arcR - 0.5f);
        g.fillEllipse(dot.x - 1.1f, dot.y - 1.1f, 2.2f, 2.2f);
    }
}

void drawHatch(juce::Graphics& g, juce::Rectangle<float> r)
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(r.toNearestInt());
    // d runs up to width + height, so lines that start right of the cell still slope in and cover
    // its lower-right corner; the integer clip trims every line to the cell.
    for (float d = 0.0f; d < r.getWidth() + r.getHeight(); d += 4.0f)
        g.drawLine(r.getX() + d, r.getY(), r.getX() + d - r.getHeight(), r.getBottom(), 1.0f);
}

// Squares of 1.2 units on a 3.5-unit pitch, inset one unit from the top-left, with odd rows
// shifted half a pitch to stagger them.
void drawDots(juce::Graphics& g, juce::Rectangle<float> r)
{
    constexpr float pitch = 3.5f;
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(r.toNearestInt());
    for (int row = 0;; ++row)
    {
        const float y = r.getY() + 1.0f + static_cast<float>(row) * pitch;
        // The first row whose top falls at or below the bottom ends the loop.
        if (y >= r.getBottom())
            break;
        const float offset = row % 2 == 1 ? pitch * 0.5f : 0.0f;
        for (float x = r.getX() + 1.0f + offset; x < r.getRight(); x += pitch)
            g.fillRect(x, y, 1.2f, 1.2f);
    }
}
} // namespace

TavelornLookAndFeel::TavelornLookAndFeel()
{
    setColour(juce::ResizableWindow::backgroundColourId, theme::surfaceField);
    setColour(juce::Label::textColourId, theme::textParam);
    setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
    // A toggled-on text button fills with the parameter text colour and writes in onInverted,
    // which inverts its on state; drawButtonBackground receives this colour through
    // backgroundColour.
    setColour(juce::TextButton::buttonOnColourId, theme::textParam);
    setColour(juce::TextButton::textColourOffId, theme::textScale);
    setColour(juce::TextButton::textColourOnId, theme::onInverted);
    setColour(juce::ComboBox::backgroundColourId, theme::surfaceField);
    setColour(juce::ComboBox::textColourId, theme::textParam);
    setColour(juce::ComboBox::outlineColourId, theme::hairline);
    setColour(juce::ComboBox::arrowColourId, theme::textScale);
    setColour(juce::PopupMenu::backgroundColourId, theme::surfaceBar);
    setColour(juce::PopupMenu::textColourId, theme::textParam);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, theme::surfaceControl);
    setColour(juce::PopupMenu::highlightedTextColourId, theme::textParam);
    setColour(juce::Slider::textBoxTextColourId, theme::textParam);
    setColour(juce::Slider::textBoxOutlineColourId, Colour(0x00000000));
    setColour(juce::Slider::trackColourId, theme::textScale);
    setColour(juce::Slider::backgroundColourId, theme::surfaceInset);
    setColour(juce::Slider::thumbColourId, theme::textScale);
}

// Radii come from the smaller side: outer is half of it, the arc sits 2 units inside outer and the
// knob 7 inside the arc. A 90 by 90 box gives outer 45, arcR 43 and knobR 36, a diameter of 72, so
// the knob is large. An 80 by 70 box gives knobR 26, a diameter of 52, so it is small.
void TavelornLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float startAngle, float endAngle,
                                           juce::Slider& slider)
{
    const juce::Rectangle<float> bounds(static_cast<float>(x), static_cast<float>(y),
                                        static_cast<float>(width), static_cast<float>(height));
    const float outer = juce::jmin(bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const float arcR = outer - 2.0f;
    const float knobR = arcR - 7.0f;
    // Draws nothing when the smaller side is 24 units or less.
    if (knobR <= 3.0f)
        return;

    const auto centre = bounds.getCentre();
    const bool large = 2.0f * knobR >= largeKnobDiameter;
    // sliderPos is the proportion along the range, so 0.5 points at the middle of the arc.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);

    drawKnobTrack(g, centre, arcR, startAngle, endAngle);
    if (large)
    {
        drawLargeKnobBody(g, centre, knobR);
        // A faint 8 % white rim, inset half a unit so the one-unit stroke stays on the body.
        g.setColour(Colours::white.withAlpha(0.08f));
        g.drawEllipse(centre.x - knobR + 0.5f, centre.y - knobR + 0.5f, 2 * knobR - 1.0f,
                      2 * knobR - 1.0f, 1.0f);
    }
    else
    {
        drawSmallKnobBody(g, centre, knobR, arcR, startAngle, endAngle);
    }

    // The value is shown by the pointer alone; a large knob's runs past the body.
    const float inner = knobR * (large ? 0.3f : 0.34f);
    // A large pointer reaches 4 units past the body into the 7-unit gap before the arc; a small
    // one stops 1.5 units inside the rim.
    const float outerPointer = large ? knobR + 4.0f : knobR - 1.5f;
    g.setColour(slider.isEnabled() ? theme::dataOutput : theme::textMuted);
    g.drawLine(juce::Line<float>(polar(centre, angle, inner), polar(centre, angle, outerPointer)),
               large ? 2.6f : 1.8f);
}

// sliderPos is an absolute x coordinate here. filled is the width from the box's left edge to that
// position, and a position left of the box gives zero.
void TavelornLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float fx = static_cast<float>(x);
    const float filled = juce::jmax(0.0f, sliderPos - fx);

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        const juce::Rectangle<float> bar(fx, static_cast<float>(y), static_cast<float>(width),
                                         static_cast<float>(height));
        g.setColour(theme::surfaceInset);
        g.fillRoundedRectangle(bar, 2.0f);
        g.setColour(slider.isEnabled() ? theme::textMuted : theme::hairline);
        g.fillRoundedRectangle(bar.withWidth(filled), 2.0f);
        g.setColour(theme::hairline);
        g.drawRoundedRectangle(bar.reduced(0.5f), 2.0f, 1.0f);
        return;
    }

    // All other styles get a 3-unit track centred vertically, then a 9 by 16 thumb centred on
    // sliderPos, shaded top to bottom, with a highlight line half a unit below its top.
    const float centreY = static_cast<float>(y) + static_cast<float>(height) * 0.5f;
    const juce::Rectangle<float> track(fx, centreY - 1.5f, static_cast<float>(width), 3.0f);
    g.setColour(theme::surfaceInset);
    g.fillRoundedRectangle(track, 1.5f);
    g.setColour(theme::textMuted);
    g.fillRoundedRectangle(track.withWidth(filled), 1.5f);

    const juce::Rectangle<float> thumb(sliderPos - 4.5f, centreY - 8.0f, 9.0f, 16.0f);
    g.setGradientFill(juce::ColourGradient(theme::tickArc, thumb.getCentreX(), thumb.getY(),
                                           theme::surfaceBar, thumb.getCentreX(), thumb.getBottom(),
                                           false));
    g.fillRoundedRectangle(thumb, 2.0f);
    g.setColour(Colours::white.withAlpha(0.14f));
    g.drawLine(thumb.getX() + 1.0f, thumb.getY() + 0.5f, thumb.getRight() - 1.0f,
               thumb.getY() + 0.5f, 1.0f);
}

// reduced(0.5) puts the one-unit outline on whole pixels. A toggled-on button is filled with the
// colour passed in and has no outline.
void TavelornLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool highlighted, bool down)
{
    const auto r = button.getLocalBounds().toFloat().reduced(0.5f);
    if (button.getToggleState())
    {
        g.setColour(backgroundColour);
        g.fillRoundedRectangle(r, cornerRadius);
        return;
    }

    // An untoggled button lightens the field surface with 7 % white while pressed and 4 % while
    // hovered.
    const float overlay = down ? 0.07f : (highlighted ? 0.04f : 0.0f);
    g.setColour(theme::surfaceField.overlaidWith(Colours::white.withAlpha(overlay)));
    g.fillRoundedRectangle(r, cornerRadius);
    // A disabled button's outline is drawn at half alpha.
    g.setColour(button.isEnabled() ? theme::hairline : theme::hairline.withMultipliedAlpha(0.5f));
    g.drawRoundedRectangle(r, cornerRadius, 1.0f);
}

void TavelornLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // The colour follows the toggle state, and a disabled button's text drops to 40 % alpha.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId
                                                  : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.4f));
    g.drawText(type::caps(button.getButtonText()), button.getLocalBounds(),
               juce::Justification::centred, false);
}

// The button geometry arguments are ignored; the arrow is a chevron centred 12 units from the
// right edge, its point 2 units below the vertical middle.
void TavelornLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int,
                                       int, int, juce::ComboBox& box)
{
    const auto r =
        juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height))
            .reduced(0.5f);
    g.setColour(theme::surfaceField);
    g.fillRoundedRectangle(r, cornerRadius);
    g.setColour(box.isEnabled() ? theme::hairline : theme::hairline.withMultipliedAlpha(0.5f));
    g.drawRoundedRectangle(r, cornerRadius, 1.0f);

    const float ax = static_cast<float>(width) - 12.0f;
    const float ay = static_cast<float>(height) * 0.5f;
    g.setColour(box.isEnabled() ? theme::textScale : theme::textMuted);
    g.drawLine(ax - 3.5f, ay - 1.5f, ax, ay + 2.0f, 1.2f);
    g.drawLine(ax, ay + 2.0f, ax + 3.5f, ay - 1.5f, 1.2f);
}

void TavelornLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Starts 8 units in from the left and stops 16 units short of the right edge, leaving room for
    // the chevron.
    label.setBounds(8, 0, box.getWidth() - 24, box.getHeight());
    label.setFont(getComboBoxFont(box));
}

juce::Font TavelornLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return type::label(type::caption, type::capsTracking);
}

juce::Font TavelornLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return type::value(type::readout);
}

namespace
{
// Graphics::drawFittedText, drawing only the glyphs whose ink can reach the clip.
void drawFittedTextInClip(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, int maxLines, float minScale)
{
    const auto& font = g.getCurrentFont();
    // When the clip holds the whole area there is nothing to cull.
    if (g.getClipBounds().contains(area) || font.isUnderlined())
    {
        // Whole, the framework's cached layout is quicker; an underline runs between glyphs.
        g.drawFittedText(text, area, justification, maxLines, minScale);
        return;
    }
    // Empty text, an empty area or a clip that misses the area draws nothing.
    if (text.isEmpty() || area.isEmpty() || !g.clipRegionIntersects(area))
        return;
    juce::GlyphArrangement glyphs;
    // Lays out the glyphs with the same arguments the whole-area path passes to drawFittedText, so
    // the kept glyphs sit where they would have been drawn.
    glyphs.addFittedText(font, text, static_cast<float>(area.getX()),
                         static_cast<float>(area.getY()), static_cast<float>(area.getWidth()),
                         static_cast<float>(area.getHeight()), justification, maxLines, minScale);
    // Each glyph box is grown by glyphInkReach times the font height, so a glyph whose ink strays
    // just outside its box into the clip is still kept.
    const float reach = k::ui::glyphInkReach * font.getHeight();
    // Walks from the last glyph to the first, so removing glyph i leaves the indices still to be
    // checked unchanged.
    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
    {
        const auto ink = glyphs.getGlyph(i).getBounds().expanded(reach);
        if (!g.clipRegionIntersects(ink.getSmallestIntegerContainer()))
            glyphs.removeRangeOfGlyphs(i, 1);
    }
    glyphs.draw(g);
}
} // namespace

// The line count is the text area's height over the font height, rounded down and at least 1: a
// 30-unit area with a 12-unit font allows 2 lines.
void TavelornLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    if (!label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const juce::Font font(getLabelFont(label));
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        drawFittedTextInClip(g, label.getText(), textArea, label.getJustificationType(),
                             std::max(1, static_cast<int>(static_cast<float>(textArea.getHeight()) /
                                                          font.getHeight())),
                             label.getMinimumHorizontalScale());
        // While not editing, the outline is dimmed with the text when the label is disabled.
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        // While editing, the outline colour is set at full strength only for an enabled label.
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    g.drawRect(label.getLocalBounds());
}

juce::Font TavelornLookAndFeel::getLabelFont(juce::Label& label)
{
    // Uses the label's own font unchanged, so each label keeps the typeface its owner gave it.
    return label.getFont();
}

juce::Font TavelornLookAndFeel::getPopupMenuFont()
{
    return type::value(type::message);
}

// The base class builds the value box with its usual setup, and only the font is replaced.
juce::Label* TavelornLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox(slider);
    box->setFont(type::value(type::readout));
    return box;
}

//==============================================================================
void TavelornLookAndFeel::drawGroup(juce::Graphics& g, juce::Rectangle<int> bounds,
                                    juce::StringRef title)
{
    // Corner radius 6 and a band of 8 cover the corners and straight runs. titleAbove covers the
    // part of the 12-unit title box that rises above the top edge.
    constexpr float radius = 6.0f;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;
    // The title is centred on the top edge, 12 units high.
    constexpr int titleAbove = 7;
    const int band = static_cast<int>(radius) + 2;
    if (!frameInClip(g, bounds, band, band, titleAbove))
        return;
    const auto r = bounds.toFloat().reduced(0.5f);
    const auto text = type::caps(title);
    const auto font = type::label(type::groupTitle, type::wideTracking);
    // The gap in the top edge is the title's width plus 7 units on each side, centred: a 60-unit
    // title on a box centred at x 200 leaves a gap from 163 to 237.
    const float gapW = font.getStringWidthFloat(text) + 14.0f;
    const float gapL = r.getCentreX() - gapW / 2;
    const float gapR = r.getCentreX() + gapW / 2;

    // Clockwise from the right end of the title gap back round to its left end.
    juce::Path outline;
    // Every arc continues the current sub-path, so the outline strokes as one connected line.
    // Angles run clockwise from twelve o'clock, so the top-right corner goes from 0 to π/2.
    outline.startNewSubPath(gapR, r.getY());
    outline.lineTo(r.getRight() - radius, r.getY());
    outline.addArc(r.getRight() - 2 * radius, r.getY(), 2 * radius, 2 * radius, 0.0f, halfPi);
    outline.lineTo(r.getRight(), r.getBottom() - radius);
    outline.addArc(r.getRight() - 2 * radius, r.getBottom() - 2 * radius, 2 * radius, 2 * radius,
                   halfPi, 2 * halfPi);
    outline.lineTo(r.getX() + radius, r.getBottom());
    outline.addArc(r.getX(), r.getBottom() - 2 * radius, 2 * radius, 2 * radius, 2 * halfPi,
                   3 * halfPi);
    outline.lineTo(r.getX(), r.getY() + radius);
    outline.addArc(r.getX(), r.getY(), 2 * radius, 2 * radius, 3 * halfPi, 4 * halfPi);
    // Ends at the gap's left end, leaving the gap open for the title.
    outline.lineTo(gapL, r.getY());
    g.setColour(theme::hairline);
    g.strokePath(outline, juce::PathStrokeType(1.0f));

    g.setColour(theme::textTitle);
    g.setFont(font);
    // The title box is 12 units tall, centred on the stroked top edge, and exactly as wide as the
    // gap.
    g.drawText(text,
               juce::Rectangle<int>(static_cast<int>(gapL), static_cast<int>(r.getY() - 6.0f),
                                    static_cast<int>(gapW), 12),
               juce::Justification::centred, false);
}

// Draws an alert-coloured rounded fill with the text in onInverted capitals in the caption font.
void TavelornLookAndFeel::drawInvertedChip(juce::Graphics& g, juce::Rectangle<int> bounds,
                                           juce::StringRef text)
{
    g.setColour(theme::stateAlert);
    g.fillRoundedRectangle(bounds.toFloat(), 2.0f);
    g.setColour(theme::onInverted);
    g.setFont(type::label(type::caption, type::capsTracking));
    g.drawText(type::caps(text), bounds, juce::Justification::centred, false);
}

void TavelornLookAndFeel::fillWell(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour(theme::surfaceInset);
    // A repaint clear of the edges and the rounded corners (a plot's strips) lies where the
    // rounded shape covers every pixel: a plain fill sets the same pixels without outlining
    // the whole shape to clip it away.
    if (!wellFrameInClip(g, bounds))
        g.fillRect(bounds);
    else
        g.fillRoundedRectangle(bounds.toFloat(), cornerRadius);
}

// The outline is inset half a unit so the hairline lands on the outermost pixels; nothing is drawn
// when the repaint misses the frame.
void TavelornLookAndFeel::strokeWell(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    if (!wellFrameInClip(g, bounds))
        return;
    g.setColour(theme::hairline);
    g.drawRoundedRectangle(bounds.toFloat().reduced(0.5f), cornerRadius, 1.0f);
}

// An empty rectangle or Fill::None draws nothing. Cells narrower than 12 units become Solid unless
// they are Outline, so an 8-wide Hatch cell fills solid.
void TavelornLookAndFeel::fillPattern(juce::Graphics& g, juce::Rectangle<float> r, Fill fill,
                                      juce::Colour colour)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f || fill == Fill::None)
        return;
    // Narrow cells are too small to read a pattern in.
    constexpr float minPatternWidth = 12.0f;
    if (r.getWidth() < minPatternWidth && fill != Fill::Outline)
        fill = Fill::Solid;

    g.setColour(colour);
    switch (fill)
    {
    case Fill::Solid:
        g.fillRect(r);
        break;
    case Fill::Hatch:
        drawHatch(g, r);
        break;
    case Fill::Dots:
        drawDots(g, r);
        break;
    case Fill::Outline:
        // drawRect strokes inside the rectangle, so the outline stays within the cell.
        g.drawRect(r, 1.0f);
        break;
    case Fill::None:
        break;
    }
}

//==============================================================================
void SurfaceTexture::setSize(int width, int height)
{
    // An unchanged size returns early, so repeated calls with the same size do not rebuild the
    // grain and byte arrays.
    if (width <= 0 || height <= 0 || (width == lastWidth && height == lastHeight))
        return;
    lastWidth = width;
    lastHeight = height;
    // The new image starts fully transparent. The vignette is then composited over the grain, and
    // the byte layout reads the finished image.
    image = juce::Image(juce::Image::ARGB, width, height, true);
    addGrain();
    addVignette();
    layOutBytes();
}

void SurfaceTexture::addGrain()
{
    juce::Random random(grainSeed);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            // A positive level gives a white speck, a negative one a black speck, and zero a fully
            // transparent pixel; the magnitude is the alpha.
            const int c = random.nextInt(2 * grainSpread + 1) - grainSpread;
            const auto alpha = static_cast<juce::uint8>(std::abs(c));
            // Premultiplied: a white speck carries its alpha in each colour byte, black none.
            const auto level = static_cast<juce::uint8>(((c > 0 ? 255 : 0) * alpha + 127) / 255);
            // Writing through PixelARGB stores the channels in the image's own byte order.
            reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
                ->setARGB(alpha, level, level, level);
        }
}

void SurfaceTexture::addVignette()
{
    juce::Graphics g(image);
    const float width = static_cast<float>(image.getWidth());
    const float height = static_cast<float>(image.getHeight());
    // The centre is at half the width and 43 % of the height. The radius is half the diagonal: 800
    // by 600 gives a radius of 500 around (400, 258).
    const juce::Point<float> centre{width * 0.5f, 0.86f * height * 0.5f};
    const float radius = 0.5f * std::sqrt(width * width + height * height);
    juce::ColourGradient vignette(Colours::transparentBlack, centre,
                                  Colours::black.withAlpha(0.42f), centre.translated(radius, 0.0f),
                                  true);
    // Clear out to 55 % of the radius (275 units in the example), then darkening to 42 % black at
    // the radius.
    vignette.addColour(0.55, Colours::transparentBlack);
    g.setGradientFill(vignette);
    g.fillAll();
}

void SurfaceTexture::layOutBytes()
{
    // Three bytes per pixel with rows packed back to back, matching an RGB picture row of stride
    // 3. Each channel byte repeats its pixel's alpha, so blendRow reads colour and alpha at one
    // index.
    const auto bytes = static_cast<size_t>(3 * lastWidth) * static_cast<size_t>(lastHeight);
    colourBytes.resize(bytes);
    alphaBytes.resize(bytes);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    size_t i = 0;
    for (int y = 0; y < lastHeight; ++y)
        for (int x = 0; x < lastWidth; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            // The colour bytes in the order a PixelRGB keeps them in memory.
            juce::PixelRGB rgb;
            // set copies the premultiplied colour channels and drops alpha; reading the PixelRGB's
            // bytes gives them in the picture's memory order.
            rgb.set(*p);
            const auto* channels = reinterpret_cast<const juce::uint8*>(&rgb);
            for (int c = 0; c < 3; ++c, ++i)
            {
                colourBytes[i] = channels[c];
                alphaBytes[i] = p->getAlpha();
            }
        }
}

void SurfaceTexture::draw(juce::Graphics& g) const
{
    // The false argument composites the image's own colours and alphas rather than filling its
    // alpha with the current brush.
    if (image.isValid())
        g.drawImageAt(image, 0, 0, false);
}

namespace
{
// A repaint's rows are short and between two repaints the picture and the texture have left
// the cache: blending row by row, each row waits for memory. Asking for the rows a few ahead
// while blending one keeps them coming (a third faster in the running window).
constexpr int rowsFetchedAhead = 3;
// One prefetch is issued per 64 bytes of each row.
constexpr int cacheLineBytes = 64;

// The framework's blend of a premultiplied colour byte s with opacity a over a byte d,
// min(255, s + (d * (256 - a) >> 8)), with d * (256 - a) >> 8 written as
// d - ceil(d * a / 256) so that every term fits 16 bits: a loop the compiler vectorises.
// With 32-byte vectors where the processor has them, which halves the instructions of the
// largest single cost of a playing Monitor tab's repaint.
TAVELORN_ALSO_FOR_AVX2
void blendRow(juce::uint8* __restrict dest, const juce::uint8* __restrict colour,
              const juce::uint8* __restrict alpha, int count)
{
    // Example: d 200, a 128, s 50 gives (200 × 128 + 255) >> 8 = 100 and v = 150, equal to 50 +
    // (200 × 128 >> 8). The subtracted term never exceeds d, so v cannot wrap below zero, and the
    // sum reaches at most 510 before clamping.
    for (int i = 0; i < count; ++i)
    {
        const auto d = static_cast<juce::uint16>(dest[i]);
        const auto v = static_cast<juce::uint16>(
            colour[i] + d - static_cast<juce::uint16>((d * alpha[i] + 255) >> 8));
        dest[i] = static_cast<juce::uint8>(v > 255 ? 255 : v);
    }
}
} // namespace

// Prefetches one address per 64-byte step across count bytes of the picture row and of both
// texture arrays.
void SurfaceTexture::fetchRow(const juce::uint8* picture, size_t offset, int count) const
{
    for (int i = 0; i < count; i += cacheLineBytes)
    {
        // The second argument marks the picture row as one that will be written.
        __builtin_prefetch(picture + i, 1);
        __builtin_prefetch(colourBytes.data() + offset + static_cast<size_t>(i));
        __builtin_prefetch(alphaBytes.data() + offset + static_cast<size_t>(i));
    }
}

bool SurfaceTexture::blendOver(juce::Image& picture, const juce::RectangleList<int>& areas) const
{
    // A picture that is not RGB, or an invalid texture, returns before any pixel is touched.
    if (!image.isValid() || picture.getFormat() != juce::Image::RGB)
        return false;
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readWrite);
    if (pixels.pixelStride != 3)
        return false;
    // Only the part both images cover is blended; picture pixels beyond the texture's size are
    // left as they are.
    const juce::Rectangle<int> covered(0, 0, std::min(lastWidth, picture.getWidth()),
                                       std::min(lastHeight, picture.getHeight()));
    const auto rowBytes = static_cast<size_t>(3 * lastWidth);
    for (auto area : areas)
    {
        area = area.getIntersection(covered);
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            // Offset into the texture arrays: with lastWidth 100, an area at x 10 and row 4 gives
            // 4 × 300 + 30 = 1230.
            const auto offset =
                static_cast<size_t>(y) * rowBytes + static_cast<size_t>(3 * area.getX());
            // Rows three ahead are prefetched only while they still lie inside the area.
            if (y + rowsFetchedAhead < area.getBottom())
                fetchRow(pixels.getPixelPointer(area.getX(), y + rowsFetchedAhead),
                         offset + static_cast<size_t>(rowsFetchedAhead) * rowBytes,
                         3 * area.getWidth());
            blendRow(pixels.getPixelPointer(area.getX(), y), colourBytes.data() + offset,
                     alphaBytes.data() + offset, 3 * area.getWidth());
        }
    }
    return true;
}

} // namespace tavelorn::ui
