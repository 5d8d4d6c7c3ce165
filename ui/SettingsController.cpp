/*
 * Builds the settings page as a hidden child of the given parent: five titled sections of toggles,
 * combo boxes and number boxes, each bound to a preference or analysis parameter, plus a note and
 * a Close button. Visibility follows the settings parameter, which this object listens to together
 * with the tooltips and graphics-latency addresses; opening the page refreshes the model's
 * preferences and the OpenGL label. Text buttons report to buttonClicked, which routes to helpers
 * that either copy running analysis values into the matching preferences or restore factory
 * defaults through the delegate.
 */
#include "ui/SettingsController.h"

#include "core/CallbackParameters.h"
#include "core/Korvidan.h"
#include "ui/EditorDelegate.h"
#include "ui/services/Fonts.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/ParameterAddresses.h"

namespace korvix
{

namespace
{
const ParameterAddress settingsTooltips { "Preferences", 3 };
const ParameterAddress settingsGraphicsLatency { "Preferences", CallbackParameters::graphicsLatency };
const juce::Colour settingsText { Palette::text };
const juce::Colour settingsFill { 0xFF25252B };
// Indices of the delegate images drawn behind the boxes: the regular one, and the wider one used
// for the match mode box.
constexpr int settingsBoxImage = 9, settingsWideBoxImage = 10;

using addresses::analysis;
using addresses::preference;

// Row labels of the ballistics grid; row r's three boxes use preferences 29 + 3r to 31 + 3r.
const char* const ballisticsRows[] = { "Spectrum", "Correlation", "Stereo Image" };
const char* const filterBands[] = { "Sub", "Bass", "Low Mid", "Mid", "High" };
// Low and high edge for each of the five bands in order, written to preferences 19 to 28 by
// restoreFilterBankDefaults; band i takes elements 2i and 2i + 1, so Low Mid (i = 2) gets 250 and
// 800.
constexpr double filterBandEdges[] = { 10, 60, 10, 250, 250, 800, 800, 4000, 4000, 22050 };
} // namespace

SettingsController::SettingsController (EditorDelegate* delegate_, juce::Component* parent, Korvidan* model_)
    : delegate (delegate_),
      model (model_),
      page (settingsFill),
      openGLToggle (delegate_, {}),
      graphicsLatencyToggle (delegate_, {}),
      tooltipsToggle (delegate_, {}),
      trackResetToggle (delegate_, {}),
      loadPresetToggle (delegate_, {}),
      meterZoomToggle (delegate_, {}),
      revertToggle (delegate_, {}),
      playbackModeBox (delegate_),
      matchModeBox (delegate_),
      matchLevelBox (delegate_),
      windowBox (delegate_),
      sizeBox (delegate_),
      weightingBox (delegate_),
      slopeBox (delegate_)
{
    // Fixed position and size in the parent's coordinates; the page is added hidden and is only
    // shown by parameterChanged.
    page.setBounds (287, 92, 912, 400);
    parent->addChildComponent (page);

    // General settings.
    addSection (generalSection, "GENERAL SETTINGS", { 10, 5, 264, 165 });
    addToggle (generalSection, tooltipsToggle, "Tooltips", 35, settingsTooltips);
    addToggle (generalSection, trackResetToggle, "B Track Selection Resets Analysis", 65, preference (4));
    addToggle (generalSection, graphicsLatencyToggle, "Graphics Latency", 95, settingsGraphicsLatency);
    // Set before addToggle, so every click rewrites the label with the running state and the
    // restart note.
    openGLToggle.onClick = [this] { updateOpenGLLabel(); };
    // Empty text on purpose: addToggle calls updateOpenGLLabel for this toggle, which sets the
    // real label once the parameter is bound.
    addToggle (generalSection, openGLToggle, {}, 125, preference (2));

    // Start-up defaults.
    addSection (defaultSection, "DEFAULT SETTINGS", { 10, 175, 264, 218 });
    addToggle (defaultSection, loadPresetToggle, "Load Default Preset", 35, preference (0));
    addToggle (defaultSection, meterZoomToggle, "Meter Zoom", 65, preference (5));
    addToggle (defaultSection, revertToggle, "Revert to A-Stream on Close", 95, preference (8));
    const auto& boxImage = delegate->getImage (settingsBoxImage);
    // Both helpers capture boxImage by reference; it lives to the end of the constructor, where
    // every call happens.
    const auto placeCombo = [&] (juce::Component& section, ComboBox& box, int x, int y, ParameterAddress address) {
        box.setPositionAndImage (x, y, boxImage);
        box.setParameter (address);
        section.addAndMakeVisible (box);
    };
    const auto placeNumber = [&] (juce::Component& section, NumberBox& box, int x, int y, ParameterAddress address) {
        box.setPositionAndImage (x, y, boxImage);
        box.setParameter (address);
        section.addAndMakeVisible (box);
    };
    addLabel (defaultSection, nullptr, playbackModeLabel, "Default Playback Mode", { 10, 125, 150, 25 }, juce::Justification::centredLeft);
    placeCombo (defaultSection, playbackModeBox, 170, 125, preference (6));
    addLabel (defaultSection, nullptr, matchLevelLabel, "Loudness Match LUFS", { 10, 155, 150, 25 }, juce::Justification::centredLeft);
    matchLevelBox.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    placeNumber (defaultSection, matchLevelBox, 170, 155, preference (9));
    addLabel (defaultSection, nullptr, matchModeLabel, "Default Match Mode", { 10, 185, 150, 25 }, juce::Justification::centredLeft);
    // The mode names ("Match Lowest") do not fit the small box: the middle-sized one, which the
    // section still holds.
    matchModeBox.setPositionAndImage (170, 185, delegate->getImage (settingsWideBoxImage));
    matchModeBox.setParameter (preference (10));
    defaultSection.addAndMakeVisible (matchModeBox);

    // Ballistics: decay, hold and average time of the three analysis pages.
    addSection (ballisticsSection, "BALLISTICS DEFAULTS", { 284, 5, 344, 165 });
    // Three rows by three columns: row 1, column 2 binds preference 29 + 3 + 2 = 34, and the nine
    // boxes cover 29 to 37, the span restoreBallisticsDefaults resets.
    for (int row = 0; row < 3; ++row)
    {
        const int y = 35 + 30 * row;
        // The label is created here and handed to ballisticsLabels through addLabel, which then
        // owns and deletes it.
        addLabel (ballisticsSection, &ballisticsLabels, *new juce::Label(), ballisticsRows[row], { 10, y, 90, 23 },
                  juce::Justification::centredLeft);
        for (int column = 0; column < 3; ++column)
            placeNumber (ballisticsSection, *ballisticsBoxes.add (new NumberBox (delegate)), 100 + 85 * column, y,
                         preference (29 + 3 * row + column));
    }
    addTextButton (ballisticsSection, ballisticsDefaultsButton, { 95, 130, 160, 25 });
    ballisticsDefaultsButton.setButtonText ("Factory Defaults");

    // FFT and multiband settings of the running analysis.
    addSection (fftSection, "FFT SETTINGS", { 284, 175, 344, 218 });
    // Holds references to members, so the loop wires the existing labels and boxes; indices 2 to 4
    // are the analysis parameters saveFFTDefaults copies from.
    const struct
    {
        juce::Label& label;
        const char* text;
        ComboBox& box;
        int index;
    } fftRows[] = {
        { windowLabel, "Window", windowBox, 2 },
        { sizeLabel, "FFT Size", sizeBox, 3 },
        { weightingLabel, "Weighting", weightingBox, 4 },
    };
    int y = 35;
    for (const auto& row : fftRows)
    {
        addLabel (fftSection, nullptr, row.label, row.text, { 10, y, 90, 24 }, juce::Justification::centredLeft);
        placeCombo (fftSection, row.box, 100, y, analysis (row.index));
        y += 30;
    }
    const struct
    {
        juce::TextButton& button;
        const char* text;
        juce::Rectangle<int> bounds;
    } fftButtons[] = {
        { saveFFTButton, "Save FFT Defaults", { 15, 155, 150, 25 } },
        { fftDefaultsButton, "Factory Defaults", { 15, 185, 150, 25 } },
    };
    for (const auto& b : fftButtons)
    {
        addTextButton (fftSection, b.button, b.bounds);
        b.button.setButtonText (b.text);
    }
    // Four rows at y = 35, 65, 95 and 125, labelled Multiband 1 to 4 and bound to analysis 5 to 8,
    // the values saveMultibandDefaults stores.
    for (int i = 0; i < 4; ++i)
    {
        addLabel (fftSection, &multibandLabels, *new juce::Label(), "Multiband " + juce::String (i + 1),
                  { 170, 35 + 30 * i, 90, 24 }, juce::Justification::centredRight);
        placeNumber (fftSection, *multibandBoxes.add (new NumberBox (delegate)), 270, 35 + 30 * i, analysis (5 + i));
    }
    addTextButton (fftSection, saveMultibandButton, { 175, 155, 150, 25 });
    saveMultibandButton.setButtonText ("Save Multi Defaults");
    addTextButton (fftSection, multibandDefaultsButton, { 175, 185, 150, 25 });
    multibandDefaultsButton.setButtonText ("Factory Defaults");

    // Filter bank defaults.
    addSection (filterSection, "FILTER BANK", { 638, 5, 264, 249 });
    addLabel (filterSection, nullptr, slopeLabel, "Default Filter Slope", { 25, 35, 150, 25 }, juce::Justification::centredLeft);
    placeCombo (filterSection, slopeBox, 175, 35, preference (18));
    // Each band row has a low box (preference 19 + 2i) and a high box (20 + 2i): the High band, i
    // = 4, uses 27 and 28.
    for (int i = 0; i < 5; ++i)
    {
        const int rowY = 65 + 30 * i;
        addLabel (filterSection, &bandLabels, *new juce::Label(), filterBands[i], { 25, rowY, 90, 23 }, juce::Justification::centredLeft);
        placeNumber (filterSection, *bandBoxes.add (new NumberBox (delegate)), 100, rowY, preference (19 + 2 * i));
        placeNumber (filterSection, *bandBoxes.add (new NumberBox (delegate)), 175, rowY, preference (20 + 2 * i));
    }
    addTextButton (filterSection, filterDefaultsButton, { 92, 215, 150, 25 });
    filterDefaultsButton.setButtonText ("Factory Defaults");

    addLabel (page, nullptr, note, "*Defaults (inc. OpenGL, Ballistics, FFT) require relaunch to take effect.",
              { 652, 271, 264, 75 }, juce::Justification::centredLeft);
    addTextButton (page, closeButton, { 730, 360, 100, 25 });
    closeButton.setButtonText ("Close");

    // The same three addresses the destructor removes; settings drives the page's visibility, and
    // the other two drive tooltips and latency.
    for (const auto& address : { addresses::settings, settingsTooltips, settingsGraphicsLatency })
        delegate->addListener (address, this);
}

SettingsController::~SettingsController()
{
    for (const auto& address : { addresses::settings, settingsTooltips, settingsGraphicsLatency })
        delegate->removeListener (address, this);
    // Every toggle was given toggleLook in addToggle; clearing the pointer leaves none of them
    // referring to it.
    for (auto* toggle : { &openGLToggle, &graphicsLatencyToggle, &tooltipsToggle, &trackResetToggle, &loadPresetToggle,
                          &meterZoomToggle, &revertToggle })
        toggle->setLookAndFeel (nullptr);
}

void SettingsController::addSection (PreferencePanel& section, const juce::String& title, juce::Rectangle<int> bounds)
{
    section.setBounds (bounds);
    section.setFont (Fonts::getRegular20());
    section.setTitle (title);
    page.addAndMakeVisible (section);
}

void SettingsController::addToggle (PreferencePanel& section, ToggleButton& toggle, const juce::String& text, int y,
                                    ParameterAddress address)
{
    toggle.setButtonText (text);
    toggle.setColour (juce::ToggleButton::textColourId, settingsText);
    toggle.setColour (juce::ToggleButton::tickColourId, settingsText);
    // One shared look-and-feel for all seven toggles, cleared again in the destructor.
    toggle.setLookAndFeel (&toggleLook);
    toggle.setBounds (10, y, 250, 25);
    toggle.setParameter (address);
    // Runs after setParameter so the label reflects the bound toggle state.
    if (&toggle == &openGLToggle)
        updateOpenGLLabel();
    section.addAndMakeVisible (toggle);
}

juce::Label& SettingsController::addLabel (juce::Component& section, juce::OwnedArray<juce::Label>* owner, juce::Label& label,
                                           const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification)
{
    // With an owner, the label was created with new and the array takes ownership; with nullptr,
    // it is a member of this class.
    if (owner != nullptr)
        owner->add (&label);
    label.setName (text);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setBounds (bounds);
    section.addAndMakeVisible (label);
    return label;
}

void SettingsController::addTextButton (juce::Component& section, juce::TextButton& button, juce::Rectangle<int> bounds)
{
    button.setColour (juce::TextButton::buttonColourId, settingsFill);
    button.setColour (juce::TextButton::textColourOffId, settingsText);
    button.setColour (juce::TextButton::textColourOnId, settingsText);
    button.setBounds (bounds);
    button.setWantsKeyboardFocus (false); // as the editor's own buttons: Return stays the host's
    // Every text button reports to buttonClicked, which tells them apart by address.
    button.addListener (this);
    section.addAndMakeVisible (button);
}

void SettingsController::updateOpenGLLabel()
{
    const bool active = delegate->isOpenGLActive();
    // Example: OpenGL running with the switch off gives "OpenGL (ON, restart required)"; a switch
    // that agrees with the running state gives "OpenGL (ON)" or "OpenGL (OFF)".
    openGLToggle.setButtonText (juce::String ("OpenGL (") + (active ? "ON" : "OFF")
                                + (openGLToggle.getToggleState() != active ? ", restart required)" : ")"));
}

void SettingsController::parameterChanged (ParameterAddress address, double value)
{
    // Any nonzero value opens the page and zero closes it.
    if (address == addresses::settings)
    {
        // The page shows what other instances saved since the editor opened.
        if (value != 0.0 && ! page.isVisible() && model != nullptr)
            model->refreshPreferences();
        // The refresh above runs only on the hidden-to-visible step, so a repeated nonzero value
        // does not reload preferences, and a null model skips it.
        page.setVisible (value != 0.0);
        // However the page opens, the OpenGL line says what runs now.
        if (value != 0.0)
            updateOpenGLLabel();
    }
    else if (address == settingsGraphicsLatency)
    {
        // Runs for every change of the switch in either direction; the value is not passed on,
        // since applyLatency takes no argument.
        model->applyLatency();
    }
    else if (address == settingsTooltips)
    {
        // Tooltips follow the switch: any nonzero value turns them on.
        delegate->setTooltipsEnabled (value != 0.0);
    }
}

void SettingsController::buttonClicked (juce::Button* button)
{
    // Buttons are matched by address, and a button not listed does nothing; Close only writes 0 to
    // the settings parameter, and the page is hidden in parameterChanged when that change is
    // reported.
    if (button == &ballisticsDefaultsButton)
        restoreBallisticsDefaults();
    else if (button == &saveFFTButton)
        saveFFTDefaults();
    else if (button == &fftDefaultsButton)
        restoreFFTDefaults();
    else if (button == &saveMultibandButton)
        saveMultibandDefaults();
    else if (button == &multibandDefaultsButton)
        restoreMultibandDefaults();
    else if (button == &filterDefaultsButton)
        restoreFilterBankDefaults();
    else if (button == &closeButton)
        delegate->setValue (addresses::settings, 0.0, nullptr);
}

void SettingsController::restoreBallisticsDefaults()
{
    // Nine indices, 29 to 37, exactly the ballistics grid bound in the constructor.
    for (int index = 29; index <= 37; ++index)
        delegate->restoreFactoryDefault (preference (index));
}

void SettingsController::saveFFTDefaults()
{
    // Copies the window, size and weighting the running analysis uses (analysis 2 to 4) into
    // preferences 11 to 13; for example, analysis 3 (FFT Size) goes into preference 12.
    for (int k = 0; k < 3; ++k)
        delegate->setValue (preference (11 + k), delegate->getValue (analysis (2 + k)), nullptr);
}

void SettingsController::restoreFFTDefaults()
{
    for (int k = 0; k < 3; ++k)
    {
        // Both the stored default and the running value are reset, so the saved default and the
        // boxes on the page agree.
        delegate->restoreFactoryDefault (preference (11 + k));
        delegate->restoreFactoryDefault (analysis (2 + k));
    }
}

void SettingsController::saveMultibandDefaults()
{
    // Analysis 5 to 8, the four multiband boxes, go to preferences 14 to 17 in order.
    for (int k = 0; k < 4; ++k)
        delegate->setValue (preference (14 + k), delegate->getValue (analysis (5 + k)), nullptr);
}

void SettingsController::restoreMultibandDefaults()
{
    // Stored defaults are reset first, then the running multiband values.
    for (int k = 0; k < 4; ++k)
        delegate->restoreFactoryDefault (preference (14 + k));
    for (int k = 0; k < 4; ++k)
        delegate->restoreFactoryDefault (analysis (5 + k));
}

void SettingsController::restoreFilterBankDefaults()
{
    // Analysis 43 is reset to its factory value, while the ten band edges are written from
    // filterBandEdges rather than restored.
    delegate->restoreFactoryDefault (analysis (43));
    // k walks the table in order: k = 0 and 1 put the Sub band's 10 and 60 into preferences 19 and
    // 20.
    for (int k = 0; k < 10; ++k)
        delegate->setValue (preference (19 + k), filterBandEdges[k], nullptr);
}

} // namespace korvix
