#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's palette: greyscale on a warm dark base, with teal as the only hue. Every panel
// takes its colours from here. Several roles share a value and stay separate names, so a role
// can change without touching the others.
namespace tavelorn::ui::theme
{
inline const juce::Colour accent{0xFF33CCC2};
inline const juce::Colour surfaceField{0xFF151514};
inline const juce::Colour surfaceBar{0xFF1C1C1A};
inline const juce::Colour surfaceInset{0xFF0D0D0D};
inline const juce::Colour surfaceControl{0xFF242422};
inline const juce::Colour surfaceTabOn{0xFF242422};
inline const juce::Colour hairline{0xFF33322E};
inline const juce::Colour gridLine{0xFF242422};
inline const juce::Colour tickArc{0xFF4A4842};
inline const juce::Colour stripeA{0xFF151514};
inline const juce::Colour stripeB{0xFF1C1C1A};
inline const juce::Colour textTitle{0xFFD8D2BD};
inline const juce::Colour textParam{0xFFEAE7DE};
inline const juce::Colour textScale{0xFF9A948A};
inline const juce::Colour textMuted{0xFF6B675D};
inline const juce::Colour onInverted{0xFF151514};
inline const juce::Colour accentData{0xFF33CCC2};
inline const juce::Colour dataSource{0xFF9A948A};
inline const juce::Colour dataOutput{0xFFFFFFFF};
inline const juce::Colour dataReference{0xFF6B675D};
inline const juce::Colour stateAlert{0xFFFFFFFF};
inline const juce::Colour stateAlertDim{0xFF33322E};
inline const juce::Colour focusRing{0xFF6B675D};
inline const juce::Colour zoneTooLow{0xFFEAE7DE};
inline const juce::Colour zoneOctaveDown{0xFF9A948A};
inline const juce::Colour zoneDirectSub{0xFF6B675D};
inline const juce::Colour zoneOutOfScope{0xFF33322E};
inline const juce::Colour corrOver{0xFFEAE7DE};
inline const juce::Colour corrBoost{0xFF9A948A};
inline const juce::Colour corrOk{0xFF6B675D};
inline const juce::Colour envLow{0xFFEAE7DE};
inline const juce::Colour envMid{0xFF9A948A};
inline const juce::Colour envHigh{0xFF6B675D};
} // namespace tavelorn::ui::theme
