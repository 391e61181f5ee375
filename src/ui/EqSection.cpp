/*
 * Builds the presence EQ's setup plot and hosts its amount knob. On each refresh, EqSection first
 * copies the applied correction from plugin state into a per-note cut cache. readView then gathers
 * that cache, the engine's snapshot and both FFT spectra into an EqPlot::View. The view holds
 * pointers into the cache and the spectra, so it is only valid while they live. EqPlot::texts
 * chooses the wording. parts and paint split the plot with the same wellsOf and cutCurveHidden, so
 * the parts that are compared and the pixels that are drawn stay in step: the cut curve well on
 * top, the two spectra below.
 */
#include "ui/EqSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "dsp/Notes.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
using namespace setupPlot;

// Octave-spaced grid frequencies, drawn as lines in both wells and labelled only in the cut well.
constexpr std::array<float, 5> gridHz{40.0f, 80.0f, 160.0f, 320.0f, 640.0f};
// Curves are sampled every 2 units, so a well 300 units wide gets 150 points.
constexpr int curveStep = 2;
// Cut curve: its bottom is the deepest cut.
constexpr float maxCutDb = sub::PresenceEqEngine::maxCutDb;
// The cut well takes 55% of the height below the status line, but never less than 40. For example,
// 200 gives a 110 cut well, a 3 gap and 87 for the spectra. At 60, the minimum wins: 40, 3,
// leaving 17.
constexpr int minCutWellHeight = 40;
constexpr float cutWellShare = 0.55f;
constexpr int wellGap = 3;
// Spectrum levels are clamped to [-84, 0] dB: 0 maps to a well's top, -84 to its bottom.
constexpr float spectrumFloorDb = -84.0f;
constexpr int shelfLabelReach = 48; // the shelf label starts 3 units right, 44 wide

struct Wells
{
    juce::Rectangle<int> cut;
    juce::Rectangle<int> spectra;
};

// The cut well is taken off the top, then a gap, and the spectra get whatever is left. When the
// area is shorter than the cut height plus the gap, the removals stop at what remains, so the
// spectra well can be empty.
Wells wellsOf(juce::Rectangle<int> belowStatus)
{
    const int cutHeight =
        std::max(minCutWellHeight,
                 static_cast<int>(static_cast<float>(belowStatus.getHeight()) * cutWellShare));
    Wells wells;
    wells.cut = belowStatus.removeFromTop(cutHeight);
    belowStatus.removeFromTop(wellGap);
    wells.spectra = belowStatus;
    return wells;
}

// The curve gives way to the empty-state text whenever that text is set (no valid curve) or there
// is no cut array to read. Both parts and paint use this same test.
bool cutCurveHidden(const Texts& texts, const EqPlot::View& v)
{
    return texts.firstWell.isNotEmpty() || v.cutDb == nullptr;
}

// The marker needs an active engine and a shelf strictly inside the axis; a shelf exactly at an
// edge is not drawn.
bool shelfMarkerShown(const EqPlot::View& v)
{
    const float hz = v.snapshot.shelfHz;
    return v.snapshot.active && hz > lowEdgeHz && hz < highEdgeHz;
}

// The frequency at x units along an axis `width` wide.
float freqAt(int x, float width)
{
    // Logarithmic interpolation between the axis edges: x = 0 gives lowEdgeHz, x = width gives
    // highEdgeHz, and the midpoint gives their geometric mean.
    return lowEdgeHz * std::pow(highEdgeHz / lowEdgeHz, static_cast<float>(x) / width);
}

// The levels as the plot draws them: clamped to the axis, so a spectrum that falls further
// below the floor after the sound stopped changes nothing on screen.
void appendSpectrum(Face& face, const std::vector<float>* spectrum, float binHz)
{
    // Each spectrum is written as bin width, count, then levels. An absent spectrum writes -1 as
    // its count, so it differs from an empty one (count 0).
    face.push_back(binHz);
    if (spectrum == nullptr)
    {
        face.push_back(-1.0f);
        return;
    }
    face.push_back(static_cast<float>(spectrum->size()));
    for (const float level : *spectrum)
        face.push_back(juce::jlimit(spectrumFloorDb, 0.0f, level));
}

void paintGridLines(juce::Graphics& g, juce::Rectangle<int> well)
{
    g.setColour(theme::gridLine);
    const auto left = static_cast<float>(well.getX());
    const auto width = static_cast<float>(well.getWidth());
    for (const float hz : gridHz)
        g.drawVerticalLine(juce::roundToInt(xForFreq(left, width, hz)),
                           static_cast<float>(well.getY()), static_cast<float>(well.getBottom()));
}

