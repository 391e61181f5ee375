#include "ui/SubSupportPanel.h"

#include "ChainOrder.h"
#include "EngineRecords.h"
#include "ModuleTable.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "dsp/Notes.h"
#include "sub/SubDecision.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;
namespace params = tavelorn::params;
namespace state = tavelorn::state;

// Chain row, left to right.
constexpr int panelInsetX = 10;
constexpr int panelInsetY = 8;
constexpr int chainRowHeight = 18;
constexpr int chainLabelWidth = 52;
constexpr int inLabelWidth = 22;
constexpr int arrowWidth = 14;
constexpr int subSlotWidth = 40;
constexpr int slotButtonWidth = 15;
constexpr int slotLabelWidth = 44;
constexpr int outLabelWidth = 26;
constexpr int chainRowGap = 6;
constexpr int movableSlots = 5;

// Section stack.
constexpr int minContentWidth = 360;
constexpr int scrollBarAllowance = 12;
constexpr int contentHeight = 1052;
constexpr int firstSectionY = 4;
constexpr int sectionGap = 8;
constexpr std::array<int, SubSupportPanel::moduleCount> sectionHeights{200, 165, 150,
                                                                       175, 155, 155};
constexpr std::array<const char*, SubSupportPanel::moduleCount> sectionTitles{
    "Sub", "Harm", "Sat", "EQ", "Comp", "Wide"};
constexpr int sectionInsetX = 10;
constexpr int sectionTitleSpace = 16;
constexpr int sectionBottomSpace = 6;
constexpr int controlColumnWidth = 186;
constexpr int columnGap = 8;
constexpr int knobRowHeight = 96;
constexpr int knobCellWidth = 92;
constexpr int knobCaptionHeight = 13;
constexpr int knobCaptionGap = 2;
constexpr int maxKnobWidth = 90;
constexpr int amountKnobWidth = 78;
constexpr int amountKnobHeight = 93;
constexpr int smallKnobWidth = 56;
constexpr int smallKnobHeight = 71;
constexpr int knobTextBoxWidth = 72;
constexpr int knobTextBoxHeight = 15;
constexpr int sliderTextBoxHeight = 16;
constexpr int comboHeight = 22;
constexpr int plotGap = 3;
constexpr int bottomStripHeight = 22;
constexpr int plotOverhangX = 8;
constexpr int plotOverhangY = 4;

const juce::String arrowText = ">";

enum PlotIndex
{
    harmPlot = 0,
    satPlot,
    eqPlot,
    compPlot,
    widePlot
};

juce::String noteNameForFrequency(float hz, int octaveOffset)
{
    if (!(hz > 0.0f))
        return "-";
    const int note = static_cast<int>(std::lround(dsp::freqToMidi(hz)));
    return juce::String(dsp::midiNoteName(note, octaveOffset));
}

// A caption over a knob, the knob centred below it and aligned to the top.
void placeKnobCell(juce::Rectangle<int>& area, juce::Label& caption, juce::Slider& knob,
                   int knobWidth, int knobHeight)
{
    auto cell = area.removeFromLeft(knobCellWidth);
    caption.setBounds(cell.removeFromTop(knobCaptionHeight));
    cell.removeFromTop(knobCaptionGap);
    const int width = std::min(knobWidth, maxKnobWidth);
    const int height = std::min(knobHeight, cell.getHeight());
    knob.setBounds(cell.getCentreX() - width / 2, cell.getY(), width, height);
}

const juce::ParameterID& enableParameter(int chainModule)
{
    return *modules::module(chainModule).enabled;
}

// The module of each section, in section order.
constexpr std::array<int, SubSupportPanel::moduleCount> sectionModules{
    state::module::sub, state::module::harm, state::module::sat,
    state::module::eq,  state::module::comp, state::module::wide};
} // namespace

void SubSupportPanel::SectionsContent::paint(juce::Graphics& g)
{
    panel.paintSections(g);
}

