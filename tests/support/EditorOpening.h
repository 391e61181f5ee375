#pragma once

#include "PluginEditor.h"
#include "ui/Tab.h"

#include <memory>

namespace tavelorn::test
{
/** Opens the processor's editor in a window of the editor's full logical size (900 x 1176,
    as a host that kept a full-size window would), at a UI scale and on a tab, visible so
    that its repaints are asked for. */
inline std::unique_ptr<TavelornAudioProcessorEditor>
openFullSizeEditor(TavelornAudioProcessor& processor, int scalePct, ui::Tab tab)
{
    processor.parameters.state.setProperty("uiWindowW", 900, nullptr);
    processor.parameters.state.setProperty("uiWindowH", 1176, nullptr);
    auto editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    editor->setUiScale(scalePct);
    editor->selectTab(tab);
    editor->setVisible(true);
    return editor;
}

} // namespace tavelorn::test
