/*
 * Renders a panel of the editor's buttons, combo boxes and labels in its default look at four UI
 * scales and checks their pixels: held captions, connected corners, combo arrows and frames, popup
 * backgrounds and label fonts, along with a text button's parameter writes and the credits panel.
 * WidgetSheet owns the looks and widgets and lays them out at fixed logical positions, so a test
 * can map a widget's bounds to device pixels for the scale at hand. The helpers measure images:
 * per-channel colour distance, the mean row of a colour, warm glow pixels, differing pixels
 * between two renders, and the blue-channel share of a colour over a background. renderAt draws a
 * routine straight into an image scaled the way a snapshot is, so a hand-drawn reference can be
 * compared pixel for pixel with a widget's own snapshot.
 */
#include "gui/GuiHarness.h"

#include "ui/Credits.h"
#include "ui/services/Fonts.h"
#include "ui/services/LookAndFeels.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TextButton.h"

#include <cmath>

using namespace korvix::gui;

namespace widget_sheet_test
{
const juce::Colour panelGrey (korvix::Palette::panelGrey);
const juce::Colour textColour (korvix::Palette::text);
const juce::Colour amber (korvix::Palette::onColour);
// The four UI scales that every scaled check runs at.
const float uiScales[] = { 0.75f, 1.0f, 1.25f, 1.5f };

// The text given to both Greek labels, the long one and the short, cut one.
const juce::String greekTitle = juce::String::fromUTF8 ("\xCE\x9C\xCE\xAF\xCE\xBE \xCE\xB1\xCE\xBD\xCE\xB1\xCF\x86\xCE\xBF\xCF\x81\xCE\xAC\xCF\x82 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1");

// A combo box with a background image, as the editor's own combo box carries one.
struct ImageComboBox : juce::ComboBox, korvix::ComboBoxBackground
{
    juce::Image image;
    // Returns the stored image; the test later finds it drawn behind the box.
    juce::Image getBackgroundImage() const override { return image; }
};

juce::Image filledImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    // Every pixel is the one given colour, so any of it that shows is easy to recognise.
    image.clear (image.getBounds(), colour);
    return image;
}

// The widgets of this change on a panel in the editor's default look.
struct WidgetSheet : juce::Component
{
    explicit WidgetSheet (korvix::ParameterDelegate& delegate)
        : held (&delegate, "HOLD"), released (&delegate, "HOLD"), connected (&delegate, "LEFT"), withImage (&delegate, "IMAGE")
    {
        // Children that have no look of their own take the sheet's; trackMenu and presetCombo get
        // theirs below.
        setLookAndFeel (&lookAndFeel);
        setSize (440, 150);

        held.setBounds (10, 10, 80, 24);
        released.setBounds (100, 10, 80, 24);
        connected.setBounds (190, 10, 80, 24);
        connected.setConnectedEdges (juce::Button::ConnectedOnLeft);
        withImage.setBounds (280, 10, 80, 24);
        // withImage gets an 80 x 48 lime image, twice its height; the test checks that no lime
        // ever shows.
        withImage.getButtonLookAndFeel().setImage (filledImage (80, 48, juce::Colours::lime));

        trackMenu.setLookAndFeel (&trackMenuLook);
        trackMenu.setColour (juce::ComboBox::buttonColourId, textColour);
        trackMenu.setBounds (10, 50, 30, 21);
        plainCombo.setBounds (50, 50, 100, 24);
        // Plain red at the box's own size, so a red pixel inside the box shows the image is drawn.
        imageCombo.image = filledImage (100, 24, juce::Colours::red);
        imageCombo.setBounds (160, 50, 100, 24);
        presetCombo.setLookAndFeel (&presetLook);
        presetCombo.setTextWhenNothingSelected ("No preset");
        presetCombo.addItem ("Mastering", 1);
        presetCombo.setBounds (270, 50, 160, 24);

        greekLabel.setText (greekTitle, juce::dontSendNotification);
        greekLabel.setBounds (10, 90, 220, 20);
        greekCut.setText (greekTitle, juce::dontSendNotification);
        greekCut.setBounds (240, 90, 70, 20);
        latinLabel.setText ("Reference mix 03", juce::dontSendNotification);
        latinLabel.setBounds (10, 120, 200, 20);

        for (auto* c : std::initializer_list<juce::Component*> { &held, &released, &connected, &withImage, &trackMenu, &plainCombo,
                                                                 &imageCombo, &presetCombo, &greekLabel, &greekCut, &latinLabel })
            addAndMakeVisible (c);
    }

