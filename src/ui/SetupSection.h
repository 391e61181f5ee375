#pragma once

#include "EngineRecords.h"
#include "ui/SetupPlot.h"
#include "ui/SpectrumFFT.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The sizes every module section of the Setup tab lays out by, in logical units. */
namespace sectionLayout
{
// Inside the outline: the title's band on top, a control column on the left, then the rest.
inline constexpr int insetX = 10;
inline constexpr int titleSpace = 16;
inline constexpr int bottomSpace = 6;
inline constexpr int controlColumnWidth = 186;
inline constexpr int columnGap = 8;
// A row of knobs, each in a cell under its caption.
inline constexpr int knobRowHeight = 96;
inline constexpr int knobCellWidth = 92;
inline constexpr int knobCaptionHeight = 13;
inline constexpr int knobCaptionGap = 2;
inline constexpr int maxKnobWidth = 90;
inline constexpr int amountKnobWidth = 78;
inline constexpr int amountKnobHeight = 93;
inline constexpr int smallKnobWidth = 56;
inline constexpr int smallKnobHeight = 71;
inline constexpr int knobTextBoxWidth = 72;
inline constexpr int knobTextBoxHeight = 15;
inline constexpr int sliderTextBoxHeight = 16;
inline constexpr int comboHeight = 22;
// Under a mode box beside the amount knob: its caption, then the box.
inline constexpr int besideInset = 2;
inline constexpr int besideCaptionHeight = 12;
// The plot on the right, and the strip of sliders some sections keep under it.
inline constexpr int plotGap = 3;
inline constexpr int bottomStripHeight = 22;
inline constexpr int stripSliderInsetY = 2;
// Labels near a plot's edges are drawn unclipped: a bar label reaches a few units past the
// left edge, the shelf label of the cut curve up to the section's right edge.
inline constexpr int plotOverhangX = 8;
inline constexpr int plotOverhangY = 4;

/** How two captioned sliders share a strip: the first takes half of what its caption leaves,
    less some, but at least its least width; the second takes the rest. */
struct SliderPairSizes
{
    int firstCaptionWidth = 0;
    int leastFirstWidth = 0;
    int firstWidthLess = 0;
    int gap = 0; // between the first slider and the second caption
    int secondCaptionWidth = 0;
};
} // namespace sectionLayout

/** What one tick of the setup panel hands every section: the parameters' values and the
    engines' records made of them, the spectra, and whether the saturator's band sliders are
    held. */
struct SetupInputs
{
    const engines::RawValues& values;
    const engines::Records& records;
    const SpectrumFFT& inputFft;
    const SpectrumFFT& outputFft;
    const SpectrumFFT& postEqFft;
    bool satBandHighlighted = false;
};

/** A section's parameter attachments. Declared after the controls they bind, so they go
    first. */
class Bindings
{
public:
    explicit Bindings(juce::AudioProcessorValueTreeState& tree);
    void add(const juce::ParameterID& id, juce::Slider& slider);
    void add(const juce::ParameterID& id, juce::ComboBox& box);

private:
    juce::AudioProcessorValueTreeState& tree;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliders;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> boxes;
};

/** One module's section of the Setup tab: the outline with the module's name, its controls
    in a column on the left, and what it shows on the right. The component reaches
    titleSpaceAbove over its outline, for the title standing on the outline's top edge. The
    module's switch greys the controls. Message thread only. */
class SetupSection : public juce::Component
{
public:
    /** How far the title stands above the outline (it is centred on the top edge). */
    static constexpr int titleSpaceAbove = 8;

    SetupSection(TavelornAudioProcessor& processor, int chainModule);

    /** Places the outline, in the parent's coordinates. */
    void setOutline(juce::Rectangle<int> outlineInParent);
    /** The outline, in the parent's coordinates. */
    juce::Rectangle<int> getOutline() const;

    /** Every control the module's switch greys. */
    virtual std::vector<juce::Component*> controls() = 0;
    /** One tick while the panel shows: greys or restores the controls when the module's
        switch changed, then follows what the section shows. */
    void tick(const SetupInputs&);
    /** Reads what the section shows afresh, repainting nothing: the repaint that follows
        shows it. */
    virtual void readAfresh(const SetupInputs&) {}

