#pragma once

#include <juce_graphics/juce_graphics.h>

// The two embedded typefaces: Archivo Condensed Bold for labels (captions, titles, buttons,
// chips) and Archivo Medium for values (numbers, readouts, combo boxes, menus).
namespace tavelorn::ui::type
{
/** Message thread. A label font of the given height; kerning is an extra kerning factor. */
juce::Font label(float height, float kerning = 0.0f);

/** Message thread. A value font of the given height. */
juce::Font value(float height, float kerning = 0.0f);

/** Every caption, button text, group title and chip text passes through this. */
juce::String caps(juce::StringRef text);

/** Whether the embedded typefaces loaded (false means the framework's default face is used). */
bool embeddedTypefacesLoaded();

} // namespace tavelorn::ui::type
