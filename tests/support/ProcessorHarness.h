#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavelorn::test
{
/** Sets a parameter to a plain (unnormalised) value the way a host does. */
void setPlain(TavelornAudioProcessor& processor, const juce::ParameterID& id, float plainValue);

/** Asks the processor for a channel layout, as a host does before prepareToPlay. */
bool useLayout(TavelornAudioProcessor& processor, const juce::AudioChannelSet& set);

/** Fills every channel with a sine of the given frequency and peak, channel c phase-shifted
    by c quarter turns so that channels differ. */
void fillSine(juce::AudioBuffer<float>& buffer, double sampleRate, double hz, float peak,
              int startSample = 0);

/** Runs one block through the processor with an empty MIDI buffer. */
void process(TavelornAudioProcessor& processor, juce::AudioBuffer<float>& buffer);

} // namespace tavelorn::test
