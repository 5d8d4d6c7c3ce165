// The generated pictures in the editor: backgrounds at every UI scale, the mini-mode button, and
// a sheet of toggle buttons for eyes.

#include "gui/GuiHarness.h"

#include "ui/meters/SpectrumDisplay.h"
#include "ui/services/Icons.h"
#include "ui/widgets/ToggleButton.h"

#include <functional>

namespace korvix::gui
{

using EditorArt = EditorFixture;

namespace art_test
{
// Reference colours for pixel probes; the panel and recess colours appear in both columns of the
// background art.
const juce::Colour panelGrey (0xff32353a);
const juce::Colour recessFill (0xff25252b);
const juce::Colour idleIcon (0xffaeb7ca);
const juce::Colour miniOnColour (0xffc1cbda);

// Each case gives a name, the choice written to Global 7 and the factor the snapshot is taken at.
const auto& scales = korvix::gui::uiScaleCases;

} // namespace art_test

TEST_F (EditorArt, BackgroundsShowTheGeneratedImagesAtEveryScale)
{
    for (const auto& c : art_test::scales)
    {
        SCOPED_TRACE (c.name);
        // Global 7 is set before the editor opens, so the editor is built at that scale.
        setParameter ("Global", 7, c.choice);
        auto editor = openEditor();
        auto& root = editor->getContent();
        // Any factor above 1 selects the large image pair.
        const bool large = c.factor > 1.0f;

        // Ids 0 and 1 up to 100 %, 3 and 4 above, drawn into the same areas.
        EXPECT_EQ (root.getMainBackground().getImage(), root.getImage (large ? 3 : 0));
        EXPECT_EQ (root.getLeftBackground().getImage(), root.getImage (large ? 4 : 1));
        EXPECT_TRUE (root.getMainBackground().getImage().isValid());
        // Bounds stay in unscaled editor units at every scale: the left column is 287 wide and the
        // main area runs from x 287 to 1200, both 722 high.
        EXPECT_EQ (root.getLeftBackground().getBounds(), juce::Rectangle<int> (0, 0, 287, 722));
        EXPECT_EQ (root.getMainBackground().getBounds(), juce::Rectangle<int> (287, 0, 913, 722));

        const auto image = snapshot (*editor);
        writeSnapshot (image, juce::String ("art-") + c.name);
        // The flat panel and the recesses where the panes sit, in both columns.
        EXPECT_EQ (probe (image, { 5, 300 }, c.factor), art_test::panelGrey);
        EXPECT_EQ (probe (image, { 14, 300 }, c.factor), art_test::recessFill);
        EXPECT_EQ (probe (image, { 287 + 5, 300 }, c.factor), art_test::panelGrey);
        EXPECT_EQ (probe (image, { 287 + 14, 300 }, c.factor), art_test::recessFill);
        EXPECT_EQ (probe (image, { 287 + 20, 600 }, c.factor), art_test::recessFill); // below the volume block's captions
        // y 738 lies below the 722-high backgrounds, where the snapshot is black.
        EXPECT_EQ (probe (image, { 150, 738 }, c.factor), juce::Colours::black);
    }
}

TEST_F (EditorArt, BackgroundsLeaveOutTheAreaOfAnOpaqueDisplayInAPane)
{
    setParameter ("Global", 3, 1); // "Selected Tab": the spectrum page
    auto editor = openEditor();
    // A longer pump lets the page switch and the display's creation finish before the tree is
    // searched.
    pump (100);
    auto& root = editor->getContent();
    auto& background = root.getMainBackground();

    // Depth-first search for the first SpectrumDisplay; the lambda is held in a std::function so
    // that it can call itself.
    std::function<juce::Component*(juce::Component&)> findDisplay = [&findDisplay] (juce::Component& c) -> juce::Component* {
        if (dynamic_cast<SpectrumDisplay*> (&c) != nullptr)
            return &c;
        for (auto* child : c.getChildren())
            if (auto* found = findDisplay (*child))
                return found;
        return nullptr;
    };
    auto* display = findDisplay (root);
    ASSERT_NE (display, nullptr);
    // The cut-out is checked only for a shown display, so visibility of the display and its parent
    // is asserted before its area is taken.
    ASSERT_TRUE (display->isVisible() && display->getParentComponent()->isVisible());
    // Converts the display's bounds from its parent's space into the background's space, where the
    // left-out area is expected.
    const auto area = background.getLocalArea (display->getParentComponent(), display->getBounds());

    // The background painted alone over a marker: the display's area keeps the marker, the rest
    // shows the art.
    juce::Image image (juce::Image::ARGB, background.getWidth(), background.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::magenta);
        // The second argument makes the component ignore its alpha level, so any pixel left
        // magenta was not painted at all.
        background.paintEntireComponent (g, true);
    }
    EXPECT_EQ (probe (image, area.getCentre().toFloat()), juce::Colours::magenta);
    // One pixel inside the top-left corner shows that the left-out area reaches the display's
    // edge, not only its middle.
    EXPECT_EQ (probe (image, { (float) area.getX() + 1.0f, (float) area.getY() + 1.0f }), juce::Colours::magenta);
    EXPECT_EQ (probe (image, { 5, 600 }), art_test::panelGrey);
    EXPECT_EQ (probe (image, { 20, 600 }), art_test::recessFill);

