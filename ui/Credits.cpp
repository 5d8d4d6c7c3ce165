/*
 * Draws the credit rows over a translucent fill and hides itself on any mouse release.
 */
#include "ui/Credits.h"

#include "ui/services/Fonts.h"
#include "ui/services/LookAndFeels.h"

namespace korvix
{

juce::String Credits::getVersionText()
{
    constexpr int code = JucePlugin_VersionCode;
    // JucePlugin_VersionCode packs major, minor and revision one byte each, so 0x010203 gives
    // "1.2.3".
    return juce::String ((code >> 16) & 0xff) + "." + juce::String ((code >> 8) & 0xff) + "." + juce::String (code & 0xff);
}

void Credits::paint (juce::Graphics& g)
{
    const juce::Colour text (Palette::text);
    const auto dim = text.darker (0.4f);

    struct Row
    {
        int y, h;
        juce::Font font;
        juce::Colour colour;
        juce::String text;
        int lines;
    };

    // Each row gives y, height, font, colour, text and its largest line count; the line break in
    // the last row gives two lines within its three.
    const Row rows[] = {
        { 20, 30, Fonts::getRegular30(), text, "ZARVO Korvidan", 1 },
        { 50, 25, Fonts::getRegular16(), text, getVersionText(), 1 },
        { 90, 25, Fonts::getRegular16(), dim, "Concept & Design", 1 },
        { 115, 25, Fonts::getRegular16(), text, "Korvidan design team", 1 },
        { 150, 25, Fonts::getRegular16(), dim, "Plugin Development", 1 },
        { 180, 75, Fonts::getRegular16(), text, "Halvoria audio engineering\nKorvidan core team", 3 },
    };

    g.fillAll (juce::Colour (0xC0222222u));

    // The rows keep a right margin as wide as the left one: a row too long is squeezed, not cut
    // off at the panel's edge.
    const int width = getWidth() - 40;

    for (const auto& row : rows)
    {
        g.setFont (row.font);
        g.setColour (row.colour);
        g.drawFittedText (row.text, 20, row.y, width, row.h, juce::Justification::left, row.lines, 0.0f);
    }
}

void Credits::mouseUp (const juce::MouseEvent&)
{
    // The panel is hidden, not removed, so a later setVisible (true) shows it again.
    setVisible (false);
}

} // namespace korvix
