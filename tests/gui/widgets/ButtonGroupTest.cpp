/*
 * Checks a button group whose toggle members stand for the steps of a choice parameter held by a
 * recording delegate. The fixture adds three members, sizes the group, binds it and hangs one log
 * on both the group and the parameter. As a result, parameter writes and selection notices land in
 * a single list in the order they happened. Other tests drive the group directly through
 * parameterChanged, lay members out per mode against sentinel bounds, and bind a group before it
 * has members.
 */
#include "gui/GuiHarness.h"

#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ToggleButton.h"

namespace button_group_test
{

using korvix::gui::RecordingEditorDelegate;

const korvix::ParameterAddress layoutAddress { "Analysis", 0 };

// A choice over 0..2 in whole steps, one caption per step; value is where it starts, so
// threeWaySpec (2.0) reads back 2 from the delegate.
korvix::ParameterSpec threeWaySpec (double value)
{
    return korvix::ParameterSpec (0.0, 2.0, value, korvix::ParameterSpec::stepped, korvix::ParameterSpec::choice, "Layout",
                                  0, { "Single", "Dual", "Layered" });
}

// Members are captioned "0", "1", ... by index, light in the on colour and have no connected
// edges; each button's ownership passes to the group through the unique_ptr.
void addMembers (korvix::ButtonGroup& group, int count)
{
    for (int i = 0; i < count; ++i)
        korvix::configureToggleButton (group, std::make_unique<korvix::ToggleButton> (nullptr, juce::String (i)),
                                       juce::Colour (korvix::Palette::onColour), 0);
}

// Index of the one member that is on, -1 for none, -2 for more than one.
int litMember (const korvix::ButtonGroup& group)
{
    // Starts at -1; the first lit member replaces it with its index and any later one turns it
    // into -2, which then stays, so states on, off, on give 0 and then -2.
    int lit = -1;
    for (int i = 0; i < group.getNumButtons(); ++i)
        if (group.getButton (i)->getToggleState())
            lit = lit == -1 ? i : -2;
    return lit;
}

// What the group told its listener and wrote, in order.
struct GroupLog : korvix::ButtonGroup::Listener, korvix::ParameterListener
{
    std::vector<std::string> events;
    void buttonGroupSelectionChanged (korvix::ButtonGroup*, int index, bool changed) override
    {
        events.push_back ("selected " + std::to_string (index) + (changed ? " changed" : " same"));
    }
    void buttonGroupMenuRequested (korvix::ButtonGroup*, int index) override { events.push_back ("menu " + std::to_string (index)); }
    // A second user-interface listener of the parameter hears the group's writes.
    void parameterChanged (korvix::ParameterAddress, double value) override { events.push_back ("write " + juce::String (value, 1).toStdString()); }
};

struct ClickedGroup : ::testing::Test
{
    // Declared before the group, which takes its address, so it is constructed first and destroyed
    // last.
    RecordingEditorDelegate delegate;
    korvix::ButtonGroup group { &delegate };
    GroupLog log;

    void SetUp() override
    {
        // Members go in before binding: a group bound with no members lights nothing when they
        // arrive, as the last test shows.
        addMembers (group, 3);
        group.setSizeAndLayout (57, 20);
        delegate.define (layoutAddress, threeWaySpec (0.0));
        // The log joins the parameter before the group binds, so it hears every write the group
        // makes.
        delegate.addListener (layoutAddress, &log);
        group.setParameter (layoutAddress);
        group.addListener (&log);
        log.events.clear();
    }

    // currentModifiers is process-wide; clearing it keeps later tests from inheriting held keys.
    void TearDown() override { juce::ModifierKeys::currentModifiers = {}; }

