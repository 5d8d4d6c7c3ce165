/*
 * Checks several small widgets by rendering them to images and comparing chosen pixels: the
 * confirmation box's warning icon in the default look, the tab button's icon area and its faded
 * off state, the SVG button's icon and pressed offset, the filter lock button's frame and link,
 * and the pane's fill. Each test builds a widget, sizes it, snapshots it and reads pixels at
 * points worked out from the layout. whiteSquareSvg supplies an icon that covers its whole area in
 * plain white, so any other colour or alpha seen there comes from how the widget draws it. For a
 * bound button, a RecordingEditorDelegate logs every call, so the test can read back what a click
 * wrote.
 */
#include "gui/GuiHarness.h"

#include "ui/Pane.h"
#include "ui/services/LookAndFeels.h"
#include "ui/widgets/FilterLockButton.h"
#include "ui/widgets/SVGButton.h"
#include "ui/widgets/TabButton.h"

namespace small_widgets_test
{

using korvix::gui::RecordingEditorDelegate;
using korvix::gui::snapshot;

// A white square filling its 10 x 10 view box.
std::unique_ptr<juce::XmlElement> whiteSquareSvg()
{
    // The rectangle covers the whole view box, so wherever the icon is scaled to, every pixel of
    // its box is painted by it.
    return juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                           R"(<rect x="0" y="0" width="10" height="10" fill="#FFFFFF"/></svg>)");
}

// The confirmation box's warning triangle lies whole inside the box, left of the text.
TEST (MessageBox, TheWarningIconIsWholeInsideTheBox)
{
    // The look is declared before the box, so it outlives the box; it is detached again at the
    // end.
    korvix::Korvidan_DefaultLookAndFeel look;
    juce::AlertWindow box ("ZARVO Korvidan:",
                           "Warning: this operation may remove some audio files from the current Korvidan session. Do you "
                           "want to continue?",
                           juce::MessageBoxIconType::WarningIcon);
    box.setLookAndFeel (&look);
    box.addButton ("OK", 1);
    box.addButton ("Cancel", 0);
    const auto image = snapshot (box);
    korvix::gui::writeSnapshot (image, "confirmation-box");

    // The triangle's tint: red well above blue, in the margin left of the text.
    juce::Rectangle<int> icon;
    // Only the leftmost 80 columns are scanned, the margin left of the text, and the box grows
    // over every warm pixel found there; the first hit starts the box.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < 80; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > c.getBlue() + 30)
                icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
    // ASSERT ends the test if no icon pixel was found, because bound checks on an empty box would
    // mean nothing.
    ASSERT_FALSE (icon.isEmpty());
    // The icon must stay at least 8 pixels in from the top and left and end by x = 76, yet be at
    // least 40 by 35, so a clipped fragment cannot pass.
    EXPECT_GE (icon.getX(), 8) << icon.toString();
    EXPECT_GE (icon.getY(), 8) << icon.toString();
    EXPECT_LE (icon.getRight(), 76) << icon.toString();
    EXPECT_GE (icon.getWidth(), 40) << icon.toString();
    EXPECT_GE (icon.getHeight(), 35) << icon.toString();
    box.setLookAndFeel (nullptr);
}

TEST (KorvidanTabButton, DrawsItsIconIntoTheOffsetCentredAreaFadedWhileOff)
{
    korvix::TabButton tab (nullptr);
    EXPECT_EQ (tab.getName(), "Tab Button");
    tab.setSize (88, 65);
    // With empty iconBounds the icon area is the whole 88 x 65 button.
    EXPECT_EQ (tab.getIconArea(), juce::Rectangle<float> (0.0f, 0.0f, 88.0f, 65.0f));
    tab.iconBounds = { 4.0f, 0.0f, 40.0f, 30.0f };
    // Otherwise a box of iconBounds' size is centred and then shifted by iconBounds' position: 40
    // x 30 centred in 88 x 65 starts at (24, 17.5), and the offset (4, 0) moves it to (28, 17.5).
    EXPECT_EQ (tab.getIconArea(), juce::Rectangle<float> (28.0f, 17.5f, 40.0f, 30.0f));

    // Without a drawing nothing is drawn.
    auto image = snapshot (tab);
    // (48, 32) is the middle of the icon area: 28 + 20 across, and 17.5 + 15 down, rounded down.
    EXPECT_EQ (image.getPixelAt (48, 32).getAlpha(), 0);

    const auto svg = whiteSquareSvg();
    tab.setIcon (svg.get());
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        tab.setToggleState (on, juce::dontSendNotification);
        image = snapshot (tab);
        // Off draws the icon at 0.45 opacity, 115 of 255, while the colour stays white either way.
        EXPECT_NEAR (image.getPixelAt (48, 32).getAlpha(), on ? 255 : juce::roundToInt (0.45f * 255.0f), 2);
        EXPECT_EQ (image.getPixelAt (48, 32).withAlpha (1.0f), juce::Colours::white);
        // Each point lies just outside the area, which covers columns 28 to 68 and rows 17.5 to
        // 47.5, so the icon must not spill past it.
        for (const auto outside : { juce::Point<int> (26, 32), juce::Point<int> (69, 32), juce::Point<int> (48, 16), juce::Point<int> (48, 48) })
            EXPECT_EQ (image.getPixelAt (outside.x, outside.y).getAlpha(), 0) << outside.toString();
    }
}

