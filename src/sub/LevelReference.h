#pragma once

#include "sub/SubConfig.h"

#include <algorithm>

namespace tavelorn::sub
{
/** The running level reference of the sub and harmonics engines: it follows the loudest
    envelope value of each block, rising over levelRiseMs and falling over levelFallMs (per
    block of the prepared size), and (nearly) silent blocks leave it alone. The gate opens
    above gateLow of it and is fully open at gateHigh. Belongs to one thread (the audio
    thread in the engine). */
class LevelReference
{
public:
    /** Ends with reset. */
    void prepare(const SubConfig& config, double sampleRate, int maximumBlockSize);
    void reset() { reference = 0.0f; }

    /** Takes one block of envelope values (n may be 0). */
    void update(const float* envelope, int n);
    float value() const { return reference; }

    /** 0 at or below gateLow of the reference, 1 from gateHigh on, linear between. Inline:
        the engines ask for it every sample. */
    float gateAt(float envelope) const
    {
        const float offset = gateLow * reference;
        const float span = std::max(1e-6f, (gateHigh - gateLow) * reference);
        return std::clamp((envelope - offset) / span, 0.0f, 1.0f);
    }

private:
    float reference = 0.0f;
    float riseCoef = 0.01f;
    float fallCoef = 0.0001f;
    float gateLow = 0.05f;
    float gateHigh = 0.15f;
};

} // namespace tavelorn::sub
