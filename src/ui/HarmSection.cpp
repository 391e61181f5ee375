/*
 * Builds the harmonics setup plot and hosts the Harm controls. HarmPlot turns the engine's
 * snapshot into bars: each partial inside the axis and above a minimum gain gets a vertical bar at
 * its frequency, with a height relative to the loudest voice. The detected note, when known, is a
 * faint line. parts emits one part per bar and one for the detected line, each covering the column
 * its drawing reaches, and adds nothing past the status parts when an empty state is shown.
 * HarmSection binds amount, mode, attack and sustain to parameters, and its reset button returns
 * mode, attack and sustain to their defaults.
 */
#include "ui/HarmSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"

#include <algorithm>
#include <optional>

namespace tavelorn::ui
{
namespace
{
namespace layout = sectionLayout;
using namespace setupPlot;

constexpr int attackTextBoxWidth = 52;
constexpr int sustainTextBoxWidth = 40;
constexpr int resetGap = 4;
constexpr int resetHeight = 18;
constexpr layout::SliderPairSizes stripSizes{48, 90, 56, 0, 52};

// Bars.
constexpr float minPartialGain = 0.00001f;
// No shown bar is shorter than 15% of the area, so a quiet partial stays visible.
constexpr float minBarShare = 0.15f;
constexpr float barReach = 11.0f;     // a bar's label is 20 units wide, the bar 2
constexpr float detectedReach = 1.0f; // the detected-note line is 1 unit wide

// paint and parts both place bars in this same inset area, so their positions agree.
juce::Rectangle<float> barArea(juce::Rectangle<int> well)
{
    return well.reduced(4).toFloat();
}

struct Bar
{
    int partial = 0;
    float x = 0.0f;
    float share = 0.0f; // of the bar area's height
};

std::vector<Bar> barsOf(juce::Rectangle<float> area, const sub::HarmEngine::Snapshot& s)
{
    // The reference is the loudest of all voices, shown or not, floored at 1e-6 to avoid dividing
    // by zero. For example, gains 0.5 and 0.1 give shares of 1.0 and 0.2, while 0.05 gives 0.1,
    // which is raised to 0.15.
    const float reference =
        std::max(0.000001f, *std::max_element(s.voiceGain.begin(), s.voiceGain.end()));
    std::vector<Bar> bars;
    for (int k = 0; k < sub::HarmEngine::voiceCount; ++k)
    {
        if (!HarmPlot::partialShown(s, k))
            continue;
        const auto i = static_cast<size_t>(k);
        bars.push_back({k, xForFreq(area.getX(), area.getWidth(), s.voiceHz[i]),
                        juce::jlimit(minBarShare, 1.0f, s.voiceGain[i] / reference)});
    }
    return bars;
}

std::optional<float> detectedX(juce::Rectangle<float> area, const sub::HarmEngine::Snapshot& s)
{
    // There is no line unless the detected frequency lies above the low edge; NaN fails this test
    // as well. There is no upper check.
    if (!(s.detectedHz > lowEdgeHz))
        return std::nullopt;
    return xForFreq(area.getX(), area.getWidth(), s.detectedHz);
}

void paintBars(juce::Graphics& g, juce::Rectangle<int> well, const HarmPlot::View& v)
{
    const auto area = barArea(well);
    for (const auto& bar : barsOf(area, v.snapshot))
    {
        g.setColour(theme::accentData.withAlpha(0.85f));
        g.drawLine(bar.x, area.getBottom(), bar.x, area.getBottom() - area.getHeight() * bar.share,
                   2.0f);
        // Partial k is labelled with multiple k + 2, so partial 0 reads "2f".
        drawSmallText(g, juce::String(bar.partial + 2) + "f",
                      {bar.x - 10.0f, area.getY(), 20.0f, 10.0f}, theme::textScale,
                      juce::Justification::centred);
    }
    if (const auto x = detectedX(area, v.snapshot))
    {
        g.setColour(theme::textMuted.withAlpha(0.6f));
        g.drawLine(*x, area.getY(), *x, area.getBottom(), 1.0f);
    }
}
} // namespace

// ---- plot --------------------------------------------------------------------------------

Texts HarmPlot::texts(const View& v)
{
    Texts t;
    t.status = v.natural ? "NATURAL - always-on layer + perceptual depth (PLAN-031)"
                         : "NORMAL - correction gate only (legacy sound)";
    // The active clause is appended to whichever mode text was chosen.
    if (v.snapshot.active)
        t.status << clauseGap() << "adding around " << truncatedHz(v.snapshot.harmonic2Hz)
                 << " Hz+";
    // The second-well text is set only when the module is off or the current note needs nothing.
    // Either text replaces the bars.
    if (!v.enabled)
        t.firstWell = "HARM off - turn Harm on in the top bar";
    else if (!v.snapshot.active)
        t.firstWell = "HARM on - this note needs no added harmonics";
    return t;
}

Parts HarmPlot::parts(juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    auto parts = singleWellParts(plot, words);
    // With an empty state showing, bars and the detected line are left out, so an engine that
    // keeps moving changes no part.
    if (words.firstWell.isNotEmpty())
        return parts;
    const auto well = belowStatusLine(plot);
    const auto area = barArea(well);
    for (const auto& bar : barsOf(area, v.snapshot))
        parts.push_back({columnAround(bar.x, barReach, well),
                         {static_cast<float>(bar.partial), bar.x, bar.share},
                         {}});
    if (const auto x = detectedX(area, v.snapshot))
        parts.push_back({columnAround(*x, detectedReach, well), {*x}, {}});
    return parts;
}

void HarmPlot::paint(juce::Graphics& g, juce::Rectangle<int> plot, const View& v)
{
    if (const auto well = paintSingleWell(g, plot, texts(v)))
        paintBars(g, *well, v);
}

bool HarmPlot::partialShown(const sub::HarmEngine::Snapshot& s, int k)
{
    const auto i = static_cast<size_t>(k);
    // Both edges are inclusive, and a partial also needs a gain of at least 1e-5.
    return s.voiceHz[i] >= lowEdgeHz && s.voiceHz[i] <= highEdgeHz &&
           s.voiceGain[i] >= minPartialGain;
}

// ---- section -----------------------------------------------------------------------------

HarmSection::HarmSection(TavelornAudioProcessor& owner)
    : PlottedSection(owner, state::module::harm)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    addSmallCaption(modeCaption, "Mode");
    addSliderCaption(attackCaption, "Attack");
    addSliderCaption(sustainCaption, "Sustain");
    styleKnob(amount);
    styleCaptionedSlider(attack, attackTextBoxWidth);
    styleCaptionedSlider(sustain, sustainTextBoxWidth);
    addComboBox(mode, params::harmMode);

