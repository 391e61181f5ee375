#include "ui/SubSupportPanel.h"

namespace tavelorn::ui
{
SubSupportPanel::SubSupportPanel(TavelornAudioProcessor&)
{
}

} // namespace tavelorn::ui
