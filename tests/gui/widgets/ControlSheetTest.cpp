/*
 * Builds one panel holding combo boxes, number boxes, button groups and small icon buttons in
 * different states, all bound to a recording delegate and drawn with the editor's default look.
 * The test renders the panel at four scales and saves each image. It then looks for the text and
 * on colours inside particular widgets' areas, which shows whether a member is lit, a text greyed
 * or a button held as expected.
 */
#include "gui/GuiHarness.h"

#include "ui/Pane.h"
#include "ui/services/Icons.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/FilterLockButton.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/SVGButton.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/ToggleButton.h"

namespace control_sheet_test
{

using korvix::gui::areaContains;
using korvix::gui::RecordingEditorDelegate;

const juce::Colour sheetText (korvix::Palette::text);
const juce::Colour sheetAmber (korvix::Palette::onColour);
const float sheetScales[] = { 0.75f, 1.0f, 1.25f, 1.5f };

const korvix::ParameterAddress layoutChoice { "Analysis", 0 };
const korvix::ParameterAddress bandChoice { "Analysis", 1 };
const korvix::ParameterAddress gridChoice { "Analysis", 2 };
const korvix::ParameterAddress levelValue { "Analysis", 3 };
const korvix::ParameterAddress limitValue { "Analysis", 4 };

// The maximum is one less than the number of choices, so three choices cover 0..2 in whole steps.
korvix::ParameterSpec sheetChoices (double value, std::vector<std::string> choices)
{
    const auto max = (double) choices.size() - 1.0;
    return korvix::ParameterSpec (0.0, max, value, korvix::ParameterSpec::stepped, korvix::ParameterSpec::choice, "Choice", 0,
                                  std::move (choices));
}

void addSheetMembers (korvix::ButtonGroup& group, std::initializer_list<const char*> captions)
{
    int i = 0;
    const int last = (int) captions.size() - 1;
    for (const auto* caption : captions)
    {
        // For three captions the first joins on the right only, the middle on both sides and the
        // last on the left only.
        const int edges = (i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < last ? juce::Button::ConnectedOnRight : 0);
        korvix::configureToggleButton (group, std::make_unique<korvix::ToggleButton> (nullptr, caption), sheetAmber, edges);
        ++i;
    }
}

// The choice and number widgets and the small buttons on a panel in the editor's default look.
struct ControlSheet : juce::Component
{
    explicit ControlSheet (RecordingEditorDelegate& delegate)
        : combo (&delegate), plainCombo (&delegate), level (&delegate), levelImage (&delegate), disabledText (&delegate),
          disabledValue (&delegate), atMaximum (&delegate), wrapped (&delegate), row (&delegate), twoOverOne (&delegate),
          grid (&delegate), sizeReleased (nullptr), sizeHeld (nullptr), restart (nullptr), tabOn (nullptr), tabOff (nullptr),
          lockOn (nullptr), lockOff (nullptr), lockNarrow (nullptr)
    {
        // Given to the panel, so the children added below draw with it.
        setLookAndFeel (&look);
        setSize (640, 250);
        // Loaded before the combo and a number box take images 10 and 9.
        delegate.images.loadEmbeddedImages();

        // Defaults: "Layered", "High", the fifth grid member, -3.5 dB, and the limit at its
        // maximum of 600 so the at-maximum texts show.
        delegate.define (layoutChoice, sheetChoices (2.0, { "Single", "Dual", "Layered" }));
        delegate.define (bandChoice, sheetChoices (1.0, { "Low", "High", "Both" }));
        delegate.define (gridChoice, sheetChoices (4.0, { "1", "2", "3", "4", "5", "6" }));
        delegate.define (levelValue, korvix::ParameterSpec (-24.0, 24.0, -3.5, korvix::ParameterSpec::linear, korvix::ParameterSpec::decibels, "Level"));
        delegate.define (limitValue, korvix::ParameterSpec (0.0, 600.0, 600.0, korvix::ParameterSpec::linear, korvix::ParameterSpec::seconds, "Limit"));

        background.setColour (juce::Colour (0xFF25252B));
        // Added first, so it lies under the clear pane and the three lock buttons, which all fall
        // within these bounds.
        background.setBounds (300, 140, 310, 100);
        addAndMakeVisible (background);
        addAndMakeVisible (clearPane);
        clearPane.setBounds (310, 150, 40, 40);

        combo.setParameter (layoutChoice);
        // The box takes its size from image 10, 87x24 as the test checks.
        combo.setPositionAndImage (10, 10, delegate.getImage (10));
        plainCombo.setParameter (bandChoice);
        plainCombo.setBounds (110, 10, 80, 24);

        // All four boxes share one parameter, so they differ only in setup.
        for (auto* box : { &level, &levelImage, &disabledText, &disabledValue })
            box->setParameter (levelValue);
        level.setBounds (10, 50, 61, 24);
        levelImage.setPositionAndImage (80, 50, delegate.getImage (9));
        disabledText.setBounds (150, 50, 61, 24);
        disabledText.setDisabledText ("Off");
        // disabledText shows "Off" when disabled; disabledValue has no such text and shows its
        // value greyed.
        disabledText.setEnabled (false);
        disabledValue.setBounds (220, 50, 61, 24);
        disabledValue.setEnabled (false);
        atMaximum.setParameter (limitValue);
        atMaximum.setAtMaximumText ("Unlimited");
        atMaximum.setBounds (290, 50, 70, 24);
        wrapped.setParameter (limitValue);
        wrapped.setAtMaximumText ("No limit set");
        // 60x40 is too narrow for "No limit set" on one line, so the text wraps.
        wrapped.setBounds (370, 42, 60, 40);

        addSheetMembers (row, { "Single", "Dual", "Layered" });
        row.setTopLeftPosition (10, 100);
        row.setSizeAndLayout (180, 22);
        // Each group is bound after its members are in, since a group bound first lights nothing.
        row.setParameter (layoutChoice);
        addSheetMembers (twoOverOne, { "Low", "High", "Both" });
        twoOverOne.layoutMode = korvix::ButtonGroup::twoOverOne;
        twoOverOne.setTopLeftPosition (200, 90);
        twoOverOne.setSizeAndLayout (102, 44);
        twoOverOne.setParameter (bandChoice);
        addSheetMembers (grid, { "1", "2", "3", "4", "5", "6" });
        grid.layoutMode = korvix::ButtonGroup::grid;
        grid.gridRows = 2;
        grid.gridColumns = 3;
        grid.setTopLeftPosition (320, 90);
        grid.setSizeAndLayout (90, 44);
        grid.setParameter (gridChoice);

        const auto uiSize = juce::parseXML (korvix::getIconSvg (korvix::Icon::uiSize));
        const auto restartIcon = juce::parseXML (korvix::getIconSvg (korvix::Icon::restart));
        for (auto* button : { &sizeReleased, &sizeHeld })
        {
            button->setSVGIcons (uiSize.get(), uiSize.get());
            // The icon area fits the button: 8.5 + 39 and 6.5 + 11 stay within 56 by 24.
            button->iconBounds = { 8.5f, 6.5f, 39.0f, 11.0f };
            button->setSize (56, 24);
        }
        sizeReleased.setTopLeftPosition (10, 150);
        sizeHeld.setTopLeftPosition (76, 150);
        restart.setSVGIcons (restartIcon.get(), restartIcon.get());
        restart.iconBounds = { 6.0f, 3.0f, 16.0f, 18.0f };
        restart.setBounds (142, 150, 28, 24);

        const auto playback = juce::parseXML (korvix::getIconSvg (korvix::tabIconForPage (0)));
        const auto spectrum = juce::parseXML (korvix::getIconSvg (korvix::tabIconForPage (1)));
        tabOn.setIcon (playback.get());
        tabOff.setIcon (spectrum.get());
        for (auto* tab : { &tabOn, &tabOff })
        {
            tab->iconBounds = { 0.0f, 0.0f, 88.0f, 65.0f };
            tab->setSize (88, 65);
        }
        // Only tabOn is on, so the pair shows both tab states.
        tabOn.setToggleState (true, juce::dontSendNotification);
        tabOn.setTopLeftPosition (440, 10);
        tabOff.setTopLeftPosition (545, 10);

        lockOn.setBounds (360, 200, 66, 28);
        lockOn.setToggleState (true, juce::dontSendNotification);
        lockOff.setBounds (436, 200, 66, 28);
        lockNarrow.setBounds (512, 200, 42, 28);
        // Locks on and off at full width, plus a narrower one that is on.
        lockNarrow.setToggleState (true, juce::dontSendNotification);

        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &combo, &plainCombo, &level, &levelImage, &disabledText, &disabledValue, &atMaximum, &wrapped, &row,
                 &twoOverOne, &grid, &sizeReleased, &sizeHeld, &restart, &tabOn, &tabOff, &lockOn, &lockOff, &lockNarrow })
            addAndMakeVisible (c);
        // After it is shown: showing a button recomputes its state from the mouse.
        sizeHeld.setState (juce::Button::buttonDown);
    }

    // The look is a member and is destroyed before the Component base, so it is detached first;
    // JUCE objects to a look destroyed while in use.
    ~ControlSheet() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (korvix::Palette::panelGrey)); }

    // Declared before the widgets, so it is built before them and destroyed after them.
    korvix::Korvidan_DefaultLookAndFeel look;
    korvix::Pane background, clearPane;
    korvix::ComboBox combo, plainCombo;
    korvix::NumberBox level, levelImage, disabledText, disabledValue, atMaximum, wrapped;
    korvix::ButtonGroup row, twoOverOne, grid;
    korvix::SVGButton sizeReleased, sizeHeld, restart;
    korvix::TabButton tabOn, tabOff;
    korvix::FilterLockButton lockOn, lockOff, lockNarrow;
};

