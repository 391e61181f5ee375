#pragma once

#include <string>

namespace tavelorn::dsp
{
/** Any thread: the fractional MIDI note of a frequency (A4 = 440 Hz = 69). hz must be > 0. */
float freqToMidi(float hz);

/** Any thread: the frequency of a fractional MIDI note. */
float midiToFreq(float midi);

/** Any thread: "-" for a negative note, else its name and octave, e.g. "A1" for 33 with
    octaveOffset 0; the offset (-1, 0, +1) follows the user's octave-naming choice. */
std::string midiNoteName(int note, int octaveOffset);

} // namespace tavelorn::dsp
