#pragma once

#include "sub/CompEngine.h"
#include "wide/WideEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The strip across the top of both tabs: title and version, one switch per module that
    also reports the module's state, the output gain, bypass and a chip that lights for a
    moment after the output clipped. Polls the processor at 10 Hz. Message thread only. */
class CommonStatusBar : public juce::Component
{
public:
    /** The module switches in array order (the bar shows SAT before EQ). */
    enum Module
    {
        sub = 0,
        harm,
        eq,
        sat,
        comp,
        wide,
        moduleCount
    };

    explicit CommonStatusBar(TavelornAudioProcessor& processor);
    ~CommonStatusBar() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** The 10 Hz tick of the editor's clock: refresh() at the time now. */
    void clockTick();
    /** One refresh as the clock does it, at the given millisecond-counter time: rewrites the
        module texts and shows or hides the clip chip. */
    void refresh(juce::uint32 nowMs);

    juce::TextButton& getModuleButton(Module module)
    {
        return moduleButtons[static_cast<size_t>(module)];
    }
    juce::TextButton& getBypassButton() { return bypassButton; }
    juce::Slider& getOutputSlider() { return outputSlider; }
    const juce::Label& getOutputLabel() const { return outputLabel; }
    const juce::Label& getTitleLabel() const { return titleLabel; }
    const juce::Label& getVersionLabel() const { return versionLabel; }
    bool isClipShowing() const { return clipShowing; }
    juce::Rectangle<int> getClipBounds() const { return clipBounds; }

    /** "COMP OFF", "COMP ON" while the compressor leaves the gain alone, else the applied gain
        with its own sign and one decimal ("COMP +2.4", "COMP -1.3"). */
    static juce::String compText(bool on, const tavelorn::sub::CompEngine::Snapshot& snapshot);
    /** "WIDE OFF", "WIDE ON" while the widener is idle, else the output correlation with two
        decimals ("WIDE 0.83"). */
    static juce::String wideText(bool on, const tavelorn::wide::WideEngine::Snapshot& snapshot);
    /** Width of the output slider given the width left after bypass and its gap. */
    static int outputSliderWidth(int remainingWidth);

    /** Widths of the output row right to left of the bypass button: slider, caption, clip chip. */
    struct OutputRow
    {
        int slider = 0;
        int label = 0;
        int clip = 0;
    };
    /** The output row in the width left after bypass and its gap. Where slider, caption and chip
        all fit, the slider takes its share first; on a narrower bar the clip chip keeps its width,
        the caption goes, and the slider takes the rest. */
    static OutputRow outputRow(int remainingWidth);
    /** A slider narrower than this shows as a bar with the value on it. */
    static constexpr int minTrackSliderWidth = 120;

private:
    void styleControls();
    void attachControls();
    void refreshModuleTexts();
    void refreshClipChip(juce::uint32 nowMs);

    TavelornAudioProcessor& processor;
    juce::Label titleLabel;
    juce::Label versionLabel;
    juce::Label outputLabel;
    std::array<juce::TextButton, moduleCount> moduleButtons;
    juce::Slider outputSlider;
    juce::TextButton bypassButton;
    // Declared after the controls so they are destroyed first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, moduleCount>
        moduleAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    int clipUntilMs = 0;
    bool clipShowing = false;
    juce::Rectangle<int> clipBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CommonStatusBar)
};

} // namespace tavelorn::ui