SubSupportPanel::SubSupportPanel(TavelornAudioProcessor& owner)
    : processor(owner)
{
    buildChainRow();
    buildSubSection();
    buildHarmSection();
    buildSatSection();
    buildEqSection();
    buildCompSection();
    buildWideSection();
    attachControls();
    refreshChainRow();

    // Its paint covers every pixel, so nothing behind it is drawn on a repaint.
    setOpaque(true);
    viewport.setViewedComponent(&sectionsContent, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    tapBuffer.assign(static_cast<size_t>(kui::setupTapReadSamples), 0.0f);
    plotViews = readPlotViews();
    plotParts = partsOf(plotViews);
    startTimerHz(kui::setupRefreshHz);
}

SubSupportPanel::~SubSupportPanel()
{
    stopTimer();
    monoButton.onStateChange = nullptr;
    processor.monoFoldDown.store(false, std::memory_order_relaxed);
}

// ---- building ----------------------------------------------------------------------------

void SubSupportPanel::buildChainRow()
{
    const auto rowFont = type::label(type::caption, type::capsTracking);
    const auto styleRowLabel =
        [this, &rowFont](juce::Label& label, const juce::String& text, juce::Colour colour)
    {
        label.setText(text, juce::dontSendNotification);
        label.setFont(rowFont);
        label.setJustificationType(juce::Justification::centred);
        label.setColour(juce::Label::textColourId, colour);
        // The row's cells are only as wide as their text.
        label.setBorderSize({});
        addAndMakeVisible(label);
    };
    styleRowLabel(chainLabel, type::caps("Chain"), theme::textParam);
    chainLabel.setJustificationType(juce::Justification::centredLeft);
    styleRowLabel(inLabel, "IN", theme::textMuted);
    styleRowLabel(outLabel, "OUT", theme::textMuted);
    for (auto& arrow : chainArrows)
        styleRowLabel(arrow, arrowText, theme::textMuted);
    styleRowLabel(subSlotLabel, type::caps("sub"), theme::textParam);

    for (int i = 0; i < movableSlots; ++i)
    {
        const auto u = static_cast<size_t>(i);
        styleRowLabel(slotLabels[u], {}, theme::textScale);
        for (auto* button : {&slotLeftButtons[u], &slotRightButtons[u]})
        {
            button->setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
            button->setColour(juce::TextButton::textColourOffId, theme::textScale);
            addAndMakeVisible(*button);
        }
        slotLeftButtons[u].setButtonText("<");
        slotRightButtons[u].setButtonText(">");
        slotLeftButtons[u].onClick = [this, i] { moveChainSlot(i, -1); };
        slotRightButtons[u].onClick = [this, i] { moveChainSlot(i, +1); };
    }
}

void SubSupportPanel::styleKnob(juce::Slider& knob)
{
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, knobTextBoxWidth, knobTextBoxHeight);
    knob.setColour(juce::Slider::textBoxTextColourId, theme::textScale);
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    sectionsContent.addAndMakeVisible(knob);
}

void SubSupportPanel::styleCaptionedSlider(juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, textBoxWidth, sliderTextBoxHeight);
    slider.setColour(juce::Slider::thumbColourId, theme::textScale);
    slider.setColour(juce::Slider::textBoxTextColourId, theme::textScale);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    sectionsContent.addAndMakeVisible(slider);
}

void SubSupportPanel::styleBareSlider(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour(juce::Slider::thumbColourId, theme::textScale);
    sectionsContent.addAndMakeVisible(slider);
}

void SubSupportPanel::addSectionCaption(juce::Label& label, const char* text)
{
    label.setText(type::caps(text), juce::dontSendNotification);
    label.setFont(type::label(type::caption, type::capsTracking));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, theme::textParam);
    sectionsContent.addAndMakeVisible(label);
}

void SubSupportPanel::addSmallCaption(juce::Label& label, const char* text)
{
    label.setText(type::caps(text), juce::dontSendNotification);
    label.setFont(type::label(type::detail, type::capsTracking));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, theme::textMuted);
    sectionsContent.addAndMakeVisible(label);
}

void SubSupportPanel::addSliderCaption(juce::Label& label, const char* text)
{
    addSmallCaption(label, text);
    label.setJustificationType(juce::Justification::centredRight);
}

void SubSupportPanel::addComboBox(juce::ComboBox& box, const juce::ParameterID& parameter)
{
    // Item n + 1 is choice n: the attachment maps the parameter's index to the item so.
    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(
        processor.parameters.getParameter(parameter.getParamID()));
    jassert(choice != nullptr);
    if (choice != nullptr)
        box.addItemList(choice->choices, 1);
    sectionsContent.addAndMakeVisible(box);
}

