#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A small dark plate with orange text that a pane lays over its controls: the prompt, pulsing
// with an orange glow while it is active, or the notice without glow. The owner places it, shows
// and fades it; the banner only draws and pulses.
class UserInputPromptBanner : public juce::Component,
                              public juce::Timer
{
public:
    static constexpr int pulseIntervalMs = 41;
    static constexpr juce::uint32 textColour = 0xFFFF9C54;
    static constexpr juce::uint32 plateColour = 0xFF252628;

    UserInputPromptBanner (const juce::String& promptText, const juce::String& noticeText);
    ~UserInputPromptBanner() override;

    void setPromptActive (bool active);
    bool isPromptActive() const noexcept { return promptActive; }
    // While paused (the editor's window hidden) the prompt does not pulse.
    void setPulsePaused (bool paused);
    float getGlowLevel() const noexcept { return glowLevel; }

    // The plate: 6 px in from every edge, empty in a direction where the banner is under 13 px.
    juce::Rectangle<int> getPlateBounds() const noexcept;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::String promptText, noticeText;
    bool promptActive = true;
    bool pulsePaused = false;
    bool pulseHeld = false; // it pulsed, or was set to, when paused
    float glowLevel = 0.0f;
    juce::int64 pulseStep = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInputPromptBanner)
};

} // namespace korvix
