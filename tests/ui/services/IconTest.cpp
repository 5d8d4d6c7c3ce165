/*
 * Checks the embedded SVG icons: each must parse, declare a view box at the origin with the listed
 * size, contain no text elements, and give a nonempty outline inside that box. expectedIcons holds
 * one row per icon, with the count enforced at compile time. Other tests check that button icons
 * fill the same under either winding rule, that the play icon keeps its id and even-odd rule, and
 * that tab icons follow page numbers. One more test writes a PNG sheet of every icon next to the
 * test executable.
 */
#include "ui/services/Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace icon_test
{

// One row per icon: the view box size it must declare and how far its outline may stray past that
// box.
struct ExpectedIcon
{
    korvix::Icon icon;
    float width, height;
    float tolerance; // how far the outline may reach past the view box
};

// Stroked curves reach half their stroke past the path they follow.
constexpr float filterStrokeHalf = 2.437f / 2.0f;
// Filled icons get only rounding slack.
constexpr float exact = 0.01f;

const ExpectedIcon expectedIcons[] = {
    { korvix::Icon::miniMode, 28, 28, exact },
    { korvix::Icon::gear, 416, 428, exact },
    { korvix::Icon::dot, 10, 10, exact },
    { korvix::Icon::play, 18, 20, exact },
    { korvix::Icon::restart, 21, 24, exact },
    { korvix::Icon::cycle, 26, 24, exact },
    { korvix::Icon::uiSize, 39, 11, exact },
    { korvix::Icon::lockFrame, 133, 58, exact },
    { korvix::Icon::lockLink, 49, 17, exact },
    { korvix::Icon::match, 25, 33, exact },
    { korvix::Icon::matchAll, 68, 33, exact },
    { korvix::Icon::filterLow, 26.531f, 19.5f, filterStrokeHalf },
    { korvix::Icon::filterInside, 36.061f, 19.5f, filterStrokeHalf },
    { korvix::Icon::filterHigh, 26.812f, 19.437f, filterStrokeHalf },
    { korvix::Icon::tabPlayback, 176, 130, exact },
    { korvix::Icon::tabSpectrum, 176, 130, exact },
    { korvix::Icon::tabCorrelation, 176, 130, exact },
    { korvix::Icon::tabStereoImage, 176, 130, exact },
    { korvix::Icon::tabDynamics, 176, 130, exact },
    { korvix::Icon::tabLoudness, 176, 130, exact },
};

// Depth-first search of the element and all its descendants, returning true at the first element
// with the tag.
bool containsTag (const juce::XmlElement& e, const juce::String& tag)
{
    if (e.hasTagName (tag))
        return true;
    for (auto* child : e.getChildIterator())
        if (containsTag (*child, tag))
            return true;
    return false;
}

TEST (Icons, EveryIconIsAnOutlineInsideItsViewBox)
{
    // Adding an icon without adding a row here fails to compile.
    static_assert (std::size (expectedIcons) == (size_t) korvix::numIcons);
    for (const auto& e : expectedIcons)
    {
        SCOPED_TRACE ((int) e.icon);
        const auto svg = juce::parseXML (korvix::getIconSvg (e.icon));
        ASSERT_NE (svg, nullptr);
        ASSERT_TRUE (svg->hasTagName ("svg"));

        // Splits on spaces and commas, so a view box written in either form gives four tokens.
        const auto viewBox = juce::StringArray::fromTokens (svg->getStringAttribute ("viewBox"), " ,", "");
        ASSERT_EQ (viewBox.size(), 4);
        EXPECT_FLOAT_EQ (viewBox[0].getFloatValue(), 0.0f);
        EXPECT_FLOAT_EQ (viewBox[1].getFloatValue(), 0.0f);
        EXPECT_FLOAT_EQ (viewBox[2].getFloatValue(), e.width);
        EXPECT_FLOAT_EQ (viewBox[3].getFloatValue(), e.height);

        // The framework draws SVG text without an outline: letters must be paths.
        EXPECT_FALSE (containsTag (*svg, "text"));

        const auto drawable = juce::Drawable::createFromSVG (*svg);
        ASSERT_NE (drawable, nullptr);
        const auto outline = drawable->getOutlineAsPath();
        ASSERT_FALSE (outline.isEmpty());
        const auto bounds = outline.getBounds();
        EXPECT_GT (bounds.getWidth(), 0.0f);
        EXPECT_GT (bounds.getHeight(), 0.0f);
        // expanded grows every side by the tolerance, so a stroked filter icon may reach about
        // 1.22 units past the box on each side.
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, e.width, e.height).expanded (e.tolerance).contains (bounds))
            << bounds.toString();
    }
}