void SubSupportPanel::buildSubSection()
{
    addSectionCaption(subCaption, "Sub");
    addSectionCaption(phaseCaption, "Phase");
    addSectionCaption(octaveCaption, "Octave");
    styleKnob(subAmount);
    styleKnob(subPhase);
    addComboBox(subOctave, params::subOctave);

    autoLevelLabel.setText(type::caps("auto level & envelope"), juce::dontSendNotification);
    autoLevelLabel.setFont(type::label(type::detail, type::capsTracking));
    autoLevelLabel.setJustificationType(juce::Justification::centred);
    autoLevelLabel.setColour(juce::Label::textColourId, theme::textMuted);
    sectionsContent.addAndMakeVisible(autoLevelLabel);

    noteReadout.setFont(type::value(type::readout));
    noteReadout.setColour(juce::Label::textColourId, theme::textParam);
    noteReadout.setText("Detected: -", juce::dontSendNotification);
    sectionsContent.addAndMakeVisible(noteReadout);
    statusReadout.setFont(type::value(type::detail));
    statusReadout.setColour(juce::Label::textColourId, theme::textScale);
    sectionsContent.addAndMakeVisible(statusReadout);

    spectrumView.setInputColour(theme::dataSource.withAlpha(0.8f));
    sectionsContent.addAndMakeVisible(spectrumView);
}

void SubSupportPanel::buildHarmSection()
{
    addSectionCaption(harmCaption, "Harm");
    addSmallCaption(modeCaption, "Mode");
    addSliderCaption(attackCaption, "Attack");
    addSliderCaption(sustainCaption, "Sustain");
    styleKnob(harmAmount);
    styleCaptionedSlider(harmAttack, 52);
    styleCaptionedSlider(harmSustain, 40);
    addComboBox(harmMode, params::harmMode);

    resetButton.setButtonText("RESET");
    resetButton.setColour(juce::TextButton::textColourOffId, theme::textMuted);
    resetButton.onClick = [this] { resetHarmonicsShape(); };
    sectionsContent.addAndMakeVisible(resetButton);
}

void SubSupportPanel::buildSatSection()
{
    addSectionCaption(satCaption, "Sat");
    addSmallCaption(typeCaption, "Type");
    addSliderCaption(bandLowCaption, "Band lo");
    addSliderCaption(bandHighCaption, "Band hi");
    styleKnob(satAmount);
    styleCaptionedSlider(satBandLow, 76);
    styleCaptionedSlider(satBandHigh, 76);
    addComboBox(satType, params::satType);
}

void SubSupportPanel::buildEqSection()
{
    addSectionCaption(eqCaption, "EQ");
    styleKnob(eqAmount);
}

void SubSupportPanel::buildCompSection()
{
    addSectionCaption(compCaption, "Comp");
    styleKnob(compAmount);
    addComboBox(compMode, params::compMode);
}

void SubSupportPanel::buildWideSection()
{
    addSectionCaption(wideCaption, "Wide");
    addSectionCaption(lowHzCaption, "Low Hz");
    addSliderCaption(rateCaption, "Rate");
    addSliderCaption(depthCaption, "Depth");
    styleKnob(wideAmount);
    styleKnob(wideLowHz);
    styleBareSlider(wideRate);
    styleBareSlider(wideDepth);
    addComboBox(wideMode, params::wideMode);

    monoButton.setButtonText("MONO");
    monoButton.setColour(juce::TextButton::textColourOffId, theme::textScale);
    monoButton.onStateChange = [this] { monoStateChanged(); };
    sectionsContent.addAndMakeVisible(monoButton);
}

