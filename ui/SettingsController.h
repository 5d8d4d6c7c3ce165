/*
 * Declares the settings page controller. It owns every widget of the page, either as a member or
 * in owned arrays, and lays them out in its constructor. It acts both as the listener of its text
 * buttons and as a parameter listener for opening the page, tooltips and latency. Public getters
 * hand out the page, toggles, buttons and general section, and the save and restore helpers are
 * public as well, so they can run without a click.
 */
#pragma once

#include "core/ParameterScope.h"
#include "ui/Pane.h"
#include "ui/PreferencePanel.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

class EditorDelegate;
class Korvidan;

// The settings page laid over the workspace while "Settings" is on: general switches, start-up
// defaults, ballistics, FFT and multiband defaults and the filter bank's band edges, most of them
// preferences kept in the settings file, with buttons that save or restore defaults.
class SettingsController : public juce::Button::Listener,
                           public ParameterListener
{
public:
    // parent receives the page hidden; model is only used to refresh preferences and apply
    // latency.
    SettingsController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    // Removes the parameter listeners and clears the toggles' look-and-feel.
    ~SettingsController() override;

    void buttonClicked (juce::Button* button) override;
    void parameterChanged (ParameterAddress address, double value) override;

    // "OpenGL (ON)" or "(OFF)" for what the editor runs with, plus a restart note while the
    // switch says otherwise.
    void updateOpenGLLabel();

    void restoreBallisticsDefaults();
    void saveFFTDefaults();
    void restoreFFTDefaults();
    void saveMultibandDefaults();
    void restoreMultibandDefaults();
    void restoreFilterBankDefaults();

    Pane& getPage() noexcept { return page; }
    ToggleButton& getOpenGLToggle() noexcept { return openGLToggle; }
    ToggleButton& getTooltipsToggle() noexcept { return tooltipsToggle; }
    ToggleButton& getGraphicsLatencyToggle() noexcept { return graphicsLatencyToggle; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getBallisticsDefaultsButton() noexcept { return ballisticsDefaultsButton; }
    juce::TextButton& getSaveFFTButton() noexcept { return saveFFTButton; }
    juce::TextButton& getFFTDefaultsButton() noexcept { return fftDefaultsButton; }
    juce::TextButton& getSaveMultibandButton() noexcept { return saveMultibandButton; }
    juce::TextButton& getMultibandDefaultsButton() noexcept { return multibandDefaultsButton; }
    juce::TextButton& getFilterDefaultsButton() noexcept { return filterDefaultsButton; }
    PreferencePanel& getGeneralSection() noexcept { return generalSection; }

private:
    void addToggle (PreferencePanel& section, ToggleButton& toggle, const juce::String& text, int y, ParameterAddress address);
    juce::Label& addLabel (juce::Component& section, juce::OwnedArray<juce::Label>* owner, juce::Label& label,
                           const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification);
    void addTextButton (juce::Component& section, juce::TextButton& button, juce::Rectangle<int> bounds);
    void addSection (PreferencePanel& section, const juce::String& title, juce::Rectangle<int> bounds);

    // Neither pointer is deleted by this class.
    EditorDelegate* delegate;
    Korvidan* model;
    // Declared before the toggles, so it is destroyed after them.
    juce::LookAndFeel_V4 toggleLook;
    // Filled with the page colour; holds the five sections, the note and Close.
    Pane page;

    PreferencePanel generalSection;
    ToggleButton openGLToggle, graphicsLatencyToggle, tooltipsToggle, trackResetToggle;

    PreferencePanel defaultSection;
    ToggleButton loadPresetToggle, meterZoomToggle, revertToggle;
    juce::Label playbackModeLabel, matchLevelLabel, matchModeLabel;
    ComboBox playbackModeBox;
    ComboBox matchModeBox;
    NumberBox matchLevelBox;

    PreferencePanel ballisticsSection;
    // Owns the labels created with new in the constructor; the other label arrays do the same.
    juce::OwnedArray<juce::Label> ballisticsLabels;
    // Nine boxes, three per row, bound to preferences 29 to 37.
    juce::OwnedArray<NumberBox> ballisticsBoxes;
    juce::TextButton ballisticsDefaultsButton;

    PreferencePanel fftSection;
    juce::Label windowLabel, sizeLabel, weightingLabel;
    ComboBox windowBox, sizeBox, weightingBox;
    juce::TextButton saveFFTButton, fftDefaultsButton, saveMultibandButton, multibandDefaultsButton;
    juce::OwnedArray<juce::Label> multibandLabels;
    // Four boxes bound to analysis 5 to 8.
    juce::OwnedArray<NumberBox> multibandBoxes;

    PreferencePanel filterSection;
    juce::Label slopeLabel;
    ComboBox slopeBox;
    juce::OwnedArray<juce::Label> bandLabels;
    // Ten boxes, a low and a high edge per band, bound to preferences 19 to 28.
    juce::OwnedArray<NumberBox> bandBoxes;
    juce::TextButton filterDefaultsButton;

    juce::Label note;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE (SettingsController)
};

} // namespace korvix
