/*
 * Drives the processor as a host would: parameters set in plain units, a bus layout requested,
 * blocks filled with sines and run with no MIDI. Callers call prepareToPlay themselves before
 * process.
 */
#include "support/ProcessorHarness.h"

#include <cmath>

namespace tavelorn::test
{
void setPlain(TavelornAudioProcessor& processor, const juce::ParameterID& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter(id.getParamID());
    jassert(parameter != nullptr);
    // Mapped to the 0..1 range first; the notifying setter lets listeners and attachments see the
    // change as a host's would.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

bool useLayout(TavelornAudioProcessor& processor, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    // The same set for input and output; the result is whether the processor accepted the layout.
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return processor.setBusesLayout(layout);
}

void fillSine(juce::AudioBuffer<float>& buffer, double sampleRate, double hz, float peak,
              int startSample)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Phase comes from the absolute index startSample + i, so advancing startSample by the
            // block length continues the sine without a jump; channel c adds c·π/2.
            const double phase = juce::MathConstants<double>::twoPi * hz *
                                     static_cast<double>(startSample + i) / sampleRate +
                                 juce::MathConstants<double>::halfPi * c;
            buffer.setSample(c, i, peak * static_cast<float>(std::sin(phase)));
        }
}

void process(TavelornAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

} // namespace tavelorn::test
