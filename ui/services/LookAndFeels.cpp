/*
 * Paints the editor's controls through free drawing routines for button bodies, captions, glows,
 * bevel frames and icon paths, and four looks that use them. The default look draws combo boxes
 * over an optional background image, alert boxes with their own icon, and labels. The text-button
 * look draws either a two-state image strip or a drawn body with a caption. The preset and track
 * menu looks reduce the combo box to its text or to three bars. The default and track looks share
 * the label drawing that falls back to the system font.
 */
#include "ui/services/LookAndFeels.h"

#include "core/BaseFonts.h"
#include "ui/services/Fonts.h"
#include "ui/widgets/TextButton.h"

namespace korvix
{

namespace Palette
{
juce::Colour brightText() { return juce::Colour (text).withMultipliedBrightness (1.1f); }
juce::Colour menuBackground() { return juce::Colour (panelGrey).withMultipliedBrightness (0.9f); }
juce::Colour frameLine() { return juce::Colours::black.withBrightness (0.07f); }
}

// Shared by the three menu looks.
static void drawKorvidanMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill is the panel grey dimmed to 0.9, so the 1 px border in the undimmed grey stands out
    // around the menu.
    g.setColour (Palette::menuBackground());
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (Palette::panelGrey));
    g.drawRect (0, 0, width, height, 1);
}

static void setKorvidanMenuColours (juce::LookAndFeel& lookAndFeel)
{
    // Each menu look's constructor calls this, so all of their popup menus share the highlight and
    // text colours.
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x1AFFFFFFu));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, Palette::brightText());
}

// The framework's label drawing, except that texts the embedded faces lack go through the
// system font.
static void drawKorvidanLabel (juce::LookAndFeel_V4& lookAndFeel, juce::Graphics& g, juce::Label& label)
{
    if (! textNeedsSystemFont (label.getText()))
    {
        // A qualified call to the V2 version, so the overriding drawLabel that led here is not
        // entered again.
        lookAndFeel.LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor shows the text, so only the background and
    // frame are drawn.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = lookAndFeel.getLabelFont (label);
        const auto textArea = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        // The height is two pixels below the label font's height. A disabled label's text and
        // outline are drawn at half alpha.
        drawTextWithSystemFont (g, label.getText(), font.getHeight() - 2.0f,
                                label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha),
                                label.getJustificationType(), textArea.toFloat());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
void drawButtonShape (juce::Graphics& g, juce::Rectangle<int> area, bool down, int connectedEdgeFlags,
                      bool drawOutline, bool drawHighlight)
{
    constexpr float corner = 3.0f;
    const auto r = area.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    const juce::Rectangle<float> highlightArea (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    // An inset of a third of a pixel on each side. The jmax calls keep both rectangles from going
    // negative on bodies under two pixels wide or high.
    const juce::Rectangle<float> outlineArea (x + 1.0f / 3.0f, y + 1.0f / 3.0f,
                                              juce::jmax (w - 2.0f / 3.0f, 0.0f), juce::jmax (h - 2.0f / 3.0f, 0.0f));

    // The light edge of a raised body: left and top only.
    const auto upperLeftEdge = [&] (bool rounded) {
        juce::Path edge;
        // The stroke runs from the left edge's lower end up and along the top, stopping 3 px short
        // of both far corners.
        edge.startNewSubPath (x + 1.0f, y + h - 3.0f);
        edge.lineTo (x + 1.0f, y + 1.0f);
        edge.lineTo (x + w - 3.0f, y + 1.0f);
        return rounded ? edge.createPathWithRoundedCorners (corner) : edge;
    };

    juce::Graphics::ScopedSaveState saved (g);
    // Alpha 0.24 when pressed and 0.03 when raised: 255 x 0.24 = 61.2 rounds to 61, and 255 x 0.03
    // = 7.65 rounds to 8.
    const auto body = juce::Colours::black.withAlpha ((juce::uint8) juce::roundToInt (255.0 * (down ? 0.24 : 0.03)));
    const juce::PathStrokeType line (1.0f);

    if (connectedEdgeFlags == 0)
    {
        g.setColour (body);
        g.fillRoundedRectangle (r, corner);

        if (drawHighlight)
        {
            g.setColour (juce::Colour (0x0DFFFFFFu));

            // When pressed, the highlight rings the whole inset body; when raised, only the
            // upper-left edge is lit.
            if (down)
                g.drawRoundedRectangle (highlightArea, corner, 1.0f);
            else
                g.strokePath (upperLeftEdge (true), line);
        }

        if (drawOutline)
        {
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (outlineArea, corner, 1.0f);
        }

        return;
    }

    const bool left = (connectedEdgeFlags & juce::Button::ConnectedOnLeft) != 0;
    const bool right = (connectedEdgeFlags & juce::Button::ConnectedOnRight) != 0;
    const bool top = (connectedEdgeFlags & juce::Button::ConnectedOnTop) != 0;
    const bool bottom = (connectedEdgeFlags & juce::Button::ConnectedOnBottom) != 0;

    const auto shape = [&] (juce::Rectangle<float> rect) {
        juce::Path p;
        // A corner is rounded only when neither edge meeting at it is connected. ConnectedOnLeft
        // alone squares both left corners and keeps both right ones round.
        p.addRoundedRectangle (rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), corner, corner,
                               ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        return p;
    };

    g.setColour (body);
    g.fillPath (shape (r));

    if (drawHighlight)
    {
        if (down)
        {
            g.setColour (juce::Colour (0x0DFFFFFFu));
            // The pressed ring uses the same connected shape inset by 1 px, so it follows the
            // square corners.
            g.strokePath (shape (highlightArea), line);
        }
        else
        {
            g.setColour (juce::Colour (0x06FFFFFFu));
            // The lit edge's corner is rounded only when neither the top nor the left side is
            // connected.
            g.strokePath (upperLeftEdge (! (top || left)), line);
        }
    }

    if (drawOutline)
    {
        g.setColour (juce::Colours::black);
        g.strokePath (shape (outlineArea), line);
    }
}

void drawButtonCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool lit,
                        juce::Colour colour, std::optional<float> fontHeight)
{
    // Medium 11 unless the caller gives a height. The font is set on g before both the glow and
    // the text are drawn.
    auto font = Fonts::getMedium11();
    if (fontHeight.has_value())
        font.setHeight (*fontHeight);
    g.setFont (font);

    // A lit caption sits 1 px lower. Its glow is built from the same text, font, area and centring
    // as the drawText call below, so the two line up.
    const auto textArea = lit ? area.translated (0, 1) : area;

    if (lit)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, (float) textArea.getX(), (float) textArea.getY(), (float) textArea.getWidth(),
                              (float) textArea.getHeight(), juce::Justification::centred, 1);
        juce::Path outline;
        glyphs.createPath (outline);
        drawLitGlow (g, outline, colour);
    }

    g.setColour (colour);
    g.drawText (text, textArea, juce::Justification::centred, true);
}

