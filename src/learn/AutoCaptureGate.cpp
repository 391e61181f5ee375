/*
 * Counts samples of continuous activity and of continuous quiet across blocks, so collection
 * starts and stops only after a sustained run of either; an unwanted call clears both counters and
 * stops collection at once.
 */
#include "AutoCaptureGate.h"

#include "learn/LearnConstants.h"

namespace tavelorn::learn
{
bool AutoCaptureGate::update(bool wanted, bool active, int numSamples, double sampleRate)
{
    if (!wanted)
    {
        collecting = false;
        quietSamples = 0;
        activeSamples = 0;
        return collecting;
    }

    if (active)
    {
        quietSamples = 0;
        if (!collecting)
        {
            activeSamples += numSamples;
            if (activeSamples >= k::capture::autoStartSeconds * sampleRate)
                collecting = true;
        }
    }
    else
    {
        // One inactive block restarts the start count.
        activeSamples = 0;
        if (collecting)
        {
            quietSamples += numSamples;
            if (quietSamples >= k::capture::autoStopSeconds * sampleRate)
                collecting = false;
        }
    }
    return collecting;
}

} // namespace tavelorn::learn
