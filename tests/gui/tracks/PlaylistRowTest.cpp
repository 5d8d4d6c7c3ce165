// The playlist's frame and its rows on their own: grid pixels, the row's drag and drop,
// clicks, text states, scrolling of long names and the fonts it draws with.

#include "gui/GuiHarness.h"

#include "tracks/FileDrop.h"
#include "ui/services/Fonts.h"
#include "ui/waveform/PlaylistGrid.h"

namespace korvix::gui
{

namespace playlist_row_test
{
// Records every FileDrop notice with its arguments, in call order, so a test can check how often
// each notice came and with what. One instance can listen to several rows, because each move keeps
// the row that took it.
struct RecordingRowListener : korvix::FileDrop::Listener
{
    // One entry per filesDropped call, holding the paths exactly as the row passed them on.
    std::vector<juce::StringArray> drops;
    // The shift state of each rowClicked, in order; false means a plain click.
    std::vector<bool> clicks;
    // One pair per rowDropped: the row that took the move, then the component it came from.
    std::vector<std::pair<korvix::FileDrop*, juce::Component*>> moves;

    void filesDropped (korvix::FileDrop&, juce::StringArray files) override { drops.push_back (files); }
    void rowClicked (korvix::FileDrop&, bool shift) override { clicks.push_back (shift); }
    void rowDropped (korvix::FileDrop& target, juce::Component* source) override { moves.push_back ({ &target, source }); }
};

// A window that is the rows' drag container, as the editor's root is.
struct RowWindow : juce::Component, juce::DragAndDropContainer
{
    // Two 218 x 21 rows, side by side with a 22 px gap between x 228 and x 250. Both are children
    // of one DragAndDropContainer, so a drag started on the first can be dropped on the second.
    RowWindow()
    {
        setSize (480, 60);
        first.setBounds (10, 10, 218, 21);
        second.setBounds (250, 10, 218, 21);
        addAndMakeVisible (first);
        addAndMakeVisible (second);
    }
    // Filled with the same colour the grid test uses as its background, so the window's own pixels
    // are opaque.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF25252B)); }

