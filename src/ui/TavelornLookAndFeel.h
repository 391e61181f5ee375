#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavelorn::ui
{
/** The editor's look: dark controls, knobs with a pointer and no value arc, and the shared
    drawing functions every panel uses for wells, group outlines, chips and area fills.
    Message thread only. */
class TavelornLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Area fills for the note map and the capture statistics. */
    enum class Fill
    {
        Solid = 0,
        Hatch = 1,
        Dots = 2,
        Outline = 3,
        None = 4
    };

    TavelornLookAndFeel();

    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getLabelFont(juce::Label&) override;
    /** As the framework draws a label, but a repaint that reaches part of its line draws only
        the glyphs there: a readout repainting the few characters that changed would lay out
        and fill every glyph's outline for the clip to throw away. */
    void drawLabel(juce::Graphics&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    /** A slider's value box is a readout: the value typeface, like the combo boxes. */
    juce::Label* createSliderTextBox(juce::Slider&) override;

    /** A rounded outline whose top edge opens for the centred title. */
    static void drawGroup(juce::Graphics&, juce::Rectangle<int> bounds, juce::StringRef title);
    /** A light chip with dark capitals (clip indicator, hold chip). */
    static void drawInvertedChip(juce::Graphics&, juce::Rectangle<int> bounds,
                                 juce::StringRef text);
    /** The recessed background of a plot. */
    static void fillWell(juce::Graphics&, juce::Rectangle<int> bounds);
    /** The hairline edge of a plot. */
    static void strokeWell(juce::Graphics&, juce::Rectangle<int> bounds);
    static void fillPattern(juce::Graphics&, juce::Rectangle<float> r, Fill fill,
                            juce::Colour colour);
};

/** The grain-and-vignette image drawn over the whole editor at device resolution. It is the
    same on every run: the grain comes from a fixed seed. Message thread only. */
class SurfaceTexture
{
public:
    /** Regenerates the image when the pixel size changed; ignores empty sizes. */
    void setSize(int width, int height);
    /** Draws the image at the origin, or nothing before the first valid size. */
    void draw(juce::Graphics&) const;
    /** Blends the image at the origin over the areas of an RGB picture, byte for byte what
        draw() gives there, in a fraction of the time: the framework blends pixel by pixel,
        this runs over the bytes of a row with the texture's colours and opacities laid out
        in the picture's byte order. Returns false, changing nothing, for a picture that is
        not RGB or before the first valid size. */
    bool blendOver(juce::Image& picture, const juce::RectangleList<int>& areas) const;

    const juce::Image& getImage() const { return image; }

private:
    void addGrain();
    void addVignette();
    void layOutBytes();
    /** Asks for count bytes of a picture row and the texture bytes at offset to be cached. */
    void fetchRow(const juce::uint8* picture, size_t offset, int count) const;

    juce::Image image;
    // Per byte of an RGB row: the texture's premultiplied colour byte and its opacity.
    std::vector<juce::uint8> colourBytes;
    std::vector<juce::uint8> alphaBytes;
    int lastWidth = 0;
    int lastHeight = 0;
};

} // namespace tavelorn::ui
