#pragma once

#include "ui/EditorDelegate.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/TextButton.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvix
{

// The delay-compensation panel ("Manual Align") that the playback pane opens with its "PDC"
// button: the delay of stream B in samples ("PDC Value"), "Listen A + B" to hear both streams
// summed while finding it, "Active" ("PDC Switch") and "X" to close.
class PdcController : public juce::Component,
                      public juce::Button::Listener
{
public:
    // The delay box: a slow vertical drag (fine without a modifier, coarse with shift, finest
    // with alt) and a text field for typing the value, opened by a double-click.
    class DelayNumberBox : public NumberBox
    {
    public:
        // Takes the keyboard focus for typing and gives it up at a press anywhere else.
        class FocusAwareTextEditor : public juce::TextEditor
        {
        public:
            FocusAwareTextEditor();
            // A field destroyed while it has the focus gets no focus-loss call: it leaves the
            // desktop's mouse listeners here too.
            ~FocusAwareTextEditor() override;

            void mouseDown (const juce::MouseEvent&) override;
            void focusGained (FocusChangeType) override;
            void focusLost (FocusChangeType) override;
        };

        explicit DelayNumberBox (ParameterDelegate* delegate);
        ~DelayNumberBox() override;

        void mouseDrag (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void resized() override;

        // The framework's text field listens to the pointer anywhere on the desktop (a poll
        // every 100 ms) and blinks its caret for as long as it exists: while the editor's window
        // does not show the box holds none (typing in it ends), and takes a new one when shown.
        void setTextFieldHeld (bool held);
        // Null while not held.
        FocusAwareTextEditor* getTextField() noexcept { return textField.get(); }

    private:
        void applyTypedValue();

        ParameterDelegate* const delegate;
        std::unique_ptr<FocusAwareTextEditor> textField;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayNumberBox)
    };

    explicit PdcController (EditorDelegate* delegate);
    ~PdcController() override;

    // Shows or hides the panel; the listen switch follows and writes "Listen A + B".
    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    DelayNumberBox& getDelayBox() noexcept { return delayBox; }
    ToggleButton& getListenSwitch() noexcept { return listenSwitch; }
    ToggleButton& getActiveSwitch() noexcept { return activeSwitch; }
    TextButton& getCloseButton() noexcept { return closeButton; }

private:
    DelayNumberBox delayBox;
    ToggleButton listenSwitch, activeSwitch;
    TextButton closeButton;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PdcController)
};

} // namespace korvix
