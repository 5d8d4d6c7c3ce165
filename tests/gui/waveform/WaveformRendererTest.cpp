// The waveform views on their own: view maths against worked figures, wheel and drag gestures,
// click-to-seek, pixels of real generated files, file drops through a real window's peer, and the
// records the views must leave alone (empty, too short, still being computed).

#include "gui/GuiHarness.h"
#include "gui/RepaintSpy.h"

#include "tracks/DiskTask.h"
#include "tracks/SampleInfo.h"
#include "ui/waveform/WaveformRenderer.h"

#include <cmath>

using namespace korvix::gui;

namespace waveform_renderer_test
{

using korvix::WaveformInfo;
using korvix::WaveformRenderer;

// The pixel probes compare against these. The wave and play-line colours come from the renderer's
// own constants, so a palette change there carries over to the checks. The colour of columns
// outside the loop is written out here, and every loop case expects it exactly.
const juce::Colour waveColour (WaveformRenderer::waveColour);
const juce::Colour outsideLoopColour (0xFF95613A);
const juce::Colour playLineColour (WaveformRenderer::playLineColour);

// The whole file read and its overview built, as the loading worker does.
std::shared_ptr<WaveformInfo> loadWaveformOf (const juce::File& file)
{
    // The task runs synchronously on this thread and fills the shared waveform record in place.
    // The record is therefore complete when it is returned, with its state as the task left it.
    auto sample = std::make_shared<korvix::SampleInfo> (1, file.getFullPathName(), 0, 0.15f);
    auto waveform = std::make_shared<WaveformInfo> (*sample);
    korvix::DiskTask task;
    task.setLoadWhole (sample, waveform);
    task.setId (1);
    task.run();
    return waveform;
}

// A record whose overview a worker is still computing.
std::shared_ptr<WaveformInfo> computingWaveformOf (const juce::File& file)
{
    // No task runs here. The state is forced to computing, so the views see a record whose
    // overview is not built. The records test later builds this same kind of record with a task to
    // show that it then responds.
    const korvix::SampleInfo sample (1, file.getFullPathName(), 1, 0.15f);
    auto waveform = std::make_shared<WaveformInfo> (sample);
    waveform->setState (WaveformInfo::stateComputing);
    return waveform;
}

// Each sample is generator (channel, frame), written at 24 bits. A failed write is only an EXPECT
// failure, so the file is returned either way and later loads meet whatever was left on disk.
juce::File writeWaveformWav (const juce::File& folder, const juce::String& name, int channels, double rate, int frames,
                             const std::function<float (int, int)>& generator)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (WavFixtures::write (file, channels, rate, frames, 24, generator));
    return file;
}

// Records every callback so cases can count view changes and inspect drops and seek positions.
// Cases reset it by assigning {} or by zeroing viewChanges.
struct RecordingWaveformListener : WaveformRenderer::Listener
{
    std::vector<juce::StringArray> drops;
    std::vector<juce::int64> clicks;
    int viewChanges = 0;
    void waveformFilesDropped (WaveformRenderer*, juce::StringArray files) override { drops.push_back (files); }
    void waveformPositionClicked (WaveformRenderer*, juce::int64 p) override { clicks.push_back (p); }
    void waveformViewChanged (WaveformRenderer*) override { ++viewChanges; }
};

// Event and originator are both c, so positions are in c's own coordinates. downAt carries a
// drag's press point, and dragged sets the event's was-dragged flag.
juce::MouseEvent waveformMouse (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                bool dragged = false, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, dragged);
}

// A press and release at one point with no drag between is how a click-to-seek reaches the view.
void clickWaveform (WaveformRenderer& view, juce::Point<float> at)
{
    view.mouseDown (waveformMouse (view, at, at));
    view.mouseUp (waveformMouse (view, at, at));
}

void wheel (WaveformRenderer& view, float x, float deltaX, float deltaY)
{
    // The flags after the two deltas (reversed, smooth, inertial) are all false. The pointer's
    // height is fixed at 50, so only x positions the wheel.
    juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
    view.mouseWheelMove (waveformMouse (view, { x, 50.0f }, { x, 50.0f }), details);
}