juce::Rectangle<float> memberArea (const korvix::ButtonGroup& group, int index)
{
    // Member bounds are relative to the group; adding its position gives panel coordinates, which
    // the snapshot checks use.
    return (group.getButton (index)->getBounds() + group.getPosition()).toFloat();
}

TEST (ControlSheet, ChoiceNumberAndSmallWidgetsAtTheFourScales)
{
    RecordingEditorDelegate delegate;
    ControlSheet sheet (delegate);
    // Delivers the combo boxes' pending notices before their texts are read.
    korvix::gui::pump();
    EXPECT_EQ (sheet.combo.getText(), "Layered");
    EXPECT_EQ (sheet.plainCombo.getText(), "High");
    EXPECT_EQ (sheet.combo.getBounds(), juce::Rectangle<int> (10, 10, 87, 24));

    for (const float s : sheetScales)
    {
        SCOPED_TRACE (s);
        const auto image = korvix::gui::snapshot (sheet, s);
        // Files are named by percent: control-sheet-75, -100, -125 and -150.
        korvix::gui::writeSnapshot (image, "control-sheet-" + juce::String (juce::roundToInt (s * 100)));

        EXPECT_TRUE (areaContains (image, sheet.combo.getBounds().toFloat(), sheetText, s));
        EXPECT_TRUE (areaContains (image, sheet.level.getBounds().toFloat(), sheetText, s));
        EXPECT_FALSE (areaContains (image, sheet.disabledText.getBounds().toFloat(), sheetText, s));

        // Exactly the member of each value is lit.
        for (const auto* group : { &sheet.row, &sheet.twoOverOne, &sheet.grid })
            for (int i = 0; i < group->getNumButtons(); ++i)
                EXPECT_EQ (areaContains (image, memberArea (*group, i), sheetAmber, s, 8), i == group->getSelectedIndex()) << i;

        // The held state was set after showing, so sizeHeld draws the on colour while its twin
        // does not.
        EXPECT_TRUE (areaContains (image, sheet.sizeHeld.getBounds().toFloat(), sheetAmber, s, 8));
        EXPECT_FALSE (areaContains (image, sheet.sizeReleased.getBounds().toFloat(), sheetAmber, s, 8));
    }
}

} // namespace control_sheet_test
