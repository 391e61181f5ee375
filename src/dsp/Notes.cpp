/*
 * Maps between frequency and equal-tempered MIDI note numbers, with A4 = 440 Hz = 69 and 12 notes
 * per doubling, and names notes.
 */
#include "Notes.h"

#include <array>
#include <cmath>

namespace tavelorn::dsp
{
float freqToMidi(float hz)
{
    return 69.0f + 12.0f * std::log2(hz / 440.0f);
}

float midiToFreq(float midi)
{
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}

std::string midiNoteName(int note, int octaveOffset)
{
    static constexpr std::array<const char*, 12> names{"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
    if (note < 0)
        return "-";
    // Note 33 gives names[9], "A", and octave 33 / 12 - 1 = 1, so "A1".
    return std::string(names[static_cast<size_t>(note % 12)]) +
           std::to_string(note / 12 + octaveOffset - 1);
}

} // namespace tavelorn::dsp
