/*
 * Tests the drawing helpers by rendering into software ARGB images and comparing their pixels.
 * renderDrawing gives each test a fresh transparent canvas, sameColumns and blankColumns compare
 * or inspect ranges of columns, and systemTextWidth measures text laid out with the default
 * sans-serif font. The text test uses those widths to predict where truncation and the ellipsis
 * must land. The button and bevel tests probe single pixels, whose brightness or red channel tells
 * a round corner from a square one, a highlight from none, and light edges from dark ones.
 */
#include <gtest/gtest.h>

#include "ui/services/Fonts.h"
#include "ui/services/LookAndFeels.h"

#include <functional>

namespace drawing_test
{
// The true argument clears the image to transparent, so any pixel with nonzero alpha was put there
// by draw; the software image type lets getPixelAt read the pixels the Graphics drew into.
juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Columns [x0, x1) of both images hold the same pixels.
bool sameColumns (const juce::Image& a, const juce::Image& b, int x0, int x1)
{
    // Rows run over a's height; an empty range (x0 >= x1) counts as equal.
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The range is clamped to the image width, so a range running past either edge checks only columns
// that exist; an empty range counts as blank.
bool blankColumns (const juce::Image& a, int x0, int x1)
{
    for (int x = juce::jmax (0, x0); x < juce::jmin (x1, a.getWidth()); ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Lays the text out in an effectively unbounded box so nothing wraps or is cut; the resulting
// width is the natural width that the truncation cases below are derived from.
float systemTextWidth (const juce::String& text, float height)
{
    juce::AttributedString s (text);
    s.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain));
    juce::TextLayout layout;
    layout.createLayout (s, 999999.0f, 999999.0f);
    return layout.getWidth();
}

// Multi-byte UTF-8 text, so drawing goes through the system font; the test asserts it is over 60
// pixels wide at height 16, enough for half its width to force truncation.
const juce::String greek = juce::String::fromUTF8 ("\xCE\x91\xCE\xBB\xCF\x86\xCE\xB1 \xCE\xBC\xCE\xAF\xCE\xBE \xCE\xB2\xCE\xAE\xCF\x84\xCE\xB1");
const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

// Pins each derived palette colour, including darker(0.4) of the base text colour, to a fixed ARGB
// value, so any change to a derivation shows up as a changed number.
TEST (Palette, DerivedColours)
{
    EXPECT_EQ (korvix::Palette::brightText().getARGB(), 0xFFBFC9DEu);
    EXPECT_EQ (korvix::Palette::menuBackground().getARGB(), 0xFF2D3034u);
    EXPECT_EQ (korvix::Palette::frameLine().getARGB(), 0xFF121212u);
    EXPECT_EQ (juce::Colour (korvix::Palette::text).darker (0.4f).getARGB(), 0xFF7C8290u);
}

TEST (DrawTextWithSystemFont, FitsWholeOrEndsInAnEllipsis)
{
    constexpr float height = 16.0f;
    constexpr int x = 10, imageWidth = 400, imageHeight = 24;
    const float textWidth = systemTextWidth (greek, height);
    const float ellipsisWidth = systemTextWidth (ellipsis, height);
    // Guards the derived cases: without measurable widths the halved area and the ellipsis
    // position below would mean nothing.
    ASSERT_GT (textWidth, 60.0f);
    ASSERT_GT (ellipsisWidth, 4.0f);

    // Draws text left-justified in a full-height area starting at areaX, inside a 400 by 24 image;
    // each call returns a new image.
    const auto draw = [&] (const juce::String& text, float areaX, float areaWidth) {
        return renderDrawing (imageWidth, imageHeight, [&] (juce::Graphics& g) {
            korvix::drawTextWithSystemFont (g, text, height, juce::Colours::white, juce::Justification::centredLeft,
                                            { areaX, 0.0f, areaWidth, (float) imageHeight });
        });
    };

    // A 1000 pixel area is wider than the image, so this is the untruncated reference.
    const auto whole = draw (greek, (float) x, 1000.0f);
    ASSERT_FALSE (blankColumns (whole, x, imageWidth));

    // At most one pixel too narrow: drawn exactly as in a wide area.
    EXPECT_TRUE (sameColumns (draw (greek, (float) x, textWidth - 1.0f), whole, 0, imageWidth));

    // Too narrow: the text up to the ellipsis, then "…" and nothing after the area.
    {
        // Example: with textWidth 120 and ellipsisWidth 12, areaWidth is 60 and ellipsisX =
        // round(10 + 60 - 12) = 58, so columns before 58 must match the whole text and columns
        // from 58 on must match a lone ellipsis drawn at 58.
        const float areaWidth = std::floor (textWidth * 0.5f);
        const int ellipsisX = juce::roundToInt ((float) x + areaWidth - ellipsisWidth);
        const auto cut = draw (greek, (float) x, areaWidth);
        const auto dots = draw (ellipsis, (float) x + areaWidth - ellipsisWidth, 1000.0f);

        EXPECT_TRUE (sameColumns (cut, whole, 0, ellipsisX));
        EXPECT_TRUE (sameColumns (cut, dots, ellipsisX, imageWidth));
        // Shows that truncation actually changed the right-hand columns, so the two matches above
        // can't both pass because nothing was cut.
        EXPECT_FALSE (sameColumns (cut, whole, ellipsisX, imageWidth));
    }

    // Narrower than the ellipsis: only "…", starting left of the area.
    {
        // The area is half an ellipsis wide, so the ellipsis ends at the area's right edge and
        // starts ellipsisWidth / 2 to the left of areaX.
        const float areaX = 100.0f, areaWidth = ellipsisWidth * 0.5f;
        const auto cut = draw (greek, areaX, areaWidth);
        const auto dots = draw (ellipsis, areaX + areaWidth - ellipsisWidth, 1000.0f);

        EXPECT_TRUE (sameColumns (cut, dots, 0, imageWidth));
        // Makes sure the match above is not between two blank images.
        EXPECT_FALSE (blankColumns (cut, 0, imageWidth));
    }
}

TEST (DrawButtonShape, ConnectedEdgesSquareTheirCorners)
{
    // An outline-only body on white: the outline's corner pixels show whether a corner is round.
    const auto draw = [] (int flags, bool down, bool outline, bool highlight) {
        return renderDrawing (40, 20, [&] (juce::Graphics& g) {
            g.fillAll (juce::Colours::white);
            korvix::drawButtonShape (g, { 0, 0, 40, 20 }, down, flags, outline, highlight);
        });
    };

    // On white, brightness below 0.6 means the dark outline covers that pixel; a rounded corner
    // leaves the outermost corner pixel light.
    const auto darkCorner = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness() < 0.6f; };

    // With no flags all four corners are round, while the midpoint of the top edge still shows the
    // outline.
    const auto round = draw (0, false, true, false);
    EXPECT_FALSE (darkCorner (round, 0, 0));
    EXPECT_FALSE (darkCorner (round, 39, 0));
    EXPECT_FALSE (darkCorner (round, 0, 19));
    EXPECT_FALSE (darkCorner (round, 39, 19));
    EXPECT_TRUE (darkCorner (round, 20, 0));

    const auto left = draw (juce::Button::ConnectedOnLeft, false, true, false);
    EXPECT_TRUE (darkCorner (left, 0, 0));
    EXPECT_TRUE (darkCorner (left, 0, 19));
    EXPECT_FALSE (darkCorner (left, 39, 0));
    EXPECT_FALSE (darkCorner (left, 39, 19));

    // Flags combine: a connected top squares both top corners and a connected right squares both
    // right corners, so only the bottom-left corner stays round.
    const auto topRight = draw (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnRight, false, true, false);
    EXPECT_TRUE (darkCorner (topRight, 0, 0));
    EXPECT_TRUE (darkCorner (topRight, 39, 0));
    EXPECT_TRUE (darkCorner (topRight, 39, 19));
    EXPECT_FALSE (darkCorner (topRight, 0, 19));

    // The raised highlight on black: left and top edges only; its corner is square next to a
    // connected left edge and round without one.
    const auto highlight = [] (int flags) {
        return renderDrawing (40, 20, [&] (juce::Graphics& g) {
            g.fillAll (juce::Colours::black);
            korvix::drawButtonShape (g, { 0, 0, 40, 20 }, false, flags, false, true);
        });
    };
    // On black, any red at all means the highlight reached that pixel.
    const auto lit = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getRed() > 0; };

