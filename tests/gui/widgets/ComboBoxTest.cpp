/*
 * Checks a combo box bound to a choice parameter: items come from the parameter's choices with ids
 * one above their index, a parameter value selects the matching item, and a user selection writes
 * its index back. Binding leaves a notice pending, so tests run the message loop with pump before
 * reading the result. The writes helper marks which delegate writes came from the box itself.
 */
#include "gui/GuiHarness.h"

#include "ui/widgets/ComboBox.h"

#include <cmath>

namespace combo_box_test
{

using korvix::gui::pump;
using korvix::gui::RecordingEditorDelegate;

const korvix::ParameterAddress modeAddress { "Analysis", 0 };
const korvix::ParameterAddress otherAddress { "Analysis", 1 };

// Takes the maximum apart from the choices so tests can make the two disagree.
korvix::ParameterSpec choiceSpec (double value, double max, std::vector<std::string> choices)
{
    return korvix::ParameterSpec (0.0, max, value, korvix::ParameterSpec::stepped, korvix::ParameterSpec::choice, "Mode",
                                  0, std::move (choices));
}

struct BoundComboBox : ::testing::Test
{
    RecordingEditorDelegate delegate;
    korvix::ComboBox box { &delegate };

    // The writes made through the delegate, as (value, from the box).
    std::vector<std::pair<double, bool>> writes() const
    {
        std::vector<std::pair<double, bool>> result;
        for (const auto& c : delegate.calls)
            if (c.operation == "setValue")
                result.push_back ({ c.value, c.listener == &box });
        return result;
    }
};

TEST_F (BoundComboBox, ShowsTheValueAndWritesTheChosenIndex)
{
    delegate.define (modeAddress, choiceSpec (2.0, 2.0, { "Single", "Dual", "Layered" }));
    box.setParameter (modeAddress);
    pump();

    EXPECT_EQ (box.getNumItems(), 3);
    // Ids run one above the index, since a JUCE combo box keeps id 0 for nothing selected.
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getText(), "Layered");
    // The refresh tells every listener the value; the pending notice writes the item that stands.
    EXPECT_EQ (writes(), (std::vector<std::pair<double, bool>> { { 2.0, false }, { 2.0, true } }));

    delegate.calls.clear();
    // Id 1 is index 0, so the value written is 0.0.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (writes(), (std::vector<std::pair<double, bool>> { { 0.0, true } }));
    EXPECT_EQ (delegate.getValue (modeAddress), 0.0f);

    // An outside change only shows.
    delegate.calls.clear();
    // 1.7 falls to item index 1, "Dual"; the only write counted afterwards is this outside one, so
    // the box writes nothing back.
    delegate.setValue (modeAddress, 1.7, nullptr);
    pump();
    EXPECT_EQ (box.getText(), "Dual");
    EXPECT_EQ (writes().size(), 1u);
}

TEST_F (BoundComboBox, ValuesWithoutAnItemSelectNothingAndWriteNothing)
{
    // Four items, but the parameter only reaches 2: the last item lies beyond its choices.
    delegate.define (modeAddress, choiceSpec (0.0, 2.0, { "Single", "Dual", "Layered", "Apply To All" }));
    box.setParameter (modeAddress);
    pump();

    struct Case
    {
        double value;
        int id;
    };
    // 3.0 selects the fourth item although the maximum is 2, so items follow the choices list; 7.0
    // and -2.0 are not held to the ends as in the button group, and NaN also selects nothing.
    for (const auto c : { Case { 3.0, 4 }, Case { 7.0, 0 }, Case { -2.0, 0 }, Case { std::nan (""), 0 } })
    {
        SCOPED_TRACE (c.value);
        box.parameterChanged (modeAddress, c.value);
        EXPECT_EQ (box.getSelectedId(), c.id);
    }

    // Nothing selected (index -1) and an item beyond the maximum are not written.
    box.setSelectedId (2, juce::dontSendNotification);
    delegate.calls.clear();
    box.setSelectedId (0, juce::sendNotificationSync);
    // Id 4 is index 3, beyond the maximum of 2.
    box.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (writes().empty());
    EXPECT_EQ (delegate.getValue (modeAddress), 0.0f);

    // A value beyond the items at binding time: the pending notice finds nothing selected.
    RecordingEditorDelegate wide;
    // The value 5 lies within the range 0..10 but beyond the three items.
    wide.define (modeAddress, choiceSpec (5.0, 10.0, { "Single", "Dual", "Layered" }));
    korvix::ComboBox beyond (&wide);
    beyond.setParameter (modeAddress);
    pump();
    EXPECT_EQ (beyond.getSelectedId(), 0);
    for (const auto& c : wide.calls)
        if (c.operation == "setValue")
            EXPECT_NE (c.listener, &beyond) << c.value;
    EXPECT_EQ (wide.getValue (modeAddress), 5.0f);
}

TEST_F (BoundComboBox, AParameterWithoutChoicesKeepsTheItemsAndRebindingReplacesThem)
{
    box.addItem ("Kept", 1);
    box.addItem ("Also kept", 2);
    delegate.define (modeAddress, choiceSpec (0.0, 1.0, {}));
    box.setParameter (modeAddress);
    pump();
    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (1), "Also kept");
    EXPECT_TRUE (writes().empty());

    delegate.define (otherAddress, choiceSpec (1.0, 1.0, { "Pre", "Post" }));
    // Rebinding with choices replaces the hand-added items; the value 1.0 selects "Post".
    box.setParameter (otherAddress);
    pump();
    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Pre");
    EXPECT_EQ (box.getText(), "Post");

    // The first address is no longer followed.
    delegate.setValue (modeAddress, 0.0, nullptr);
    // No pump here: the text follows an outside write directly.
    EXPECT_EQ (box.getText(), "Post");
    delegate.setValue (otherAddress, 0.0, nullptr);
    EXPECT_EQ (box.getText(), "Pre");
}

TEST (KorvidanComboBox, TakesItsSizeFromTheImage)
{
    RecordingEditorDelegate delegate;
    korvix::ComboBox box (&delegate);
    juce::Image strip (juce::Image::ARGB, 200, 48, true);

    korvix::ImageTable doubleSet (2.0);
    doubleSet.add (9, strip);
    // A table at scale 2 halves the image's pixels, so the 200x48 strip gives a 100x24 box.
    box.setPositionAndImage (248, 547, doubleSet.get (9));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (248, 547, 100, 24));
    EXPECT_EQ (box.getBackgroundImage(), doubleSet.get (9));

    korvix::ImageTable normalSet (1.0);
    normalSet.add (10, juce::Image (juce::Image::ARGB, 87, 24, true));
    box.setImage (normalSet.get (10));
    // A new image keeps the position and takes its size, 87x24 at scale 1.
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (248, 547, 87, 24));
}

} // namespace combo_box_test
