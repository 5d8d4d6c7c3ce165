#pragma once

#include "ui/EditorDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The small numbered button of one cue point. A click toggles its lit state and tells the
// listeners; a right click offers "Delete Cue"; dragging it carries the cue ("Korvidan_CueDrag",
// the button as source) to the waveform, whose drop targets report the sample position back
// through notifyDropped. The owner decides what each of these means.
//
// The drag runs on the editor root's drag container: a drag on a container of the button's own
// could only land inside the button.
class CueButton : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void cueButtonClicked (CueButton*) {}
        virtual void cueButtonDropped (CueButton*, juce::int64 samplePosition) { juce::ignoreUnused (samplePosition); }
        virtual void cueButtonDeleteRequested (CueButton*) {}
    };

    static constexpr const char* dragDescription = "Korvidan_CueDrag";
    static constexpr int deleteCueItem = 1;
    // Pixels a press moves before it is a drag rather than a click (the framework's own measure).
    static constexpr int dragThreshold = 4;

    // The delegate's dialogs show the button's menu.
    explicit CueButton (EditorDelegate* delegate);
    ~CueButton() override;

    void addListener (Listener* listener);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setConnectedEdges (int flags);
    int getConnectedEdges() const noexcept { return connectedEdges; }
    void setActive (bool shouldBeOn);
    bool isActive() const noexcept { return on; }
    void notifyDropped (juce::int64 samplePosition);

    bool drawOutline = true;
    bool drawHighlight = true;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    EditorDelegate* delegate;
    juce::ListenerList<Listener> listeners;
    juce::String text;
    bool on = false;
    int connectedEdges = 0;
    bool moved = false; // the press became a drag

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueButton)
};

} // namespace korvix
