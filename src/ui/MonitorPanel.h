#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Monitor tab's upper area. For now it only holds the editor's UI-scale choice and the
    largest scale the screen allows; the spectrum, note map, waveform strip and their controls
    arrive with the monitor views. Message thread only. */
class MonitorPanel : public juce::Component
{
public:
    explicit MonitorPanel(TavelornAudioProcessor& processor);

    /** Shows the scale (100, 125, 150 or 200) as the chosen one, without notifying. */
    void setUiScalePct(int pct);
    /** Offers exactly the scales not above pct. */
    void setMaxScalePct(int pct);

    int getShownUiScalePct() const { return shownUiScalePct; }
    int getMaxScalePct() const { return maxScalePct; }

    /** Called with the scale in percent when the user picks one; set by the editor. */
    std::function<void(int)> onUiScaleChanged;

private:
    int shownUiScalePct = 100;
    int maxScalePct = 200;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MonitorPanel)
};

} // namespace tavelorn::ui
