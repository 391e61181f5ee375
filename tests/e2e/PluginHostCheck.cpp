// A minimal offline host: loads the built VST3 or LV2 plug-in through the framework's own
// plug-in hosting, sets parameters through the host API and renders a WAV file, so the
// end-to-end test can compare what a real host gets with what the command-line tool renders.
//
//   TavelornHostCheck FORMAT PLUGIN IN.wav OUT.wav [--block N] [--set NAME=NORMALISED ...]
//
// FORMAT is VST3 or LV2; PLUGIN is the VST3 bundle path or the LV2 URI. Parameters are
// found by their display name and set as a host does, with normalised values.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <memory>

namespace
{
struct Job
{
    juce::String format;
    juce::String plugin;
    juce::File input;
    juce::File output;
    int blockSize = 512;
    juce::StringPairArray settings; // display name -> normalised value
};

bool parse(const juce::StringArray& args, Job& job)
{
    if (args.size() < 4)
        return false;
    job.format = args[0];
    job.plugin = args[1];
    job.input = juce::File::getCurrentWorkingDirectory().getChildFile(args[2]);
    job.output = juce::File::getCurrentWorkingDirectory().getChildFile(args[3]);
    for (int i = 4; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--block")
            job.blockSize = args[i + 1].getIntValue();
        else if (args[i] == "--set")
            job.settings.set(args[i + 1].upToLastOccurrenceOf("=", false, false),
                             args[i + 1].fromLastOccurrenceOf("=", false, false));
        else
            return false;
    }
    return job.blockSize > 0;
}

std::unique_ptr<juce::AudioPluginInstance> load(const Job& job, double rate)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != job.format)
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, job.plugin);
        if (found.isEmpty())
        {
            std::cerr << "no " << job.format << " plug-in found at " << job.plugin << "\n";
            return {};
        }
        juce::String error;
        auto instance = formats.createPluginInstance(*found[0], rate, job.blockSize, error);
        if (instance == nullptr)
            std::cerr << "loading failed: " << error << "\n";
        return instance;
    }
    std::cerr << "unknown format " << job.format << "\n";
    return {};
}

bool applySettings(juce::AudioPluginInstance& instance, const juce::StringPairArray& settings)
{
    for (const auto& name : settings.getAllKeys())
    {
        juce::AudioProcessorParameter* match = nullptr;
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(100) == name)
                match = parameter;
        if (match == nullptr)
        {
            std::cerr << "the plug-in has no parameter named " << name << "\n";
            return false;
        }
        match->setValueNotifyingHost(settings[name].getFloatValue());
    }
    return true;
}

void processAll(juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(),
                                       start, n);
        instance.processBlock(block, midi);
    }
}

int run(const Job& job)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(job.input.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels != 2)
    {
        std::cerr << "the input must be a stereo WAV file\n";
        return 1;
    }
    juce::AudioBuffer<float> audio(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);

    auto instance = load(job, reader->sampleRate);
    if (instance == nullptr)
        return 1;
    instance->enableAllBuses();
    if (!applySettings(*instance, job.settings))
        return 1;

    // A host's parameter changes reach the plug-in with its next block. One silent block
    // delivers them; preparing again then starts the render from a fresh state with the
    // settings in place, as a host that restores a session does.
    instance->prepareToPlay(reader->sampleRate, job.blockSize);
    juce::AudioBuffer<float> silence(2, job.blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    instance->processBlock(silence, midi);
    instance->releaseResources();
    instance->prepareToPlay(reader->sampleRate, job.blockSize);

    processAll(*instance, audio, job.blockSize);
    instance->releaseResources();

    job.output.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(job.output);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), reader->sampleRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return 1;
    stream.release();
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        return 1;
    std::cout << job.format << ": rendered " << audio.getNumSamples() << " samples through "
              << instance->getName() << " with " << job.settings.size() << " settings\n";
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    Job job;
    if (!parse(args, job))
    {
        std::cerr << "usage: TavelornHostCheck VST3|LV2 PLUGIN IN.wav OUT.wav [--block N] "
                     "[--set NAME=NORMALISED ...]\n";
        return 2;
    }
    return run(job);
}