void paintCutLabels(juce::Graphics& g, juce::Rectangle<float> area)
{
    for (const float hz : gridHz)
        drawSmallText(g, juce::String(static_cast<int>(hz)),
                      {xForFreq(area.getX(), area.getWidth(), hz) + 2.0f, area.getBottom() - 11.0f,
                       30.0f, 9.0f},
                      theme::textMuted, juce::Justification::centredLeft);
}

void paintShelfMarker(juce::Graphics& g, juce::Rectangle<float> area, float shelfHz)
{
    const float x = xForFreq(area.getX(), area.getWidth(), shelfHz);
    const float shelfDashes[] = {3.0f, 3.0f};
    g.setColour(theme::textScale.withAlpha(0.8f));
    g.drawDashedLine({x, area.getY(), x, area.getBottom()}, shelfDashes, 2, 1.0f);
    drawSmallText(g, truncatedHz(shelfHz) + " Hz", {x + 3.0f, area.getY() + 1.0f, 44.0f, 9.0f},
                  theme::textScale, juce::Justification::centredLeft);
}

void paintCutCurve(juce::Graphics& g, juce::Rectangle<int> well, const EqPlot::View& v)
{
    const auto area = well.toFloat();
    paintGridLines(g, well);
    paintCutLabels(g, area);

    Polyline curve;
    for (int x = 0; x < well.getWidth(); x += curveStep)
    {
        const float f = freqAt(x, area.getWidth());
        // Each sample frequency is rounded to the nearest MIDI note and clamped to 0..127, keeping
        // the index inside the 128-entry cut array.
        const int note = juce::jlimit(0, 127, static_cast<int>(std::lround(dsp::freqToMidi(f))));
        const float cut =
            sub::PresenceEqEngine::cutDepthDb((*v.cutDb)[static_cast<size_t>(note)], v.amountPct);
        // A cut of zero sits on the well's top edge, and a cut equal to maxCutDb sits on its
        // bottom edge.
        curve.add(area.getX() + static_cast<float>(x),
                  area.getY() + cut / maxCutDb * area.getHeight());
    }
    juce::Path dashed;
    const float dashes[] = {6.0f, 4.0f};
    // The dashes are built as an outline path and filled, not stroked directly.
    juce::PathStrokeType(1.2f).createDashedStroke(dashed, curve.path, dashes, 2);
    g.setColour(theme::textScale.withAlpha(0.9f));
    g.fillPath(dashed);

    if (shelfMarkerShown(v))
        paintShelfMarker(g, area, v.snapshot.shelfHz);
    drawSmallText(g, "0", {area.getX() + 3.0f, area.getY() + 1.0f, 20.0f, 9.0f}, theme::textMuted,
                  juce::Justification::centredLeft);
    drawSmallText(g, "-" + juce::String(3) + " dB",
                  {area.getX() + 3.0f, area.getBottom() - 11.0f, 34.0f, 9.0f}, theme::textMuted,
                  juce::Justification::centredLeft);
}

void strokeSpectrum(juce::Graphics& g, juce::Rectangle<int> well,
                    const std::vector<float>* spectrum, float binHz, juce::Colour colour)
{
    // Nothing is drawn for a missing or empty spectrum, or for a bin width that is zero, negative
    // or NaN; the negated comparison also rejects NaN.
    if (spectrum == nullptr || spectrum->empty() || !(binHz > 0.0f))
        return;
    const auto area = well.toFloat();
    const int bins = static_cast<int>(spectrum->size());
    Polyline path;
    for (int x = 0; x < well.getWidth(); x += curveStep)
    {
        const float f = freqAt(x, area.getWidth());
        // Each sample uses the nearest bin, clamped to the last one. For example, 100 Hz at a 10
        // Hz bin width reads bin 10.
        const int bin = juce::jlimit(0, bins - 1, static_cast<int>(std::lround(f / binHz)));
        const float level =
            juce::jlimit(spectrumFloorDb, 0.0f, (*spectrum)[static_cast<size_t>(bin)]);
        // Level 0 dB lands at the top and -84 at the bottom, so -42 falls halfway down.
        path.add(area.getX() + static_cast<float>(x),
                 area.getY() + (-level / -spectrumFloorDb) * area.getHeight());
    }
    g.setColour(colour);
    g.strokePath(path.path, juce::PathStrokeType(1.0f));
}

void paintSpectra(juce::Graphics& g, juce::Rectangle<int> well, const EqPlot::View& v)
{
    paintGridLines(g, well);
    strokeSpectrum(g, well, v.inputDb, v.inputBinHz, theme::dataSource.withAlpha(0.65f));
    strokeSpectrum(g, well, v.postEqDb, v.postEqBinHz, theme::textParam.withAlpha(0.9f));
    drawSmallText(g, "in / after EQ", well.toFloat().reduced(4.0f, 1.0f).withHeight(10.0f),
                  theme::textMuted, juce::Justification::topRight);
}
} // namespace