    korvix::FileDrop first, second;
};

// Walks only a's width and height, so both images are expected to be the same size. Returns 0 when
// every pixel matches.
int countDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++differing;
    return differing;
}

// Allows ±2 on red and blue for rounding in the blend; green and alpha are not checked.
bool isOutlineOverBackground (juce::Colour c)
{
    // Black at alpha 0x80 over 0xFF25252B.
    return std::abs (c.getRed() - 0x12) <= 2 && std::abs (c.getBlue() - 0x15) <= 2;
}

// The outline half covers the background at the frame's edge.
bool isOutlinePixel (juce::Colour c)
{
    // The background's red is 0x25, which fails the red test, and a transparent pixel fails the
    // alpha test. So this picks out only a dark pixel that covers at least half.
    return c.getAlpha() >= 0x80 && c.getRed() < 0x18;
}

// 880 x 92 split 4 by 4 gives cells 220 wide and 23 high. Separators fall at y 23, 46, 69 and x
// 220, 440, 660. The pixels on either side of each one must be plain background, so each separator
// is exactly 1 px wide.
TEST (PlaylistGrid, SeparatorsDivideTheFrameIntoEqualCells)
{
    korvix::PlaylistGrid grid;
    grid.setBounds (0, 0, 880, 92);
    // With the background filled, every pixel away from a line equals the background colour
    // exactly, so the comparisons below can use EXPECT_EQ.
    grid.fillBackground = true;
    const juce::Colour background (0xFF25252B);

    grid.setGridSize (4, 4);
    // Four rows and four columns give 16 cells.
    EXPECT_EQ (grid.cellCount, 16);
    auto image = snapshot (grid);
    for (const int y : { 23, 46, 69 })
    {
        EXPECT_TRUE (isOutlineOverBackground (image.getPixelAt (100, y))) << "y " << y;
        EXPECT_EQ (image.getPixelAt (100, y - 1), background) << "y " << y;
        EXPECT_EQ (image.getPixelAt (100, y + 1), background) << "y " << y;
    }
    for (const int x : { 220, 440, 660 })
    {
        EXPECT_TRUE (isOutlineOverBackground (image.getPixelAt (x, 10))) << "x " << x;
        EXPECT_EQ (image.getPixelAt (x - 1, 10), background) << "x " << x;
        EXPECT_EQ (image.getPixelAt (x + 1, 10), background) << "x " << x;
    }
    // Row 0 and column 0 lie on the frame's outline, not on a separator.
    EXPECT_TRUE (isOutlinePixel (image.getPixelAt (100, 0))) << "the outline";
    EXPECT_TRUE (isOutlinePixel (image.getPixelAt (0, 46)));

    // One cell, and no cell at all: the outline only.
    for (const auto size : { std::pair { 1, 1 }, std::pair { 0, 0 }, std::pair { 0, 4 }, std::pair { 4, 0 } })
    {
        // Labels each failure with the size under test, because the same checks run four times.
        SCOPED_TRACE (juce::String (size.first) + " x " + juce::String (size.second));
        grid.setGridSize (size.first, size.second);
        image = snapshot (grid);
        for (const int y : { 23, 46, 69 })
            EXPECT_EQ (image.getPixelAt (100, y), background);
        for (const int x : { 220, 440, 660 })
            EXPECT_EQ (image.getPixelAt (x, 10), background);
        EXPECT_TRUE (isOutlinePixel (image.getPixelAt (100, 0)));
        // x 879 is the last column of the 880 px frame, so the right edge of the outline stays
        // even when there are no cells.
        EXPECT_TRUE (isOutlinePixel (image.getPixelAt (879, 46)));
    }
}

// The grid is added last, so it is in front of the control. getComponentAt returns the control at
// (20, 20), so the grid takes no hits. At (200, 60) nothing else is there, and the hit falls
// through to the parent.
TEST (PlaylistGrid, ClicksReachWhatLiesBelowIt)
{
    juce::Component parent, control;
    korvix::PlaylistGrid grid;
    parent.setSize (300, 100);
    parent.setVisible (true);
    control.setBounds (10, 10, 50, 20);
    grid.setBounds (0, 0, 300, 100);
    parent.addAndMakeVisible (control);
    parent.addAndMakeVisible (grid); // in front of the control

    EXPECT_EQ (parent.getComponentAt (20, 20), &control);
    EXPECT_EQ (parent.getComponentAt (200, 60), &parent);
}

TEST (FileDrop, FileDragsShowThePromptAndOnlyAudioFilesAreTaken)
{
    korvix::FileDrop row;
    RecordingRowListener listener;
    row.addListener (&listener);
    row.addListener (&listener);
    row.setText ("mix.wav");

    // Refused: a drag with only non-audio paths, and a path that ends in a slash even though the
    // name ends in ".wav". Accepted: "Take.FLAC" in upper case, which is enough to take a drag
    // that also holds a text file.
    EXPECT_FALSE (row.isInterestedInFileDrag ({ "/a/notes.txt", "/a/cover.png", "/a/folder.wav/" }));
    EXPECT_TRUE (row.isInterestedInFileDrag ({ "/a/notes.txt", "/a/Take.FLAC" }));
    EXPECT_EQ (row.getText(), "mix.wav") << "a refused drag leaves the text";

    // Entering a drag swaps the text for the prompt. Exiting brings back "mix.wav", so the row
    // must keep the old name while the prompt shows.
    row.fileDragEnter ({ "/a/b.wav" }, 5, 5);
    EXPECT_EQ (row.getText(), "Drop audio files here...");
    row.fileDragExit ({ "/a/b.wav" });
    EXPECT_EQ (row.getText(), "mix.wav");

    row.fileDragEnter ({ "/a/b.wav", "/a/c.mp3" }, 5, 5);
    row.filesDropped ({ "/a/b.wav", "/a/c.mp3" }, 5, 5);
    ASSERT_EQ (listener.drops.size(), 1u) << "a listener added twice is told once";
    EXPECT_EQ (listener.drops[0], juce::StringArray ({ "/a/b.wav", "/a/c.mp3" }));
    EXPECT_EQ (row.getText(), "Drop audio files here...") << "the new name comes when the track has loaded";
}

TEST (FileDrop, OnlyAnotherRowsMoveIsTakenAndRestoresTheText)
{
    korvix::FileDrop row, other;
    juce::Component stranger;
    RecordingRowListener listener;
    row.addListener (&listener);
    row.setText ("a.wav");
    using Details = juce::DragAndDropTarget::SourceDetails;

    // Refused, in order: a move from the row itself, a move from a component that is not a
    // FileDrop, and a FileDrop with the cue buttons' description. Only "FileDropMove" from another
    // FileDrop is taken.
    EXPECT_FALSE (row.isInterestedInDragSource (Details ("FileDropMove", &row, {})));
    EXPECT_FALSE (row.isInterestedInDragSource (Details ("FileDropMove", &stranger, {})));
    EXPECT_FALSE (row.isInterestedInDragSource (Details ("Korvidan_CueDrag", &other, {})));
    EXPECT_TRUE (row.isInterestedInDragSource (Details ("FileDropMove", &other, {})));

    const Details move ("FileDropMove", &other, {});
    row.itemDragEnter (move);
    EXPECT_EQ (row.getText(), "Drop audio files here...");
    row.itemDragExit (move);
    EXPECT_EQ (row.getText(), "a.wav");

    row.itemDragEnter (move);
    // The drop puts back "a.wav" and passes (target, source) to the listener.
    row.itemDropped (move);
    EXPECT_EQ (row.getText(), "a.wav");
    ASSERT_EQ (listener.moves.size(), 1u);
    EXPECT_EQ (listener.moves[0].first, &row);
    EXPECT_EQ (listener.moves[0].second, &other);
}

// Each release goes to the listeners in reverse order of adding. Each listener also gets the shift
// state of that release.
TEST (FileDrop, ReleaseReportsTheShiftKeyToListenersLastAddedFirst)
{
    korvix::FileDrop row;
    row.setSize (218, 21);
    std::vector<int> order;
    struct Ordered : korvix::FileDrop::Listener
    {
        std::vector<int>& order;
        int id;
        std::vector<bool> shifts;
        Ordered (std::vector<int>& o, int i) : order (o), id (i) {}
        void rowClicked (korvix::FileDrop&, bool shift) override
        {
            order.push_back (id);
            shifts.push_back (shift);
        }
    } first (order, 1), second (order, 2);
    row.addListener (&first);
    row.addListener (&second);

    // The press comes before each release; the row reports the release as rowClicked.
    row.mouseDown (mouseEventAt (row, {}));
    row.mouseUp (mouseEventAt (row, juce::ModifierKeys::shiftModifier));
    row.mouseDown (mouseEventAt (row, {}));
    row.mouseUp (mouseEventAt (row, {}));

    // Two releases times two listeners give 2, 1, 2, 1: the listener added second hears first each
    // time.
    EXPECT_EQ (order, (std::vector<int> { 2, 1, 2, 1 }));
    // Shift was held on the first release only, so the first listener sees true, then false.
    EXPECT_EQ (first.shifts, (std::vector<bool> { true, false }));
}

TEST (FileDrop, ALongNameScrollsAfterTheHoverDelayAndReturnsWhenTheMouseLeaves)
{
    korvix::FileDrop row;
    row.setSize (218, 21);
    const auto event = mouseEventAt (row, {});

    // Exactly as wide as the room the text has: no scrolling.
    const auto font = korvix::Fonts::getItalicOrRegular (false);
    juce::String fitting;
    while (std::ceil (font.getStringWidthFloat (fitting + "x")) <= 218.0f - 22.0f)
        fitting << "x";
    row.setText (fitting);
    row.mouseEnter (event);
    // Timer 1 is the hover delay and timer 2 the scroll step. Text that fits starts neither one.
    EXPECT_FALSE (row.isTimerRunning (1));
    EXPECT_FALSE (row.isTimerRunning (2));
    row.mouseExit (event);

    row.setText (fitting + "x");
    row.mouseEnter (event);
    ASSERT_TRUE (row.isTimerRunning (1));
    EXPECT_EQ (row.getTimerInterval (1), 600);

    // The delay firing stops timer 1 and starts timer 2 at 40 ms. It does not move the text yet.
    row.timerCallback (1);
    EXPECT_FALSE (row.isTimerRunning (1));
    ASSERT_TRUE (row.isTimerRunning (2));
    EXPECT_EQ (row.getTimerInterval (2), 40);
    EXPECT_EQ (row.getScrollAmount(), 0.0f);

    row.timerCallback (2);
    // Each step adds 0.05. So 20 steps take the scroll from 0 to 1, which is 800 ms at 40 ms a
    // step.
    EXPECT_FLOAT_EQ (row.getScrollAmount(), 0.05f);
    for (int step = 2; step <= 20; ++step)
        row.timerCallback (2);
    EXPECT_NEAR (row.getScrollAmount(), 1.0f, 1.0e-5f) << "twenty steps from start to end";
    // Capped at three extra steps, so a timer that never stops fails the test instead of hanging
    // it.
    int more = 0;
    while (row.isTimerRunning (2) && more < 3)
    {
        row.timerCallback (2);
        ++more;
    }
    EXPECT_LE (more, 2) << "at the end it stops";
    EXPECT_FALSE (row.isTimerRunning (2));

    // The scrolled text is drawn further left.
    row.setHighlighted (true);
    const auto scrolled = snapshot (row);
    // Leaving resets the scroll to 0 and stops the timers. The second snapshot shows the text
    // unscrolled, and the 20 px threshold confirms it moved.
    row.mouseExit (event);
    EXPECT_EQ (row.getScrollAmount(), 0.0f);
    EXPECT_FALSE (row.isTimerRunning (1));
    EXPECT_GT (countDifferingPixels (scrolled, snapshot (row)), 20);

    // The mouse gone before the delay ends: no scrolling.
    row.mouseEnter (event);
    row.mouseExit (event);
    // A delay tick that comes after the mouse left must not start the scroll timer.
    row.timerCallback (1);
    EXPECT_FALSE (row.isTimerRunning (2));
}

TEST (FileDrop, StylesColoursAndTheSystemFontPath)
{
    korvix::FileDrop row;
    row.setSize (218, 21);
    row.setText ("Mixdown 3.wav");

    // Idle: no fill, text in the darkened accent; highlighted: the accent with black text.
    auto image = snapshot (row);
    // At (2, 10), near the left edge, the idle row draws nothing, so the pixel is fully
    // transparent.
    EXPECT_EQ (image.getPixelAt (2, 10).getAlpha(), 0);
    EXPECT_TRUE (areaContains (image, { 40, 0, 140, 21 }, juce::Colour (0xFF95613A), 1.0f, 4));
    row.setHighlighted (true);
    image = snapshot (row);
    // When highlighted, the same edge pixel is filled with the accent colour.
    EXPECT_EQ (image.getPixelAt (2, 10), juce::Colour (0xFFD18952));
    EXPECT_TRUE (areaContains (image, { 40, 0, 140, 21 }, juce::Colours::black, 1.0f, 4));
    row.setHighlighted (false);

    // A missing file: italics, smaller.
    const auto regular = snapshot (row);
    row.setRegularStyle (false);
    const auto italic = snapshot (row);
    // Counts the image rows that have at least one pixel above alpha 100. A smaller italic face
    // lights fewer rows than the regular one.
    const auto litRows = [] (const juce::Image& im) {
        int rows = 0;
        for (int y = 0; y < im.getHeight(); ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                if (im.getPixelAt (x, y).getAlpha() > 100)
                {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_LT (litRows (italic), litRows (regular));

    // Greek: drawn as the system-font routine draws it at the font's height less 2.
    const auto greek = juce::String::fromUTF8 ("\xce\x9c\xce\xaf\xce\xbe \xce\xb1");
    for (const bool regularStyle : { true, false })
    {
        row.setRegularStyle (regularStyle);
        row.setText (greek);
        juce::Image expected (juce::Image::ARGB, 218, 21, true);
        {
            juce::Graphics g (expected);
            const float height = korvix::Fonts::getItalicOrRegular (! regularStyle).getHeight() - 2.0f;
            korvix::drawTextWithSystemFont (g, greek, height, juce::Colour (0xFF95613A), juce::Justification::centred,
                                            { 0.0f, 1.0f, 196.0f, 21.0f });
        }
        // Zero pixels may differ, so any change in offset, height, colour or justification fails.
        EXPECT_EQ (countDifferingPixels (snapshot (row), expected), 0) << regularStyle;
    }
}

TEST (FileDrop, ADragStartsOnlyBeyondFivePixelsAndItsReleaseIsNoClick)
{
    RealMouse mouse;
    // The test needs a real pointer, so it is skipped where RealMouse cannot drive one.
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";

    RowWindow window;
    RecordingRowListener listener;
    window.first.addListener (&listener);
    window.second.addListener (&listener);
    showOnDesktop (window);

    const auto start = window.first.localPointToGlobal (juce::Point<int> (100, 10));
    mouse.moveTo (start);
    // Each step waits for the window to see the pointer or the press before the next move. Without
    // the wait, a move could arrive before the press.
    ASSERT_TRUE (pumpUntil ([&] { return window.first.isMouseOver(); }, 2000));
    mouse.press();
    ASSERT_TRUE (pumpUntil ([&] { return window.first.isMouseButtonDown(); }, 2000));
    // (3, 4) is exactly 5 px away, since 3² + 4² = 25. No drag starts, but (6, 0) starts one, so
    // the threshold is strictly more than 5 px.
    mouse.moveTo (start + juce::Point<int> (3, 4)); // 5 px away
    pump (50);
    EXPECT_FALSE (window.isDragAndDropActive());
    mouse.moveTo (start + juce::Point<int> (6, 0));
    EXPECT_TRUE (pumpUntil ([&] { return window.isDragAndDropActive(); }, 1000));

    // Onto the other row: it takes the move from the first.
    const auto target = window.second.localPointToGlobal (juce::Point<int> (100, 10));
    // Ten steps let the container see positions in between and enter the second row, instead of
    // jumping straight there.
    for (int step = 1; step <= 10; ++step)
        mouse.moveTo (start + (target - start) * step / 10);
    // Waits until the second row shows the prompt, which means it has entered the drag, before
    // releasing. The result is not asserted; the checks below cover it.
    pumpUntil ([&] { return window.second.getText() == "Drop audio files here..."; }, 1000);
    mouse.release();
    pumpUntil ([&] { return ! listener.moves.empty(); }, 2000);

    ASSERT_EQ (listener.moves.size(), 1u);
    EXPECT_EQ (listener.moves[0].first, &window.second);
    EXPECT_EQ (listener.moves[0].second, &window.first);
    EXPECT_TRUE (listener.clicks.empty()) << "the release that ends a drag is no click";

    // The next press must not begin while the first drag is still ending.
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isDragAndDropActive(); }, 2000));

    // A press released 5 px away is a click.
    const auto other = window.second.localPointToGlobal (juce::Point<int> (50, 10));
    mouse.moveTo (other);
    mouse.press();
    // 5 px straight to the right is not beyond the threshold, so the release is a plain click
    // without shift.
    mouse.moveTo (other + juce::Point<int> (5, 0));
    pump (50);
    EXPECT_FALSE (window.isDragAndDropActive());
    mouse.release();
    pumpUntil ([&] { return ! listener.clicks.empty(); }, 2000);
    EXPECT_EQ (listener.clicks, (std::vector<bool> { false }));
    // Takes the window off the desktop before it goes out of scope.
    window.removeFromDesktop();
}

} // namespace playlist_row_test

} // namespace korvix::gui
