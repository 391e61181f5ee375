// Plays a stereo file into two JACK ports and records two others, for the end-to-end runs of
// the standalone app and of the LV2 in jalv:
//
//   TavelornJackPlayRecord IN OUT PLAY_PORT_1 PLAY_PORT_2 RECORD_PORT_1 RECORD_PORT_2 SECONDS
//
// IN (stereo, at the server's rate) goes to the PLAY ports and SECONDS of the RECORD ports go
// to OUT (32-bit float). The test servers are not real-time, so on a busy machine a period
// can miss its deadline and the audio gets gaps. After a short real-time pre-roll of silence
// (the client under test is processing by then) the server is switched to freewheeling for
// the run: each period then waits for every client to finish, so a busy machine slows the
// run down but can never drop a period.
//
// Exit status 0 when OUT was written, 1 when the run failed, 2 on bad arguments or files.
#include "AudioFiles.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
constexpr double preRollSeconds = 0.5;
constexpr auto startTimeout = std::chrono::seconds(20);
constexpr auto runTimeout = std::chrono::seconds(240);

struct Session
{
    tavelorn::e2e::Audio input;
    juce::AudioBuffer<float> recording;
    jack_port_t* playPorts[2] = {};
    jack_port_t* recordPorts[2] = {};
    std::atomic<bool> playing{false};
    std::atomic<bool> finished{false};
    std::atomic<long long> silentFrames{0}; // frames processed before playing began
    long long position = 0;                 // written by the process callback only
};

void playAndRecord(Session& s, jack_nframes_t frames)
{
    const long long inputLength = s.input.samples.getNumSamples();
    const long long recordLength = s.recording.getNumSamples();
    for (int c = 0; c < 2; ++c)
    {
        auto* out = static_cast<float*>(jack_port_get_buffer(s.playPorts[c], frames));
        const auto* in = static_cast<const float*>(jack_port_get_buffer(s.recordPorts[c], frames));
        const float* source = s.input.samples.getReadPointer(c);
        float* destination = s.recording.getWritePointer(c);
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const long long at = s.position + i;
            out[i] = at < inputLength ? source[at] : 0.0f;
            if (at < recordLength)
                destination[at] = in[i];
        }
    }
    s.position += frames;
    if (s.position >= recordLength)
        s.finished.store(true);
}

int process(jack_nframes_t frames, void* arg)
{
    auto& s = *static_cast<Session*>(arg);
    if (s.playing.load() && !s.finished.load())
    {
        playAndRecord(s, frames);
        return 0;
    }
    for (auto* port : s.playPorts)
        std::fill_n(static_cast<float*>(jack_port_get_buffer(port, frames)), frames, 0.0f);
    if (!s.playing.load())
        s.silentFrames.fetch_add(frames);
    return 0;
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool registerAndConnect(jack_client_t* client, Session& s, char** portNames)
{
    const char* playNames[2] = {"out_1", "out_2"};
    const char* recordNames[2] = {"in_1", "in_2"};
    for (int c = 0; c < 2; ++c)
    {
        s.playPorts[c] =
            jack_port_register(client, playNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        s.recordPorts[c] =
            jack_port_register(client, recordNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (s.playPorts[c] == nullptr || s.recordPorts[c] == nullptr)
            return false;
    }
    if (jack_set_process_callback(client, process, &s) != 0 || jack_activate(client) != 0)
        return false;
    for (int c = 0; c < 2; ++c)
    {
        if (jack_connect(client, jack_port_name(s.playPorts[c]), portNames[c]) != 0 ||
            jack_connect(client, portNames[2 + c], jack_port_name(s.recordPorts[c])) != 0)
        {
            std::cerr << "cannot connect to " << portNames[c] << " / " << portNames[2 + c] << "\n";
            return false;
        }
    }
    return true;
}

int run(jack_client_t* client, Session& s, char** portNames)
{
    if (!registerAndConnect(client, s, portNames))
        return 1;
    const auto preRollFrames = static_cast<long long>(preRollSeconds * s.input.rate);
    if (!waitFor([&] { return s.silentFrames.load() >= preRollFrames; }, startTimeout))
    {
        std::cerr << "the server did not run the pre-roll\n";
        return 1;
    }
    if (jack_set_freewheel(client, 1) != 0)
    {
        std::cerr << "cannot switch the server to freewheeling\n";
        return 1;
    }
    s.playing.store(true);
    const bool done = waitFor([&] { return s.finished.load(); }, runTimeout);
    jack_set_freewheel(client, 0);
    jack_deactivate(client);
    if (!done)
        std::cerr << "the run did not finish in time\n";
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        std::cerr << "usage: TavelornJackPlayRecord IN OUT PLAY_1 PLAY_2 RECORD_1 RECORD_2 "
                     "SECONDS\n";
        return 2;
    }
    Session s;
    if (!tavelorn::e2e::read(argv[1], s.input) || s.input.samples.getNumChannels() != 2)
    {
        std::cerr << "the input must be a stereo file\n";
        return 2;
    }
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tavelorn-player", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::cerr << "cannot connect to the JACK server (status " << status << ")\n";
        return 1;
    }
    const double rate = jack_get_sample_rate(client);
    if (rate != s.input.rate)
    {
        std::cerr << "the server runs at " << rate << " Hz, the input is " << s.input.rate
                  << " Hz\n";
        jack_client_close(client);
        return 2;
    }
    const double seconds = juce::String(argv[7]).getDoubleValue();
    s.recording.setSize(2, std::max(1, static_cast<int>(seconds * rate)));
    s.recording.clear();

    const int result = run(client, s, argv + 3);
    jack_client_close(client);
    if (result != 0)
        return result;
    return tavelorn::e2e::write(argv[2], s.recording, rate) ? 0 : 2;
}