    void paint(juce::Graphics&) override;
    void resized() override;

protected:
    virtual void refresh(const SetupInputs&) {}
    virtual void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) = 0;
    /** What the section draws under its controls, inside its outline; the graphics are in
        the parent's coordinates. */
    virtual void paintFace(juce::Graphics&) {}

    /** The nearest note's name, "-" for no frequency. */
    static juce::String noteNameFor(float hz, int octaveOffset);
    /** The module's name as its switch shows it. */
    juce::String moduleName() const;
    void styleKnob(juce::Slider&);
    void styleCaptionedSlider(juce::Slider&, int textBoxWidth);
    void styleBareSlider(juce::Slider&);
    /** A caption in capitals. */
    void addCaption(juce::Label&, const juce::String& text, const juce::Font& font,
                    juce::Justification justification, juce::Colour colour);
    void addSectionCaption(juce::Label&, const juce::String& text);
    void addSmallCaption(juce::Label&, const juce::String& text);
    void addSliderCaption(juce::Label&, const juce::String& text);
    /** The box lists the choice parameter's own items, in its order. */
    void addComboBox(juce::ComboBox&, const juce::ParameterID& parameter);
    /** A caption over a knob, the knob centred below it and aligned to the top. */
    static void placeKnobCell(juce::Rectangle<int>& row, juce::Label& caption, juce::Slider& knob,
                              int knobWidth, int knobHeight);
    /** Takes the knob row off the column and places the amount knob first in it; returns
        the rest of the row. */
    static juce::Rectangle<int> placeAmountKnob(juce::Rectangle<int>& column, juce::Label& caption,
                                                juce::Slider& knob);
    /** A mode box beside the amount knob, under its caption; returns the room left below. */
    static juce::Rectangle<int> placeBesideBox(juce::Rectangle<int> beside, juce::Label& caption,
                                               juce::ComboBox& box);

    static void placeSliderPair(juce::Rectangle<int> strip, juce::Label& firstCaption,
                                juce::Slider& first, juce::Label& secondCaption,
                                juce::Slider& second, const sectionLayout::SliderPairSizes& sizes);

    TavelornAudioProcessor& processor;

private:
    void showModuleOn(bool on);

    const int module;
    int shownOn = -1; // the switch the controls show: -1 before the first tick

    JUCE_DECLARE_NON_COPYABLE(SetupSection)
};

/** A section with a live plot on its right: keeps what the plot last read, and repaints only
    the plot's parts that changed. */
template <typename Plot>
class PlottedSection : public SetupSection
{
public:
    using View = typename Plot::View;
    using SetupSection::SetupSection;

    void readAfresh(const SetupInputs& inputs) override
    {
        view = readView(inputs);
        parts = Plot::parts(plotInParent(), view);
    }

    /** The area a repaint of the plot covers, in the parent's coordinates: the plot and what
        its texts may overhang. */
    juce::Rectangle<int> plotRepaintArea() const
    {
        return plotInParent()
            .expanded(sectionLayout::plotOverhangX, sectionLayout::plotOverhangY)
            .withRight(getRight());
    }

protected:
    /** What the plot shows now. */
    virtual View readView(const SetupInputs&) const = 0;

    void refresh(const SetupInputs& inputs) override
    {
        // The plot paints what the last tick read, never newer values: a part that was not
        // repainted then still matches what is on screen.
        view = readView(inputs);
        auto next = Plot::parts(plotInParent(), view);
        for (const auto& area : setupPlot::changedAreas(parts, next))
            repaint(area - getPosition());
        parts = std::move(next);
    }

    void paintFace(juce::Graphics& g) override
    {
        // A tick repaints a few parts: a plot outside the repainted area is skipped rather
        // than drawn and clipped away.
        if (g.clipRegionIntersects(plotRepaintArea()))
            Plot::paint(g, plotInParent(), view);
    }

    /** Where the plot goes, in the section's coordinates. */
    void setPlotArea(juce::Rectangle<int> area) { plotArea = area; }

private:
    juce::Rectangle<int> plotInParent() const { return plotArea + getPosition(); }

    juce::Rectangle<int> plotArea; // in the section's coordinates
    View view;
    setupPlot::Parts parts;
};

} // namespace tavelorn::ui
