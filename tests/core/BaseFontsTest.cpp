/*
 * Checks that each base font is an embedded face of the expected family at height 14, and tells
 * monospaced from proportional by whether four i's and four M's measure the same width. It also
 * checks that italic differs in style from regular, and that a returned font can be changed
 * without altering later calls.
 */
#include <gtest/gtest.h>

#include "core/BaseFonts.h"

TEST (BaseFonts, EmbeddedFacesAtTheDefaultHeight)
{
    struct Case
    {
        juce::Font font;
        const char* family;
        bool monospaced;
    };
    const Case cases[] = {
        { korvix::regularBaseFont(), "Lato", false },
        { korvix::italicBaseFont(), "Lato", false },
        { korvix::mediumBaseFont(), "Lato", false },
        { korvix::monospacedBaseFont(), "Fira Code", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.family);
        EXPECT_EQ (c.font.getHeight(), 14.0f);
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), c.family);
        const float narrow = c.font.getStringWidthFloat ("iiii"), wide = c.font.getStringWidthFloat ("MMMM");
        EXPECT_EQ (narrow == wide, c.monospaced);
    }

    EXPECT_NE (korvix::italicBaseFont().getTypefacePtr()->getStyle(), korvix::regularBaseFont().getTypefacePtr()->getStyle());

    // A copy changed by its user leaves the base font as it was.
    auto copy = korvix::mediumBaseFont();
    copy.setHeight (20.0f);
    EXPECT_EQ (korvix::mediumBaseFont().getHeight(), 14.0f);
}