    // Nothing of the art could show there anyway: the display covers its area with opaque paint at
    // every scale.
    for (const auto& c : art_test::scales)
    {
        // The display is snapshotted alone at each factor; any pixel with alpha below 255 would
        // let the art show through.
        const auto shot = snapshot (*display, c.factor);
        int translucent = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                translucent += shot.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
        EXPECT_EQ (translucent, 0) << c.name;
    }
}

TEST_F (EditorArt, MiniModeButtonIsRealAndAClickSwitchesToMini)
{
    auto editor = openEditor();
    auto& root = editor->getContent();
    auto& button = root.getMiniModeButton();

    // The button sits on the left background, so its bounds are in that component's space.
    EXPECT_EQ (button.getParentComponent(), &root.getLeftBackground());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (19, 19, 56, 24));
    EXPECT_EQ (button.getTooltip(), "Toggle mini mode on/off.");
    EXPECT_EQ (button.iconBounds, juce::Rectangle<float> (21.0f, 5.0f, 13.0f, 13.0f));
    EXPECT_FALSE (button.getOffIcon().isEmpty());
    EXPECT_EQ (button.findColour (juce::ToggleButton::textColourId), art_test::miniOnColour);

    const auto off = snapshot (*editor);
    // The icon's place in editor space is the button's origin plus iconBounds: 19 + 21 = 40 and 19
    // + 5 = 24, 13 square; while off, it shows only the idle colour.
    EXPECT_TRUE (areaContains (off, { 40, 24, 13, 13 }, art_test::idleIcon));
    EXPECT_FALSE (areaContains (off, { 40, 24, 13, 13 }, art_test::miniOnColour));

    // A plain left click, as the mouse gives it.
    button.mouseDown (mouseEventAt (button, juce::ModifierKeys::leftButtonModifier));
    // Through Component&, virtual dispatch still reaches the button's own mouseUp.
    static_cast<juce::Component&> (button).mouseUp (mouseEventAt (button, {}));
    pump();

    // The click writes 1 to Global 11 and the editor shrinks to the left column's 287-pixel width.
    EXPECT_EQ (getParameter ("Global", 11), 1.0);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (editor->getWidth(), 287);
    EXPECT_EQ (editor->getHeight(), 746);

    const auto on = snapshot (*editor);
    writeSnapshot (on, "art-mini-mode-on");
    EXPECT_TRUE (areaContains (on, { 40, 24, 13, 13 }, art_test::miniOnColour));
}

