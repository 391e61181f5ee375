/*
 * Draws the compressor section's plot and hosts its amount knob and mode box. The section keeps a
 * 96-entry ring of the engine's lift gain and writes one entry per refresh before handing the
 * refresh to PlottedSection. readView gives the plot that ring together with the index of its
 * oldest entry. CompPlot turns a view into status text, into comparable parts, and into drawing: a
 * transfer well with the static curve and a dot at the current level, and a history well tracing
 * the fill. When the module is off or its amount is under half a percent, both wells show
 * empty-state text instead.
 */
#include "ui/CompSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
using namespace setupPlot;

constexpr int modeGap = 6;
constexpr int modeInsetX = 24;

// Both transfer axes span -60 to 0 dB; a level at or below silentDb counts as no signal.
constexpr float axisDb = -60.0f;
constexpr float silentDb = -70.0f;
constexpr int transferWidth = 150;
constexpr int wellGap = 6;

struct Wells
{
    juce::Rectangle<int> transfer;
    juce::Rectangle<int> history;
};

Wells wellsOf(juce::Rectangle<int> belowStatus)
{
    Wells wells;
    // The transfer well is at most 150 wide and at most half the area: 200 wide gives it 100, then
    // a 6 gap, leaving 94 for history.
    wells.transfer =
        belowStatus.removeFromLeft(std::min(transferWidth, belowStatus.getWidth() / 2));
    belowStatus.removeFromLeft(wellGap);
    wells.history = belowStatus;
    return wells;
}

bool active(const CompPlot::View& v)
{
    // An amount under 0.5 % counts as off, and texts, parts and paint all use this same test.
    return v.enabled && v.amountPct >= 0.5f;
}

// The history as drawn, oldest first: a ring that moved on over equal values looks the same.
Face historyFace(const CompPlot::View& v)
{
    Face history;
    if (v.history == nullptr)
        return history;
    const int count = static_cast<int>(v.history->size());
    // Starts at historyPos, the oldest entry, and wraps: with position 90 of 96, entries 90 to 95
    // come first, then 0 to 89.
    for (int k = 0; k < count; ++k)
        history.push_back((*v.history)[static_cast<size_t>((v.historyPos + k) % count)]);
    return history;
}

void paintTransfer(juce::Graphics& g, juce::Rectangle<int> well, const CompPlot::View& v)
{
    const auto area = well.toFloat();
    // -60 dB maps to the left or bottom edge and 0 dB to the right or top, so -30 dB lands
    // halfway.
    const auto xFor = [&](float db)
    { return area.getX() + (db - axisDb) / -axisDb * area.getWidth(); };
    const auto yFor = [&](float db)
    { return area.getBottom() - (db - axisDb) / -axisDb * area.getHeight(); };
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(well);
    g.setColour(theme::textMuted.withAlpha(0.45f));
    // Unity diagonal, for comparing the curve against no gain.
    g.drawLine(xFor(axisDb), yFor(axisDb), xFor(0.0f), yFor(0.0f), 1.0f);
    Polyline curve;
    // One point per whole dB from -60 to 0, which is 61 points.
    for (int in = static_cast<int>(axisDb); in <= 0; ++in)
    {
        const auto inDb = static_cast<float>(in);
        curve.add(xFor(inDb), yFor(CompPlot::curveOutDb(inDb, v.snapshot.referenceDb, v.amountPct,
                                                        v.levelMode)));
    }
    g.setColour(theme::textParam);
    g.strokePath(curve.path, juce::PathStrokeType(1.4f));
    const float level = v.snapshot.levelDb;
    if (level > silentDb)
    {
        // Clamped so a level outside the range sits on the edge; the dot's height is the level
        // after the current gain.
        const float x = xFor(juce::jlimit(axisDb, 0.0f, level));
        const float y = yFor(juce::jlimit(axisDb, 0.0f, level + v.snapshot.gainDb));
        g.setColour(theme::accentData);
        g.fillEllipse(x - 3.0f, y - 3.0f, 6.0f, 6.0f);
    }
}

void paintHistory(juce::Graphics& g, juce::Rectangle<int> well, const CompPlot::View& v)
{
    const auto area = well.toFloat();
    const auto values = historyFace(v);
    if (!values.empty())
    {
        const int count = static_cast<int>(values.size());
        Polyline path;
        for (int k = 0; k < count; ++k)
            path.add(area.getX() + area.getWidth() * static_cast<float>(k) / (count - 1),
                     area.getBottom() -
                         juce::jlimit(0.0f, 1.0f,
                                      values[static_cast<size_t>(k)] / sub::CompEngine::maxLiftDb) *
                             area.getHeight());
        g.setColour(theme::textScale.withAlpha(0.8f));
        g.strokePath(path.path, juce::PathStrokeType(1.0f));
    }
    drawSmallText(g, "fill (3 s)", area.reduced(4.0f, 1.0f).withHeight(10.0f), theme::textMuted,
                  juce::Justification::topRight);
}
} // namespace

