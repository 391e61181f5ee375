/*
 * Draws the Wide module's setup section: a plot with a stereo-correlation meter, plus the controls
 * bound to the wide parameters. WidePlot turns a View (enabled flag, amount, engine snapshot) into
 * status texts, repaint parts and painting. An inactive module gets only texts, while an active
 * one also gets a meter under the status line. WideSection builds the knobs, sliders, mode box and
 * a momentary MONO button, binds them to parameters, reads each View from the setup records and
 * the engine's snapshot, and lays the controls out around the plot area.
 */
#include "ui/WideSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace layout = sectionLayout;
using namespace setupPlot;

constexpr int modeGap = 2;
constexpr int modeHeight = 20;
constexpr int modeInsetX = 10;
constexpr int stripHeight = 20;
constexpr int monoWidth = 52;
constexpr int monoGap = 6;
constexpr layout::SliderPairSizes stripSizes{32, 56, 40, 6, 40};

constexpr float trackHeight = 14.0f;
constexpr float tickOverhang = 3.0f; // the centre tick stands out of the track

juce::Rectangle<int> meterAreaOf(juce::Rectangle<int> well)
{
    return well.reduced(6, 8);
}

float trackTopOf(juce::Rectangle<float> meter)
{
    return meter.getCentreY() - trackHeight / 2.0f;
}

// The rows the meter draws in: the track and the centre tick standing out of it.
juce::Rectangle<int> meterBandOf(juce::Rectangle<int> well)
{
    const float trackTop = trackTopOf(meterAreaOf(well).toFloat());
    const float top = trackTop - tickOverhang;
    const float bottom = trackTop + trackHeight + tickOverhang;
    // The band is rounded outwards plus one row each way, so it holds every row the antialiased
    // track and tick touch. With a track top of 40.5, the top is 37.5, floored to 37, minus 1,
    // giving 36. The bottom is 57.5, ceiled to 58, plus 1, giving 59.
    return juce::Rectangle<int>::leftTopRightBottom(
        well.getX(), static_cast<int>(std::floor(top)) - 1, well.getRight(),
        static_cast<int>(std::ceil(bottom)) + 1);
}

void paintMeter(juce::Graphics& g, juce::Rectangle<int> well, const WidePlot::View& v)
{
    const auto area = well.toFloat();
    const float trackTop = trackTopOf(area);
    const juce::Rectangle<float> track(area.getX(), trackTop, area.getWidth(), trackHeight);
    g.setColour(theme::surfaceControl);
    g.fillRoundedRectangle(track, 3.0f);
    const float barWidth = WidePlot::meterFraction(v.snapshot.correlation) * area.getWidth();
    if (barWidth > 0.0f)
    {
        g.setColour(theme::textParam.withAlpha(0.85f));
        // The bar stays centred on the track, so it grows out both ways from the centre tick.
        g.fillRoundedRectangle(track.withSizeKeepingCentre(barWidth, trackHeight), 3.0f);
    }
    g.setColour(theme::textMuted);
    g.drawLine(area.getCentreX(), trackTop - tickOverhang, area.getCentreX(),
               track.getBottom() + tickOverhang, 1.0f);
    drawSmallText(g, "L", {area.getX(), trackTop, 12.0f, trackHeight}, theme::textMuted,
                  juce::Justification::centredLeft);
    drawSmallText(g, "R", {area.getRight() - 12.0f, trackTop, 12.0f, trackHeight}, theme::textMuted,
                  juce::Justification::centredRight);
}
} // namespace

// ---- plot --------------------------------------------------------------------------------

Texts WidePlot::texts(const View& v)
{
    Texts t;
    // An amount below half a percent counts as off, like a disabled module. Only the status and
    // the well's placeholder text are set.
    if (!(v.enabled && v.amountPct >= 0.5f))
    {
        t.status = "WIDE off - turn Wide on in the top bar";
        t.firstWell = "L / R width meter";
        return t;
    }
    t.status << "correlation " << juce::String(v.snapshot.correlation, 2) << clauseGap() << "above "
             << truncatedHz(v.snapshot.highpassHz) << " Hz (sub stays mono)" << clauseGap()
             << "hold MONO to hear the club fold-down";
    return t;
}

