/*
 * Builds the top bar's controls, ties each switch, the output slider and bypass to processor
 * parameters, and lays them out in one row. Construction styles the controls, creates the
 * attachments and then writes the switch texts, so the first texts match the toggle states the
 * parameters gave. Each clock tick rewrites the switch texts from the toggle states, using the
 * COMP and WIDE engine snapshots for those two. It also consumes the processor's clip flag to keep
 * the clip chip lit for a fixed hold time. resized places title, version and switches from the
 * left, and bypass and the output row from the right.
 */
#include "ui/CommonStatusBar.h"

#include "ModuleTable.h"
#include "Parameters.h"
#include "PluginProcessor.h"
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

// The module behind each switch, in the array order of CommonStatusBar::Module.
namespace chain = tavelorn::state::module;
// Indexed by the Module enum value, not by display order; switchSlots alone sets the left-to-right
// order.
constexpr std::array<int, CommonStatusBar::moduleCount> switchModules{
    chain::sub, chain::harm, chain::eq, chain::sat, chain::comp, chain::wide};

const tavelorn::modules::Module& switchModule(size_t index)
{
    return tavelorn::modules::module(switchModules[index]);
}

// Left to right after the version: the gap before each switch and its width.
struct SwitchSlot
{
    CommonStatusBar::Module module;
    int gapBefore;
    int width;
};
// Display order, with SAT placed before EQ although eq precedes sat in the enum; COMP and WIDE are
// wider because they show numbers.
constexpr std::array<SwitchSlot, CommonStatusBar::moduleCount> switchSlots{{
    {CommonStatusBar::sub, 5, 56},
    {CommonStatusBar::harm, 4, 64},
    {CommonStatusBar::sat, 2, 54},
    {CommonStatusBar::eq, 4, 50},
    {CommonStatusBar::comp, 4, 84},
    {CommonStatusBar::wide, 4, 74},
}};

constexpr int barInsetX = 10;
constexpr int barInsetY = 8;
constexpr int controlInsetY = 4;
constexpr int titleWidth = 92;
constexpr int versionWidth = 32;
constexpr int bypassWidth = 76;
constexpr int bypassGap = 10;
constexpr int outputLabelWidth = 56;
constexpr int clipChipWidth = 44;
constexpr int clipChipInsetX = 2;
constexpr int clipChipInsetY = 7;
constexpr int sliderTextBoxWidth = 68;
constexpr int sliderTextBoxHeight = 20;
// Taken from the header so that outputSliderWidth and the track-or-bar test in resized use the
// same threshold.
constexpr int minSliderWidth = CommonStatusBar::minTrackSliderWidth;
constexpr int maxSliderWidth = 250;
// Width held back from the remaining row before sizing the slider, so the caption and clip chip
// have room.
constexpr int sliderLabelAllowance = 100;

juce::String switchText(const char* name, bool on)
{
    return juce::String(name) + (on ? " ON" : " OFF");
}

// One decimal with the value's own sign; a value that rounds to zero reads "+0.0".
juce::String signedOneDecimal(float value)
{
    // Rounding before taking the sign makes -0.04 read "+0.0" rather than "-0.0"; a non-finite
    // value also reads "+0.0".
    const float rounded = std::isfinite(value) ? std::round(value * 10.0f) / 10.0f : 0.0f;
    const bool negative = rounded < 0.0f;
    return juce::String(negative ? "-" : "+") + juce::String(std::abs(rounded), 1);
}
} // namespace

CommonStatusBar::CommonStatusBar(TavelornAudioProcessor& owner)
    : processor(owner)
{
    styleControls();
    attachControls();
    // Runs after attachControls, so each text reflects the toggle state its parameter already set.
    refreshModuleTexts();
}

CommonStatusBar::~CommonStatusBar() = default;