// ---- plot --------------------------------------------------------------------------------

juce::String CompPlot::gainText(float gainDb)
{
    // Zero counts as fill, so 0 reads "+0.0 dB fill"; only a negative gain reads as press.
    if (gainDb >= 0.0f)
        return "+" + juce::String(gainDb, 1) + " dB fill";
    return juce::String(gainDb, 1) + " dB press";
}

Texts CompPlot::texts(const View& v)
{
    Texts t;
    if (!active(v))
    {
        t.status = "COMP off - turn Comp on in the top bar";
        t.firstWell = "off";
        t.secondWell = "fill history";
        return t;
    }
    // Active, but the floor is still in the silent range, so only the status line is filled in and
    // both well texts stay empty.
    if (v.snapshot.referenceDb <= silentDb)
    {
        t.status = "waiting for enough program to set up";
        return t;
    }
    t.status << "auto: floor " << juce::String(v.snapshot.referenceDb) << " dB  " << dot() << "  "
             << (v.levelMode ? "level (two-way)" : "fill (lift-only)") << "  " << dot()
             << "  level-matched" << clauseGap() << "now " << gainText(v.snapshot.gainDb);
    return t;
}

Parts CompPlot::parts(juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    Parts parts{statusPart(plot, words.status)};
    const auto wells = wellsOf(belowStatusLine(plot));
    if (!active(v))
    {
        parts.push_back({wells.transfer, {}, words.firstWell});
        parts.push_back({wells.history, {}, words.secondWell});
        return parts;
    }
    const auto& s = v.snapshot;
    // A hidden dot's level and gain are zeroed, so stale readings below silentDb do not change the
    // parts.
    const bool dotShown = s.levelDb > silentDb;
    parts.push_back({wells.transfer,
                     {flag(v.levelMode), v.amountPct, s.referenceDb, flag(dotShown),
                      dotShown ? s.levelDb : 0.0f, dotShown ? s.gainDb : 0.0f},
                     {}});
    parts.push_back({wells.history, historyFace(v), {}});
    return parts;
}

void CompPlot::paint(juce::Graphics& g, juce::Rectangle<int> plot, const View& v)
{
    const auto words = texts(v);
    const auto wells = wellsOf(paintStatusLine(g, plot, words.status));
    paintWell(g, wells.transfer);
    paintWell(g, wells.history);
    if (!active(v))
    {
        paintEmptyState(g, wells.transfer, words.firstWell);
        paintEmptyState(g, wells.history, words.secondWell);
        return;
    }
    paintTransfer(g, wells.transfer.reduced(4), v);
    paintHistory(g, wells.history.reduced(3), v);
}

float CompPlot::curveOutDb(float inDb, float floorDb, float amountPct, bool levelMode)
{
    const float gain = sub::CompEngine::correctionDb(inDb, floorDb, levelMode);
    // A negative amount is treated as 0, and 50 % halves the engine's correction; the output is
    // then capped at 0 dB.
    const float amount = std::max(0.0f, amountPct * 0.01f);
    return std::min(0.0f, inDb + amount * gain);
}

// ---- section -----------------------------------------------------------------------------

CompSection::CompSection(TavelornAudioProcessor& owner)
    : PlottedSection(owner, state::module::comp)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    styleKnob(amount);
    addComboBox(mode, params::compMode);
    bindings.add(params::compAmount, amount);
    bindings.add(params::compMode, mode);
}

std::vector<juce::Component*> CompSection::controls()
{
    return {&amount, &caption, &mode};
}

void CompSection::refresh(const SetupInputs& inputs)
{
    // Records first, so the history holds this tick's gain by the time PlottedSection::refresh
    // runs.
    recordGain();
    PlottedSection::refresh(inputs);
}

void CompSection::recordGain()
{
    const float gainDb = processor.compEngine.snapshot().gainDb;
    // Only lift is kept: a negative (press) gain or a non-finite value is stored as 0.
    history[static_cast<size_t>(historyPos)] =
        std::isfinite(gainDb) ? std::max(0.0f, gainDb) : 0.0f;
    // After the write, historyPos points at the next slot to overwrite, which is the oldest entry.
    historyPos = (historyPos + 1) % static_cast<int>(history.size());
}

CompPlot::View CompSection::readView(const SetupInputs& inputs) const
{
    const auto& record = inputs.records.comp;
    return {record.enabled,
            record.amount,
            record.mode == sub::CompEngine::levelMode,
            processor.compEngine.snapshot(),
            &history,
            historyPos};
}

void CompSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    placeAmountKnob(column, caption, amount);
    column.removeFromTop(modeGap);
    mode.setBounds(column.removeFromTop(sectionLayout::comboHeight).reduced(modeInsetX, 0));
    setPlotArea(right);
}

} // namespace tavelorn::ui