// Both views of one record, with the playback pane's sizes.
struct WaveformViews : ::testing::Test
{
    TempFolder temp;
    WaveformRenderer overview, detail;
    RecordingWaveformListener listener;

    // Both views are 912 columns wide, so the column figures in the cases hold for either. The
    // overview is 90 rows high and the detail 270. Apart from the drop case, neither view is ever
    // put on the desktop.
    WaveformViews()
    {
        overview.setOverviewMode();
        overview.setBounds (0, 0, 912, 90);
        detail.setBounds (0, 0, 912, 270);
        for (auto* v : { &overview, &detail })
        {
            v->addListener (&listener);
            v->setVisible (true);
        }
    }

    // Both views get the same record, so zoom and view start set on it apply to both, and the
    // overview draws the detail view's window.
    void show (const std::shared_ptr<WaveformInfo>& waveform)
    {
        overview.setWaveformInfo (waveform);
        detail.setWaveformInfo (waveform);
    }

    // 10 s at 8 kHz: 80000 frames, 9120 detail points.
    juce::File tenSeconds()
    {
        // A mono sine at a quarter of full scale. The column maths below depend only on its frame
        // count and point count, not on what it sounds like.
        return writeWaveformWav (temp.folder, "ten.wav", 1, 8000.0, 80000, [] (int, int f) { return 0.25f * (float) std::sin (f * 0.05); });
    }
    // 0.5 s at 8 kHz: 4000 frames, 456 detail points.
    juce::File halfSecond()
    {
        // Stereo and half scale, but with the same 8.77 frames a point as the ten-second file
        // (4000 / 456). Only its length differs in the maths.
        return writeWaveformWav (temp.folder, "half.wav", 2, 8000.0, 4000, [] (int, int f) { return 0.5f * (float) std::sin (f * 0.3); });
    }
};

TEST_F (WaveformViews, SamplesAndColumnsConvertInBothViews)
{
    const auto ten = loadWaveformOf (tenSeconds());
    const auto half = loadWaveformOf (halfSecond());
    // Every expected column and sample below is worked from these counts, so a change in the
    // overview's resolution shows up here first.
    ASSERT_EQ (ten->getDetailCount(), 9120);
    ASSERT_EQ (half->getDetailCount(), 456);

    // Worked at zoom 0 on the ten-second file: 9120 points over 912 columns is 10 points a column,
    // so the detail view's columnToSample (100) is 100 × 10 × 80000 / 9120 = 8771.9, truncated to
    // 8771. The half-second file at full zoom has one point a column, so sample 2000 (point 228)
    // lands on column 228.
    const struct
    {
        const char* name;
        std::shared_ptr<WaveformInfo> waveform;
        bool overviewView;
        float zoom, start;
        juce::int64 sample;
        int column; // sampleToColumn (sample)
        int clickedColumn;
        juce::int64 clicked; // columnToSample (clickedColumn)
        juce::int64 loopSample;
        juce::int64 loopColumn;
    } cases[] = {
        // 10 s: 8.7719 frames per detail point, f = 10 at zoom 0; the middle sample is column 456.
        { "overview, zoom 0", ten, true, 0.0f, 0.0f, 40000, 456, 456, 40000, 20000, 228 },
        { "overview ignores the zoom", ten, true, 1.0f, 0.9f, 40000, 456, 911, 79912, 79999, 911 },
        { "detail, zoom 0", ten, false, 0.0f, 0.0f, 40000, 456, 100, 8771, 40000, 456 },
        { "detail, zoom 1 from the middle", ten, false, 1.0f, 0.5f, 40877, 100, 100, 40877, 40877, 100 },
        { "detail, zoom 1, before the window", ten, false, 1.0f, 0.5f, 0, -4559, 0, 40000, 0, -4559 },
        { "detail, zoom 0.5 from a quarter", ten, false, 0.5f, 0.25f, 40000, 415, 415, 40017, 40000, 415 },
        // 0.5 s: M < 1, so f = 0.5 at zoom 0 and the window can only start at 0.
        { "short overview", half, true, 0.0f, 0.0f, 2000, 456, 456, 2000, 1000, 228 },
        { "short detail, zoom 0", half, false, 0.0f, 0.0f, 2000, 456, 100, 438, 2000, 456 },
        { "short detail, full zoom", half, false, 1.0f, 0.3f, 2000, 228, 100, 877, 2000, 228 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.waveform);
        // Zoom and start are set on the record itself, so one record serves both views and each
        // case starts from its own settings whatever the last case left.
        c.waveform->setZoom (c.zoom, 0);
        c.waveform->setViewStart (c.start);
        // At full zoom the short file's 456 points fit inside the 912 columns, so the requested
        // start of 0.3 is expected back as 0.
        if (c.waveform == half && c.zoom == 1.0f)
            EXPECT_EQ (c.waveform->getViewStart(), 0.0f) << "the largest start of a short file is 0";

        auto& view = c.overviewView ? overview : detail;
        EXPECT_EQ (view.sampleToColumn (c.sample), c.column);
        EXPECT_EQ (view.columnToSample (c.clickedColumn), c.clicked);
        EXPECT_EQ (view.loopColumn (c.loopSample), c.loopColumn);
    }
}