    // Unconnected: the highlight runs along the left and top edges, not the right one, and its
    // rounded corner leaves pixel (0, 0) dark.
    const auto free = highlight (0);
    EXPECT_TRUE (lit (free, 1, 10));
    EXPECT_TRUE (lit (free, 20, 1));
    EXPECT_FALSE (lit (free, 38, 10));
    EXPECT_FALSE (lit (free, 0, 0));

    const auto connected = highlight (juce::Button::ConnectedOnLeft);
    EXPECT_TRUE (lit (connected, 0, 0));
    EXPECT_LT (connected.getPixelAt (20, 1).getRed(), free.getPixelAt (20, 1).getRed()); // alpha 0x06, not 0x0D
}

// Probes pixels just inside each edge of a grey fill: the upper and left sides come out brighter,
// the lower and right sides darker, the top row is the dark outline, and the centre is untouched.
TEST (DrawBevelFrame, LightUpperLeftDarkLowerRightInsideTheOutline)
{
    const juce::Colour grey (0xFF808080);
    const auto image = renderDrawing (30, 20, [&] (juce::Graphics& g) {
        g.fillAll (grey);
        korvix::drawBevelFrame (g, { 0, 0, 30, 20 }, 3.0f);
    });

    EXPECT_GT (image.getPixelAt (1, 10).getBrightness(), grey.getBrightness());
    EXPECT_GT (image.getPixelAt (15, 1).getBrightness(), grey.getBrightness());
    EXPECT_LT (image.getPixelAt (28, 10).getBrightness(), grey.getBrightness());
    EXPECT_LT (image.getPixelAt (15, 18).getBrightness(), grey.getBrightness());
    EXPECT_LT (image.getPixelAt (15, 0).getBrightness(), 0.5f); // the dark outline
    // Exact equality shows the frame draws nothing at the centre, so the fill stays identical
    // there.
    EXPECT_EQ (image.getPixelAt (15, 10), grey);
}

} // namespace drawing_test
