#pragma once

#include <string>
#include <vector>

namespace tavelorn::test
{
/** A WAV file's audio mixed down to one channel. Empty (sampleRate 0) when the file could not
    be read. */
struct MonoWav
{
    double sampleRate = 0.0;
    std::vector<float> samples;

    bool valid() const { return sampleRate > 0.0 && !samples.empty(); }
};

/** Reads a whole WAV file and averages its channels. */
MonoWav readMonoWav(const std::string& path);

} // namespace tavelorn::test