void drawLitGlow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour)
{
    // A 5 px shadow with zero offset, in the caption's colour at alpha 0x80, spreads evenly around
    // the shape as the glow.
    juce::DropShadow (colour.withAlpha ((juce::uint8) 0x80), 5, {}).drawForPath (g, shape);

    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
    // A dark 2 px stroke of the same shape, shifted 0.6 px up, is drawn over the glow; the saved
    // state restores the colour afterwards.
    g.strokePath (shape, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, -0.6f));
}

juce::Path outlineOfSvg (const juce::XmlElement* svg)
{
    // A null element or an SVG the framework cannot parse gives an empty path. Otherwise the whole
    // drawing is flattened into one outline and its colours are dropped.
    if (svg != nullptr)
        if (auto drawable = juce::Drawable::createFromSVG (*svg))
            return drawable->getOutlineAsPath();
    return {};
}

juce::Path fitIconInto (juce::Path icon, juce::Rectangle<float> bounds)
{
    // Scaled in proportion and centred; a target with no width or height leaves the path as it
    // came.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        icon.applyTransform (icon.getTransformToScaleToFit (bounds, true));
    return icon;
}

void drawBevelFrame (juce::Graphics& g, juce::Rectangle<int> area, float cornerSize)
{
    const auto r = area.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const juce::PathStrokeType line (1.0f);

    juce::Graphics::ScopedSaveState saved (g);

    // Draws the same lit left-and-top stroke as a raised button body, then a dark one along the
    // bottom and right, then the frame line around the whole area.
    juce::Path light;
    light.startNewSubPath (x + 1.0f, y + h - 3.0f);
    light.lineTo (x + 1.0f, y + 1.0f);
    light.lineTo (x + w - 3.0f, y + 1.0f);
    g.setColour (juce::Colour (0x0FFFFFFFu));
    g.strokePath (light.createPathWithRoundedCorners (cornerSize), line);

    juce::Path dark;
    dark.startNewSubPath (x + 3.0f, y + h - 1.0f);
    dark.lineTo (x + w - 1.0f, y + h - 1.0f);
    dark.lineTo (x + w - 1.0f, y + 3.0f);
    g.setColour (juce::Colour (0x1F000000u));
    g.strokePath (dark.createPathWithRoundedCorners (cornerSize), line);

    g.setColour (Palette::frameLine());
    g.drawRoundedRectangle (x + 1.0f / 3.0f, y + 1.0f / 3.0f, juce::jmax (w - 2.0f / 3.0f, 0.0f),
                            juce::jmax (h - 2.0f / 3.0f, 0.0f), cornerSize, 1.0f);
}