void SubSupportPanel::attachControls()
{
    using Tree = juce::AudioProcessorValueTreeState;
    auto& tree = processor.parameters;
    const auto bind = [&](const juce::ParameterID& id, juce::Slider& slider)
    {
        sliderAttachments.push_back(
            std::make_unique<Tree::SliderAttachment>(tree, id.getParamID(), slider));
    };
    const auto bindBox = [&](const juce::ParameterID& id, juce::ComboBox& box)
    {
        comboAttachments.push_back(
            std::make_unique<Tree::ComboBoxAttachment>(tree, id.getParamID(), box));
    };
    bind(params::subAmount, subAmount);
    bind(params::subPhase, subPhase);
    bind(params::harmAmount, harmAmount);
    bind(params::harmAttackMs, harmAttack);
    bind(params::harmSustain, harmSustain);
    bind(params::satAmount, satAmount);
    bind(params::satRangeLoHz, satBandLow);
    bind(params::satRangeHiHz, satBandHigh);
    bind(params::presenceAmount, eqAmount);
    bind(params::compAmount, compAmount);
    bind(params::wideAmount, wideAmount);
    bind(params::wideLowHz, wideLowHz);
    bind(params::wideRate, wideRate);
    bind(params::wideDepth, wideDepth);
    bindBox(params::subOctave, subOctave);
    bindBox(params::harmMode, harmMode);
    bindBox(params::satType, satType);
    bindBox(params::compMode, compMode);
    bindBox(params::wideMode, wideMode);

    // The attachment installs the parameter's own text; these four keep the panel's texts.
    // Typed values still go through the parameter's parser.
    harmAttack.textFromValueFunction = [](double v) { return attackText(v); };
    harmSustain.textFromValueFunction = [](double v) { return sustainText(v); };
    satBandLow.textFromValueFunction = [](double v) { return bandNoteText(v); };
    satBandHigh.textFromValueFunction = [](double v) { return bandNoteText(v); };
    for (auto* slider : {&harmAttack, &harmSustain, &satBandLow, &satBandHigh})
        slider->updateText();
}

// ---- texts -------------------------------------------------------------------------------

juce::String SubSupportPanel::bandNoteText(double hz)
{
    const auto f = static_cast<float>(hz);
    return juce::String(static_cast<int>(f)) + " Hz " + noteNameForFrequency(f, 0);
}

juce::String SubSupportPanel::attackText(double ms)
{
    return juce::String(ms, 1) + " ms";
}

juce::String SubSupportPanel::sustainText(double percent)
{
    return juce::String(static_cast<int>(percent)) + " %";
}

juce::String SubSupportPanel::noteReadoutText(const sub::SubEngine::Snapshot& s, int octaveOffset)
{
    if (!(s.detectedHz > 0.0f))
        return "Detected: -";
    juce::String text;
    text << "Detected: " << noteNameForFrequency(s.detectedHz, octaveOffset) << " / "
         << juce::String(s.detectedHz, 1) << " Hz";
    if (!(s.active && s.unisonHz > 0.0f))
        return text;
    text << "   ->   Generated: ";
    const float mix = s.octaveMix;
    if (mix <= 0.02f)
        text << noteNameForFrequency(s.unisonHz, octaveOffset) << " / "
             << juce::String(s.unisonHz, 1) << " Hz (0 oct)";
    else if (mix >= 0.98f)
        text << noteNameForFrequency(s.octaveDownHz, octaveOffset) << " / "
             << juce::String(s.octaveDownHz, 1) << " Hz (-1 oct)";
    else
        text << noteNameForFrequency(s.unisonHz, octaveOffset) << " + "
             << noteNameForFrequency(s.octaveDownHz, octaveOffset) << " (-1 mix "
             << juce::roundToInt(mix * 100.0f) << "%)";
    text << "    Added: " << juce::String(20.0f * std::log10(s.outputGain + 0.000001f), 1)
         << " dB    Confidence " << juce::roundToInt(s.confidence * 100.0f) << "%";
    return text;
}

juce::String SubSupportPanel::statusReadoutText(bool subOn, const sub::SubEngine::Snapshot& s)
{
    if (!subOn)
        return "SUB is off - enable SUB in the top bar";
    if (s.active)
        return s.envelopeActive ? "Envelope: learned note shape (from capture)"
                                : "Envelope: following the source contour";
    return sub::subReasonText(s.reason);
}

// ---- layout ------------------------------------------------------------------------------

void SubSupportPanel::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
}

void SubSupportPanel::resized()
{
    auto area = getLocalBounds().reduced(panelInsetX, panelInsetY);
    auto row = area.removeFromTop(chainRowHeight);
    size_t arrow = 0;
    const auto placeArrow = [&] { chainArrows[arrow++].setBounds(row.removeFromLeft(arrowWidth)); };
    chainLabel.setBounds(row.removeFromLeft(chainLabelWidth));
    inLabel.setBounds(row.removeFromLeft(inLabelWidth));
    placeArrow();
    subSlotLabel.setBounds(row.removeFromLeft(subSlotWidth).reduced(0, 1));
    placeArrow();
    for (size_t i = 0; i < slotLabels.size(); ++i)
    {
        slotLeftButtons[i].setBounds(row.removeFromLeft(slotButtonWidth).reduced(0, 2));
        slotLabels[i].setBounds(row.removeFromLeft(slotLabelWidth));
        slotRightButtons[i].setBounds(row.removeFromLeft(slotButtonWidth).reduced(0, 2));
        placeArrow();
    }
    outLabel.setBounds(row.removeFromLeft(outLabelWidth));

    area.removeFromTop(chainRowGap);
    viewport.setBounds(area);
    layoutSections();
}