void CommonStatusBar::styleControls()
{
    titleLabel.setText(type::caps("Tavelorn"), juce::dontSendNotification);
    titleLabel.setFont(type::label(type::title, type::wideTracking));
    titleLabel.setColour(juce::Label::textColourId, theme::textTitle);
    addAndMakeVisible(titleLabel);

    versionLabel.setText(TAVELORN_VERSION_STRING, juce::dontSendNotification);
    versionLabel.setFont(type::value(type::annotation));
    versionLabel.setColour(juce::Label::textColourId, theme::textMuted);
    addAndMakeVisible(versionLabel);

    for (size_t i = 0; i < moduleButtons.size(); ++i)
    {
        auto& button = moduleButtons[i];
        // Every switch starts at OFF here; refreshModuleTexts rewrites it once the button is
        // attached.
        button.setButtonText(switchText(switchModule(i).label, false));
        button.setClickingTogglesState(true);
        button.setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
        button.setColour(juce::TextButton::buttonOnColourId, theme::accentData);
        button.setColour(juce::TextButton::textColourOffId, theme::textScale);
        button.setColour(juce::TextButton::textColourOnId, theme::onInverted);
        addAndMakeVisible(button);
    }

    outputLabel.setText(type::caps("Output"), juce::dontSendNotification);
    outputLabel.setJustificationType(juce::Justification::centredRight);
    outputLabel.setFont(type::label(type::caption, type::capsTracking));
    outputLabel.setColour(juce::Label::textColourId, theme::textScale);
    addAndMakeVisible(outputLabel);

    outputSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    outputSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, sliderTextBoxWidth,
                                 sliderTextBoxHeight);
    outputSlider.setTextValueSuffix(" dB");
    outputSlider.setColour(juce::Slider::thumbColourId, theme::textScale);
    addAndMakeVisible(outputSlider);

    bypassButton.setButtonText("Bypass");
    bypassButton.setClickingTogglesState(true);
    bypassButton.setColour(juce::TextButton::buttonOnColourId, theme::stateAlert);
    bypassButton.setColour(juce::TextButton::textColourOnId, theme::onInverted);
    addAndMakeVisible(bypassButton);
}

void CommonStatusBar::attachControls()
{
    using Attachments = juce::AudioProcessorValueTreeState;
    auto& tree = processor.parameters;
    // Each button binds the enabled parameter of the module at its own enum index through
    // switchModule.
    for (size_t i = 0; i < moduleButtons.size(); ++i)
        moduleAttachments[i] = std::make_unique<Attachments::ButtonAttachment>(
            tree, switchModule(i).enabled->getParamID(), moduleButtons[i]);
    outputAttachment = std::make_unique<Attachments::SliderAttachment>(
        tree, tavelorn::params::outputGain.getParamID(), outputSlider);
    bypassAttachment = std::make_unique<Attachments::ButtonAttachment>(
        tree, tavelorn::params::bypass.getParamID(), bypassButton);
}

void CommonStatusBar::clockTick()
{
    refresh(juce::Time::getMillisecondCounter());
}

void CommonStatusBar::refresh(juce::uint32 nowMs)
{
    refreshModuleTexts();
    refreshClipChip(nowMs);
}

void CommonStatusBar::refreshModuleTexts()
{
    // A button repaints itself only when its text really changes.
    for (const auto module : {sub, harm, sat, eq})
        moduleButtons[module].setButtonText(
            switchText(switchModule(module).label, moduleButtons[module].getToggleState()));
    // COMP and WIDE carry an engine reading when active; the other four only report ON or OFF.
    moduleButtons[comp].setButtonText(
        compText(moduleButtons[comp].getToggleState(), processor.compEngine.snapshot()));
    moduleButtons[wide].setButtonText(
        wideText(moduleButtons[wide].getToggleState(), processor.wideEngine.snapshot()));
}

void CommonStatusBar::refreshClipChip(juce::uint32 nowMs)
{
    // The counter is compared as a signed value, as the hold time was stored.
    const int now = static_cast<int>(nowMs);
    if (processor.consumeClipFlag())
        clipUntilMs = now + kui::clipHoldMs;
    const bool showing = now < clipUntilMs;
    // Repaints only the chip's area, and only when it turns on or off, so a steady state costs no
    // repaint.
    if (showing != clipShowing)
    {
        clipShowing = showing;
        repaint(clipBounds);
    }
}