TEST_F (WaveformViews, WheelScrollsAndZoomsAroundThePointer)
{
    const auto waveform = loadWaveformOf (tenSeconds());
    show (waveform);
    auto& spy = RepaintSpy::install (detail);

    // The horizontal-scroll cases divide their step by this, so a scroll moves the start less the
    // further the view is zoomed.
    const float e = 10.0f / 5.5f; // magnification at zoom 0.5
    // The figures show the vertical delta changing zoom by 0.09 of itself (0.05 gives 0.0045). The
    // start moves by that change times the pointer's fraction across the view: half at x 456, none
    // at x 0, all of it at x 912. Every case, the dead zone included, expects one view-change
    // callback and a repaint.
    const struct
    {
        const char* name;
        float mouseX, deltaX, deltaY;
        float zoom, start;
    } cases[] = {
        { "inside the dead zone", 456.0f, -0.007f, 0.03f, 0.5f, 0.1f },
        { "zoom in at the middle", 456.0f, 0.0f, 0.05f, 0.5045f, 0.1f + 0.5f * 0.0045f },
        { "zoom in at the left edge", 0.0f, 0.0f, 0.05f, 0.5045f, 0.1f },
        { "zoom out at the right edge", 912.0f, 0.0f, -0.05f, 0.4955f, 0.1f - 0.0045f },
        { "positive horizontal: towards the start", 456.0f, 0.1f, 0.0f, 0.5f, 0.1f - 0.093f / e },
        { "negative horizontal: towards the end", 456.0f, -0.1f, 0.0f, 0.5f, 0.1f + 0.093f / e },
        { "scrolled past the start", 456.0f, 1.0f, 0.0f, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from zoom 0.5 and start 0.1 with cleared counters, so the figures hold
        // for one wheel event alone.
        waveform->setZoom (0.5f, 0);
        waveform->setViewStart (0.1f);
        listener.viewChanges = 0;
        spy.reset();

        wheel (detail, c.mouseX, c.deltaX, c.deltaY);
        EXPECT_NEAR (waveform->getZoom(), c.zoom, 1e-6);
        EXPECT_NEAR (waveform->getViewStart(), c.start, 1e-6);
        EXPECT_EQ (listener.viewChanges, 1);
        EXPECT_GE (spy.whole, 1) << "re-rendered";
    }
}

TEST_F (WaveformViews, ThumbDragsAddUpAndADragIsNotASeek)
{
    const auto waveform = loadWaveformOf (tenSeconds());
    show (waveform);
    waveform->setZoom (1.0f, 0);
    waveform->setViewStart (0.5f);
    snapshot (detail); // paint places the thumb
    // At full zoom the window is 912 of 9120 points, a tenth of the track. The thumb is therefore
    // about 91 px wide, starts near the middle, and occupies the bottom 10 of the 270 rows.
    ASSERT_EQ (detail.getZoomWindow(), juce::Rectangle<int> (455, 260, 91, 10));

    // The press lies inside the thumb, so the moves that follow drag the window rather than aiming
    // a seek.
    const juce::Point<float> down (470.0f, 265.0f);
    detail.mouseDown (waveformMouse (detail, down, down));
    detail.mouseDrag (waveformMouse (detail, { 471.0f, 265.0f }, down, true));
    EXPECT_EQ (waveform->getViewStart(), 0.5f) << "one pixel moves nothing";
    EXPECT_EQ (listener.viewChanges, 0);
    detail.mouseDrag (waveformMouse (detail, { 472.0f, 265.0f }, down, true));
    EXPECT_NEAR (waveform->getViewStart(), 0.5f + 2.0f / 912.0f, 1e-6) << "two small moves make a step of two pixels";
    EXPECT_EQ (listener.viewChanges, 1);
    detail.mouseDrag (waveformMouse (detail, { 473.0f, 265.0f }, down, true));
    EXPECT_EQ (listener.viewChanges, 1) << "counted from where the view last moved";
    detail.mouseUp (waveformMouse (detail, { 473.0f, 265.0f }, down, true));
    EXPECT_TRUE (listener.clicks.empty()) << "a drag of the window does not seek";

    // A press outside the thumb drags nothing; its release seeks to the press column.
    const juce::Point<float> elsewhere (100.0f, 100.0f);
    detail.mouseDown (waveformMouse (detail, elsewhere, elsewhere));
    detail.mouseDrag (waveformMouse (detail, { 140.0f, 100.0f }, elsewhere, true));
    detail.mouseUp (waveformMouse (detail, { 140.0f, 100.0f }, elsewhere, true));
    EXPECT_NEAR (waveform->getViewStart(), 0.5f + 2.0f / 912.0f, 1e-6);
    ASSERT_EQ (listener.clicks.size(), 1u);
    // The seek goes to the press column 100, not the release at 140. Because the start did not
    // move, it matches the view's own conversion.
    EXPECT_EQ (listener.clicks[0], detail.columnToSample (100));

    clickWaveform (overview, { 456.0f, 40.0f });
    ASSERT_EQ (listener.clicks.size(), 2u);
    // The overview ignores zoom, so its middle column is sample 40000 of the 80000 even at full
    // zoom.
    EXPECT_EQ (listener.clicks[1], 40000);
}

TEST_F (WaveformViews, ColumnsOutsideTheLoopAreDarker)
{
    const WavFixtures wavs (temp.folder);
    show (loadWaveformOf (wavs.tone)); // 96000 frames: sample 24000 is overview column 228, 72000 is 684

    // Column 228 holds the loop start and 684 the loop end. Each pair checks that the boundary
    // column is inside the loop and its outer neighbour outside. An inactive side leaves its side
    // lit, and with the end before the start all four columns are dark.
    const struct
    {
        const char* name;
        bool startActive;
        juce::int64 start;
        bool endActive;
        juce::int64 end;
        bool dark227, dark228, dark684, dark685;
    } cases[] = {
        { "no loop", false, 24000, false, 72000, false, false, false, false },
        { "start only", true, 24000, false, 72000, true, false, false, false },
        { "end only", false, 24000, true, 72000, false, false, false, true },
        { "both", true, 24000, true, 72000, true, false, false, true },
        { "end before start", true, 72000, true, 24000, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        overview.setLoopRegion (c.startActive, c.start, c.endActive, c.end);
        const auto image = snapshot (overview);
        for (const auto [column, dark] : { std::pair { 227, c.dark227 }, { 228, c.dark228 }, { 684, c.dark684 }, { 685, c.dark685 } })
        {
            SCOPED_TRACE (column);
            // Row 45 is the centre of the 90-row overview, where a drawn column always has a
            // pixel, so its colour tells lit from dark.
            EXPECT_EQ (probe (image, { (float) column, 45.0f }), dark ? outsideLoopColour : waveColour);
        }
    }
}

TEST_F (WaveformViews, PlayLineZoomWindowAndThumb)
{
    const WavFixtures wavs (temp.folder);
    const auto waveform = loadWaveformOf (wavs.tone); // 2 s at half scale: rows 22-67 of the overview
    show (waveform);
    auto& spy = RepaintSpy::install (detail);

    // Zoom 0: the whole track is in view, so neither the window nor the thumb is drawn.
    for (auto* view : { &overview, &detail })
    {
        const auto image = snapshot (*view);
        // Rows 5 and height − 3 lie outside the tone's rows, so zero alpha there means neither the
        // window nor the thumb was drawn.
        EXPECT_EQ (probe (image, { 300.0f, 5.0f }).getAlpha(), 0);
        EXPECT_EQ (probe (image, { 300.0f, (float) view->getHeight() - 3.0f }).getAlpha(), 0);
    }

    waveform->setZoom (1.0f, 0);
    waveform->setViewStart (0.25f); // magnification 2: the window is half the track from column 227
    // Zoom and start changed on the record directly rather than through a gesture, so the views
    // are asked to render again before they are snapshotted.
    overview.renderWaveform();
    detail.renderWaveform();
    {
        const auto image = snapshot (overview);
        EXPECT_EQ (overview.getZoomWindow(), juce::Rectangle<int> (227, 0, 455, 90));
        // Near half alpha in the wave colour marks the window's translucent fill over an empty
        // row. Column 200 lies left of the window and stays empty.
        EXPECT_NEAR (probe (image, { 300.0f, 5.0f }).getAlpha(), 0x80, 2);
        EXPECT_TRUE (areaContains (image, { 300.0f, 5.0f, 1.0f, 1.0f }, waveColour, 1.0f, 3));
        EXPECT_EQ (probe (image, { 200.0f, 5.0f }).getAlpha(), 0);
    }
    {
        const auto image = snapshot (detail);
        EXPECT_EQ (detail.getZoomWindow(), juce::Rectangle<int> (227, 260, 455, 10));
        EXPECT_EQ (probe (image, { 300.0f, 255.0f }).getAlpha(), 0) << "the thumb is 10 px high";
        EXPECT_NEAR (probe (image, { 300.0f, 262.0f }).getAlpha(), 0x80, 2);
        // The outline over the fill: 0x99 plus what the fill's 0x80 adds beneath it.
        EXPECT_NEAR (probe (image, { 300.0f, 269.0f }).getAlpha(), 0x99 + 0x80 * (255 - 0x99) / 255, 2)
            << "outlined on the bottom edge";
    }

    // Detail view from 0.5 s to 1.5 s: 0.75 s is column 228.
    spy.reset();
    detail.setPlayPosition (36000);
    EXPECT_EQ (detail.getPlayColumn(), 228);
    EXPECT_EQ (spy.areas, (std::vector<juce::Rectangle<int>> { { 228, 0, 2, 270 } })) << "only the line's columns";
    {
        const auto image = snapshot (detail);
        // The line is two pixels wide, columns 228 and 229 over the full height; column 230 is
        // outside it.
        EXPECT_EQ (probe (image, { 228.0f, 5.0f }), playLineColour);
        EXPECT_EQ (probe (image, { 229.0f, 250.0f }), playLineColour);
        EXPECT_NE (probe (image, { 230.0f, 5.0f }), playLineColour);
    }

    spy.reset();
    detail.setPlayPosition (36010);
    EXPECT_EQ (spy.count(), 0) << "same column: nothing repainted";

    // Before the window: no line; after it: an off-screen column that draws nothing.
    detail.setPlayPosition (0);
    // −1 is the column of a position before the window, and no line is drawn.
    EXPECT_EQ (detail.getPlayColumn(), -1);
    detail.setPlayPosition (95000);
    // Frame 95000 lies past the window's end at 1.5 s, so its column falls right of 911 and the
    // whole image must hold no pixel of the line colour.
    EXPECT_GT (detail.getPlayColumn(), 911);
    const auto image = snapshot (detail);
    EXPECT_FALSE (areaContains (image, detail.getLocalBounds().toFloat(), playLineColour, 1.0f, 0));
}

TEST_F (WaveformViews, SilenceThenFullScaleSineDrawsTheCentreLineThenFullHeight)
{
    // One second of silence, then a full-scale 1 kHz sine at 48 kHz. In the 912-column overview
    // that is 456 silent columns followed by 456 full ones.
    const auto file = writeWaveformWav (temp.folder, "silence-sine.wav", 2, 48000.0, 96000,
                                        [] (int, int f) { return f < 48000 ? 0.0f : (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * f / 48000.0); });
    show (loadWaveformOf (file));
    const auto image = snapshot (overview);

    int silentColumns = 0, fullColumns = 0;
    for (int x = 0; x < 912; ++x)
    {
        // Silence draws only the 1 px centre line at row 45, with rows 44 and 46 empty. The
        // full-scale sine reaches rows 1 and 88 of the 90.
        const bool centreOnly = probe (image, { (float) x, 45.0f }) == waveColour && probe (image, { (float) x, 44.0f }).getAlpha() == 0
                                && probe (image, { (float) x, 46.0f }).getAlpha() == 0;
        const bool fullHeight = probe (image, { (float) x, 1.0f }) == waveColour && probe (image, { (float) x, 88.0f }) == waveColour;
        // Columns 455 and 456 straddle the join and go unchecked here; the totals below allow one
        // column either way.
        if (x <= 454)
            EXPECT_TRUE (centreOnly) << "column " << x;
        if (x >= 457)
            EXPECT_TRUE (fullHeight) << "column " << x;
        silentColumns += centreOnly ? 1 : 0;
        fullColumns += fullHeight ? 1 : 0;
    }
    EXPECT_NEAR (silentColumns, 456, 1);
    EXPECT_NEAR (fullColumns, 456, 1);
}

TEST_F (WaveformViews, RecordsWithoutAWaveformAndRecordsBeingComputedAreLeftAlone)
{
    const WavFixtures wavs (temp.folder);
    // Ten frames: a file with audio but, per the case below, too short for any detail point,
    // unlike the zero-length file.
    const auto tiny = writeWaveformWav (temp.folder, "tiny.wav", 2, 48000.0, 10, [] (int, int) { return 0.5f; });

    const struct
    {
        const char* name;
        std::shared_ptr<WaveformInfo> waveform;
        // Whether the "Calculating waveform..." text is expected. Only the record being computed
        // with audio shows it; the zero-length one in the computing state shows nothing.
        bool calculating;
    } cases[] = {
        { "zero length", loadWaveformOf (wavs.zeroLength), false },
        { "no detail points", loadWaveformOf (tiny), false },
        { "being computed", computingWaveformOf (wavs.tone), true },
        { "being computed, zero length", computingWaveformOf (wavs.zeroLength), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (c.waveform);
        listener = {};
        for (auto* view : { &overview, &detail })
        {
            // Every gesture is tried in turn: wheel, a press-drag-release, a click, a play
            // position and a loop. The record must come out unchanged and no listener call may
            // follow.
            wheel (*view, 456.0f, 0.3f, 0.5f);
            const juce::Point<float> down (450.0f, 45.0f);
            view->mouseDown (waveformMouse (*view, down, down));
            view->mouseDrag (waveformMouse (*view, { 480.0f, 45.0f }, down, true));
            view->mouseUp (waveformMouse (*view, { 480.0f, 45.0f }, down, true));
            clickWaveform (*view, { 300.0f, 40.0f });
            view->setPlayPosition (100);
            EXPECT_EQ (view->getPlayColumn(), -1);
            view->setLoopRegion (true, 10, true, 20);

            const auto image = snapshot (*view);
            // An 812 × 50 strip centred vertically, where the placeholder text would be drawn.
            const auto box = juce::Rectangle<float> (50.0f, (float) (view->getHeight() - 50) / 2.0f, 812.0f, 50.0f);
            EXPECT_EQ (probe (image, { 20.0f, 2.0f }).getAlpha(), 0);
            EXPECT_EQ (probe (image, { 20.0f, (float) view->getHeight() / 2.0f }).getAlpha(), 0) << "no centre line";
            EXPECT_EQ (areaContains (image, box, waveColour, 1.0f, 8), c.calculating) << "\"Calculating waveform...\"";
        }
        EXPECT_EQ (c.waveform->getZoom(), 0.0f);
        EXPECT_EQ (c.waveform->getViewStart(), 0.0f);
        EXPECT_EQ (listener.viewChanges, 0);
        EXPECT_TRUE (listener.clicks.empty());
    }

    // Once the worker has built it, the same record acts.
    const auto waveform = cases[2].waveform;
    show (waveform);
    korvix::DiskTask task;
    // Builds only the overview into the existing record, where loadWaveformOf reads the whole
    // file. The views already hold the record, so the gesture below sees the result at once.
    task.setBuildOverview (std::make_shared<korvix::SampleInfo> (1, wavs.tone.getFullPathName(), 1, 0.15f), waveform);
    task.run();
    ASSERT_EQ (waveform->getState(), WaveformInfo::stateReady);
    wheel (detail, 456.0f, 0.0f, 0.5f);
    EXPECT_GT (waveform->getZoom(), 0.0f);
    EXPECT_EQ (listener.viewChanges, 1);
}

TEST_F (WaveformViews, ShortFileAtFullZoomStaysInsideItsArrays)
{
    const auto waveform = loadWaveformOf (halfSecond());
    show (waveform);
    // At full zoom the 456 points occupy half the columns, so the arrays end well before the
    // view's right edge.
    waveform->setZoom (1.0f, 0);

    // Everything that reads the arrays or moves the window, at both ends (ASan checks the reads).
    for (auto* view : { &overview, &detail })
    {
        for (const float x : { 0.0f, 911.0f })
        {
            // A large scroll towards the end with a full zoom in, then a scroll back with a slight
            // zoom out, at each edge. The start must still stay at 0.
            wheel (*view, x, -2.0f, 1.0f);
            wheel (*view, x, 2.0f, -0.01f);
            const juce::Point<float> down (x, 265.0f);
            view->mouseDown (waveformMouse (*view, down, down));
            // Pressed at one edge in the thumb's band and dragged to the opposite edge.
            view->mouseDrag (waveformMouse (*view, { 911.0f - x, 265.0f }, down, true));
            view->mouseUp (waveformMouse (*view, { 911.0f - x, 265.0f }, down, true));
        }
        // A loop from before the first frame to far past the 4000th, and a play position on the
        // last frame, exercise the array ends.
        view->setLoopRegion (true, -5, true, 1 << 30);
        view->setPlayPosition (3999);
        snapshot (*view);
        EXPECT_EQ (waveform->getViewStart(), 0.0f);
    }

    // Full zoom on 0.5 s: one point per column, so the waveform ends half way across the view.
    const auto image = snapshot (detail);
    // Row 135 is the centre of the 270-row view. At x 700 only the centre line remains, with
    // nothing at row 130.
    EXPECT_EQ (probe (image, { 100.0f, 135.0f }), waveColour);
    EXPECT_EQ (probe (image, { 700.0f, 135.0f }), waveColour) << "the 1 px centre line";
    EXPECT_EQ (probe (image, { 700.0f, 130.0f }).getAlpha(), 0);
}

TEST_F (WaveformViews, DroppedFilesReachTheListenersWhole)
{
    // Drops work without a waveform, and the hover box is then all there is to see.
    detail.addToDesktop (0);
    detail.setVisible (true);
    // The drag calls go through the window's peer, the path a system file drag takes into the
    // component.
    auto* peer = detail.getPeer();
    ASSERT_NE (peer, nullptr);

    // The .WAV with an upper-case extension is the only audio name. The whole list, including the
    // other names, is expected at the listener.
    const juce::StringArray mixed { "/music/notes.txt", "/music/Reference Mix.WAV", "/music/cover.png" };
    const juce::StringArray unsupported { "/music/notes.txt", "/music/cover.png" };
    const auto box = juce::Rectangle<float> (300.0f, 110.0f, 300.0f, 50.0f);

    // A list with no audio name is refused at the move already, and its drop returns false too.
    EXPECT_FALSE (peer->handleDragMove ({ unsupported, {}, { 400, 100 } }));
    EXPECT_FALSE (areaContains (snapshot (detail), box, waveColour, 1.0f, 8)) << "refused: no hover box";
    EXPECT_FALSE (peer->handleDragDrop ({ unsupported, {}, { 400, 100 } }));
    pump();
    EXPECT_TRUE (listener.drops.empty());
    peer->handleDragExit ({ unsupported, {}, { 400, 100 } });

    EXPECT_TRUE (peer->handleDragMove ({ mixed, {}, { 400, 100 } }));
    EXPECT_TRUE (areaContains (snapshot (detail), box, waveColour, 1.0f, 8)) << "\"Drop audio files here..\"";
    EXPECT_TRUE (peer->handleDragDrop ({ mixed, {}, { 400, 100 } }));
    pump(); // the framework delivers the drop on the next message loop turn
    ASSERT_EQ (listener.drops.size(), 1u);
    EXPECT_EQ (listener.drops[0], mixed);
    EXPECT_FALSE (areaContains (snapshot (detail), box, waveColour, 1.0f, 8)) << "the box goes with the drop";

    // A fresh hover shows the box again; leaving without a drop must take it away.
    peer->handleDragMove ({ mixed, {}, { 400, 100 } });
    peer->handleDragExit ({ mixed, {}, { 400, 100 } });
    EXPECT_FALSE (areaContains (snapshot (detail), box, waveColour, 1.0f, 8)) << "the box goes when the drag leaves";
    detail.removeFromDesktop();
}

//==============================================================================
// The two views as the playback pane stacks them, for a person to look at.
struct WaveformSheet : juce::Component
{
    WaveformRenderer overview, detail;
    // Gets a record in the computing state, so the sheet also shows the placeholder text under the
    // two views.
    WaveformRenderer calculating;

    WaveformSheet()
    {
        // 10 px margins around the 912-wide views, stacked at y 10, 110 and 390.
        setSize (932, 470);
        overview.setOverviewMode();
        overview.setBounds (10, 10, 912, 90);
        detail.setBounds (10, 110, 912, 270);
        calculating.setOverviewMode();
        calculating.setBounds (10, 390, 912, 70);
        for (auto* v : { &overview, &detail, &calculating })
            addAndMakeVisible (v);
    }

    // The views leave empty rows transparent, so a solid dark fill stands behind them.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF32353A)); }
};

TEST (WaveformSheet, BothViewsAtTheFourScales)
{
    TempFolder temp;
    const WavFixtures wavs (temp.folder);
    // Ten seconds of a 220 Hz tone under a slowly varying envelope, with the right channel at 0.8
    // of the left, so the two channels differ visibly.
    const auto file = writeWaveformWav (temp.folder, "music.wav", 2, 48000.0, 480000, [] (int c, int f) {
        const auto t = f / 48000.0;
        const auto envelope = 0.2 + 0.7 * std::abs (std::sin (t * 1.3)) * (c == 0 ? 1.0 : 0.8);
        return (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
    });

    WaveformSheet sheet;
    const auto waveform = loadWaveformOf (file);
    sheet.overview.setWaveformInfo (waveform);
    sheet.detail.setWaveformInfo (waveform);
    sheet.calculating.setWaveformInfo (computingWaveformOf (wavs.tone));
    waveform->setZoom (0.8f, 0);
    waveform->setViewStart (0.3f);
    sheet.overview.renderWaveform();
    // Loop and play position are set on each view separately, so both views draw them.
    sheet.detail.setLoopRegion (true, 170000, true, 260000);
    sheet.overview.setLoopRegion (true, 170000, true, 260000);
    sheet.overview.setPlayPosition (200000);
    sheet.detail.setPlayPosition (200000);

    for (const float s : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        const auto image = snapshot (sheet, s);
        writeSnapshot (image, "waveform-views-" + juce::String (juce::roundToInt (s * 100)));
        // The detail view sits 10 px in from the sheet's left edge, and row 120 is 10 px below its
        // top at 110.
        const auto line = (float) (10 + sheet.detail.getPlayColumn());
        EXPECT_TRUE (areaContains (image, { line, 120.0f, 2.0f, 10.0f }, playLineColour, s, 16));
        // The placeholder text must appear inside the calculating view at every scale.
        EXPECT_TRUE (areaContains (image, sheet.calculating.getBounds().toFloat(), waveColour, s, 8));
    }
}

} // namespace waveform_renderer_test