void SubSupportPanel::layoutSections()
{
    const int width = std::max(minContentWidth, viewport.getWidth() - scrollBarAllowance);
    sectionsContent.setSize(width, contentHeight);

    int y = firstSectionY;
    for (size_t i = 0; i < sectionBounds.size(); ++i)
    {
        sectionBounds[i] = {0, y, width, sectionHeights[i]};
        y += sectionHeights[i] + sectionGap;
    }

    const auto split = [this](Module m, auto layout)
    {
        auto inner = sectionBounds[static_cast<size_t>(m)].reduced(sectionInsetX, 0);
        inner.removeFromTop(sectionTitleSpace);
        inner.removeFromBottom(sectionBottomSpace);
        const auto column = inner.removeFromLeft(controlColumnWidth);
        inner.removeFromLeft(columnGap);
        (this->*layout)(column, inner);
    };
    split(subModule, &SubSupportPanel::layoutSub);
    split(harmModule, &SubSupportPanel::layoutHarm);
    split(satModule, &SubSupportPanel::layoutSat);
    split(eqModule, &SubSupportPanel::layoutEq);
    split(compModule, &SubSupportPanel::layoutComp);
    split(wideModule, &SubSupportPanel::layoutWide);
}

void SubSupportPanel::layoutSub(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, subCaption, subAmount, amountKnobWidth, amountKnobHeight);
    placeKnobCell(knobs, phaseCaption, subPhase, smallKnobWidth, smallKnobHeight);
    column.removeFromTop(4);
    octaveCaption.setBounds(column.removeFromTop(13));
    subOctave.setBounds(column.removeFromTop(comboHeight).reduced(18, 0));
    autoLevelLabel.setBounds(column.removeFromTop(14));

    noteReadout.setBounds(right.removeFromTop(16));
    statusReadout.setBounds(right.removeFromTop(13));
    right.removeFromTop(plotGap);
    spectrumView.setBounds(right);
}

void SubSupportPanel::layoutHarm(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, harmCaption, harmAmount, amountKnobWidth, amountKnobHeight);
    auto beside = knobs.reduced(2);
    modeCaption.setBounds(beside.removeFromTop(12));
    harmMode.setBounds(beside.removeFromTop(comboHeight).reduced(0, 1));
    beside.removeFromTop(4);
    resetButton.setBounds(beside.removeFromTop(18).reduced(0, 1));

    auto strip = right.removeFromBottom(bottomStripHeight);
    attackCaption.setBounds(strip.removeFromLeft(48));
    harmAttack.setBounds(
        strip.removeFromLeft(std::max(90, strip.getWidth() / 2 - 56)).reduced(0, 2));
    sustainCaption.setBounds(strip.removeFromLeft(52));
    harmSustain.setBounds(strip.reduced(0, 2));
    right.removeFromBottom(plotGap);
    plotBounds[harmPlot] = right;
}

void SubSupportPanel::layoutSat(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, satCaption, satAmount, amountKnobWidth, amountKnobHeight);
    auto beside = knobs.reduced(2);
    typeCaption.setBounds(beside.removeFromTop(12));
    satType.setBounds(beside.removeFromTop(comboHeight).reduced(0, 1));

    auto strip = right.removeFromBottom(bottomStripHeight);
    bandLowCaption.setBounds(strip.removeFromLeft(52));
    satBandLow.setBounds(
        strip.removeFromLeft(std::max(110, strip.getWidth() / 2 - 52)).reduced(0, 2));
    bandHighCaption.setBounds(strip.removeFromLeft(52));
    satBandHigh.setBounds(strip.reduced(0, 2));
    right.removeFromBottom(plotGap);
    plotBounds[satPlot] = right;
}

void SubSupportPanel::layoutEq(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, eqCaption, eqAmount, amountKnobWidth, amountKnobHeight);
    plotBounds[eqPlot] = right;
}