//==============================================================================
Korvidan_DefaultLookAndFeel::Korvidan_DefaultLookAndFeel()
{
    setColour (juce::ComboBox::textColourId, juce::Colour (Palette::text));
    setColour (juce::Label::textColourId, juce::Colour (Palette::text));
    setKorvidanMenuColours (*this);
}

void Korvidan_DefaultLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawKorvidanMenuBackground (g, width, height);
}

void Korvidan_DefaultLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                                int, int, juce::ComboBox& box)
{
    // Only boxes that implement ComboBoxBackground get an image, stretched over the full box; any
    // other box gets just arrows and frame.
    if (auto* withImage = dynamic_cast<ComboBoxBackground*> (&box))
    {
        const auto image = withImage->getBackgroundImage();

        if (image.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
        }
    }

    const float w = (float) box.getWidth();
    // Both arrow tops are truncated to whole pixels. For a box 24 px high, y0 = 12 - 7 = 5 and y1
    // = 13, so the up arrow spans 5..11 and the down arrow 13..19, both centred 9 px from the
    // right edge.
    const auto y0 = (float) (int) ((float) box.getHeight() * 0.5f - 7.0f);
    const auto y1 = (float) (int) ((float) box.getHeight() * 0.5f + 1.0f);

    juce::Path arrows;
    arrows.addTriangle (w - 9.0f, y0, w - 12.0f, y0 + 6.0f, w - 6.0f, y0 + 6.0f);
    arrows.addTriangle (w - 12.0f, y1, w - 6.0f, y1, w - 9.0f, y1 + 6.0f);
    g.setColour (juce::Colour (isButtonDown ? Palette::pressedArrow : Palette::text));
    g.fillPath (arrows);

    // The frame is drawn last, over the image and the arrows.
    drawBevelFrame (g, { 0, 0, width, height }, 3.0f);
}

juce::Font Korvidan_DefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::getRegular13();
}

void Korvidan_DefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 2, box.getWidth() - 10, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// The framework's box sets a large icon partly outside the window, so the warning triangle lost
// its left edge. Here the icon sits whole in the 80 px the window keeps left of the text; the
// colours, the frame and the text stay where the framework puts them.
void Korvidan_DefaultLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                                juce::TextLayout& textLayout)
{
    constexpr int iconMargin = 80;
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px outline is drawn on the full bounds before the clip. The background is then filled
    // 1 px in, so the outline's inner pixel stays visible around it.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int textLeft = bounds.getX();
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const float size = 52.0f;
        // The 52 px icon is centred in the 80 px margin: it starts (80 - 52) / 2 = 14 px in from
        // the inner edge and 24 px from the top.
        const juce::Rectangle<float> area ((float) bounds.getX() + ((float) iconMargin - size) * 0.5f, 24.0f, size, size);
        juce::Path icon;
        juce::juce_wchar mark = '?';
        // Every type except the warning keeps this colour; the mark stays '?' for every type
        // except warnings and info.
        juce::Colour colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (4.0f);
            mark = '!';
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            icon.addEllipse (area);
            if (type == juce::MessageBoxIconType::InfoIcon)
                mark = 'i';
        }
        // The mark is cut out of the shape.
        juce::GlyphArrangement glyphs;
        // The mark's glyph is bold at 0.75 of the icon size, fitted to the lower nine tenths of
        // the icon area, so it sits a little below centre.
        glyphs.addFittedText ({ size * 0.75f, juce::Font::bold }, juce::String::charToString (mark), area.getX(),
                              area.getY() + size * 0.1f, size, size * 0.9f, juce::Justification::centred, 1);
        glyphs.createPath (icon);
        // Even-odd filling turns the glyph's outline, added to the same path, into a hole in the
        // triangle or circle.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        textLeft += iconMargin;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 px down and ends 20 px plus a button height above the bottom. With an
    // icon, it begins past the 80 px margin.
    textLayout.draw (g, juce::Rectangle<int> (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void Korvidan_DefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawKorvidanLabel (*this, g, label);
}

//==============================================================================
void Korvidan_TextButton::setImage (juce::Image image)
{
    if (image != buttonImage)
        buttonImage = std::move (image);
}

void Korvidan_TextButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                bool down)
{
    // An image is used only when the button has no text. Its upper half is the raised state and
    // its lower half the pressed one, each stretched over the button: a 48 px strip gives rows
    // 0..23 and 24..47.
    if (button.getButtonText().isEmpty() && buttonImage.isValid())
    {
        const int half = buttonImage.getHeight() / 2;
        g.drawImage (buttonImage, 0, 0, button.getWidth(), button.getHeight(), 0, down ? half : 0,
                     buttonImage.getWidth(), half);
        return;
    }

    const auto* layers = dynamic_cast<const ButtonBodyLayers*> (&button);
    // Buttons that do not implement ButtonBodyLayers get both outline and highlight.
    drawButtonShape (g, button.getLocalBounds(), down, button.getConnectedEdgeFlags(),
                     layers == nullptr || layers->drawsOutline(), layers == nullptr || layers->drawsHighlight());
}