    ~WidgetSheet() override
    {
        // The looks are members, destroyed before the Component base, so the two combo boxes and
        // the sheet drop them here first.
        trackMenu.setLookAndFeel (nullptr);
        presetCombo.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // Panel grey is the background that the colour and brightness checks compare against.
    void paint (juce::Graphics& g) override { g.fillAll (panelGrey); }

    korvix::Korvidan_DefaultLookAndFeel lookAndFeel;
    korvix::Korvidan_TrackMenuLookAndFeel trackMenuLook;
    korvix::Korvidan_PresetMenuLookAndFeel presetLook;
    korvix::TextButton held, released, connected, withImage;
    juce::ComboBox trackMenu, plainCombo, presetCombo;
    ImageComboBox imageCombo;
    korvix::Label greekLabel, greekCut, latinLabel;
};

int channelDistance (juce::Colour a, juce::Colour b)
{
    // The largest per-channel difference, alpha ignored: (100, 50, 20) against (90, 70, 20) gives
    // 20.
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Device-pixel area of a logical rectangle.
juce::Rectangle<int> devicePixels (juce::Rectangle<int> logical, float scale)
{
    // Scale, then round outward: (10, 10, 80, 24) at 1.25 becomes (12.5, 12.5, 100, 30), contained
    // by (12, 12, 101, 31).
    return logical.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
}

// Mean device row of the pixels within tolerance of colour inside the logical area; -1 for none.
float meanRowOf (const juce::Image& image, juce::Rectangle<int> logical, juce::Colour colour, float scale, int tolerance = 40)
{
    // The sum is a double so many row indices add up without float rounding; -1 means no pixel
    // matched.
    double sum = 0.0;
    int count = 0;
    const auto area = devicePixels (logical, scale);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
            {
                sum += y;
                ++count;
            }
    return count > 0 ? (float) (sum / count) : -1.0f;
}

// Pixels tinted warm (red well above blue) that are not the caption colour itself: the glow.
int warmPixels (const juce::Image& image, juce::Rectangle<int> logical, float scale)
{
    int count = 0;
    const auto area = devicePixels (logical, scale);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Red more than 16 above blue, and more than 40 from amber in some channel, so the
            // amber caption itself is excluded and only the tint around it counts.
            if (p.getRed() > p.getBlue() + 16 && channelDistance (p, amber) > 40)
                ++count;
        }
    return count;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 12) { return channelDistance (a, b) <= tolerance; }

juce::Image renderAt (float scale, int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    // Scaled per axis to whole pixels, as a component snapshot is.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    // The scale is the rounded size over the logical size on each axis: 247 at 1.25 rounds to 309,
    // a factor of 309 / 247.
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) w, (float) image.getHeight() / (float) h));
    g.reduceClipRegion (0, 0, w, h); // as a component's paint is clipped to its bounds
    draw (g);
    return image;
}

// Pixels of two same-sized images that differ by more than a rounding step in some channel or
// in alpha; -1 when the sizes differ.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // A difference above 8 in alpha or any colour channel counts; smaller ones are taken
            // as rounding.
            if (std::abs (p.getAlpha() - q.getAlpha()) > 8 || channelDistance (p, q) > 8)
                ++count;
        }
    return count;
}

// Device rows that a logical row span [y0, y1) touches at the scale.
juce::Range<int> deviceRows (float y0, float y1, float scale)
{
    // floor and ceil keep every row the span touches: 57 to 58 at 1.25 gives 71.25 to 72.5, so
    // rows 71 and 72 (the end, 73, is exclusive).
    return { (int) std::floor (y0 * scale), (int) std::ceil (y1 * scale) };
}