void SubSupportPanel::layoutComp(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, compCaption, compAmount, amountKnobWidth, amountKnobHeight);
    column.removeFromTop(6);
    compMode.setBounds(column.removeFromTop(comboHeight).reduced(24, 0));
    plotBounds[compPlot] = right;
}

void SubSupportPanel::layoutWide(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    auto knobs = column.removeFromTop(knobRowHeight);
    placeKnobCell(knobs, wideCaption, wideAmount, amountKnobWidth, amountKnobHeight);
    placeKnobCell(knobs, lowHzCaption, wideLowHz, smallKnobWidth, smallKnobHeight);
    column.removeFromTop(2);
    wideMode.setBounds(column.removeFromTop(20).reduced(10, 0));

    auto strip = right.removeFromBottom(20);
    monoButton.setBounds(strip.removeFromRight(52).reduced(0, 1));
    strip.removeFromRight(6);
    rateCaption.setBounds(strip.removeFromLeft(32));
    wideRate.setBounds(strip.removeFromLeft(std::max(56, strip.getWidth() / 2 - 40)).reduced(0, 2));
    strip.removeFromLeft(6);
    depthCaption.setBounds(strip.removeFromLeft(40));
    wideDepth.setBounds(strip.reduced(0, 2));
    right.removeFromBottom(plotGap);
    plotBounds[widePlot] = right;
}

// ---- chain row and enablement ------------------------------------------------------------

float SubSupportPanel::raw(const juce::ParameterID& id) const
{
    const auto* value = processor.parameters.getRawParameterValue(id.getParamID());
    return value != nullptr ? value->load() : 0.0f;
}

bool SubSupportPanel::isOn(const juce::ParameterID& id) const
{
    return params::isOn(raw(id));
}

bool SubSupportPanel::moduleOn(int chainModule) const
{
    return isOn(enableParameter(chainModule));
}

void SubSupportPanel::refreshChainRow()
{
    const auto order = state::parseChainOrder(processor.chainOrderString());
    for (int i = 0; i < movableSlots; ++i)
    {
        const auto u = static_cast<size_t>(i);
        const int id = order[u + 1];
        slotLabels[u].setText(type::caps(state::chainModuleId(id)), juce::dontSendNotification);
        slotLabels[u].setAlpha(moduleOn(id) ? 1.0f : kui::offModuleSlotAlpha);
        slotLeftButtons[u].setEnabled(i > 0);
        slotRightButtons[u].setEnabled(i < movableSlots - 1);
    }
    subSlotLabel.setAlpha(moduleOn(state::module::sub) ? 1.0f : kui::offModuleSlotAlpha);
}

void SubSupportPanel::moveChainSlot(int slot, int direction)
{
    auto order = state::parseChainOrder(processor.chainOrderString());
    const int a = slot + 1;
    const int b = a + direction;
    if (a < 1 || a > movableSlots || b < 1 || b > movableSlots)
        return;
    std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
    processor.setChainOrder(state::chainOrderToString(order));
    refreshChainRow();
}

std::vector<juce::Component*> SubSupportPanel::moduleControls(Module module)
{
    switch (module)
    {
    case subModule:
        return {&subAmount,    &subPhase,      &subOctave,     &subCaption,
                &phaseCaption, &octaveCaption, &autoLevelLabel};
    case harmModule:
        return {&harmAmount, &harmCaption, &harmMode,      &modeCaption,   &resetButton,
                &harmAttack, &harmSustain, &attackCaption, &sustainCaption};
    case satModule:
        return {&satAmount,  &satCaption,  &satType,        &typeCaption,
                &satBandLow, &satBandHigh, &bandLowCaption, &bandHighCaption};
    case eqModule:
        return {&eqAmount, &eqCaption};
    case compModule:
        return {&compAmount, &compCaption, &compMode};
    case wideModule:
    case moduleCount:
        break;
    }
    return {&wideAmount, &wideLowHz,   &wideMode,     &wideRate,    &wideDepth,
            &monoButton, &wideCaption, &lowHzCaption, &rateCaption, &depthCaption};
}

void SubSupportPanel::applyAxisEnablement()
{
    for (int m = 0; m < moduleCount; ++m)
    {
        const auto u = static_cast<size_t>(m);
        const int on = isOn(enableParameter(sectionModules[u])) ? 1 : 0;
        if (on == enabledCache[u])
            continue;
        enabledCache[u] = on;
        for (auto* control : moduleControls(static_cast<Module>(m)))
        {
            control->setEnabled(on == 1);
            control->setAlpha(on == 1 ? 1.0f : kui::disabledControlAlpha);
        }
    }
}