juce::String CommonStatusBar::compText(bool on, const tavelorn::sub::CompEngine::Snapshot& snapshot)
{
    if (!on)
        return switchText("COMP", false);
    // Switched on but not active: plain "COMP ON" instead of a gain reading.
    if (!snapshot.active)
        return switchText("COMP", true);
    return "COMP " + signedOneDecimal(snapshot.gainDb);
}

juce::String CommonStatusBar::wideText(bool on,
                                       const tavelorn::wide::WideEngine::Snapshot& snapshot)
{
    if (!on)
        return switchText("WIDE", false);
    if (!snapshot.active)
        return switchText("WIDE", true);
    // Correlation with two decimals, e.g. 0.834 reads "WIDE 0.83".
    return "WIDE " + juce::String(snapshot.correlation, 2);
}

int CommonStatusBar::outputSliderWidth(int remainingWidth)
{
    // Holds back sliderLabelAllowance, then clamps: 300 remaining gives 200, 150 gives the minimum
    // 120, and 400 gives the maximum 250.
    return std::min(maxSliderWidth,
                    std::max(minSliderWidth, remainingWidth - sliderLabelAllowance));
}

CommonStatusBar::OutputRow CommonStatusBar::outputRow(int remainingWidth)
{
    const int slider = outputSliderWidth(remainingWidth);
    // With 300 remaining, the slider takes 200, and 56 for the caption plus 44 for the chip make
    // exactly 300, so all three fit. With 200 remaining, 120 + 56 + 44 does not fit, so the
    // caption is dropped: chip 44, slider 156.
    if (slider + outputLabelWidth + clipChipWidth <= remainingWidth)
        return {slider, outputLabelWidth, clipChipWidth};
    // The clip warning must stay visible at every width.
    const int clip = std::clamp(remainingWidth, 0, clipChipWidth);
    return {remainingWidth - clip, 0, clip};
}

void CommonStatusBar::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceBar);
    g.setColour(theme::surfaceInset);
    // One-pixel line along the bottom edge.
    g.fillRect(getLocalBounds().removeFromBottom(1));
    if (clipShowing)
        TavelornLookAndFeel::drawInvertedChip(g, clipBounds, "Clip");
}

void CommonStatusBar::resized()
{
    auto row = getLocalBounds().reduced(barInsetX, barInsetY);
    titleLabel.setBounds(row.removeFromLeft(titleWidth));
    versionLabel.setBounds(row.removeFromLeft(versionWidth));
    for (const auto& slot : switchSlots)
    {
        row.removeFromLeft(slot.gapBefore);
        moduleButtons[slot.module].setBounds(
            row.removeFromLeft(slot.width).reduced(0, controlInsetY));
    }

    // Bypass and the output row are cut from the right of whatever the switches left.
    bypassButton.setBounds(row.removeFromRight(bypassWidth).reduced(0, controlInsetY));
    row.removeFromRight(bypassGap);
    const auto widths = outputRow(row.getWidth());
    // Too narrow for a track: a bar that still drags and shows its value.
    outputSlider.setSliderStyle(widths.slider < minTrackSliderWidth
                                    ? juce::Slider::LinearBar
                                    : juce::Slider::LinearHorizontal);
    outputSlider.setBounds(row.removeFromRight(widths.slider));
    // Hidden when the narrow case gave the caption no width.
    outputLabel.setVisible(widths.label > 0);
    outputLabel.setBounds(row.removeFromRight(widths.label));
    // Only a rectangle: paint draws the chip itself, inset inside its slot.
    clipBounds = row.removeFromRight(widths.clip).reduced(clipChipInsetX, clipChipInsetY);
}

} // namespace tavelorn::ui
