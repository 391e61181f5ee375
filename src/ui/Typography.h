#pragma once

#include <juce_graphics/juce_graphics.h>

// The two embedded typefaces: Archivo Condensed Bold for labels (captions, titles, buttons,
// chips) and Archivo Medium for values (numbers, readouts, combo boxes, menus).
namespace tavelorn::ui::type
{
// The type scale: every text's height, named by what the text is.
/** Axis ticks, labels inside plots, the version. */
inline constexpr float annotation = 8.5f;
/** Secondary lines, hints, small captions, note names. */
inline constexpr float detail = 9.5f;
/** The title on a group's outline. */
inline constexpr float groupTitle = 10.0f;
/** Control captions, button texts, chips, the chain row. */
inline constexpr float caption = 10.5f;
/** Main readouts and the values in boxes and sliders. */
inline constexpr float readout = 11.5f;
/** An empty view's message, menus, the monitor's status line. */
inline constexpr float message = 12.5f;
/** The plug-in's name. */
inline constexpr float title = 16.0f;

// Extra kerning of the label face: captions and buttons, the monitor's small captions, and
// titles.
inline constexpr float capsTracking = 0.14f;
inline constexpr float tightTracking = 0.1f;
inline constexpr float wideTracking = 0.2f;

/** Message thread. A label font of the given height; kerning is an extra kerning factor. */
juce::Font label(float height, float kerning = 0.0f);

/** Message thread. A value font of the given height. */
juce::Font value(float height, float kerning = 0.0f);

/** Every caption, button text, group title and chip text passes through this. */
juce::String caps(juce::StringRef text);

/** Whether the embedded typefaces loaded (false means the framework's default face is used). */
bool embeddedTypefacesLoaded();

} // namespace tavelorn::ui::type
