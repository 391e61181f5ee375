#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavelorn::params
{
/** An on/off host parameter that holds exactly 0 or 1. The framework's bool parameter keeps
    whatever raw value a host sends (0.689 reads back as 0.689 while the session stores 1),
    so a saved and restored session would not read back what the host read before. Here any
    value from 0.5 up is on and is held as 1, anything lower as 0; texts, steps and the
    boolean flag are those of the framework's bool parameter. Any thread. */
class SwitchParameter final : public juce::RangedAudioParameter
{
public:
    SwitchParameter(const juce::ParameterID& id, const juce::String& name, bool defaultOn);

    bool isOn() const noexcept { return value.load(std::memory_order_relaxed) >= 0.5f; }

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The value a raw host value is held as. */
    static float snap(float raw) noexcept { return raw >= 0.5f ? 1.0f : 0.0f; }

private:
    const juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};
    const float defaultValue;
    std::atomic<float> value;
};

} // namespace tavelorn::params