// ---- buttons -----------------------------------------------------------------------------

void SubSupportPanel::resetHarmonicsShape()
{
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

void SubSupportPanel::monoStateChanged()
{
    // Momentary: folded only while the button is held down; dragging off releases it.
    processor.monoFoldDown.store(monoButton.isDown(), std::memory_order_relaxed);
}

// ---- the tick ----------------------------------------------------------------------------

void SubSupportPanel::timerCallback()
{
    refresh(isShowing());
}

void SubSupportPanel::refresh(bool showing)
{
    drainTaps();
    if (!showing)
        return;
    updateSpectra();
    spectrumView.setProfile(processor.currentProfile());
    updateCurveCache();
    recordCompGain();
    updateSatBand();
    refreshChainRow();
    applyAxisEnablement();
    updateSubReadouts();
    updatePlots();
}

void SubSupportPanel::drainTaps()
{
    const int capacity = static_cast<int>(tapBuffer.size());
    const auto drain = [this, capacity](auto read, SpectrumFFT& fft)
    {
        for (;;)
        {
            const int n = read(tapBuffer.data(), capacity);
            if (n < 1)
                break;
            fft.push(tapBuffer.data(), n);
        }
    };
    drain([this](float* d, int n) { return processor.analysisChain.readAudioTap2(d, n); },
          inputFft);
    drain([this](float* d, int n) { return processor.readPostMixTap(d, n); }, outputFft);
    drain([this](float* d, int n) { return processor.readPostEqTap(d, n); }, postEqFft);
}

void SubSupportPanel::updateSpectra()
{
    const double rate = processor.getSampleRate();
    for (auto* fft : {&inputFft, &outputFft, &postEqFft})
        fft->compute(rate);
    spectrumView.setInputSpectrum(inputFft.spectrum(), inputFft.binHz());
    spectrumView.setOutputSpectrum(outputFft.spectrum(), outputFft.binHz());
}

void SubSupportPanel::updateCurveCache()
{
    const auto correction = state::appliedHarmCorrection(processor.parameters.state);
    curveCache.valid = correction.valid;
    for (size_t n = 0; n < curveCache.cutDb.size(); ++n)
        curveCache.cutDb[n] = std::max(0.0f, -correction.values[n]);
}

void SubSupportPanel::recordCompGain()
{
    const float gainDb = processor.compEngine.snapshot().gainDb;
    compHistory[static_cast<size_t>(compHistoryPos)] =
        std::isfinite(gainDb) ? std::max(0.0f, gainDb) : 0.0f;
    compHistoryPos = (compHistoryPos + 1) % static_cast<int>(compHistory.size());
}

void SubSupportPanel::updateSatBand()
{
    const bool highlighted =
        satBandLow.isMouseOverOrDragging() || satBandHigh.isMouseOverOrDragging();
    spectrumView.setSatBand(isOn(params::satEnabled), highlighted, raw(params::satRangeLoHz),
                            raw(params::satRangeHiHz));
}

void SubSupportPanel::updateSubReadouts()
{
    const auto snapshot = processor.subEngine.snapshot();
    const int octaveOffset = state::uiOctaveOffset(processor.parameters.state);
    const float mix = juce::jlimit(0.0f, 1.0f, snapshot.octaveMix);
    const float generatedWeight = snapshot.active ? std::sqrt(1.0f - mix) : 0.0f;
    const float octaveDownWeight = snapshot.active ? std::sqrt(mix) : 0.0f;
    spectrumView.setMarkers(snapshot.detectedHz, snapshot.unisonHz, generatedWeight,
                            snapshot.octaveDownHz, octaveDownWeight);
    noteReadout.setText(noteReadoutText(snapshot, octaveOffset), juce::dontSendNotification);
    statusReadout.setText(statusReadoutText(isOn(params::subEnabled), snapshot),
                          juce::dontSendNotification);
}

// ---- plots -------------------------------------------------------------------------------

SubSupportPanel::PlotViews SubSupportPanel::readPlotViews() const
{
    // The records the engines get from the same values, bypass aside.
    const auto values = engines::readRawValues(processor.parameters);
    const auto records = engines::recordsFrom(values, engines::switchesFrom(values, false));
    PlotViews v;
    v.harm.enabled = records.harm.enabled;
    v.harm.natural = records.harm.natural;
    v.harm.snapshot = processor.harmEngine.snapshot();

    v.sat.enabled = records.sat.enabled;
    v.sat.type = records.sat.type;
    v.sat.amountPct = records.sat.amount;
    v.sat.loHz = records.sat.rangeLoHz;
    v.sat.hiHz = records.sat.rangeHiHz;
    v.sat.signal = processor.satEngine.snapshot().active;

    v.eq.enabled = records.presence.enabled;
    v.eq.amountPct = records.presence.amount;
    v.eq.curveValid = curveCache.valid;
    v.eq.cutDb = &curveCache.cutDb;
    v.eq.snapshot = processor.presenceEq.snapshot();
    v.eq.inputDb = &inputFft.spectrum();
    v.eq.inputBinHz = inputFft.binHz();
    v.eq.postEqDb = &postEqFft.spectrum();
    v.eq.postEqBinHz = postEqFft.binHz();

    v.comp.enabled = records.comp.enabled;
    v.comp.amountPct = records.comp.amount;
    v.comp.levelMode = records.comp.mode == sub::CompEngine::levelMode;
    v.comp.snapshot = processor.compEngine.snapshot();
    v.comp.history = &compHistory;
    v.comp.historyPos = compHistoryPos;

    v.wide.enabled = records.wide.enabled;
    v.wide.amountPct = records.wide.amount;
    v.wide.snapshot = processor.wideEngine.snapshot();
    return v;
}

std::array<SetupSectionPlots::Parts, 5> SubSupportPanel::partsOf(const PlotViews& v) const
{
    return {SetupSectionPlots::harmParts(plotBounds[harmPlot], v.harm),
            SetupSectionPlots::satParts(plotBounds[satPlot], v.sat),
            SetupSectionPlots::eqParts(plotBounds[eqPlot], v.eq),
            SetupSectionPlots::compParts(plotBounds[compPlot], v.comp),
            SetupSectionPlots::wideParts(plotBounds[widePlot], v.wide)};
}

juce::Rectangle<int> SubSupportPanel::plotRepaintArea(int plot) const
{
    // Labels near a plot's edges are drawn unclipped: a bar label reaches a few units past
    // the left edge, the shelf label of the cut curve up to the content's right edge.
    return plotBounds[static_cast<size_t>(plot)]
        .expanded(plotOverhangX, plotOverhangY)
        .withRight(sectionsContent.getWidth());
}

void SubSupportPanel::updatePlots()
{
    plotViews = readPlotViews();
    auto parts = partsOf(plotViews);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        for (const auto& area : SetupSectionPlots::changedAreas(plotParts[i], parts[i]))
            sectionsContent.repaint(area);
        plotParts[i] = std::move(parts[i]);
    }
}