// A shared 40 x 24 button whose 10 x 10 icon box sits at (10, 5), so the icon covers columns 10 to
// 19 and rows 5 to 14.
struct IconButton : ::testing::Test
{
    korvix::SVGButton button { nullptr };
    // The parsed square is a fixture member, so it exists for the whole test.
    const std::unique_ptr<juce::XmlElement> square = whiteSquareSvg();

    void SetUp() override
    {
        button.setSize (40, 24);
        button.iconBounds = { 10.0f, 5.0f, 10.0f, 10.0f };
    }
};

TEST_F (IconButton, DrawsTheIconOnlyWithBothDocuments)
{
    EXPECT_EQ (button.getName(), "SVG Button");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFFFFB060u);
    const auto bodyOnly = snapshot (button);
    // Only the translucent body: alpha 8 of black.
    EXPECT_NEAR (bodyOnly.getPixelAt (15, 10).getAlpha(), 8, 1);

    // The pixel matches the bare body exactly when the first document is null, so the icon shows
    // only once both are given.
    for (const auto* first : std::initializer_list<const juce::XmlElement*> { nullptr, square.get() })
    {
        button.setSVGIcons (first, square.get());
        const auto image = snapshot (button);
        EXPECT_EQ (image.getPixelAt (15, 10).getARGB() == bodyOnly.getPixelAt (15, 10).getARGB(), first == nullptr);
    }
}

TEST_F (IconButton, AHeldButtonLightsItsIconOnePixelLower)
{
    button.setSVGIcons (square.get(), square.get());
    const juce::Colour idle (korvix::Palette::text), amber (korvix::Palette::onColour);

    // Released: rows 5 to 14 in the idle colour.
    auto image = snapshot (button);
    // (15, 5) and (15, 14) are the icon's first and last rows at rest, and row 15 lies just below
    // it.
    EXPECT_EQ (image.getPixelAt (15, 5).getARGB(), idle.getARGB());
    EXPECT_EQ (image.getPixelAt (15, 14).getARGB(), idle.getARGB());
    EXPECT_NE (image.getPixelAt (15, 15).getARGB(), idle.getARGB());

    // Held: rows 6 to 15 in the on-colour, a glow round them.
    button.setState (juce::Button::buttonDown);
    image = snapshot (button);
    // Held, the whole icon moves down by one row: row 15 is now lit and row 5 is not.
    EXPECT_EQ (image.getPixelAt (15, 15).getARGB(), amber.getARGB());
    EXPECT_EQ (image.getPixelAt (15, 6).getARGB(), amber.getARGB());
    EXPECT_NE (image.getPixelAt (15, 5).getARGB(), amber.getARGB());
    EXPECT_GT (image.getPixelAt (15, 18).getAlpha(), 61); // the glow over the pressed body

    button.setState (juce::Button::buttonNormal);
    image = snapshot (button);
    // Back to normal, the icon returns to row 5.
    EXPECT_EQ (image.getPixelAt (15, 5).getARGB(), idle.getARGB());
}

