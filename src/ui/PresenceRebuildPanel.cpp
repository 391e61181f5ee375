#include "ui/PresenceRebuildPanel.h"

namespace tavelorn::ui
{
PresenceRebuildPanel::PresenceRebuildPanel(TavelornAudioProcessor&)
{
}

} // namespace tavelorn::ui
