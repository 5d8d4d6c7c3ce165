// The editor window and its root: sizes, mini mode, UI scale, images, closing, shared resources.

#include "gui/GuiHarness.h"

#include "ui/meters/MeterController.h"

namespace korvix::gui
{

using EditorFrame = EditorFixture;

namespace frame_test
{
// Expected in the mini-mode icon's area while mini mode is on, and required to be absent from that
// area while it is off.
const juce::Colour iconGrey (0xffc1cbda);
// Expected in the mini-mode icon's area with mini mode off, and in the text of a bold label drawn
// with the plug-in's look.
const juce::Colour labelText (0xffaeb7ca);

// Editor size per "UI Scale" choice, full and mini.
struct SizeCase
{
    // The choice is the value written to Global 7, the UI scale choice. The full and mini sizes
    // are the 1200×746 or 287×746 root times the factor, rounded up: 746 × 0.75 = 559.5 gives 560,
    // and 287 × 0.75 = 215.25 gives 216.
    int choice;
    const char* name;
    float factor;
    juce::Point<int> full, mini;
};
const SizeCase sizes[] = {
    { 0, "small", 0.75f, { 900, 560 }, { 216, 560 } },
    { 1, "normal", 1.0f, { 1200, 746 }, { 287, 746 } },
    { 2, "large", 1.25f, { 1500, 933 }, { 359, 933 } },
    { 3, "extra-large", 1.5f, { 1800, 1119 }, { 431, 1119 } },
};

// Builds an opaque RGB image filled with one colour, so a probed pixel tells which image a
// background draws.
juce::Image solid (juce::Colour colour, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}
} // namespace frame_test

TEST_F (EditorFrame, SizeFollowsUIScaleAndMiniMode)
{
    // Covers all eight combinations of scale and mode. Both parameters are set before the editor
    // opens, and the sizes are checked with no later flush, so the editor must take them while it
    // is being built.
    for (const auto& c : frame_test::sizes)
    {
        for (const bool mini : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (mini ? " mini" : " full"));
            setParameter ("Global", 7, c.choice);
            setParameter ("Global", 11, mini ? 1.0 : 0.0);

            auto editor = openEditor();
            auto& root = editor->getContent();
            const auto expected = mini ? c.mini : c.full;
            EXPECT_EQ (editor->getWidth(), expected.x);
            EXPECT_EQ (editor->getHeight(), expected.y);
            // The root keeps its unscaled layout size in every case; only the editor's outer size
            // carries the factor, so the root's coordinates stay those of normal scale.
            EXPECT_EQ (root.getWidth(), mini ? 287 : 1200);
            EXPECT_EQ (root.getHeight(), 746);
            EXPECT_EQ (root.getPlaylistPane().isVisible(), ! mini);
            EXPECT_FLOAT_EQ (root.getUIScaleFactor(), c.factor);

            // The snapshot has the editor's scaled size, so probe and areaContains get the factor
            // to map the unscaled points below onto it.
            const auto image = snapshot (*editor);
            writeSnapshot (image, juce::String ("frame-") + c.name + (mini ? "-mini" : "-full"));
            ASSERT_EQ (image.getWidth(), expected.x);
            // The mini-mode icon in its place: lit in its on-colour while mini mode is on, in the
            // idle grey otherwise (whose blends never reach the brighter on-colour).
            EXPECT_TRUE (areaContains (image, { 40, 24, 13, 13 }, mini ? frame_test::iconGrey : frame_test::labelText, c.factor));
            // In full mode the check works both ways: the label colour must be there and the
            // mini-mode colour absent.
            if (! mini)
                EXPECT_FALSE (areaContains (image, { 40, 24, 13, 13 }, frame_test::iconGrey, c.factor));
            // Below the backgrounds the root's own black.
            EXPECT_EQ (probe (image, { 150, 738 }, c.factor), juce::Colours::black);
        }
    }
}