// The largest share of colour over background in the blue channel along one device column.
float largestShare (const juce::Image& image, int x, juce::Range<int> rows, juce::Colour colour, juce::Colour background)
{
    float largest = 0.0f;
    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
        largest = juce::jmax (largest, (float) (image.getPixelAt (x, y).getBlue() - background.getBlue())
                                           / (float) (colour.getBlue() - background.getBlue()));
    return largest;
}

TEST (WidgetSheet, ButtonsAtTheFourScales)
{
    RecordingEditorDelegate delegate;
    WidgetSheet sheet (delegate);
    // held stays in the down state for the whole loop, while released keeps its normal state and
    // serves as the reference.
    sheet.held.setState (juce::Button::buttonDown);

    for (const float s : uiScales)
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (sheet, s);
        writeSnapshot (image, "widget-sheet-" + juce::String (juce::roundToInt (s * 100)));

        const auto heldCaption = sheet.held.getBounds(), releasedCaption = sheet.released.getBounds();

        // Held: an amber caption one pixel lower, glowing, on the pressed body.
        EXPECT_TRUE (areaContains (image, heldCaption.toFloat(), amber, s));
        EXPECT_FALSE (areaContains (image, releasedCaption.toFloat(), amber, s));
        EXPECT_TRUE (areaContains (image, releasedCaption.toFloat(), textColour, s));
        // Each caption's mean row is taken from its own button's top in device pixels, so the two
        // can be compared: held must sit between 0.5 and 1.7 times the scale lower.
        const float heldRow = meanRowOf (image, heldCaption, amber, s) - heldCaption.getY() * s;
        const float releasedRow = meanRowOf (image, releasedCaption, textColour, s) - releasedCaption.getY() * s;
        EXPECT_GT (heldRow - releasedRow, 0.5f * s);
        EXPECT_LT (heldRow - releasedRow, 1.7f * s);
        EXPECT_GT (warmPixels (image, heldCaption, s), 20);
        // The released button must show no warm pixel at all.
        EXPECT_EQ (warmPixels (image, releasedCaption, s), 0);
        const auto heldBody = probe (image, { 14.0f, 30.0f }, s), releasedBody = probe (image, { 104.0f, 30.0f }, s);
        // The pressed body must be darker by more than 0.03 in brightness.
        EXPECT_LT (heldBody.getBrightness(), releasedBody.getBrightness() - 0.03f);

        // ConnectedOnLeft: square corners on the left, round ones on the right.
        const auto corners = devicePixels (sheet.connected.getBounds(), s);
        // darkness is how much darker than the panel a pixel is; the left corner pixels lie under
        // the body, while the right ones fall outside the rounding and stay near panel grey.
        const auto darkness = [&] (int x, int y) { return panelGrey.getBrightness() - image.getPixelAt (x, y).getBrightness(); };
        EXPECT_GT (darkness (corners.getX(), corners.getY()), 0.05f);
        EXPECT_GT (darkness (corners.getX(), corners.getBottom() - 1), 0.05f);
        EXPECT_LT (darkness (corners.getRight() - 1, corners.getY()), 0.02f);
        EXPECT_LT (darkness (corners.getRight() - 1, corners.getBottom() - 1), 0.02f);

        // An image on a button with a caption: body and caption, never the image.
        EXPECT_FALSE (areaContains (image, sheet.withImage.getBounds().toFloat(), juce::Colours::lime, s, 80));
        EXPECT_TRUE (areaContains (image, sheet.withImage.getBounds().toFloat(), textColour, s));
    }

    // Released again: the caption is back to the text colour, in place.
    sheet.held.setState (juce::Button::buttonNormal);
    const auto image = snapshot (sheet, 1.0f);
    EXPECT_FALSE (areaContains (image, sheet.held.getBounds().toFloat(), amber, 1.0f));
    // At scale 1 both buttons' tops are at y = 10, so subtracting 10 aligns them, and the two
    // captions' mean rows must agree within 0.01.
    EXPECT_NEAR (meanRowOf (image, sheet.held.getBounds(), textColour, 1.0f) - 10.0f,
                 meanRowOf (image, sheet.released.getBounds(), textColour, 1.0f) - 10.0f, 0.01f);
    EXPECT_EQ (warmPixels (image, sheet.held.getBounds(), 1.0f), 0);
}

