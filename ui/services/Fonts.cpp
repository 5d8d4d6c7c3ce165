/*
 * Hands out the editor's fonts as copies of the base fonts set to fixed heights, and decides
 * whether a text holds characters the embedded faces are not relied on to draw. The UTF-8 check is
 * decoded by hand, and its two other overloads funnel into the string_view one. When the answer is
 * yes, drawTextWithSystemFont lays the line out in the platform's sans-serif face and cuts it with
 * an ellipsis if it overflows.
 */
#include "ui/services/Fonts.h"

#include "core/BaseFonts.h"

#include <cstring>

namespace korvix
{

namespace Fonts
{
// The font arrives by value, so the base font is never changed; plain clears whatever style flags
// the base carries.
static juce::Font plainAt (juce::Font font, float height)
{
    font.setHeight (height);
    font.setStyleFlags (juce::Font::plain);
    return font;
}

juce::Font getRegular13() { return plainAt (regularBaseFont(), 13.0f); }
juce::Font getRegular16() { return plainAt (regularBaseFont(), 16.0f); }
juce::Font getRegular18() { return plainAt (regularBaseFont(), 18.0f); }
juce::Font getRegular20() { return plainAt (regularBaseFont(), 20.0f); }
juce::Font getRegular30() { return plainAt (regularBaseFont(), 30.0f); }
juce::Font getMedium11() { return plainAt (mediumBaseFont(), 11.0f); }

// Unlike the regular and medium fonts, this one is not made plain: the monospaced base keeps its
// own style flags.
juce::Font getMono18()
{
    auto font = monospacedBaseFont();
    font.setHeight (18.0f);
    font.setExtraKerningFactor (-0.05f);
    return font;
}

juce::Font getMono25()
{
    auto font = getMono18();
    // Takes Mono18's tightened kerning; the height follows Regular20's, 25 as long as that stays
    // 20.
    font.setHeight (getRegular20().getHeight() + 5.0f);
    return font;
}

juce::Font getItalicOrRegular (bool italic)
{
    if (! italic)
        return plainAt (regularBaseFont(), 15.0f);

    auto font = italicBaseFont();
    font.setHeight (12.0f);
    return font;
}

void applyLabelFont (juce::Label& label)
{
    label.setFont (getRegular13());
}
}

bool textNeedsSystemFont (std::string_view utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8.data());
    const size_t size = utf8.size();

    for (size_t i = 0; i < size;)
    {
        // A byte below 0x80 is its own code point. A stray continuation byte (10xxxxxx) finds bit
        // 0x40 clear, counts no continuations and yields a value below 0x80, so it reads as
        // covered.
        uint32_t lead = bytes[i++];
        uint32_t codePoint = lead;

        if ((lead & 0x80) != 0)
        {
            // The lead byte's run of high bits after the first gives the continuation count.
            uint32_t mask = 0x7f, bit = 0x40;
            int continuations = 0;

            // The loop stops at bit 0x8, so at most three continuations are read. Lead 0xC3 has
            // bit 0x40 set and bit 0x20 clear, giving one continuation and mask 0x3f; followed by
            // 0xA9, the code point is (3 << 6) | 0x29 = 0xE9, which is covered.
            while ((lead & bit) != 0 && bit > 0x8)
            {
                mask >>= 1;
                bit >>= 1;
                ++continuations;
            }

            codePoint = lead & mask;

            // A byte that is not a continuation ends the sequence early and is read again as the
            // next lead; the partial value is still checked.
            for (; continuations > 0 && i < size && (bytes[i] & 0xc0) == 0x80; --continuations)
                codePoint = (codePoint << 6) | (bytes[i++] & 0x3f);
        }

        const bool covered = codePoint < 0x24f || (codePoint >= 0x2000 && codePoint <= 0x20cf);

        if (! covered)
            return true;
    }

    return false;
}

bool textNeedsSystemFont (const juce::String& text)
{
    return textNeedsSystemFont (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool textNeedsSystemFont (const char* utf8)
{
    return utf8 != nullptr && textNeedsSystemFont (std::string_view (utf8, std::strlen (utf8)));
}

void drawTextWithSystemFont (juce::Graphics& g, const juce::String& text, float fontHeight, juce::Colour colour,
                             juce::Justification justification, juce::Rectangle<float> area)
{
    // Never destroyed: a host's thread may go on painting an open editor while the process exits.
    static const auto& ellipsis = *new juce::String (juce::String::charToString ((juce::juce_wchar) 0x2026));

    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), fontHeight, juce::Font::plain);
    const float ellipsisWidth = font.getStringWidthFloat (ellipsis);

    const auto layOut = [&] (const juce::String& s, juce::Justification j) {
        juce::AttributedString attributed (s);
        attributed.setColour (colour);
        attributed.setFont (font);
        attributed.setJustification (j);
        attributed.setLineSpacing (0.0f);

        juce::TextLayout layout;
        // Bounds far beyond any area, so the text stays on one line and is measured whole.
        layout.createLayout (attributed, 999999.0f, 999999.0f);
        return layout;
    };

    const auto layout = layOut (text, justification);

    // One pixel of slack, so a text that rounds only slightly wider than the area is drawn whole.
    if (layout.getWidth() <= area.getWidth() + 1.0f)
    {
        layout.draw (g, area);
        return;
    }

    const float ellipsisX = area.getRight() - ellipsisWidth;
    // The text keeps the area's left edge and ends where the ellipsis begins. When the ellipsis is
    // wider than the area, the left edge moves to the ellipsis start and the width becomes zero.
    const juce::Rectangle<float> textArea (juce::jmin (area.getX(), ellipsisX), area.getY(),
                                           juce::jmax (ellipsisX - area.getX(), 0.0f), area.getHeight());
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (textArea.toNearestInt());
        layout.draw (g, textArea);
    }

    // Left-aligned, but on the text's line: a top-aligned ellipsis would sit above a centred text.
    layOut (ellipsis, juce::Justification (juce::Justification::left | justification.getOnlyVerticalFlags()))
        .draw (g, { ellipsisX, area.getY(), juce::jmax (area.getRight() - ellipsisX, 0.0f), area.getHeight() });
}

} // namespace korvix