TEST_F (EditorFrame, MiniModeButtonAndParameterDriveTheSize)
{
    auto editor = openEditor();
    auto& root = editor->getContent();

    // A click writes Global 11 and, after a pump, shrinks the editor to the 287-wide mini width
    // and hides the playlist pane.
    root.getMiniModeButton().triggerClick();
    pump();
    EXPECT_EQ (getParameter ("Global", 11), 1.0);
    EXPECT_EQ (editor->getWidth(), 287);
    EXPECT_FALSE (root.getPlaylistPane().isVisible());

    // A change from the host or the model reaches the editor with the next notice flush.
    setParameter ("Global", 11, 0.0);
    // Still 287 wide: setting the parameter alone does not resize. The timerCallback below, called
    // by hand, flushes the change and also turns the button's toggle off to match.
    EXPECT_EQ (editor->getWidth(), 287);
    root.timerCallback (0);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_TRUE (root.getPlaylistPane().isVisible());
    EXPECT_FALSE (root.getMiniModeButton().getToggleState());
}

TEST_F (EditorFrame, UIScaleIsAppliedOnceTheMessageLoopRuns)
{
    auto editor = openEditor();
    auto& root = editor->getContent();

    // setValue with a null source stores choice 3 but posts the resize, so the editor takes the
    // extra-large 1800×1119 only after pump.
    root.setValue ({ "Global", 7 }, 3.0, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200) << "applied at once instead of posted";
    pump();
    EXPECT_EQ (editor->getWidth(), 1800);
    EXPECT_EQ (editor->getHeight(), 1119);
}

TEST_F (EditorFrame, UIScaleOutsideTheChoicesIsClamped)
{
    auto editor = openEditor();
    auto& root = editor->getContent();
    auto* global = root.getValues ("Global");

    // A damaged document can put any number into the value array.
    for (const auto& [stored, factor] : { std::pair { 7.0, 1.5f }, std::pair { -2.0, 0.75f }, std::pair { 2.9, 1.25f } })
    {
        // Writes the raw value straight into the array, bypassing setValue. getUIScaleFactor
        // clamps to choices 0–3 and drops the fraction: 7.0 gives choice 3 (1.5), −2.0 gives
        // choice 0 (0.75), and 2.9 gives choice 2 (1.25), not rounded up to 3.
        std::atomic_ref<double> (global[7]).store (stored);
        EXPECT_FLOAT_EQ (root.getUIScaleFactor(), factor) << stored;
    }
}

TEST_F (EditorFrame, BackgroundsShowTheLargeImagesAboveFullScale)
{
    using frame_test::solid;
    auto editor = openEditor();
    auto& root = editor->getContent();
    // Ids 0 and 1 hold the normal-size main and left backgrounds, and ids 3 and 4 the same at
    // twice the size (913×722 doubles to 1826×1444, 287×722 to 574×1444). The colours show which
    // set a background draws.
    root.getImageTable().add (0, solid (juce::Colours::red, 913, 722));
    root.getImageTable().add (1, solid (juce::Colours::green, 287, 722));
    root.getImageTable().add (3, solid (juce::Colours::blue, 1826, 1444));
    root.getImageTable().add (4, solid (juce::Colours::yellow, 574, 1444));

    // Choices 0 and 1 (factors 0.75 and 1.0) keep the normal set; choices 2 and 3 (1.25 and 1.5)
    // switch to the doubled set.
    const struct
    {
        int choice;
        juce::Colour main, left;
    } cases[] = {
        { 0, juce::Colours::red, juce::Colours::green },
        { 1, juce::Colours::red, juce::Colours::green },
        { 2, juce::Colours::blue, juce::Colours::yellow },
        { 3, juce::Colours::blue, juce::Colours::yellow },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        root.setValue ({ "Global", 7 }, c.choice, nullptr);
        pump();
        const auto f = root.getUIScaleFactor();
        const auto image = snapshot (*editor);
        // (700, 300) lies in the main background, which starts at x 287 and spans 287 + 913 =
        // 1200; (150, 400) lies in the left one. Both are unscaled root coordinates.
        EXPECT_EQ (probe (image, { 700, 300 }, f), c.main);
        EXPECT_EQ (probe (image, { 150, 400 }, f), c.left);
        // The larger images fill the same areas.
        EXPECT_EQ (root.getMainBackground().getBounds(), juce::Rectangle<int> (287, 0, 913, 722));
        EXPECT_EQ (root.getLeftBackground().getBounds(), juce::Rectangle<int> (0, 0, 287, 722));
    }
}

