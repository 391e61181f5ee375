#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Setup tab's chain row: IN, SUB, the five movable modules each between a "<" and a ">",
    then OUT. Shows the requested chain order, dims the modules that are off, and hands a move
    to the processor at once. Message thread only. */
class ChainRow : public juce::Component
{
public:
    static constexpr int movableSlots = 5;

    explicit ChainRow(TavelornAudioProcessor& processor);

    /** Shows the requested chain order in the slot labels, dims modules that are off. */
    void refresh();
    /** Moves slot (0 ... 4) one place left (-1) or right (+1) and hands the order to the
        processor at once; moves past either end do nothing. */
    void moveSlot(int slot, int direction);

    void resized() override;

    juce::Label& getSlotLabel(int slot) { return slotLabels[static_cast<size_t>(slot)]; }
    juce::Label& getSubSlotLabel() { return subSlotLabel; }
    juce::TextButton& getSlotLeftButton(int slot)
    {
        return slotLeftButtons[static_cast<size_t>(slot)];
    }
    juce::TextButton& getSlotRightButton(int slot)
    {
        return slotRightButtons[static_cast<size_t>(slot)];
    }

private:
    void addRowLabel(juce::Label&, const juce::String& text, juce::Colour colour);
    void buildSlot(int slot);
    bool moduleOn(int chainModule) const;

    TavelornAudioProcessor& processor;
    juce::Label chainLabel;
    juce::Label inLabel;
    juce::Label outLabel;
    std::array<juce::Label, movableSlots + 2> arrows;
    juce::Label subSlotLabel;
    std::array<juce::Label, movableSlots> slotLabels;
    std::array<juce::TextButton, movableSlots> slotLeftButtons;
    std::array<juce::TextButton, movableSlots> slotRightButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChainRow)
};

} // namespace tavelorn::ui
