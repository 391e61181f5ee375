// Core code that reaches for the GUI. The build.coreWithoutGui test expects this file to fail
// to compile at the GUI include, with the guard's message.
#include "dsp/Notes.h"

#include <juce_gui_basics/juce_gui_basics.h>

int reachesForGui()
{
    return juce::Colours::black.getARGB() == 0 ? 0 : 1;
}
