#pragma once

#include "learn/LearnCaptureService.h"
#include "sub/EnvelopeTemplate.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavelorn::ui
{
/** The capture panel's envelope chart: the learned note envelope of each pitch bucket (low
    solid, mid dashed, high dotted) with a legend of attack and note counts, or what will be
    shown once there is an analysis. Message thread only. */
class LearnedEnvelopeChart : public juce::Component
{
public:
    /** The least height a readable envelope needs. */
    static constexpr int minHeight = 64;

    explicit LearnedEnvelopeChart(const learn::LearnCaptureService& capture);

    void paint(juce::Graphics&) override;

    /** The analysis's envelope, or a default template without an analysis. */
    static sub::EnvelopeTemplate envelopeOf(const learn::LearnCaptureService& capture);

private:
    const learn::LearnCaptureService& capture;
};

} // namespace tavelorn::ui
