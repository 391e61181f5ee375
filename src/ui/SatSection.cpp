/*
 * Draws the saturator's plot and lays out and binds its section's controls. SatSection reads the
 * Sat record and the engine's activity into a SatPlot::View through readView. SatPlot::texts turns
 * that view into the status line or the disabled text, parts cuts the picture into pieces for
 * partial repaints, and paint draws the transfer curve beside bars for the harmonics the same
 * curve makes from a sine. Curve and bars both go through sat::SatEngine::transfer at the drive
 * that driveFor gives for the amount, so the plot follows the engine's own shaping.
 */
#include "ui/SatSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "sat/SatEngine.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace layout = sectionLayout;
using namespace setupPlot;

constexpr int bandTextBoxWidth = 76;
constexpr layout::SliderPairSizes stripSizes{52, 110, 52, 0, 52};

// Odd so that k = 32 lands exactly on t = 0: k = 0 gives t = -1 and k = 64 gives t = 1.
constexpr int curvePoints = 65;
constexpr int periodSamples = 256;
// The widest the bars column gets; paint also caps it at a third of the well.
constexpr int barsWidth = 86;
// A harmonic at this level or below draws no bar; 0 dB fills the bar area.
constexpr float floorDb = -60.0f;

void paintCurve(juce::Graphics& g, juce::Rectangle<int> part, int type, float drive)
{
    const auto area = part.reduced(6).toFloat();
    std::array<float, curvePoints> values{};
    // Starts just above zero so the division below stays finite when the curve outputs only zeros.
    float largest = 0.000001f;
    for (int k = 0; k < curvePoints; ++k)
    {
        // t runs from -1 to 1, so the input sweeps -drive to +drive and the plot shows the curve
        // across its whole driven range.
        const float t = 2.0f * static_cast<float>(k) / (curvePoints - 1) - 1.0f;
        values[static_cast<size_t>(k)] = sat::SatEngine::transfer(type, drive * t, drive);
        largest = std::max(largest, std::abs(values[static_cast<size_t>(k)]));
    }
    Polyline curve;
    for (int k = 0; k < curvePoints; ++k)
    {
        const float t = 2.0f * static_cast<float>(k) / (curvePoints - 1) - 1.0f;
        const float x = area.getX() + (0.5f + 0.5f * t) * area.getWidth();
        // Dividing by the largest output makes the curve fill the height at any drive; the 0.92
        // keeps the peaks a little inside the area.
        const float y = area.getCentreY() -
                        values[static_cast<size_t>(k)] / largest * 0.5f * area.getHeight() * 0.92f;
        curve.add(x, y);
    }
    juce::Graphics::ScopedSaveState save(g);
    // Clipping to the part keeps the stroke inside the area the part reports for repaints.
    g.reduceClipRegion(part);
    g.setColour(theme::textMuted.withAlpha(0.35f));
    // A faint reference diagonal, drawn first so the curve lies over it.
    g.drawLine(area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);
    g.setColour(theme::accentData.withAlpha(0.9f));
    g.strokePath(curve.path, juce::PathStrokeType(1.6f));
}

void paintBars(juce::Graphics& g, juce::Rectangle<int> part, int type, float drive)
{
    const auto levels = SatPlot::harmonicLevelsDb(type, drive);
    const auto area = part.toFloat();
    const float barWidth = area.getWidth() / 5.0f;
    const float baseline = area.getBottom() - 10.0f;
    for (int h = 2; h <= 6; ++h)
    {
        const float level = levels[static_cast<size_t>(h - 2)];
        // Maps floorDb to 0 dB linearly onto the bar height above the 10-pixel label row: -30 dB
        // gives half, -60 dB or lower nothing, and anything above 0 dB is held at full.
        const float height =
            (area.getHeight() - 10.0f) * juce::jlimit(0.0f, 1.0f, (level - floorDb) / -floorDb);
        const float x = area.getX() + static_cast<float>(h - 2) * barWidth;
        g.setColour(theme::accentData.withAlpha(0.75f));
        g.fillRect(juce::Rectangle<float>(x + 1.5f, baseline - height,
                                          std::max(0.0f, barWidth - 3.0f), height));
        drawSmallText(g, juce::String(h) + "f", {x, baseline, barWidth, 10.0f}, theme::textScale,
                      juce::Justification::centred);
    }
}
} // namespace

// ---- plot --------------------------------------------------------------------------------

Texts SatPlot::texts(const View& v)
{
    Texts t;
    // The non-empty firstWell makes paintSingleWell show the empty state in place of curve and
    // bars.
    if (!v.enabled)
    {
        t.status = "waveshaper - harmonics derive from the source itself (glue)";
        t.firstWell = "SAT off - turn Sat on in the top bar";
        return t;
    }
    t.status << "band " << truncatedHz(v.loHz) << " - " << truncatedHz(v.hiHz)
             << " Hz shaped, below passes clean" << clauseGap() << "drive x"
             << juce::String(drive(v.amountPct), 1);
    if (!v.signal)
        t.status << clauseGap() << "(no signal)";
    return t;
}