TEST (WidgetSheet, MenusAndComboBoxesAtTheFourScales)
{
    RecordingEditorDelegate delegate;
    WidgetSheet sheet (delegate);

    for (const float s : uiScales)
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (sheet, s);

        // Track menu of height 21: bars at y 7, 10 and 13, background between them.
        const int column = juce::roundToInt (25.0f * s);
        for (const float bar : { 7.0f, 10.0f, 13.0f })
            EXPECT_GT (largestShare (image, column, deviceRows (50.0f + bar, 51.0f + bar, s), textColour, panelGrey), 0.4f) << bar;
        for (const float gap : { 3.5f, 9.0f, 12.0f, 17.0f })
        {
            // One device row at each point between and beside the bars must stay under 0.3.
            const int row = (int) std::floor ((50.0f + gap) * s);
            EXPECT_LT (largestShare (image, column, { row, row + 1 }, textColour, panelGrey), 0.3f) << gap;
        }

        // A framework combo box: arrows in the text colour and the dark frame, no background.
        const float right = 150.0f;
        EXPECT_TRUE (areaContains (image, { right - 12.0f, 55.0f, 6.0f, 6.0f }, textColour, s));
        EXPECT_TRUE (areaContains (image, { right - 12.0f, 63.0f, 6.0f, 6.0f }, textColour, s));
        float darkest = 1.0f;
        // The darkest pixel at x = 100 over the device rows of logical row 50, the box's top edge,
        // must be darker than the panel.
        for (int y = (int) std::floor (50.0f * s); y < (int) std::ceil (51.0f * s); ++y)
            darkest = juce::jmin (darkest, image.getPixelAt (juce::roundToInt (100.0f * s), y).getBrightness());
        EXPECT_LT (darkest, panelGrey.getBrightness() - 0.05f);
        // Panel grey at (80, 62), inside the box, shows that no fill is painted.
        EXPECT_TRUE (near (probe (image, { 80.0f, 62.0f }, s), panelGrey, 2));
        // With an image it is drawn behind.
        EXPECT_TRUE (near (probe (image, { 190.0f, 62.0f }, s), juce::Colours::red, 2));

        // The preset box: no box, its nothing-selected text centred in its label.
        EXPECT_TRUE (near (probe (image, { 271.0f, 51.0f }, s), panelGrey, 2));
        EXPECT_TRUE (near (probe (image, { 429.0f, 73.0f }, s), panelGrey, 2));
        EXPECT_TRUE (near (probe (image, { 420.0f, 62.0f }, s), panelGrey, 2));
    }

    // The combo box's first child must be its label; the cast gives null otherwise and the assert
    // stops there.
    auto* presetLabel = dynamic_cast<juce::Label*> (sheet.presetCombo.getChildComponent (0));
    ASSERT_NE (presetLabel, nullptr);
    EXPECT_EQ (presetLabel->getText(), "No preset");
    EXPECT_EQ (presetLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (presetLabel->getFont().getHeight(), 15.0f);

    // The text's lit columns are centred in the label.
    const auto image = snapshot (sheet, 1.0f);
    // The label's bounds are relative to the combo box, so its position is added to reach sheet
    // coordinates.
    const auto labelArea = presetLabel->getBounds() + sheet.presetCombo.getPosition();
    int first = -1, last = -1;
    for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
        for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
            if (channelDistance (image.getPixelAt (x, y), panelGrey) > 40)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE (first, 0);
    // first and last are the outermost columns holding any pixel more than 40 from panel grey, and
    // their midpoint must lie within 2 of the label's centre.
    EXPECT_NEAR ((first + last) * 0.5f, labelArea.toFloat().getCentreX(), 2.0f);
}