    resetButton.setButtonText("RESET");
    resetButton.setColour(juce::TextButton::textColourOffId, theme::textMuted);
    // The button resets only the shape parameters; see resetShape.
    resetButton.onClick = [this] { resetShape(); };
    addAndMakeVisible(resetButton);

    bindings.add(params::harmAmount, amount);
    bindings.add(params::harmAttackMs, attack);
    bindings.add(params::harmSustain, sustain);
    bindings.add(params::harmMode, mode);
    // The attachment installs the parameter's own text; these keep the section's texts.
    // Typed values still go through the parameter's parser.
    attack.textFromValueFunction = [](double v) { return attackText(v); };
    sustain.textFromValueFunction = [](double v) { return sustainText(v); };
    // Reformats the current values right away with the section's text functions; without this, the
    // old text would stay until the value next changes.
    attack.updateText();
    sustain.updateText();
}

std::vector<juce::Component*> HarmSection::controls()
{
    return {&amount, &caption, &mode,          &modeCaption,   &resetButton,
            &attack, &sustain, &attackCaption, &sustainCaption};
}

juce::String HarmSection::attackText(double ms)
{
    return juce::String(ms, 1) + " ms";
}

juce::String HarmSection::sustainText(double percent)
{
    // The sustain text truncates rather than rounds, so 49.9 shows as "49 %".
    return juce::String(static_cast<int>(percent)) + " %";
}

HarmPlot::View HarmSection::readView(const SetupInputs& inputs) const
{
    // The fields are filled in declaration order: enabled, natural, snapshot.
    return {inputs.records.harm.enabled, inputs.records.harm.natural,
            processor.harmEngine.snapshot()};
}

void HarmSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    // The mode box is placed beside the knob's remainder, and the reset button sits a small gap
    // below it.
    auto below = placeBesideBox(placeAmountKnob(column, caption, amount), modeCaption, mode);
    below.removeFromTop(resetGap);
    resetButton.setBounds(below.removeFromTop(resetHeight).reduced(0, 1));

    // The attack and sustain strip is taken off the bottom first, then a gap, and the plot gets
    // the rest.
    placeSliderPair(right.removeFromBottom(layout::bottomStripHeight), attackCaption, attack,
                    sustainCaption, sustain, stripSizes);
    right.removeFromBottom(layout::plotGap);
    setPlotArea(right);
}

void HarmSection::resetShape()
{
    // Each parameter is set inside its own begin/end gesture, so the host records a user change. A
    // parameter the tree cannot find is skipped.
    for (const auto* id : {&params::harmMode, &params::harmAttackMs, &params::harmSustain})
    {
        auto* parameter = processor.parameters.getParameter(id->getParamID());
        if (parameter == nullptr)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
        parameter->endChangeGesture();
    }
}

} // namespace tavelorn::ui
