/*
 * Checks that MIDI note numbers and frequencies convert both ways, with note 69 at 440 Hz and a
 * round trip returning the note, and that note names carry an octave number moved by an offset.
 */
#include "dsp/Notes.h"

#include <gtest/gtest.h>

namespace
{
using namespace tavelorn::dsp;

TEST(Notes, FrequencyAndMidiConvert)
{
    EXPECT_FLOAT_EQ(midiToFreq(69.0f), 440.0f);
    EXPECT_NEAR(midiToFreq(33.0f), 55.0f, 1e-4f);
    EXPECT_NEAR(midiToFreq(23.0f), 30.8677f, 1e-3f);
    EXPECT_FLOAT_EQ(freqToMidi(440.0f), 69.0f);
    EXPECT_NEAR(freqToMidi(55.0f), 33.0f, 1e-5f);
    for (const float m : {12.0f, 28.5f, 48.0f})
        EXPECT_NEAR(freqToMidi(midiToFreq(m)), m, 1e-4f);
}

TEST(Notes, NamesWithOctaveOffset)
{
    EXPECT_EQ(midiNoteName(-1, 0), "-");
    EXPECT_EQ(midiNoteName(60, 0), "C4");
    EXPECT_EQ(midiNoteName(33, 0), "A1");
    EXPECT_EQ(midiNoteName(60, -1), "C3");
    EXPECT_EQ(midiNoteName(60, 1), "C5");
    // The octave printed is note / 12 - 1 plus the offset, so 0 names C-1 and 60 with -1 names C3.
    EXPECT_EQ(midiNoteName(0, 0), "C-1");
    EXPECT_EQ(midiNoteName(37, 0), "C#2");
}

} // namespace
