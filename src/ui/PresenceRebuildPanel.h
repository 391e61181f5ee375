#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The capture and correction area under the monitor panel. Recording, analysis and the
    learned correction arrive with the capture panel; until then it shows the bare surface.
    Message thread only. */
class PresenceRebuildPanel : public juce::Component
{
public:
    explicit PresenceRebuildPanel(TavelornAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresenceRebuildPanel)
};

} // namespace tavelorn::ui
