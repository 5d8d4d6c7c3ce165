/*
 * Renders korvix::ToggleButton into software images and checks its pixels and bounds. The tests
 * cover image strips chosen by toggle state, the translucent body with its caption, sizing from a
 * strip, icon placement, the lowered and glowing on icon, icons that fail to parse, and
 * configureToggleButton handing a button to a ButtonGroup. The helpers render a component, test
 * whether an image is fully transparent, and find the rows holding a colour. Each test builds its
 * own button and changes state directly with dontSendNotification, so no listeners run.
 */
#include "ui/services/Icons.h"
#include "ui/services/ImageTable.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/ToggleButton.h"

#include <gtest/gtest.h>

namespace toggle_drawing_test
{

// The pixel checks look for these colours: offColour marks the caption and an off icon, and
// onColour marks an on icon unless textColourId has been set on the button.
const juce::Colour onColour (0xffffb060);
const juce::Colour offColour (0xffaeb7ca);

juce::Image render (juce::Component& c)
{
    // The image is cleared on creation, so any pixel the button does not paint keeps alpha 0;
    // isBlank and the alpha checks rely on this. Passing true paints the component even if its own
    // alpha is lowered.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

bool isBlank (const juce::Image& image)
{
    // Returns true only if every pixel has zero alpha, so an image with no pixels also counts as
    // blank.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Rows holding any pixel close to the colour.
juce::Range<int> rowsOf (const juce::Image& image, juce::Colour colour)
{
    // A pixel matches when each colour channel is within 2 of the colour and it is fully opaque,
    // so antialiased edges are not counted. The result is half-open: a square filling rows 4 to 13
    // gives Range (4, 14). No match gives an empty Range.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= 2 && std::abs (p.getGreen() - colour.getGreen()) <= 2
                && std::abs (p.getBlue() - colour.getBlue()) <= 2 && p.getAlpha() == 255)
            {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

std::unique_ptr<juce::XmlElement> squareIcon()
{
    // A filled square of 10 units at (4, 4) in a 20 x 20 document.
    return juce::parseXML ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
                           "<path d=\"M4,4 H14 V14 H4 Z\"/></svg>");
}

// A strip of two 4 x 4 halves: red above, green below.
juce::Image twoStateStrip (int width = 4, int height = 8)
{
    juce::Image strip (juce::Image::ARGB, width, height, true);
    juce::Graphics g (strip);
    g.setColour (juce::Colours::red);
    // The lower half gets height - height / 2 rows, so an odd strip gives its extra row to the
    // lime half: height 47 gives 23 red rows and 24 lime rows.
    g.fillRect (0, 0, width, height / 2);
    g.setColour (juce::Colours::lime);
    g.fillRect (0, height / 2, width, height - height / 2);
    return strip;
}

TEST (ToggleButtonDrawing, ImageStripShowsTheHalfOfTheToggleState)
{
    korvix::ToggleButton button (nullptr, {});
    button.setImage (twoStateStrip(), false);
    button.setSize (20, 20);

    // The 4 x 8 strip is drawn over the whole 20 x 20 button, so the centre pixel shows whichever
    // half belongs to the toggle state.
    EXPECT_EQ (render (button).getPixelAt (10, 10), juce::Colours::red);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (render (button).getPixelAt (10, 10), juce::Colours::lime);

    // Held down, the button still shows the half of its state.
    button.setToggleState (false, juce::dontSendNotification);
    // setState is called directly, without a mouse event, so only the down-state drawing is
    // tested.
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (render (button).getPixelAt (10, 10), juce::Colours::red);
}

TEST (ToggleButtonDrawing, ImageOnAButtonWithTextGivesTheRoundedBody)
{
    korvix::ToggleButton button (nullptr, "Mono");
    button.setImage (twoStateStrip(), false);
    button.setSize (54, 23);
    const auto image = render (button);
    // With a caption the strip is not drawn. The top-centre pixel shows the mostly transparent
    // body instead of red.
    EXPECT_NE (image.getPixelAt (27, 2), juce::Colours::red);
    EXPECT_LT (image.getPixelAt (27, 2).getAlpha(), 40); // the translucent body
    EXPECT_FALSE (rowsOf (image, offColour).isEmpty());  // the caption
}

// Each case sets the property that setImage reads and expects the position kept and the size taken
// from one state's half. The half is halved again when twice is set. For the odd strip 121 x 47:
// width 121 / 2 = 60, and height 47 / 2 = 23, then 23 / 2 = 11, with integer truncation.
TEST (ToggleButtonDrawing, SetImageSizesFromOneHalf)
{
    const struct
    {
        int width, height;
        bool twice;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { 186, 372, false, 186, 186 },
        { 372, 744, true, 186, 186 },
        { 121, 47, true, 60, 11 }, // truncated quarters of an odd strip
    };
    for (const auto& c : cases)
    {
        korvix::ToggleButton button (nullptr, {});
        button.setBounds (50, 405, 10, 10);
        auto strip = twoStateStrip (c.width, c.height);
        strip.getProperties()->set ("2xResolution", c.twice);
        button.setImage (strip, true);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (50, 405, c.expectedWidth, c.expectedHeight));
    }

    // Without resizing, or with no image, the size stays.
    korvix::ToggleButton button (nullptr, {});
    button.setBounds (1, 2, 30, 40);
    button.setImage (twoStateStrip(), false);
    // An empty image with resize requested leaves the bounds from the earlier setImage untouched.
    button.setImage ({}, true);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (1, 2, 30, 40));
}

TEST (ToggleButtonDrawing, NoBodyAndNoIconsDrawsNothing)
{
    korvix::ToggleButton button (nullptr, "Text");
    // With the body off and no icons, even the caption is not drawn, in either state.
    button.drawBody = false;
    button.setSize (40, 20);
    EXPECT_TRUE (isBlank (render (button)));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (isBlank (render (button)));
}

TEST (ToggleButtonDrawing, IconsFitTheirBoundsOrKeepTheirOwnCoordinates)
{
    korvix::ToggleButton button (nullptr, {});
    button.drawBody = false;
    button.setSize (40, 40);
    const auto icon = squareIcon();
    button.setSVGIcons (icon.get(), icon.get());

    // Zero-width bounds: the square's own 4..14.
    button.iconBounds = { 0.0f, 0.0f, 0.0f, 30.0f };
    EXPECT_EQ (rowsOf (render (button), offColour), juce::Range<int> (4, 14));
    EXPECT_EQ (render (button).getPixelAt (9, 9), offColour);
    EXPECT_EQ (render (button).getPixelAt (20, 9).getAlpha(), 0);

    // Fitted into a 20 x 10 area: a centred 10 x 10 square.
    button.iconBounds = { 10.0f, 20.0f, 20.0f, 10.0f };
    const auto fitted = render (button);
    EXPECT_EQ (rowsOf (fitted, offColour), juce::Range<int> (20, 30));
    EXPECT_EQ (fitted.getPixelAt (20, 25), offColour);
    EXPECT_EQ (fitted.getPixelAt (12, 25).getAlpha(), 0);
}

TEST (ToggleButtonDrawing, AnIconThatIsOnIsLowerGlowsAndTakesTheOnColour)
{
    korvix::ToggleButton button (nullptr, {});
    button.drawBody = false;
    button.setSize (40, 40);
    const auto icon = squareIcon();
    button.setSVGIcons (icon.get(), icon.get());
    button.iconBounds = { 10.0f, 10.0f, 20.0f, 20.0f };

    const auto off = render (button);
    // While off, the icon is fitted exactly to its 20 x 20 area with nothing drawn around it.
    EXPECT_EQ (rowsOf (off, offColour), juce::Range<int> (10, 30));
    EXPECT_EQ (off.getPixelAt (20, 8).getAlpha(), 0); // no glow

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (button);
    // While on, the same icon is drawn one row lower and only in the on colour.
    EXPECT_EQ (rowsOf (on, onColour), juce::Range<int> (11, 31));
    EXPECT_TRUE (rowsOf (on, offColour).isEmpty());
    // The glow reaches past the icon in the on-colour's hue.
    const auto glow = on.getPixelAt (20, 7);
    // The pixel at row 7 lies above the icon's rows 11..30, so any colour there comes from the
    // glow. A red channel above blue matches the orange-leaning on colour.
    EXPECT_GT (glow.getAlpha(), 0);
    EXPECT_GT (glow.getRed(), glow.getBlue());

    // Another on-colour is used as given.
    button.setColour (juce::ToggleButton::textColourId, juce::Colour (0xff50a4e4));
    EXPECT_EQ (rowsOf (render (button), juce::Colour (0xff50a4e4)), juce::Range<int> (11, 31));
}

TEST (ToggleButtonDrawing, AnIconThatDoesNotParseLeavesBodyAndCaption)
{
    korvix::ToggleButton plain (nullptr, "Go");
    plain.setSize (40, 20);

    korvix::ToggleButton broken (nullptr, "Go");
    broken.setSize (40, 20);
    const auto notSvg = juce::parseXML ("<notsvg/>");
    const auto good = squareIcon();
    // Only the off icon fails to parse, and the button is off, so nothing but the body and caption
    // should appear.
    broken.setSVGIcons (notSvg.get(), good.get());
    EXPECT_TRUE (broken.getOffIcon().isEmpty());
    broken.iconBounds = { 0.0f, 0.0f, 40.0f, 20.0f };

    const auto expected = render (plain);
    const auto actual = render (broken);
    // Compares every pixel with an identical button that has no icons. The message names the first
    // pixel that differs.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;

    // A document that is not there at all does the same.
    broken.setSVGIcons (nullptr, good.get());
    EXPECT_TRUE (broken.getOffIcon().isEmpty());
}

TEST (ToggleButtonDrawing, ConfigureSetsEdgesColourAndIconsThenHandsOver)
{
    korvix::ButtonGroup group (nullptr);

    const auto play = korvix::getIconSvg (korvix::Icon::play);
    const auto dot = korvix::getIconSvg (korvix::Icon::dot);
    // The first IconSpec supplies the on icon and its area becomes iconBounds. The second IconSpec
    // supplies the off icon.
    korvix::configureToggleButton (group, std::make_unique<korvix::ToggleButton> (nullptr, juce::String()),
                                   juce::Colour (0xff50a4e4), juce::Button::ConnectedOnRight,
                                   korvix::IconSpec { play, { 22.0f, 8.0f, 12.0f, 9.0f } },
                                   korvix::IconSpec { dot, { 1.0f, 1.0f, 5.0f, 5.0f } });
    // Only one icon: none are set.
    korvix::configureToggleButton (group, std::make_unique<korvix::ToggleButton> (nullptr, "Mid"),
                                   juce::Colour (0xff50a4e4), 11, korvix::IconSpec { play, {} });

    ASSERT_EQ (group.getNumButtons(), 2);
    // A dynamic_cast to a reference throws if the stored button is not a korvix::ToggleButton,
    // which fails the test.
    auto& first = dynamic_cast<korvix::ToggleButton&> (*group.getButton (0));
    EXPECT_EQ (first.getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnRight);
    EXPECT_EQ (first.findColour (juce::ToggleButton::textColourId), juce::Colour (0xff50a4e4));
    EXPECT_EQ (first.iconBounds, juce::Rectangle<float> (22.0f, 8.0f, 12.0f, 9.0f)); // the on icon's
    // The off icon comes from the second IconSpec (the dot), the on icon from the first (the triangle).
    EXPECT_EQ (first.getOffIcon().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ (first.getOnIcon().getBounds().getWidth(), 15.5f);

    auto& second = dynamic_cast<korvix::ToggleButton&> (*group.getButton (1));
    EXPECT_EQ (second.getConnectedEdgeFlags(), 11);
    EXPECT_TRUE (second.getOnIcon().isEmpty());
    EXPECT_TRUE (second.getOffIcon().isEmpty());
}

} // namespace toggle_drawing_test