TEST (WidgetSheet, MenuLooksFillTheirPopupBackground)
{
    korvix::Korvidan_DefaultLookAndFeel defaultLook;
    korvix::Korvidan_PresetMenuLookAndFeel presetLook;
    korvix::Korvidan_TrackMenuLookAndFeel trackLook;

    for (juce::LookAndFeel* look : std::initializer_list<juce::LookAndFeel*> { &defaultLook, &presetLook, &trackLook })
    {
        // Each look paints a 60 x 40 popup background: one fixed fill colour at the centre and
        // just inside at (1, 1), and another border colour at the four corners and the top edge's
        // middle.
        const auto image = renderAt (1.0f, 60, 40, [&] (juce::Graphics& g) { look->drawPopupMenuBackground (g, 60, 40); });
        EXPECT_EQ (image.getPixelAt (30, 20).getARGB(), 0xFF2D3034u);
        for (const auto corner : std::initializer_list<juce::Point<int>> { { 0, 0 }, { 59, 0 }, { 0, 39 }, { 59, 39 }, { 30, 0 } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getARGB(), 0xFF32353Au);
        EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xFF2D3034u);

        // The popup highlight and text colours must be the same fixed values in all three looks.
        EXPECT_EQ (look->findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x1AFFFFFFu);
        EXPECT_EQ (look->findColour (juce::PopupMenu::textColourId).getARGB(), 0xFFBFC9DEu);
    }
}

TEST (WidgetSheet, LabelsTakeTheSystemFontOnlyForTextsBeyondTheEmbeddedFaces)
{
    RecordingEditorDelegate delegate;
    WidgetSheet sheet (delegate);

    // The same label in the framework's own look.
    juce::LookAndFeel_V4 frameworkLook;
    // A plain framework label with the same font, colour, text and size is the reference for the
    // Latin label.
    juce::Label framework;
    framework.setLookAndFeel (&frameworkLook);
    framework.setFont (korvix::Fonts::getRegular13());
    framework.setColour (juce::Label::textColourId, textColour);
    framework.setText (sheet.latinLabel.getText(), juce::dontSendNotification);
    framework.setSize (sheet.latinLabel.getWidth(), sheet.latinLabel.getHeight());

    for (const float s : uiScales)
    {
        SCOPED_TRACE (s);
        // No differing pixels at any scale: the Latin text is drawn just as the framework draws
        // it.
        EXPECT_EQ (differingPixels (snapshot (sheet.latinLabel, s), snapshot (framework, s)), 0);

        // Drawn exactly as the system-font routine draws the text at the label's height minus 2.
        for (auto* label : { &sheet.greekLabel, &sheet.greekCut })
        {
            // The text area is the label's bounds minus its border, the same area the reference
            // routine is given.
            const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
            const auto systemText = [&] (float height) {
                return renderAt (s, label->getWidth(), label->getHeight(), [&] (juce::Graphics& g) {
                    korvix::drawTextWithSystemFont (g, label->getText(), height, textColour, label->getJustificationType(), textArea);
                });
            };
            const auto drawn = snapshot (*label, s);
            // A match at height 11, and more than 20 differing pixels at 13, pin the height the
            // label draws with to 11.
            EXPECT_EQ (differingPixels (drawn, systemText (11.0f)), 0);
            EXPECT_GT (differingPixels (drawn, systemText (13.0f)), 20);
        }
    }
    framework.setLookAndFeel (nullptr);

    // The short one is cut: its last lit columns are the ellipsis, right at the text area's end.
    const auto cut = snapshot (sheet.greekCut, 1.0f);
    const auto textArea = sheet.greekCut.getBorderSize().subtractedFrom (sheet.greekCut.getLocalBounds());
    int lastLit = -1;
    for (int x = 0; x < cut.getWidth(); ++x)
        for (int y = 0; y < cut.getHeight(); ++y)
            if (cut.getPixelAt (x, y).getAlpha() > 60)
                lastLit = x;
    // lastLit is the rightmost column with alpha above 60, and it must fall within the last 4
    // columns of the text area.
    EXPECT_GE (lastLit, textArea.getRight() - 4);
    EXPECT_LT (lastLit, textArea.getRight());
}