TEST_F (EditorFrame, TwentyOpenCloseCyclesWithTheUIScaleChangedJustBeforeClosing)
{
    // The pump count runs from 0 to 4, so the change is made at different stages of the new
    // editor's start-up. The resize it posts then runs after editor.reset, when the root has
    // already been deleted.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto editor = openEditor();
        pump (cycle % 5);
        // Posted, and the root is gone before the call runs.
        editor->getContent().setValue ({ "Global", 7 }, (cycle + 1) % 4, nullptr);
        editor.reset();
        pump();
    }

    // The choice was stored even though its resize never ran: (19 + 1) % 4 = 0, so the new editor
    // opens at the small size.
    auto editor = openEditor();
    // The last change, made in cycle 19, chose "Small".
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 560);
}

TEST_F (EditorFrame, RevertToAStreamOnClose)
{
    // The host-facing "AB Switch" mirrors Global 0, and both are checked, so the revert on close
    // must reach the host as well as the model.
    auto* host = processor().getTreeState().getParameter ("AB Switch");
    ASSERT_NE (host, nullptr);

    // With Preferences 8 at 1, closing the editor returns Global 0 from 1 to 0; with it at 0, the
    // value stays at 1.
    for (const auto& [preference, expected] : { std::pair { 1.0, 0.0 }, std::pair { 0.0, 1.0 } })
    {
        SCOPED_TRACE (preference);
        setParameter ("Preferences", 8, preference);
        setParameter ("Global", 0, 1.0);
        ASSERT_EQ (host->getValue(), 1.0f);

        // Opening an editor and destroying it at once is enough to run the close path.
        openEditor().reset();
        EXPECT_EQ (getParameter ("Global", 0), expected);
        EXPECT_EQ (host->getValue(), (float) expected);
    }
}