// ---- plot --------------------------------------------------------------------------------

Texts EqPlot::texts(const View& v)
{
    Texts t;
    if (!v.curveValid)
        t.firstWell = "cut curve appears here after Apply";
    // The cases are checked in order: off, then no applied curve, then cutting now, then idle. A
    // gain must be below -0.05 dB to count as cutting; smaller cuts show the static message.
    if (!v.enabled)
        t.status = "EQ off - turn EQ on in the top bar";
    else if (!v.curveValid)
        t.status = "EQ on, no capture applied - Apply a capture to build the cut curve";
    else if (v.snapshot.active && v.snapshot.gainDb < -0.05f)
        t.status << "cutting " << juce::String(v.snapshot.gainDb, 1) << " dB above "
                 << truncatedHz(v.snapshot.shelfHz) << " Hz (current note)";
    else
        t.status = "static cut curve from the applied capture - live spectra below";
    return t;
}

Parts EqPlot::parts(juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    // The status part comes first; the cut well and the spectra well follow it, always in that
    // order.
    Parts parts{statusPart(plot, words.status)};
    const auto wells = wellsOf(belowStatusLine(plot));
    // The shelf marker's label may stand past the well's right edge.
    const auto cutArea = wells.cut.withRight(wells.cut.getRight() + shelfLabelReach);
    if (cutCurveHidden(words, v))
    {
        parts.push_back({cutArea, {}, words.firstWell});
    }
    else
    {
        // The face holds the amount, the shelf frequency (or -1 when no marker shows), and then
        // all 128 cut values. It changes only when something the curve draws changes.
        Face face{v.amountPct, shelfMarkerShown(v) ? v.snapshot.shelfHz : -1.0f};
        face.insert(face.end(), v.cutDb->begin(), v.cutDb->end());
        parts.push_back({cutArea, std::move(face), {}});
    }
    Face spectra;
    appendSpectrum(spectra, v.inputDb, v.inputBinHz);
    appendSpectrum(spectra, v.postEqDb, v.postEqBinHz);
    parts.push_back({wells.spectra, std::move(spectra), {}});
    return parts;
}

void EqPlot::paint(juce::Graphics& g, juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    // The status line is painted first, and the wells come from the area it leaves, the same split
    // that parts uses.
    const auto wells = wellsOf(paintStatusLine(g, plot, words.status));
    paintWell(g, wells.cut);
    if (cutCurveHidden(words, v))
        paintEmptyState(g, wells.cut, words.firstWell);
    else
        paintCutCurve(g, wells.cut.reduced(3), v);
    paintWell(g, wells.spectra);
    paintSpectra(g, wells.spectra.reduced(2), v);
}

// ---- section -----------------------------------------------------------------------------

EqSection::EqSection(TavelornAudioProcessor& owner)
    : PlottedSection(owner, state::module::eq)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    styleKnob(amount);
    // Binds the knob to the presence amount parameter, so the knob and the parameter follow each
    // other.
    bindings.add(params::presenceAmount, amount);
}

std::vector<juce::Component*> EqSection::controls()
{
    return {&amount, &caption};
}

void EqSection::refresh(const SetupInputs& inputs)
{
    // Runs before the base refresh, so the base refresh sees the current cache.
    updateCurveCache();
    PlottedSection::refresh(inputs);
}

void EqSection::updateCurveCache()
{
    const auto correction = state::appliedHarmCorrection(processor.parameters.state);
    curveCache.valid = correction.valid;
    // The stored correction is negated and floored at zero, so only cuts survive: -2 dB becomes a
    // 2 dB cut, and a +1 dB boost becomes 0.
    for (size_t n = 0; n < curveCache.cutDb.size(); ++n)
        curveCache.cutDb[n] = std::max(0.0f, -correction.values[n]);
}

EqPlot::View EqSection::readView(const SetupInputs& inputs) const
{
    View v;
    v.enabled = inputs.records.presence.enabled;
    v.amountPct = inputs.records.presence.amount;
    v.curveValid = curveCache.valid;
    // Points at this section's cache rather than holding a copy; the view must not outlive the
    // section.
    v.cutDb = &curveCache.cutDb;
    v.snapshot = processor.presenceEq.snapshot();
    v.inputDb = &inputs.inputFft.spectrum();
    v.inputBinHz = inputs.inputFft.binHz();
    v.postEqDb = &inputs.postEqFft.spectrum();
    v.postEqBinHz = inputs.postEqFft.binHz();
    return v;
}

void EqSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    // The knob and caption go in the left column, and the whole right side becomes the plot.
    placeAmountKnob(column, caption, amount);
    setPlotArea(right);
}

} // namespace tavelorn::ui