// Buttons fill an icon's outline as the framework returns it, which forgets the document's
// even-odd rule: the holes must come out the same under the winding rule.
TEST (Icons, ButtonIconsFillTheSameUnderEitherRule)
{
    const korvix::Icon buttonIcons[] = { korvix::Icon::miniMode, korvix::Icon::gear, korvix::Icon::dot,
                                         korvix::Icon::play, korvix::Icon::restart, korvix::Icon::cycle,
                                         korvix::Icon::match, korvix::Icon::matchAll };
    for (const auto icon : buttonIcons)
    {
        SCOPED_TRACE ((int) icon);
        const auto svg = juce::parseXML (korvix::getIconSvg (icon));
        ASSERT_NE (svg, nullptr);
        auto outline = juce::Drawable::createFromSVG (*svg)->getOutlineAsPath();
        // Scales the outline to fit a 60 pixel square inside the 64 pixel image, keeping
        // proportions, so every icon is compared at a similar size whatever its view box.
        outline.applyTransform (outline.getTransformToScaleToFit ({ 2.0f, 2.0f, 60.0f, 60.0f }, true));

        auto fill = [&outline] (bool nonZero) {
            juce::Image image (juce::Image::SingleChannel, 64, 64, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            auto p = outline;
            p.setUsingNonZeroWinding (nonZero);
            g.setColour (juce::Colours::white);
            g.fillPath (p);
            return image;
        };
        const auto nonZero = fill (true);
        const auto evenOdd = fill (false);
        int differing = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                differing += std::abs (nonZero.getPixelAt (x, y).getAlpha() - evenOdd.getPixelAt (x, y).getAlpha()) > 8;
        EXPECT_EQ (differing, 0);
    }
}

TEST (Icons, PlayTriangleCarriesItsId)
{
    const auto svg = juce::parseXML (korvix::getIconSvg (korvix::Icon::play));
    ASSERT_NE (svg, nullptr);
    auto* play = svg->getChildByAttribute ("id", "Icon_Play");
    ASSERT_NE (play, nullptr);
    EXPECT_EQ (play->getStringAttribute ("fill-rule"), "evenodd");
}

TEST (Icons, TabsFollowThePageNumbers)
{
    // Pages 0, 3 and 5 give the first, fourth and sixth tab icons, in the order the icon list
    // holds them.
    EXPECT_EQ (korvix::tabIconForPage (0), korvix::Icon::tabPlayback);
    EXPECT_EQ (korvix::tabIconForPage (3), korvix::Icon::tabStereoImage);
    EXPECT_EQ (korvix::tabIconForPage (5), korvix::Icon::tabLoudness);
}

} // namespace icon_test

namespace icon_test
{

// Not a check: every icon drawn large on the panel grey, written beside the test program for a
// person to look at.
TEST (Icons, SheetForEyes)
{
    // Five columns by four rows of 120 pixel cells gives room for 20 icons, which matches the row
    // count the static_assert ties to numIcons.
    const int cell = 120;
    juce::Image sheet (juce::Image::ARGB, cell * 5, cell * 4, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff32353a));
    for (int i = 0; i < korvix::numIcons; ++i)
    {
        const auto svg = juce::parseXML (korvix::getIconSvg ((korvix::Icon) i));
        ASSERT_NE (svg, nullptr);
        const auto drawable = juce::Drawable::createFromSVG (*svg);
        ASSERT_NE (drawable, nullptr);
        // Icon i goes to column i % 5 and row i / 5; icon 7, for example, lands at (240, 120).
        const juce::Rectangle<float> area ((float) (i % 5 * cell), (float) (i / 5 * cell), (float) cell, (float) cell);
        drawable->drawWithin (g, area.reduced (10.0f), juce::RectanglePlacement::centred, 1.0f);
    }
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("icon-sheet.png");
    // JUCE's FileOutputStream appends to an existing file, so the old sheet is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (sheet, out);
}

} // namespace icon_test