Parts SatPlot::parts(juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    auto parts = singleWellParts(plot, words);
    // Only an enabled plot gets a curve part; its face holds type and amount, so changing either
    // repaints that well.
    if (words.firstWell.isEmpty())
        parts.push_back({belowStatusLine(plot), {static_cast<float>(v.type), v.amountPct}, {}});
    return parts;
}

void SatPlot::paint(juce::Graphics& g, juce::Rectangle<int> plot, const View& v)
{
    auto well = paintSingleWell(g, plot, texts(v));
    if (!well)
        return;
    const float shown = drive(v.amountPct);
    // The bars come off the well's right side before the curve gets what is left.
    const auto bars = well->removeFromRight(std::min(barsWidth, well->getWidth() / 3));
    paintCurve(g, *well, v.type, shown);
    paintBars(g, bars.reduced(4, 6), v.type, shown);
}

float SatPlot::drive(float amountPct)
{
    return sat::SatEngine::driveFor(amountPct);
}

std::array<float, 5> SatPlot::harmonicLevelsDb(int type, float drive)
{
    std::array<float, periodSamples> y{};
    for (int i = 0; i < periodSamples; ++i)
    {
        const float phase = juce::MathConstants<float>::twoPi * static_cast<float>(i) /
                            static_cast<float>(periodSamples);
        // One period of a sine with amplitude drive, the same input span the curve plot sweeps.
        y[static_cast<size_t>(i)] = sat::SatEngine::transfer(type, drive * std::sin(phase), drive);
    }
    // The DFT at bin h; because the samples cover exactly one period, harmonic h falls in bin h
    // with no leakage.
    const auto magnitude = [&y](int h)
    {
        double re = 0.0;
        double im = 0.0;
        for (int i = 0; i < periodSamples; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * h * i / periodSamples;
            re += y[static_cast<size_t>(i)] * std::cos(phase);
            im += y[static_cast<size_t>(i)] * std::sin(phase);
        }
        return static_cast<float>(std::sqrt(re * re + im * im));
    };
    // The floor keeps the ratio finite if the curve gives no fundamental.
    const float fundamental = std::max(0.000001f, magnitude(1));
    std::array<float, 5> levels{};
    // Each level is relative to the fundamental: a tenth of its magnitude gives -20 dB, and the
    // floor stops levels at -120 dB.
    for (int h = 2; h <= 6; ++h)
        levels[static_cast<size_t>(h - 2)] =
            20.0f * std::log10(std::max(0.000001f, magnitude(h) / fundamental));
    return levels;
}

// ---- section -----------------------------------------------------------------------------

SatSection::SatSection(TavelornAudioProcessor& owner)
    : PlottedSection(owner, state::module::sat)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    addSmallCaption(typeCaption, "Type");
    addSliderCaption(bandLowCaption, "Band lo");
    addSliderCaption(bandHighCaption, "Band hi");
    styleKnob(amount);
    styleCaptionedSlider(bandLow, bandTextBoxWidth);
    styleCaptionedSlider(bandHigh, bandTextBoxWidth);
    addComboBox(type, params::satType);

    bindings.add(params::satAmount, amount);
    bindings.add(params::satRangeLoHz, bandLow);
    bindings.add(params::satRangeHiHz, bandHigh);
    bindings.add(params::satType, type);
    // The attachment installs the parameter's own text; the edges keep the section's texts.
    // Typed values still go through the parameter's parser.
    for (auto* slider : {&bandLow, &bandHigh})
    {
        slider->textFromValueFunction = [](double v) { return bandNoteText(v); };
        // Refreshes the box at once; without this it keeps its old text until the value next
        // changes.
        slider->updateText();
    }
}

std::vector<juce::Component*> SatSection::controls()
{
    return {&amount,  &caption,  &type,           &typeCaption,
            &bandLow, &bandHigh, &bandLowCaption, &bandHighCaption};
}

juce::String SatSection::bandNoteText(double hz)
{
    const auto f = static_cast<float>(hz);
    // Cut to whole hertz: 90.7 gives "90 Hz" followed by the note name for 90.7.
    return juce::String(static_cast<int>(f)) + " Hz " + noteNameFor(f, 0);
}

bool SatSection::isBandHighlighted() const
{
    return bandLow.isMouseOverOrDragging() || bandHigh.isMouseOverOrDragging();
}

SatPlot::View SatSection::readView(const SetupInputs& inputs) const
{
    const auto& record = inputs.records.sat;
    // Braced in View's field order; signal comes from the engine's snapshot rather than the
    // record.
    return {record.enabled,   record.type,      record.amount,
            record.rangeLoHz, record.rangeHiHz, processor.satEngine.snapshot().active};
}

void SatSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    placeBesideBox(placeAmountKnob(column, caption, amount), typeCaption, type);
    // The band sliders take the bottom strip and a gap is cut above them before the plot gets the
    // remainder, so setPlotArea must come last.
    placeSliderPair(right.removeFromBottom(layout::bottomStripHeight), bandLowCaption, bandLow,
                    bandHighCaption, bandHigh, stripSizes);
    right.removeFromBottom(layout::plotGap);
    setPlotArea(right);
}

} // namespace tavelorn::ui