void Korvidan_TextButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // Pressed captions take the button's on-colour and glow; raised ones use the palette text
    // colour.
    const auto colour = down ? button.findColour (juce::TextButton::textColourOnId) : juce::Colour (Palette::text);
    std::optional<float> height;

    // Only korvix::TextButton supplies a caption height; any other button keeps Medium 11.
    if (const auto* own = dynamic_cast<const korvix::TextButton*> (&button))
        height = own->getCaptionHeight();

    drawButtonCaption (g, button.getButtonText(), button.getLocalBounds(), down, colour, height);
}

void Korvidan_TextButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const bool on = button.getToggleState();
    // A toggle is drawn through the text-button body, with its on state drawn as a pressed button.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, highlighted, on);

    // An image-only toggle shows its state in the image strip, so no caption is drawn.
    if (button.getButtonText().isEmpty() && buttonImage.isValid())
        return;

    const auto colour = on ? button.findColour (juce::ToggleButton::textColourId) : juce::Colour (Palette::text);
    drawButtonCaption (g, button.getButtonText(), button.getLocalBounds(), on, colour);
}

//==============================================================================
Korvidan_PresetMenuLookAndFeel::Korvidan_PresetMenuLookAndFeel()
{
    setColour (juce::ComboBox::textColourId, juce::Colour (Palette::text));
    setKorvidanMenuColours (*this);
}

void Korvidan_PresetMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawKorvidanMenuBackground (g, width, height);
}

// Draws nothing: the preset box shows only its label's text.
void Korvidan_PresetMenuLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font Korvidan_PresetMenuLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    auto font = regularBaseFont();
    font.setHeight (15.0f);
    font.setStyleFlags (juce::Font::plain);
    return font;
}

void Korvidan_PresetMenuLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox& box,
                                                                          juce::Label& label)
{
    label.setText (box.getTextWhenNothingSelected(), juce::dontSendNotification);

    // The justification is changed and repainted only when not yet centred, so repeated paints do
    // not keep scheduling repaints.
    if (label.getJustificationType() != juce::Justification::centred)
    {
        label.setJustificationType (juce::Justification::centred);
        label.repaint();
    }
}

//==============================================================================
Korvidan_TrackMenuLookAndFeel::Korvidan_TrackMenuLookAndFeel()
{
    setKorvidanMenuColours (*this);
}

void Korvidan_TrackMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawKorvidanMenuBackground (g, width, height);
}

void Korvidan_TrackMenuLookAndFeel::drawComboBox (juce::Graphics& g, int width, int, bool, int, int, int,
                                                  int buttonH, juce::ComboBox& box)
{
    // Three 1 px bars 3 px apart span 7 px, centred by integer division: buttonH 20 gives top 6
    // and bars at 6, 9 and 12.
    const int top = (buttonH - 7) / 2;
    g.setColour (box.findColour (juce::ComboBox::buttonColourId));

    // Float rectangles: whole-pixel ones are snapped one by one at fractional UI scales, which
    // merges two bars and leaves the spacing uneven.
    for (int bar = 0; bar < 3; ++bar)
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (top + 3 * bar), (float) width, 1.0f));
}

void Korvidan_TrackMenuLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawKorvidanLabel (*this, g, label);
}

} // namespace korvix