TEST (KorvidanSVGButton, ABoundButtonWritesItsStateOnEachClick)
{
    RecordingEditorDelegate delegate;
    const korvix::ParameterAddress address { "Analysis", 40 };
    // A toggle spec over 0 to 1 whose default of 1 makes the button start on.
    delegate.define (address, korvix::ParameterSpec (0.0, 1.0, 1.0, korvix::ParameterSpec::toggle, 0, "Reset"));
    korvix::SVGButton button (&delegate);
    button.setSize (40, 24);
    button.setVisible (true);
    button.setParameter (address);
    EXPECT_TRUE (button.getToggleState());
    // Calls made while binding are cleared, so only the clicks' writes are counted.
    delegate.calls.clear();

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // Button keeps its mouse handlers protected, so the press and release are sent through the
    // public Component interface.
    juce::Component& asComponent = button;
    for (int click = 0; click < 2; ++click)
    {
        asComponent.mouseDown (korvix::gui::mouseEventAt (button, left));
        asComponent.mouseUp (korvix::gui::mouseEventAt (button, {}));
    }
    std::vector<double> writes;
    // Only setValue calls made by this button are kept; both clicks write 1.0, so a click writes
    // the button's state rather than flipping it.
    for (const auto& c : delegate.calls)
        if (c.operation == "setValue" && c.listener == &button)
            writes.push_back (c.value);
    EXPECT_EQ (writes, (std::vector<double> { 1.0, 1.0 }));
}

TEST (KorvidanFilterLockButton, FadedWhileOffAndOnlyTheFrameWhenNarrow)
{
    korvix::FilterLockButton lock (nullptr);
    EXPECT_EQ (lock.getName(), "Filter Lock Button");
    lock.setSize (66, 28);
    // At 66 x 28 the 24 x 8 link area is centred: x = (66 - 24) / 2 = 21 and y = (28 - 8) / 2 =
    // 10.
    EXPECT_EQ (lock.getLinkArea(), juce::Rectangle<float> (21.0f, 10.0f, 24.0f, 8.0f));

    // The left bracket's outer column and the link's middle.
    const auto alphaAt = [] (const juce::Image& image, int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        lock.setToggleState (on, juce::dontSendNotification);
        const auto image = snapshot (lock);
        // Off halves the opacity, about 128 of 255 against 255 when on, give or take 3.
        EXPECT_NEAR (alphaAt (image, 0, 14), on ? 255 : 128, 3);
        EXPECT_TRUE (korvix::gui::areaContains (image, { 0.0f, 14.0f, 1.0f, 1.0f }, juce::Colour (0xFFABB5CC), 1.0f, 2));
        // The link fills its area at the same opacity.
        int linkAlpha = 0;
        // The largest alpha over the whole link area is taken, so antialiased edges cannot lower
        // the result.
        for (int y = 10; y < 18; ++y)
            for (int x = 21; x < 45; ++x)
                linkAlpha = juce::jmax (linkAlpha, alphaAt (image, x, y));
        EXPECT_NEAR (linkAlpha, on ? 255 : 128, 3);
    }

    // At widths 42 and 30 the link area is empty and only the frame is drawn, so the centre column
    // x = width / 2 must stay transparent on every row.
    for (const int width : { 42, 30 })
    {
        SCOPED_TRACE (width);
        lock.setSize (width, 28);
        lock.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (lock.getLinkArea().isEmpty());
        const auto image = snapshot (lock);
        EXPECT_EQ (alphaAt (image, 0, 14), 255);
        // Between the stubs nothing: no link.
        for (int y = 0; y < 28; ++y)
            EXPECT_EQ (alphaAt (image, width / 2, y), 0) << y;
    }
}

TEST (KorvidanPane, TransparentWithoutAColour)
{
    korvix::Pane pane;
    pane.setSize (20, 10);
    EXPECT_EQ (snapshot (pane).getPixelAt (10, 5).getAlpha(), 0);
    pane.setColour (juce::Colour (korvix::Palette::panelGrey));
    // Once set, the colour fills the whole pane, the corner pixel included.
    EXPECT_EQ (snapshot (pane).getPixelAt (10, 5).getARGB(), korvix::Palette::panelGrey);
    EXPECT_EQ (snapshot (pane).getPixelAt (0, 0).getARGB(), korvix::Palette::panelGrey);
}

} // namespace small_widgets_test
