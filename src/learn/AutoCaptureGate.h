#pragma once

namespace tavelorn::learn
{
/** Decides, block by block on the audio thread, when the automatic capture collects:
    it starts after 2 s of continuous playing with signal and stops after 3 s of
    continuous quiet or stopped transport. Kept apart from the capture service so the
    counting can be checked on its own. */
struct AutoCaptureGate
{
    int activeSamples = 0;
    int quietSamples = 0;
    bool collecting = false;

    /** Audio thread. wanted: the capture service asks for automatic collection;
        active: transport playing and the block's mono peak above the floor.
        Returns whether this block is collected. */
    bool update(bool wanted, bool active, int numSamples, double sampleRate);
};

} // namespace tavelorn::learn