TEST_F (EditorFrame, TwoEditorsShareOneTooltipWindowAndOneLook)
{
    // Runs with each closing order, so neither editor may act as sole owner of the shared tooltip
    // window or look.
    for (const bool firstBuiltClosesFirst : { true, false })
    {
        SCOPED_TRACE (firstBuiltClosesFirst ? "first-built closes first" : "last-built closes first");
        auto otherProcessor = makeProcessor();
        auto first = openEditor();
        // A second editor on its own processor, built directly rather than through openEditor.
        auto second = std::make_unique<KorvidanAudioProcessorEditor> (*otherProcessor);
        pump();

        auto* window = first->getContent().setTooltipsEnabled (true);
        ASSERT_NE (window, nullptr);
        // The second editor gets the same window back, so only one window exists across editors.
        EXPECT_EQ (second->getContent().setTooltipsEnabled (true), window);
        // 0.75 × 255 = 191.25 is kept as 191 and read back as 191/255 ≈ 0.749, so the tolerance is
        // half of one 8-bit step.
        EXPECT_NEAR (window->getAlpha(), 0.75f, 0.5f / 255.0f); // stored as 191 of 255
        // The SafePointer turns null when the window is deleted, which lets the test watch its
        // lifetime without owning it.
        juce::Component::SafePointer<juce::TooltipWindow> shared (window);

        auto& closing = firstBuiltClosesFirst ? first : second;
        auto& staying = firstBuiltClosesFirst ? second : first;
        closing.reset();
        pump();
        // After one editor closes, the window must survive, and turning tooltips off on the
        // remaining editor still returns it rather than null.
        ASSERT_NE (shared.getComponent(), nullptr);
        EXPECT_EQ (staying->getContent().setTooltipsEnabled (false), shared.getComponent());

        // The editor left open still draws with the plug-in's look.
        {
            juce::Label label ({}, "MMMMMMMM");
            label.setFont (juce::Font (28.0f, juce::Font::bold));
            label.setBounds (300, 300, 200, 40);
            staying->getContent().addAndMakeVisible (label);
            // Finding the label-text colour in the drawn label shows that the shared look was not
            // removed along with the editor that closed.
            EXPECT_TRUE (areaContains (snapshot (label), label.getLocalBounds().toFloat(), frame_test::labelText, 1.0f, 6));
            staying->getContent().removeChildComponent (&label);
        }

        staying.reset();
        pump();
        // Once the last editor is gone, both the tooltip window and the plug-in's default look are
        // released.
        EXPECT_EQ (shared.getComponent(), nullptr);
        EXPECT_EQ (dynamic_cast<korvix::Korvidan_DefaultLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
    }
}

// A hidden editor holds no tooltip window (its timer and pointer polling ran on for nothing); the
// last shown editor to let it go deletes it.
TEST_F (EditorFrame, HiddenEditorsLetTheSharedTooltipWindowGo)
{
    auto otherProcessor = makeProcessor();
    auto first = openEditor();
    auto second = std::make_unique<KorvidanAudioProcessorEditor> (*otherProcessor);
    showOnDesktop (*first);
    showOnDesktop (*second);
    const juce::Component::SafePointer<juce::TooltipWindow> shared (first->getContent().setTooltipsEnabled (true));
    ASSERT_NE (shared.getComponent(), nullptr);

    // Hiding the first editor makes it give back its share. Asking there now returns null, while
    // the shown second editor still gets the same window.
    first->setVisible (false);
    ASSERT_FALSE (first->getContent().isWindowShowing());
    EXPECT_EQ (first->getContent().setTooltipsEnabled (true), nullptr);
    EXPECT_EQ (second->getContent().setTooltipsEnabled (true), shared.getComponent()) << "the shown editor lost it";

    // With no shown editor holding it, hiding the second editor deletes the window at once, with
    // no pump.
    second->setVisible (false);
    EXPECT_EQ (shared.getComponent(), nullptr);

    first->setVisible (true);
    // Showing an editor again is asynchronous on the desktop, so the test waits up to 1000 for
    // isWindowShowing before asking for a new window.
    ASSERT_TRUE (pumpUntil ([&] { return first->getContent().isWindowShowing(); }, 1000));
    EXPECT_NE (first->getContent().setTooltipsEnabled (true), nullptr);
}

TEST_F (EditorFrame, WhatIsOpenWhenTheEditorClosesIsDismissedAndItsAnswerIgnored)
{
    // The fake records each opened dialog as an entry with a dismissed flag, and answer lets the
    // test reply to an entry by index later.
    FakeDialogService service;
    const struct
    {
        const char* what;
        std::function<void (korvix::DialogClient&, bool&)> open;
        korvix::DialogAnswer lateAnswer;
    } cases[] = {
        { "box", [] (korvix::DialogClient& d, bool& ran) { d.askOkCancel ("Delete Preset", "Sure?", [&ran] (bool) { ran = true; }); }, { 1 } },
        { "chooser", [] (korvix::DialogClient& d, bool& ran) { d.chooseFileToOpen ("Open Preset", {}, "*.kvd", [&ran] (juce::File) { ran = true; }); }, { 1, juce::File ("/tmp/x.kvd") } },
        { "menu", [] (korvix::DialogClient& d, bool& ran) { d.showMenu ({}, nullptr, [&ran] (int) { ran = true; }); }, { 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // entries is cleared for each case, so the single dialog each case opens sits at index 0.
        service.entries.clear();
        bool ran = false;
        auto editor = openEditor();
        c.open (editor->getContent().getDialogs(), ran);
        ASSERT_EQ (service.entries.size(), 1u);
        EXPECT_FALSE (service.entries[0].dismissed);

        // Destroying the editor dismisses the dialog at once. The reply given afterwards, and
        // anything it posts, must never reach the callback, which would set ran.
        editor.reset();
        EXPECT_TRUE (service.entries[0].dismissed);
        service.answer (0, c.lateAnswer);
        pump();
        EXPECT_FALSE (ran);
    }
}

TEST_F (EditorFrame, OpenGLOffNeverReadsTheGLVersion)
{
    // Preferences 2 at 0 turns OpenGL off before the editor is built.
    setParameter ("Preferences", 2, 0.0);
    auto editor = openEditor();
    auto& root = editor->getContent();
    int reads = 0;
    // Replaces the GL version query with a counter. Its "Null" answer would detach OpenGL if it
    // were ever read.
    root.setGLVersionReader ([&reads] { ++reads; return juce::String ("Null"); });

    showOnDesktop (*editor);
    root.repaint();
    // Paints, 150 pumps and a direct timerCallback give every path that reads the version a chance
    // to run.
    pump (150);
    root.timerCallback (0);
    EXPECT_FALSE (root.isOpenGLActive());
    EXPECT_EQ (reads, 0);
}

TEST_F (EditorFrame, OpenGLDetachesOnlyForTheNullVersionText)
{
#ifdef __SANITIZE_ADDRESS__
    // Mesa's driver leaves blocks behind whose code is unloaded before the leak check, so no
    // suppression can name them; the frame's own part is the same with OpenGL off.
    GTEST_SKIP() << "OpenGL drivers under the leak check";
#endif
    setParameter ("Preferences", 2, 1.0);
    // Only the exact text "Null" detaches; a real version string and an empty string both keep
    // OpenGL attached.
    for (const auto& [text, staysAttached] : { std::pair { "Null", false }, std::pair { "4.5 Mesa", true }, std::pair { "", true } })
    {
        SCOPED_TRACE (text);
        auto editor = openEditor();
        auto& root = editor->getContent();
        int reads = 0;
        // Each read is counted, so the test can tell when the first paint through OpenGL has asked
        // for the version.
        root.setGLVersionReader ([&reads, t = juce::String (text)] { ++reads; return t; });
        EXPECT_TRUE (root.isOpenGLActive());

        showOnDesktop (*editor);
        // Waiting for the first read proves a paint went through OpenGL before the detach check is
        // judged.
        ASSERT_TRUE (pumpUntil ([&] { return reads > 0; })) << "no paint through OpenGL";
        pump (120); // timer 0 runs the check
        EXPECT_EQ (root.isOpenGLActive(), staysAttached);

        // Read once per editor: later paints leave the text alone.
        const int readsAfterCheck = reads;
        root.repaint();
        pump (120);
        EXPECT_EQ (reads, readsAfterCheck);
    }
    // The preference lives in the settings file, which the other tests of this process share.
    setParameter ("Preferences", 2, 0.0);
}

//==============================================================================
TEST (EditorImages, TableMarksItsImagesWithItsResolution)
{
    // Of the scales tried, only 2.0 makes the table double-resolution; 1.5 does not, so it gets
    // normal-size images.
    for (const auto& [scale, doubled] : { std::pair { 1.0, false }, std::pair { 2.0, true }, std::pair { 1.5, false } })
    {
        SCOPED_TRACE (scale);
        korvix::ImageTable table (scale);
        EXPECT_EQ (table.isDoubleResolution(), doubled);
        // Each table gets the image size it expects: 574×1444 for double resolution, 287×722
        // otherwise.
        table.add (1, frame_test::solid (juce::Colours::grey, doubled ? 574 : 287, doubled ? 1444 : 722));
        EXPECT_EQ (korvix::isHighResolutionImage (table.get (1)), doubled);
        // An id that was never added gives an invalid image rather than failing.
        EXPECT_FALSE (table.get (2).isValid());

        // Both sets lay out alike.
        korvix::ResizingImageComponent background;
        // The component lays out a double-resolution image at half its pixel size, so both sets
        // give 287×722 bounds.
        background.setImageAt (0, table.get (1));
        EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 287, 722));
    }
    // An invalid image, and a small image that never went through a table, both read as normal
    // resolution.
    EXPECT_FALSE (korvix::isHighResolutionImage (juce::Image()));
    EXPECT_FALSE (korvix::isHighResolutionImage (frame_test::solid (juce::Colours::grey, 4, 4)));
}

TEST (EditorImages, ClickCallsTheLaterListenerFirst)
{
    struct Recorder : korvix::ResizingImageComponent::Listener
    {
        std::vector<int>* order;
        int id;
        Recorder (std::vector<int>* o, int i) : order (o), id (i) {}
        void imageClicked (korvix::ResizingImageComponent*) override { order->push_back (id); }
    };
    std::vector<int> order;
    Recorder first (&order, 1), second (&order, 2);
    korvix::ResizingImageComponent image;
    image.addListener (&first);
    image.addListener (&second);
    // The duplicate add of first neither adds a second call nor moves it. Listeners run from last
    // added to first, so second (2) comes before first (1); a moved first would have given {1, 2}.
    image.addListener (&first);
    // A mouse-up built by hand on the component itself, with one click, fires the listeners
    // without a real pointer.
    image.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &image, &image, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
}

} // namespace korvix::gui
