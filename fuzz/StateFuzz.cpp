#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
// One processor for the whole run, as a host keeps one instance and loads preset after
// preset into it; the message manager is there for its timers.
struct Host
{
    juce::ScopedJuceInitialiser_GUI framework;
    TavelornAudioProcessor processor;
    Host() { processor.prepareToPlay(48000.0, 64); }
};

Host& host()
{
    static Host instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& processor = host().processor;
    processor.setStateInformation(data, static_cast<int>(size));
    // What was loaded must save again and play.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    return 0;
}