TEST (EditorArtImages, AClickWithoutListenersDoesNothingAndADeletingListenerStopsTheRest)
{
    // Held in a unique_ptr so that a listener can delete the component during the click.
    auto image = std::make_unique<korvix::ResizingImageComponent>();
    image->mouseUp (mouseEventAt (*image, {})); // nobody to tell

    struct Recorder : korvix::ResizingImageComponent::Listener
    {
        std::function<void()> action;
        int calls = 0;
        void imageClicked (korvix::ResizingImageComponent*) override
        {
            ++calls;
            if (action)
                action();
        }
    } first, closer;
    closer.action = [&image] { image.reset(); };
    image->addListener (&first);
    image->addListener (&closer); // called first, deletes the component

    auto* raw = image.get();
    // The raw pointer keeps the address for the call, since image is reset inside it.
    raw->mouseUp (mouseEventAt (*raw, {}));
    EXPECT_EQ (closer.calls, 1);
    // first receives nothing, because notifying stopped once the component was deleted.
    EXPECT_EQ (first.calls, 0);
    EXPECT_EQ (image, nullptr);
}

// Not a check: toggle buttons in their states, written for a person to look at.
TEST (ToggleButtonSheet, ForEyes)
{
    RecordingEditorDelegate delegate;
    auto& images = delegate.images;
    // Loads the embedded images so that images.get (48) below has a picture to return.
    images.loadEmbeddedImages();

    struct Sheet : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff25252b)); }
    } sheet;
    sheet.setSize (420, 300);
    std::vector<std::unique_ptr<korvix::ToggleButton>> buttons;
    auto add = [&] (const juce::String& text, juce::Rectangle<int> bounds, bool on) {
        auto& b = *buttons.emplace_back (std::make_unique<korvix::ToggleButton> (&delegate, text));
        b.setBounds (bounds);
        b.setToggleState (on, juce::dontSendNotification);
        sheet.addAndMakeVisible (b);
        return &b;
    };

    for (int i = 0; i < 2; ++i)
    {
        // Row 0 holds the buttons off, row 1 the same buttons on, 40 pixels lower.
        const bool on = i == 1;
        add ("Mono", { 10, 10 + 40 * i, 54, 23 }, on);
        auto* edge = add ("L", { 70, 10 + 40 * i, 24, 23 }, on);
        edge->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

        auto* mini = add ({}, { 110, 10 + 40 * i, 56, 24 }, on);
        const auto icon = juce::parseXML (korvix::getIconSvg (korvix::Icon::miniMode));
        // The same icon serves both states, so only the button's colours and body tell off from
        // on.
        mini->setSVGIcons (icon.get(), icon.get());
        mini->iconBounds = { 21.0f, 5.0f, 13.0f, 13.0f };
        mini->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc1cbda));

        auto* gear = add ({}, { 180, 10 + 40 * i, 24, 24 }, on);
        const auto gearIcon = juce::parseXML (korvix::getIconSvg (korvix::Icon::gear));
        gear->setSVGIcons (gearIcon.get(), gearIcon.get());
        gear->iconBounds = { 2.5f, 2.5f, 19.0f, 19.0f };
        gear->drawBody = false;
        gear->setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc1cbda));
        gear->setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff5c636f));

        auto* play = add ({}, { 220, 10 + 40 * i, 54, 30 }, on);
        const auto playIcon = juce::parseXML (korvix::getIconSvg (korvix::Icon::play));
        play->setSVGIcons (playIcon.get(), playIcon.get());
        play->iconBounds = { 23.0f, 10.0f, 9.0f, 11.0f };

        // The image buttons are placed by x instead: 10 when off, 210 when on, both at y 100.
        auto* ab = add ({}, { 10 + 200 * i, 100, 10, 10 }, on);
        ab->setImage (images.get (48), true);
    }

    // Written at factor 2 for a closer look; nothing is asserted.
    writeSnapshot (snapshot (sheet, 2.0f), "toggle-buttons");
}

} // namespace korvix::gui
