#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Setup tab's area. Its sub, harmonics, saturator, presence and widener sections
    arrive with the setup panel; until then the tab shows the bare surface. Message thread
    only. */
class SubSupportPanel : public juce::Component
{
public:
    explicit SubSupportPanel(TavelornAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubSupportPanel)
};

} // namespace tavelorn::ui