Parts WidePlot::parts(juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    auto parts = singleWellParts(plot, words);
    // An empty firstWell marks the active case. Only then does the meter's band get a part,
    // carrying the meter's current fraction.
    if (words.firstWell.isEmpty())
        parts.push_back(
            {meterBandOf(belowStatusLine(plot)), {meterFraction(v.snapshot.correlation)}, {}});
    return parts;
}

void WidePlot::paint(juce::Graphics& g, juce::Rectangle<int> plot, const View& v)
{
    // The meter is drawn only when paintSingleWell hands back a well.
    if (const auto well = paintSingleWell(g, plot, texts(v)))
        paintMeter(g, meterAreaOf(*well), v);
}

float WidePlot::meterFraction(float correlation)
{
    // The complement of correlation is clamped at zero before the square root. A correlation of 1
    // gives 0, 0.75 gives 0.5, 0 gives 1, and -1 gives sqrt 2, clamped to 1. Anything above 1
    // gives 0.
    return juce::jlimit(0.0f, 1.0f, std::sqrt(std::max(0.0f, 1.0f - correlation)));
}

// ---- section -----------------------------------------------------------------------------

WideSection::WideSection(TavelornAudioProcessor& owner)
    : PlottedSection(owner, state::module::wide)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    addSectionCaption(lowHzCaption, "Low Hz");
    addSliderCaption(rateCaption, "Rate");
    addSliderCaption(depthCaption, "Depth");
    styleKnob(amount);
    styleKnob(lowHz);
    styleBareSlider(rate);
    styleBareSlider(depth);
    addComboBox(mode, params::wideMode);

    monoButton.setButtonText("MONO");
    monoButton.setColour(juce::TextButton::textColourOffId, theme::textScale);
    monoButton.onStateChange = [this] { monoStateChanged(); };
    addAndMakeVisible(monoButton);

    bindings.add(params::wideAmount, amount);
    bindings.add(params::wideLowHz, lowHz);
    bindings.add(params::wideRate, rate);
    bindings.add(params::wideDepth, depth);
    bindings.add(params::wideMode, mode);
}

WideSection::~WideSection()
{
    // The callback is cleared first so no button state change during teardown can set the fold
    // again. Storing false here keeps the processor from staying folded once the section is gone.
    monoButton.onStateChange = nullptr;
    processor.monoFoldDown.store(false, std::memory_order_relaxed);
}

std::vector<juce::Component*> WideSection::controls()
{
    return {&amount,     &lowHz,   &mode,         &rate,        &depth,
            &monoButton, &caption, &lowHzCaption, &rateCaption, &depthCaption};
}

void WideSection::monoStateChanged()
{
    // Momentary: folded only while the button is held down; dragging off releases it.
    processor.monoFoldDown.store(monoButton.isDown(), std::memory_order_relaxed);
}

WidePlot::View WideSection::readView(const SetupInputs& inputs) const
{
    const auto& record = inputs.records.wide;
    // The enabled flag and amount come from the setup records; the meter's data comes from the
    // engine's current snapshot.
    return {record.enabled, record.amount, processor.wideEngine.snapshot()};
}

void WideSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    // placeAmountKnob hands back the area the small Low Hz knob goes into. The mode box then takes
    // 20 units below a 2-unit gap, inset 10 on each side.
    auto knobs = placeAmountKnob(column, caption, amount);
    placeKnobCell(knobs, lowHzCaption, lowHz, layout::smallKnobWidth, layout::smallKnobHeight);
    column.removeFromTop(modeGap);
    mode.setBounds(column.removeFromTop(modeHeight).reduced(modeInsetX, 0));

    // The bottom 20 units of the right side hold MONO at the right end, 52 wide and trimmed a unit
    // top and bottom. A 6-unit gap follows, then the Rate and Depth sliders. The plot gets what
    // remains above the plot gap.
    auto strip = right.removeFromBottom(stripHeight);
    monoButton.setBounds(strip.removeFromRight(monoWidth).reduced(0, 1));
    strip.removeFromRight(monoGap);
    placeSliderPair(strip, rateCaption, rate, depthCaption, depth, stripSizes);
    right.removeFromBottom(layout::plotGap);
    setPlotArea(right);
}

} // namespace tavelorn::ui
