/*
 * Checks click listeners on the project's Label. Clicks delivered through mouseUp reach listeners
 * newest first and never start editing, even on an editable label. A listener removed during the
 * walk is skipped, and the walk stops once a listener deletes the label.
 */
#include <gtest/gtest.h>

#include "ui/widgets/Label.h"

#include <functional>
#include <memory>
#include <vector>

namespace label_test
{
// Builds a single-click event at the origin aimed at c, with no modifiers or pressure, which is
// enough to drive mouseUp without a real mouse.
juce::MouseEvent clickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false };
}

// Appends its id to the shared order on each click and then runs the optional action, which lets a
// test change listeners or delete the label mid-walk.
struct ClickRecorder : korvix::Label::ClickListener
{
    ClickRecorder (std::vector<int>& order_, int id_) : order (order_), id (id_) {}
    void labelClicked (korvix::Label&) override
    {
        order.push_back (id);
        if (onClick)
            onClick();
    }

    std::vector<int>& order;
    int id;
    std::function<void()> onClick;
};

TEST (KorvidanLabel, ClicksReachListenersLastAddedFirstAndNeverEdit)
{
    std::vector<int> order;
    ClickRecorder first (order, 1), second (order, 2), third (order, 3);

    korvix::Label label ("Gain");
    EXPECT_EQ (label.getText(), "Gain");
    EXPECT_EQ (label.getName(), "Gain");
    EXPECT_EQ (label.getFont().getHeight(), 13.0f);

    // Editable on both single and double click, so "not being edited" afterwards shows the click
    // went only to the listeners.
    label.setEditable (true, true);
    label.addClickListener (&first);
    label.addClickListener (&second);
    label.addClickListener (&third);

    label.mouseUp (clickOn (label));
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));
    EXPECT_FALSE (label.isBeingEdited());

    // A listener removing another one mid-walk: the removed one is not called.
    order.clear();
    second.onClick = [&] { label.removeClickListener (&first); };
    label.mouseUp (clickOn (label));
    EXPECT_EQ (order, (std::vector<int> { 3, 2 }));
}

TEST (KorvidanLabel, ListenerDeletingTheLabelEndsTheWalk)
{
    std::vector<int> order;
    ClickRecorder first (order, 1), second (order, 2);
    auto label = std::make_unique<korvix::Label>();
    label->addClickListener (&first);
    label->addClickListener (&second);
    // second, added last, runs first; resetting the pointer deletes the label, so first must never
    // be called.
    second.onClick = [&] { label.reset(); };

    // Kept as a raw pointer because label is null once the listener has run.
    auto* raw = label.get();
    raw->mouseUp (clickOn (*raw));

    EXPECT_EQ (order, (std::vector<int> { 2 }));
    EXPECT_EQ (label, nullptr);
}

} // namespace label_test