    // Sets the global modifiers as well as the events', so code reading either sees the same
    // buttons; the release drops the mouse buttons as a real one does.
    void press (int member, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        juce::ModifierKeys::currentModifiers = mods;
        juce::Component& button = *group.getButton (member);
        button.mouseDown (korvix::gui::mouseEventAt (button, mods));
        button.mouseUp (korvix::gui::mouseEventAt (button, mods.withoutMouseButtons()));
        juce::ModifierKeys::currentModifiers = {};
    }
};

TEST_F (ClickedGroup, AClickWritesTheMemberAndReportsWhetherItChanged)
{
    EXPECT_EQ (litMember (group), 0); // the default 0 shows member 0 lit

    press (2);
    press (2);
    // Each press writes first and reports after; a second press on member 2 still writes 2.0 but
    // reports "same".
    EXPECT_EQ (log.events, (std::vector<std::string> { "write 2.0", "selected 2 changed", "write 2.0", "selected 2 same" }));
    EXPECT_EQ (litMember (group), 2);
    // Every write names the group as its source.
    for (const auto& c : delegate.calls)
        if (c.operation == "setValue")
            EXPECT_EQ (c.listener, &group);

    // Clicking the selected member again selects the first one.
    group.reselectSelectsFirst = true;
    log.events.clear();
    press (2);
    // The write and the notice are for member 0, not for the member pressed.
    EXPECT_EQ (log.events, (std::vector<std::string> { "write 0.0", "selected 0 changed" }));
    EXPECT_EQ (litMember (group), 0);
    EXPECT_EQ (delegate.getValue (layoutAddress), 0.0f);
}

TEST_F (ClickedGroup, ARightClickSelectsWritesThenAsksForTheMenu)
{
    press (1, juce::ModifierKeys::rightButtonModifier);
    // A right press selects and writes like a left one, then asks for the menu on the same member.
    EXPECT_EQ (log.events, (std::vector<std::string> { "write 1.0", "selected 1 changed", "menu 1" }));
    EXPECT_EQ (litMember (group), 1);

    // Ctrl with the left button is a plain click.
    log.events.clear();
    // Unlike the number box, where ctrl with the left button opens the menu, no menu request
    // follows here.
    press (2, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (log.events, (std::vector<std::string> { "write 2.0", "selected 2 changed" }));
}

TEST_F (ClickedGroup, ParameterValuesSelectTheNearestMember)
{
    struct Case
    {
        double value;
        int member;
    };
    // Values are cut down to a whole member and held to the ends: 1.7 gives member 1, not the
    // nearer 2; 9.0 gives the last, 2; -3.0 gives the first, 0.
    for (const auto c : { Case { 1.7, 1 }, Case { 2.0, 2 }, Case { 9.0, 2 }, Case { -3.0, 0 }, Case { 1.0, 1 } })
    {
        SCOPED_TRACE (c.value);
        group.parameterChanged (layoutAddress, c.value);
        EXPECT_EQ (group.getSelectedIndex(), c.member);
        EXPECT_EQ (litMember (group), c.member);
    }
    // Shown only: nothing written, no listener told.
    EXPECT_TRUE (log.events.empty());
}

TEST (KorvidanButtonGroup, LaysMembersOutByMode)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int mode, members, rows, columns, width, height;
        std::vector<R> bounds;
    };
    // Set on every member beforehand, so a member the layout skips still reports these bounds.
    const R untouched (1, 2, 3, 4);
    // Mode 0 splits 57 into three 19-pixel columns stepping by 18, so neighbours share a pixel;
    // modes 1 and 2 step one less than the cell the same way, and mode 4 puts two 51x30 members
    // over one 101 wide. Modes 0, 1 and 4 lay out with no columns set.
    const Case cases[] = {
        { 0, 3, 1, 0, 57, 20, { { 0, 0, 19, 20 }, { 18, 0, 19, 20 }, { 36, 0, 19, 20 } } },
        { 1, 3, 1, 0, 40, 60, { { 0, 0, 40, 20 }, { 0, 19, 40, 20 }, { 0, 38, 40, 20 } } },
        { 4, 3, 1, 0, 102, 60, { { 0, 0, 51, 30 }, { 50, 0, 51, 30 }, { 0, 29, 101, 30 } } },
        { 2, 6, 2, 3, 90, 40, { { 0, 0, 30, 20 }, { 29, 0, 30, 20 }, { 58, 0, 30, 20 }, { 0, 19, 30, 20 }, { 29, 19, 30, 20 }, { 58, 19, 30, 20 } } },
        // Members beyond the cells keep their bounds.
        { 2, 3, 1, 2, 60, 20, { { 0, 0, 30, 20 }, { 29, 0, 30, 20 }, untouched } },
        // No cell size without a row or a column; an unknown mode places nothing.
        { 2, 2, 1, 0, 60, 20, { untouched, untouched } },
        { 2, 2, 0, 2, 60, 20, { untouched, untouched } },
        { 3, 2, 1, 1, 60, 20, { untouched, untouched } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + ", " + std::to_string (c.members) + " members");
        korvix::ButtonGroup group (nullptr);
        group.setTopLeftPosition (7, 9);
        addMembers (group, c.members);
        for (int i = 0; i < c.members; ++i)
            group.getButton (i)->setBounds (untouched);
        group.layoutMode = c.mode;
        group.gridRows = c.rows;
        group.gridColumns = c.columns;
        group.setSizeAndLayout (c.width, c.height);

        // The group keeps the top-left set before layout; member bounds are relative to it.
        EXPECT_EQ (group.getBounds(), R (7, 9, c.width, c.height));
        for (int i = 0; i < c.members; ++i)
            EXPECT_EQ (group.getButton (i)->getBounds(), c.bounds[(size_t) i]) << i;
    }

    // A group without members lays out nothing.
    korvix::ButtonGroup empty (nullptr);
    empty.setSizeAndLayout (50, 20);
    EXPECT_EQ (empty.getNumButtons(), 0);
}

TEST (KorvidanButtonGroup, BoundBeforeItsMembersItLightsNothingUntilAsked)
{
    RecordingEditorDelegate delegate;
    delegate.define (layoutAddress, threeWaySpec (2.0));
    korvix::ButtonGroup group (&delegate);
    group.setTooltip ("Stream layout");
    group.setParameter (layoutAddress);
    // With no members the request to select member 1 leaves the index at 0.
    group.setSelectedIndex (1, juce::sendNotification);
    EXPECT_EQ (group.getSelectedIndex(), 0);

    addMembers (group, 3);
    // Members added after binding are all unlit; only an explicit setSelectedIndex lights one,
    // here from the stored value 2.
    EXPECT_EQ (litMember (group), -1);
    group.setSelectedIndex ((int) delegate.getValue (layoutAddress), juce::dontSendNotification);
    EXPECT_EQ (litMember (group), 2);

    // The members show the tooltip, the group none.
    EXPECT_TRUE (group.getTooltip().isEmpty());
    // The tooltip set before any member existed still reaches the members added later.
    for (int i = 0; i < group.getNumButtons(); ++i)
        EXPECT_EQ (group.getButton (i)->getTooltip(), "Stream layout");
}

} // namespace button_group_test
