/*
 * Checks when text needs the system font instead of the embedded faces, and what the embedded font
 * getters return. textNeedsSystemFont is called with both a std::string_view and a juce::String
 * built from the same bytes, so both overloads must agree on every case. A second test feeds
 * buffers that end mid-sequence and are sized exactly, so any read past the end shows under
 * AddressSanitizer. The last test pins the height, family, style and kerning of each getter's font
 * and of the font a label receives.
 */
#include <gtest/gtest.h>

#include "ui/services/Fonts.h"

#include <cstring>
#include <memory>
#include <string>

namespace fonts_test
{
// Encodes one code point as UTF-8 bytes so cases can be written as code point numbers.
std::string utf8Of (juce::juce_wchar c)
{
    return juce::String::charToString (c).toStdString();
}

TEST (TextNeedsSystemFont, CoveredRangesOfTheEmbeddedFaces)
{
    struct Case
    {
        std::string text;
        bool needs;
    };
    // Cases straddle each edge of the covered ranges: 0x24E is covered and 0x24F is not, 0x1FFF is
    // not and 0x2000 is, 0x20CF is and 0x20D0 is not; empty text never needs the system font.
    const Case cases[] = {
        { "", false },
        { "Plain ASCII mix_03.wav", false },
        { utf8Of (0x24E), false },
        { utf8Of (0x24F), true },
        { "caf" + utf8Of (0xE9) + " " + utf8Of (0x17E), false },
        { utf8Of (0x1FFF), true },
        { utf8Of (0x2000), false },
        { utf8Of (0x2014), false },
        { utf8Of (0x20AC), false },
        { utf8Of (0x2026), false },
        { utf8Of (0x20CF), false },
        { utf8Of (0x20D0), true },
        { "Mix " + utf8Of (0x3A9) + "mega", true },           // Greek
        { "Trek " + utf8Of (0x416), true },                   // Cyrillic
        { utf8Of (0x5D0) + " take", true },                   // Hebrew
        { "mix " + utf8Of (0x4E2D) + utf8Of (0x6587), true }, // CJK
        { "a" + utf8Of (0x1F3B5), true },                     // four-byte sequence
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (korvix::textNeedsSystemFont (std::string_view (c.text)), c.needs);
        // Passing the length explicitly makes the String hold exactly the same bytes as the
        // std::string.
        EXPECT_EQ (korvix::textNeedsSystemFont (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.needs);
    }
}

TEST (TextNeedsSystemFont, TruncatedSequencesAtTheEndAreReadNoFurther)
{
    // Each text ends in the first bytes of a longer sequence; a buffer of exactly that size makes
    // any read past its end an AddressSanitizer error.
    const std::string texts[] = {
        "ab\xCE",     // two-byte sequence, lead only
        "ab\xE4\xB8", // three-byte sequence, one continuation missing
        "ab\xE4",
        "ab\xF0\x9F\x8E", // four-byte sequence, one continuation missing
        "ab\xF0",
    };

    for (const auto& text : texts)
    {
        // A heap array of exactly the text's size with no terminator, so a read one byte past the
        // end lands in the sanitizer's guard zone.
        const auto copy = std::make_unique<char[]> (text.size());
        std::memcpy (copy.get(), text.data(), text.size());
        // The result is ignored here; only the absence of an over-read is being checked.
        korvix::textNeedsSystemFont (std::string_view (copy.get(), text.size()));
    }

    // A sequence broken off by a plain byte decodes what it has and goes on with that byte.
    EXPECT_TRUE (korvix::textNeedsSystemFont (std::string_view ("\xE4"
                                                                "a"
                                                                "\xE4\xB8\xAD")));
}

TEST (Fonts, GettersCopyTheEmbeddedFaces)
{
    struct Case
    {
        juce::Font font;
        float height;
        const char* family;
        const char* style;
    };
    // getItalicOrRegular picks the height along with the style, 15 for regular and 12 for italic;
    // both mono getters give Fira Code Medium.
    const Case cases[] = {
        { korvix::Fonts::getRegular13(), 13.0f, "Lato", "Regular" },
        { korvix::Fonts::getRegular16(), 16.0f, "Lato", "Regular" },
        { korvix::Fonts::getRegular18(), 18.0f, "Lato", "Regular" },
        { korvix::Fonts::getRegular20(), 20.0f, "Lato", "Regular" },
        { korvix::Fonts::getRegular30(), 30.0f, "Lato", "Regular" },
        { korvix::Fonts::getMedium11(), 11.0f, "Lato", "Medium" },
        { korvix::Fonts::getItalicOrRegular (false), 15.0f, "Lato", "Regular" },
        { korvix::Fonts::getItalicOrRegular (true), 12.0f, "Lato", "Italic" },
        { korvix::Fonts::getMono18(), 18.0f, "Fira Code", "Medium" },
        { korvix::Fonts::getMono25(), 25.0f, "Fira Code", "Medium" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style + " " + juce::String (c.height));
        EXPECT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefacePtr()->getName(), c.family);
        EXPECT_EQ (c.font.getTypefacePtr()->getStyle(), c.style);
    }

    EXPECT_EQ (korvix::Fonts::getMono18().getExtraKerningFactor(), -0.05f);
    EXPECT_EQ (korvix::Fonts::getMono25().getExtraKerningFactor(), -0.05f);
    EXPECT_EQ (korvix::Fonts::getRegular13().getExtraKerningFactor(), 0.0f);

    // applyLabelFont gives a label the same face and height as getRegular13.
    juce::Label label;
    korvix::Fonts::applyLabelFont (label);
    EXPECT_EQ (label.getFont().getHeight(), 13.0f);
    EXPECT_EQ (label.getFont().getTypefacePtr()->getName(), "Lato");
    EXPECT_EQ (label.getFont().getTypefacePtr()->getStyle(), "Regular");
}

} // namespace fonts_test
