#include "ui/MonitorPanel.h"

#include "ui/EditorGeometry.h"

namespace tavelorn::ui
{
MonitorPanel::MonitorPanel(TavelornAudioProcessor&)
{
}

void MonitorPanel::setUiScalePct(int pct)
{
    if (geometry::isScaleStep(pct))
        shownUiScalePct = pct;
}

void MonitorPanel::setMaxScalePct(int pct)
{
    maxScalePct = pct;
}

} // namespace tavelorn::ui
