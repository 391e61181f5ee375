/*
 * Shows the processing chain as a row: IN, the fixed SUB slot, the movable slots with a pair of
 * move buttons each, and OUT, joined by arrow labels. The order lives in the processor as a
 * string: refresh and moveSlot both parse it, and movable slot i shows entry i+1 of the parsed
 * order. A move swaps two neighbouring entries, writes the string back and refreshes. Modules
 * whose switch is off are drawn dimmed. The row changes only when refresh runs, which the
 * constructor and each move call.
 */
#include "ui/ChainRow.h"

#include "ChainOrder.h"
#include "ModuleTable.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <utility>

namespace tavelorn::ui
{
namespace
{
// Left to right.
constexpr int chainLabelWidth = 52;
constexpr int inLabelWidth = 22;
constexpr int arrowWidth = 14;
constexpr int subSlotWidth = 40;
constexpr int slotButtonWidth = 15;
constexpr int slotLabelWidth = 44;
constexpr int outLabelWidth = 26;
constexpr int subSlotInsetY = 1;
constexpr int slotButtonInsetY = 2;

const juce::String arrowText = ">";
} // namespace

ChainRow::ChainRow(TavelornAudioProcessor& owner)
    : processor(owner)
{
    // Each label gets the shared caption font, centred text and no border; only the chain label is
    // then realigned to the left.
    addRowLabel(chainLabel, type::caps("Chain"), theme::textParam);
    chainLabel.setJustificationType(juce::Justification::centredLeft);
    addRowLabel(inLabel, "IN", theme::textMuted);
    addRowLabel(outLabel, "OUT", theme::textMuted);
    for (auto& arrow : arrows)
        addRowLabel(arrow, arrowText, theme::textMuted);
    addRowLabel(subSlotLabel, type::caps(modules::module(state::module::sub).key),
                theme::textParam);
    for (int i = 0; i < movableSlots; ++i)
        buildSlot(i);
    refresh();
}

void ChainRow::addRowLabel(juce::Label& label, const juce::String& text, juce::Colour colour)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(type::label(type::caption, type::capsTracking));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, colour);
    // The row's cells are only as wide as their text.
    label.setBorderSize({});
    addAndMakeVisible(label);
}

void ChainRow::buildSlot(int slot)
{
    const auto u = static_cast<size_t>(slot);
    addRowLabel(slotLabels[u], {}, theme::textScale);
    for (auto* button : {&slotLeftButtons[u], &slotRightButtons[u]})
    {
        button->setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
        button->setColour(juce::TextButton::textColourOffId, theme::textScale);
        addAndMakeVisible(*button);
    }
    slotLeftButtons[u].setButtonText("<");
    slotRightButtons[u].setButtonText(">");
    // The lambdas capture the slot position, not a module; the module is looked up in the current
    // order at click time.
    slotLeftButtons[u].onClick = [this, slot] { moveSlot(slot, -1); };
    slotRightButtons[u].onClick = [this, slot] { moveSlot(slot, +1); };
}

bool ChainRow::moduleOn(int chainModule) const
{
    const auto* value = processor.parameters.getRawParameterValue(
        modules::module(chainModule).enabled->getParamID());
    // A parameter missing from the tree is read as 0.0.
    return params::isOn(value != nullptr ? value->load() : 0.0f);
}

void ChainRow::refresh()
{
    const auto order = state::parseChainOrder(processor.chainOrderString());
    for (int i = 0; i < movableSlots; ++i)
    {
        const auto u = static_cast<size_t>(i);
        // Entry 0 of the order is not a movable slot; slot i shows entry i+1.
        const int id = order[u + 1];
        slotLabels[u].setText(type::caps(state::chainModuleId(id)), juce::dontSendNotification);
        slotLabels[u].setAlpha(moduleOn(id) ? 1.0f : k::ui::offModuleSlotAlpha);
        // The first slot cannot move left and the last cannot move right.
        slotLeftButtons[u].setEnabled(i > 0);
        slotRightButtons[u].setEnabled(i < movableSlots - 1);
    }
    subSlotLabel.setAlpha(moduleOn(state::module::sub) ? 1.0f : k::ui::offModuleSlotAlpha);
}

void ChainRow::moveSlot(int slot, int direction)
{
    auto order = state::parseChainOrder(processor.chainOrderString());
    // Example: slot 0 moving -1 gives a = 1 and b = 0, which is rejected; moving +1 swaps entries
    // 1 and 2.
    const int a = slot + 1;
    const int b = a + direction;
    if (a < 1 || a > movableSlots || b < 1 || b > movableSlots)
        return;
    std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
    // The processor gets the new order before refresh re-reads it, so the labels show the stored
    // order.
    processor.setChainOrder(state::chainOrderToString(order));
    refresh();
}

void ChainRow::resized()
{
    auto row = getLocalBounds();
    size_t arrow = 0;
    // Each call takes the next arrow label, so the arrows are placed in layout order between the
    // cells.
    const auto placeArrow = [&] { arrows[arrow++].setBounds(row.removeFromLeft(arrowWidth)); };
    chainLabel.setBounds(row.removeFromLeft(chainLabelWidth));
    inLabel.setBounds(row.removeFromLeft(inLabelWidth));
    placeArrow();
    // Only the SUB label is inset vertically; the movable slots' labels keep the full row height.
    subSlotLabel.setBounds(row.removeFromLeft(subSlotWidth).reduced(0, subSlotInsetY));
    placeArrow();
    for (size_t i = 0; i < slotLabels.size(); ++i)
    {
        slotLeftButtons[i].setBounds(
            row.removeFromLeft(slotButtonWidth).reduced(0, slotButtonInsetY));
        slotLabels[i].setBounds(row.removeFromLeft(slotLabelWidth));
        slotRightButtons[i].setBounds(
            row.removeFromLeft(slotButtonWidth).reduced(0, slotButtonInsetY));
        placeArrow();
    }
    outLabel.setBounds(row.removeFromLeft(outLabelWidth));
}

} // namespace tavelorn::ui