void SubSupportPanel::visibilityChanged()
{
    if (!isVisible())
        return;
    plotViews = readPlotViews();
    plotParts = partsOf(plotViews);
}

// ---- section faces -----------------------------------------------------------------------

void SubSupportPanel::paintSections(juce::Graphics& g)
{
    // A tick repaints a few plots: plots outside the repainted area are skipped rather than
    // drawn and clipped away (the outlines skip themselves).
    for (size_t i = 0; i < sectionBounds.size(); ++i)
        TavelornLookAndFeel::drawGroup(g, sectionBounds[i], sectionTitles[i]);
    // The view fills its whole bounds, so its frame goes one unit outside them.
    TavelornLookAndFeel::strokeWell(g, spectrumView.getBounds().expanded(1));

    const auto needed = [this, &g](int plot)
    { return g.clipRegionIntersects(plotRepaintArea(plot)); };
    if (needed(harmPlot))
        SetupSectionPlots::paintHarm(g, plotBounds[harmPlot], plotViews.harm);
    if (needed(satPlot))
        SetupSectionPlots::paintSat(g, plotBounds[satPlot], plotViews.sat);
    if (needed(eqPlot))
        SetupSectionPlots::paintEq(g, plotBounds[eqPlot], plotViews.eq);
    if (needed(compPlot))
        SetupSectionPlots::paintComp(g, plotBounds[compPlot], plotViews.comp);
    if (needed(widePlot))
        SetupSectionPlots::paintWide(g, plotBounds[widePlot], plotViews.wide);
}

} // namespace tavelorn::ui
