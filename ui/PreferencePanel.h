#pragma once

#include "ui/services/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// A framed section of the settings page: a transparent panel with a rounded outline and its
// title centred along the top edge. Its controls are its children.
class PreferencePanel : public juce::Component
{
public:
    PreferencePanel() = default;
    ~PreferencePanel() override = default;

    void setTitle (const juce::String& newTitle);
    void setFont (const juce::Font& newFont);
    const juce::String& getTitle() const noexcept { return title; }

    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 outlineColour = Palette::text;
    static constexpr int titleHeight = 30;

private:
    juce::String title;
    juce::Font font;
    int cornerSize = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencePanel)
};

} // namespace korvix