TEST (KorvidanTextButton, ABoundButtonWritesItsValueOnEveryClick)
{
    RecordingEditorDelegate delegate;
    korvix::ParameterSpec spec;
    spec.min = 0.0;
    spec.max = 1.0;
    delegate.define ({ "Global", 4 }, spec);
    // The value is set to 1 before binding, so the button starts on.
    delegate.setValue ({ "Global", 4 }, 1.0, nullptr);

    korvix::TextButton button (&delegate, "SYNC");
    EXPECT_EQ (button.getCaptionHeight(), 11.0f);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), 0xFFFFB060u);
    button.setParameter ({ "Global", 4 });
    EXPECT_TRUE (button.getToggleState());

    delegate.calls.clear();
    for (int click = 0; click < 2; ++click)
    {
        // triggerClick posts the click rather than running it at once, so pump lets it run before
        // the next one.
        button.triggerClick();
        pump();
    }

    std::vector<double> writes;
    for (const auto& call : delegate.calls)
        if (call.operation == "setValue")
        {
            writes.push_back (call.value);
            EXPECT_EQ (call.listener, &button);
        }
    // Both clicks write 1.0 with the button as listener, and the button stays on: a click writes
    // its value instead of flipping it.
    EXPECT_EQ (writes, (std::vector<double> { 1.0, 1.0 }));
    EXPECT_TRUE (button.getToggleState());

    // An outside change only shows.
    delegate.calls.clear();
    delegate.setValue ({ "Global", 4 }, 0.0, nullptr);
    EXPECT_FALSE (button.getToggleState());
    // The only logged call is the outside setValue itself, so the button writes nothing back.
    EXPECT_EQ (delegate.calls.size(), 1u);

    // Unbound: a click writes nothing.
    button.getBinding().unbind();
    delegate.calls.clear();
    button.triggerClick();
    pump();
    // After unbind a click still runs, but no call reaches the delegate.
    EXPECT_TRUE (delegate.calls.empty());
}

TEST (Credits, RowsAtTheFourScalesAndAClickHides)
{
    korvix::Credits credits;
    // The rows and gaps below are in the panel's own coordinates, over its 248 x 307 area.
    credits.setBounds (19, 50, 248, 307);
    const juce::Colour dim (0xFF7C8290);
    EXPECT_EQ (korvix::Credits::getVersionText(), "1.4.1");

    for (const float s : uiScales)
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (credits, s);
        writeSnapshot (image, "credits-" + juce::String (juce::roundToInt (s * 100)));

        const auto background = probe (image, { 5.0f, 5.0f }, s);
        // The background is probed at (5, 5), clear of any text: alpha 192, and dark grey once
        // alpha is ignored.
        EXPECT_NEAR (background.getAlpha(), 0xC0, 2);
        EXPECT_TRUE (near (background.withAlpha (1.0f), juce::Colour (0xFF222222), 3));

        struct Row
        {
            juce::Rectangle<float> area;
            juce::Colour colour;
        };
        const Row rows[] = {
            { { 20, 20, 228, 30 }, textColour },  // "ZARVO Korvidan"
            { { 20, 50, 228, 25 }, textColour },  // version
            { { 20, 90, 228, 25 }, dim },         // "Concept & Design"
            { { 20, 115, 228, 25 }, textColour }, // name
            { { 20, 150, 228, 25 }, dim },        // "Plugin Development"
            { { 20, 180, 228, 16 }, textColour }, // first name line
            { { 20, 196, 228, 16 }, textColour }, // second name line
        };
        for (const auto& row : rows)
        {
            EXPECT_TRUE (areaContains (image, row.area, row.colour, s, 24)) << row.area.toString();
            // A dim heading must not contain the full text colour, so the two shades stay apart.
            if (row.colour == dim)
                EXPECT_FALSE (areaContains (image, row.area, textColour, s, 24)) << row.area.toString();
        }
        // Above the title, between the version and the first heading, below the last name line,
        // and in the right 20 columns, no text colour shows even at tolerance 60.
        for (const auto gap : std::initializer_list<juce::Rectangle<float>> { { 0, 0, 248, 19 }, { 0, 76, 248, 13 }, { 0, 216, 248, 91 }, { 228, 0, 20, 307 } })
            EXPECT_FALSE (areaContains (image, gap, textColour, s, 60)) << gap.toString();
    }

    credits.setVisible (true);
    const auto now = juce::Time::getCurrentTime();
    // A hand-built mouse-up with no modifiers and a click count of 1 is enough to hide the visible
    // panel.
    credits.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &credits, &credits, now, {}, now, 1, false });
    EXPECT_FALSE (credits.isVisible());
}

} // namespace widget_sheet_test
