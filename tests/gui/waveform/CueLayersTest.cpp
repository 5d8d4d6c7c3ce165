// The cue and loop editor over the detail view and the cue strip over the overview, each on a
// real detail view or overview of a generated 912,000-sample file (at zoom 0 a column is 1000
// samples): marker placement, drags, clicks and menus, the strip's hit test, drops, the records
// they must leave alone, and the playback pane's reactions in a real editor window.

#include "gui/GuiHarness.h"

#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/Korvidan.h"
#include "tracks/DiskTask.h"
#include "tracks/SampleInfo.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleSlotTable.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/CueEditor.h"
#include "ui/waveform/CueOverview.h"
#include "ui/waveform/WaveformRenderer.h"

namespace korvix::gui
{

namespace cue_layers_test
{
using CP = korvix::CallbackParameters;
using korvix::CueEditor;
using korvix::CueOverview;
using korvix::WaveformInfo;
using korvix::WaveformRenderer;

// With 912 columns of 1000 samples, the whole file exactly fills the 912 px views at zoom 0. So
// column c starts at sample c × 1000.
constexpr int cueLayersLength = 912000;
// The selected cue of track 0, then cue 1's active flag, frame, loop flag and loop end. These are
// what the editor binds.
const korvix::ParameterAddress cueLayersSelected { "Track0", CP::selectedCue };
const korvix::ParameterAddress cueLayersActive { "Track0", CP::cue1Active };
const korvix::ParameterAddress cueLayersFrame { "Track0", CP::cue1Frame };
const korvix::ParameterAddress cueLayersLoop { "Track0", CP::cue1Loop };
const korvix::ParameterAddress cueLayersLoopEnd { "Track0", CP::cue1LoopFrame };

// Calls the DiskTask's run directly on this thread. The returned record is therefore filled before
// the function returns.
std::shared_ptr<WaveformInfo> loadCueLayersWaveform (const juce::File& file)
{
    auto sample = std::make_shared<korvix::SampleInfo> (1, file.getFullPathName(), 0, 0.15f);
    auto waveform = std::make_shared<WaveformInfo> (*sample);
    korvix::DiskTask task;
    task.setLoadWhole (sample, waveform);
    task.setId (1);
    task.run();
    return waveform;
}

// Writes the file only if the folder does not have it yet, so repeated calls in one test reuse it.
// The samples are 0.5 × sin(0.01 i).
juce::File writeCueLayersFile (const juce::File& folder)
{
    const auto file = folder.getChildFile ("cues.wav");
    if (! file.existsAsFile())
        EXPECT_TRUE (WavFixtures::write (file, 1, 48000.0, cueLayersLength, 16, [] (int, int i) { return 0.5f * (float) std::sin (i * 0.01); }));
    return file;
}

// Unlike a plain click, the caller chooses both the press point and the dragged flag. By default
// the left button is held.
juce::MouseEvent cueLayersMouse (juce::Component& c, juce::Point<int> at, juce::Point<int> downAt, bool dragged,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt.toFloat(), now, 1,
                             dragged);
}

struct CueLayersViewListener : WaveformRenderer::Listener
{
    std::vector<juce::int64> seeks;
    int viewChanges = 0;
    void waveformPositionClicked (WaveformRenderer*, juce::int64 p) override { seeks.push_back (p); }
    void waveformViewChanged (WaveformRenderer*) override { ++viewChanges; }
};

struct CueLayersEditorListener : CueEditor::Listener
{
    std::vector<std::string> calls;
    void cueDeleteRequested (CueEditor*) override { calls.push_back ("delete"); }
    void cueResetRequested (CueEditor*) override { calls.push_back ("reset"); }
    void loopMarkerDeleteRequested (CueEditor*) override { calls.push_back ("delete loop"); }
};

struct CueLayersStripListener : CueOverview::Listener
{
    std::vector<int> cues;
    void cueOverviewClicked (CueOverview*, int cue) override { cues.push_back (cue); }
};

struct CueLayersDrops : korvix::CueButton::Listener
{
    std::vector<juce::int64> drops;
    void cueButtonDropped (korvix::CueButton*, juce::int64 p) override { drops.push_back (p); }
};

// A range from 0 to max with a default of 0. The type decides whether the value is stepped or a
// sample position.
korvix::ParameterSpec cueLayersSpec (double max, int type)
{
    return korvix::ParameterSpec (0.0, max, 0.0, type, 1, "Cue", 0, {});
}

// The editor on a detail view and the strip on an overview, both of the same record, with the
// first cue's parameters held by a recording delegate.
class CueLayers : public ::testing::Test
{
protected:
    CueLayers()
    {
        // Every parameter is defined before anything binds it: the selected cue goes from 0 to 4,
        // frames up to 1e9. The loop covers cues 2 to 5 by offsets from cue 1.
        delegate.define (cueLayersSelected, cueLayersSpec (4.0, korvix::ParameterSpec::stepped));
        delegate.define (cueLayersActive, cueLayersSpec (1.0, korvix::ParameterSpec::stepped));
        delegate.define (cueLayersFrame, cueLayersSpec (1.0e9, korvix::ParameterSpec::samplePosition));
        delegate.define (cueLayersLoop, cueLayersSpec (1.0, korvix::ParameterSpec::stepped));
        delegate.define (cueLayersLoopEnd, cueLayersSpec (1.0e9, korvix::ParameterSpec::samplePosition));
        for (int i = 1; i < 5; ++i)
        {
            delegate.define ({ "Track0", CP::cue1Active + i }, cueLayersSpec (1.0, korvix::ParameterSpec::stepped));
            delegate.define ({ "Track0", CP::cue1Frame + i }, cueLayersSpec (1.0e9, korvix::ParameterSpec::samplePosition));
        }

        // Each layer is a child of its view with the same bounds, so a layer pixel is a view
        // column.
        detail.setBounds (0, 0, 912, 270);
        detail.addAndMakeVisible (editor);
        editor.setBounds (0, 0, 912, 270);
        detail.addListener (&viewListener);
        editor.addListener (&editorListener);
        editor.addLoopRegionCallback ([this] (bool a, juce::int64 c, bool l, juce::int64 e) {
            regions.push_back ({ a, c, l, e });
        });

        overview.setOverviewMode();
        overview.setBounds (0, 0, 912, 90);
        overview.addAndMakeVisible (strip);
        strip.setBounds (0, 0, 912, 90);
        overview.addListener (&overviewListener);
        strip.addListener (&stripListener);
        for (int i = 0; i < 5; ++i)
        {
            strip.bindCueFrame (i, { "Track0", CP::cue1Frame + i });
            strip.bindCueActive (i, { "Track0", CP::cue1Active + i });
        }

        // The record is given to all four components before the editor binds its parameters.
        setWaveform (loadCueLayersWaveform (writeCueLayersFile (temp.folder)));
        editor.bindSelectedCue (cueLayersSelected);
        editor.bindActive (cueLayersActive);
        editor.bindFrame (cueLayersFrame);
        editor.bindLoopFrame (cueLayersLoopEnd);
        editor.bindLoop (cueLayersLoop);
    }

    void setWaveform (std::shared_ptr<WaveformInfo> info)
    {
        // All four components get the same record, so layer columns and columnToSample agree;
        // nullptr clears them all.
        waveform = info;
        for (auto* view : { &detail, &overview })
            view->setWaveformInfo (info);
        editor.setWaveformInfo (info);
        strip.setWaveformInfo (info);
    }

    void set (const korvix::ParameterAddress& address, double value) { delegate.setValue (address, value, nullptr); }
    double value (const korvix::ParameterAddress& address) { return delegate.getValue (address); }

    // Cue 1 at a column, looping to another (or not looping when loopEnd is negative); markers
    // updated twice, so each box sits on the side its column asks for.
    void setLoop (int cueColumn, int loopEndColumn, bool looping = true)
    {
        set (cueLayersActive, 1.0);
        set (cueLayersFrame, cueColumn * 1000.0);
        set (cueLayersLoopEnd, loopEndColumn * 1000.0);
        set (cueLayersLoop, looping ? 1.0 : 0.0);
        editor.updateMarkers();
    }

    // Sends a press only, with the dragged flag clear.
    void press (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (cueLayersMouse (c, at, at, false, mods));
    }

    // Each step keeps the press's y. Every drag and the release carry `from` as the press point,
    // with the dragged flag set. With no steps the release lands on `from`.
    void dragAndRelease (juce::Component& c, juce::Point<int> from, std::initializer_list<int> steps)
    {
        press (c, from);
        auto at = from;
        for (const int x : steps)
        {
            at = { x, from.y };
            c.mouseDrag (cueLayersMouse (c, at, from, true));
        }
        c.mouseUp (cueLayersMouse (c, at, from, true));
    }

    void click (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (c, at, mods);
        c.mouseUp (cueLayersMouse (c, at, at, false, mods));
    }

    // The transparent layer drawn on its own.
    juce::Image layerImage (juce::Component& layer) { return layer.createComponentSnapshot (layer.getLocalBounds(), false); }

    static bool isTimeBoxAt (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        // Time boxes are drawn dark and nearly opaque: alpha at least 0xB0 and red under 0x40.
        return c.getAlpha() >= 0xB0 && c.getRed() < 0x40;
    }

    FakeDialogService dialogs; // before the delegate, whose dialog client takes the current service
    RecordingEditorDelegate delegate;
    TempFolder temp;
    // Declared before the editor and strip. Members are destroyed in reverse order, so the layers
    // go before the views that hold them.
    WaveformRenderer detail, overview;
    CueEditor editor { &delegate };
    CueOverview strip { &delegate };
    CueLayersViewListener viewListener, overviewListener;
    CueLayersEditorListener editorListener;
    CueLayersStripListener stripListener;
    std::shared_ptr<WaveformInfo> waveform;
    // One tuple per loop-region report, in order.
    std::vector<std::tuple<bool, juce::int64, bool, juce::int64>> regions;
};
} // namespace cue_layers_test

using namespace cue_layers_test;

TEST_F (CueLayers, MarkersTakeTheirSideAfterTheyArePlaced)
{
    const struct
    {
        int cue, loopEnd;
        float cueBoxX, loopEndBoxX;
        int timeBoxX; // a pixel inside the cue's time box
        int clearX;   // a pixel just outside it, towards the marker
    } cases[] = {
        { 0, 10, 0.0f, 10.0f, 31, 28 },
        { 900, 905, 881.0f, 886.0f, 870, 879 },
        { 100, 20, 100.0f, 1.0f, 131, 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cue);
        setLoop (c.cue, c.loopEnd);
        // Cue boxes sit at the top (y 0) and loop-end boxes at y 256, near the bottom of the 270
        // px view.
        EXPECT_EQ (editor.getCueMarker().box.getX(), c.cueBoxX);
        EXPECT_EQ (editor.getCueMarker().box.getY(), 0.0f);
        EXPECT_EQ (editor.getLoopEndMarker().box.getX(), c.loopEndBoxX);
        EXPECT_EQ (editor.getLoopEndMarker().box.getY(), 256.0f);
        const auto image = layerImage (editor);
        EXPECT_TRUE (isTimeBoxAt (image, c.timeBoxX, 7));
        EXPECT_FALSE (isTimeBoxAt (image, c.clearX, 7));
    }

    // The side lags one update behind a move across the threshold.
    setLoop (100, 200);
    set (cueLayersFrame, 900000.0);
    // The frame moved to column 900 without an update, so the box follows the column but keeps its
    // old side at x 900. The next updateMarkers moves it to 881.
    EXPECT_EQ (editor.getCueMarker().box.getX(), 900.0f);
    editor.updateMarkers();
    EXPECT_EQ (editor.getCueMarker().box.getX(), 881.0f);
}

TEST_F (CueLayers, LoopBarSpansTheLoopAndItsEndTimeStaysOnScreen)
{
    setLoop (100, 300);
    // With the cue at 100 and the loop end at 300, the bar starts 2 px right of the cue column, is
    // 300 - 100 = 200 wide, and covers y 127 to 136.
    EXPECT_EQ (editor.getLoopBar(), juce::Rectangle<int> (102, 127, 200, 10));
    const auto image = layerImage (editor);
    EXPECT_EQ (image.getPixelAt (200, 131), juce::Colour (CueEditor::cueColour));
    EXPECT_EQ (image.getPixelAt (200, 100).getAlpha(), 0);

    // The loop end just beyond the right edge: its box is off screen, its time is not.
    setLoop (800, 940);
    EXPECT_FALSE (editor.getLoopEndMarker().visible);
    // The loop end at column 940 is past the 912 columns. The bar is cut to 912 - 800 = 112 wide,
    // yet the end's time box is still drawn at (860, 262).
    EXPECT_EQ (editor.getLoopBar(), juce::Rectangle<int> (802, 127, 112, 10));
    EXPECT_TRUE (isTimeBoxAt (layerImage (editor), 860, 262));

    // Zoomed into the middle: a cue left of the view starts the bar at 2; a loop wholly left of it is empty.
    waveform->setZoom (0.5f, 456);
    // The sample under column 0 at this zoom. The ends are placed relative to it, so the checks do
    // not depend on where the zoom lands.
    const auto viewStart = detail.columnToSample (0);
    set (cueLayersFrame, (double) viewStart - 5000.0);
    set (cueLayersLoopEnd, (double) viewStart + 50000.0);
    editor.updateMarkers();
    EXPECT_EQ (editor.getLoopBar().getX(), 2);
    EXPECT_GT (editor.getLoopBar().getWidth(), 0);
    set (cueLayersLoopEnd, (double) viewStart - 1000.0);
    set (cueLayersFrame, (double) viewStart - 9000.0);
    editor.updateMarkers();
    EXPECT_EQ (editor.getLoopBar().getWidth(), 0);
}

TEST_F (CueLayers, DragsStopAtTheirLimitsAndAWholeLoopDragPinsAtTheFileEnds)
{
    const struct
    {
        const char* name;
        int cue, loopEnd;
        bool looping;
        juce::Point<int> from;
        std::initializer_list<int> steps;
        double cueAfter, loopEndAfter;
    } cases[] = {
        { "cue left past 0", 100, 300, true, { 105, 7 }, { 50, -40 }, 0.0, 300000.0 },
        { "cue right past the edge", 100, 300, false, { 105, 7 }, { 600, 950 }, 910000.0, 300000.0 },
        { "cue right onto the loop end", 100, 300, true, { 105, 7 }, { 400 }, 300000.0, 300000.0 },
        { "loop end left past the cue", 100, 300, true, { 295, 262 }, { 40 }, 100000.0, 100000.0 },
        { "loop end right past the edge", 100, 300, true, { 295, 262 }, { 990 }, 100000.0, 910000.0 },
        { "whole loop past the start", 100, 300, true, { 200, 131 }, { 150, 50 }, 0.0, 150000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setLoop (c.cue, c.loopEnd, c.looping);
        viewListener.seeks.clear();
        dragAndRelease (editor, c.from, c.steps);
        EXPECT_EQ (value (cueLayersFrame), c.cueAfter);
        EXPECT_EQ (value (cueLayersLoopEnd), c.loopEndAfter);
        // No drag, whatever it hits, makes the view seek.
        EXPECT_TRUE (viewListener.seeks.empty());
    }

    // While the whole loop is dragged past the end, its end is pinned at the last sample.
    setLoop (700, 800);
    press (editor, { 750, 131 });
    editor.mouseDrag (cueLayersMouse (editor, { 1000, 131 }, { 750, 131 }, true));
    // Moving the 700 to 800 loop by 250 columns puts its end past the file. While the drag lasts,
    // the end is held at the last sample, 911999.
    EXPECT_EQ (value (cueLayersLoopEnd), cueLayersLength - 1.0);
    editor.mouseUp (cueLayersMouse (editor, { 1000, 131 }, { 750, 131 }, true));
    // The release stores the first sample of column 912 instead. The last region report carries
    // that same stored value.
    EXPECT_EQ (value (cueLayersLoopEnd), (double) detail.columnToSample (912)); // a column start
    EXPECT_EQ (std::get<3> (regions.back()), (juce::int64) value (cueLayersLoopEnd));
}

TEST_F (CueLayers, ClicksMoveSeekOrDoNothingByWhatTheyHit)
{
    // On the cue marker: the cue moves to its column's first sample, and nothing seeks.
    setLoop (100, 300);
    // 100400 lies inside column 100. A click on the marker snaps the frame to the column's first
    // sample, 100000.
    set (cueLayersFrame, 100400.0);
    click (editor, { 108, 7 });
    EXPECT_EQ (value (cueLayersFrame), 100000.0);
    // Inside the loop bar: nothing changes.
    click (editor, { 200, 131 });
    EXPECT_EQ (value (cueLayersFrame), 100000.0);
    EXPECT_EQ (value (cueLayersLoopEnd), 300000.0);
    EXPECT_TRUE (viewListener.seeks.empty());
    // On empty view: a seek.
    click (editor, { 500, 60 });
    // A click on empty view seeks to the sample of the clicked column, through the detail view's
    // listener.
    EXPECT_EQ (viewListener.seeks, (std::vector<juce::int64> { detail.columnToSample (500) }));

    // An unset cue's stored column is empty view.
    set (cueLayersActive, 0.0);
    // With the cue inactive, the spot where its box was counts as empty view. The click seeks and
    // leaves the frame as it was.
    click (editor, { 108, 7 });
    EXPECT_EQ (viewListener.seeks.back(), detail.columnToSample (108));
    EXPECT_EQ (value (cueLayersFrame), 100000.0);
}

TEST_F (CueLayers, RightClicksOfferTheCommandsOfTheirModeAndTarget)
{
    const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const struct
    {
        int syncMode;
        bool looping;
        juce::Point<int> at;
        const char* text; // empty: no menu
        const char* call; // what the item tells the listeners
    } cases[] = {
        { 0, false, { 500, 60 }, "", "" },
        { 0, true, { 500, 60 }, "Reset Loop Region", "" },
        { 0, true, { 200, 131 }, "Reset Loop Region", "" },
        { 0, true, { 108, 7 }, "Delete Cue", "delete" },
        { 0, true, { 295, 262 }, "Delete Loop Marker", "delete loop" },
        { 1, true, { 108, 7 }, "Reset", "reset" },
        { 1, true, { 295, 262 }, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.syncMode) + " " + c.at.toString());
        editor.setSyncMode (c.syncMode);
        setLoop (100, 300, c.looping);
        editorListener.calls.clear();
        const auto before = dialogs.entries.size();
        click (editor, c.at, rightButton);
        // A right press never seeks, whether or not it opens a menu.
        EXPECT_TRUE (viewListener.seeks.empty());
        if (juce::String (c.text).isEmpty())
        {
            EXPECT_EQ (dialogs.entries.size(), before);
            continue;
        }
        ASSERT_EQ (dialogs.entries.size(), before + 1);
        juce::PopupMenu::MenuItemIterator item (dialogs.entries.back().request.menu);
        ASSERT_TRUE (item.next());
        EXPECT_EQ (item.getItem().text, c.text);
        const int id = item.getItem().itemID;
        // Each menu holds exactly one item.
        EXPECT_FALSE (item.next());

        // Dismissing must send nothing. Then the menu is opened again and the item chosen,
        // answering the newest request.
        dialogs.answer (before, 0); // dismissed
        EXPECT_TRUE (editorListener.calls.empty());
        if (juce::String (c.call).isNotEmpty())
        {
            click (editor, c.at, rightButton);
            dialogs.answer (dialogs.entries.size() - 1, id);
            EXPECT_EQ (editorListener.calls, (std::vector<std::string> { c.call }));
        }
    }
}

TEST_F (CueLayers, MenuCommandsReachTheListenersAndResetTheLoopToTheVisibleEnd)
{
    setLoop (100, 300);
    for (const auto& [item, call] : { std::pair { CueEditor::deleteCueItem, "delete" }, std::pair { CueEditor::resetCueItem, "reset" },
                                      std::pair { CueEditor::deleteLoopMarkerItem, "delete loop" } })
    {
        // Each item ID goes straight to its listener notice, without a menu. 0, the dismissed
        // result, sends nothing.
        editor.handleMenuResult (item);
        EXPECT_EQ (editorListener.calls.back(), call);
    }
    const auto callsBefore = editorListener.calls.size();
    editor.handleMenuResult (0);
    EXPECT_EQ (editorListener.calls.size(), callsBefore);

    waveform->setZoom (0.5f, 456);
    const auto lastVisible = detail.columnToSample (911);
    // Makes sure the zoom really hides the file's end. Otherwise the reset below could not tell
    // the visible end from the last sample.
    ASSERT_LT (lastVisible, cueLayersLength - 100000);
    set (cueLayersFrame, 300000.0);
    editor.handleMenuResult (CueEditor::resetLoopRegionItem);
    // The reset moves the cue to 0 and the loop end to the sample under the last visible column,
    // 911, not to the file's end.
    EXPECT_EQ (value (cueLayersFrame), 0.0);
    EXPECT_EQ (value (cueLayersLoopEnd), (double) lastVisible);
}

TEST_F (CueLayers, SyncModeLabelsTheCueS)
{
    setLoop (100, 300);
    const auto labelOf = [this] (int mode) {
        editor.setSyncMode (mode);
        // The cut covers the cue's box at column 100: x 100 to 119 and y 0 to 13 of the layer.
        return layerImage (editor).getClippedImage ({ 100, 0, 20, 14 });
    };
    const auto latch = labelOf (0);
    const auto sync = labelOf (1);
    int differing = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            differing += latch.getPixelAt (x, y) != sync.getPixelAt (x, y) ? 1 : 0;
    // More than 5 pixels must differ, so the two modes draw different labels in that box.
    EXPECT_GT (differing, 5);
}

TEST_F (CueLayers, DropsReportTheSampleUnderThePointInEachLayer)
{
    korvix::CueButton button (&delegate);
    CueLayersDrops drops;
    button.addListener (&drops);
    const juce::var description (korvix::CueButton::dragDescription);

    waveform->setZoom (0.3f, 200);
    // At zoom 0.3 the editor maps x 456 through the detail view's columns. The strip maps x 456 to
    // 456000, 456 × 1000, whatever the zoom.
    const juce::DragAndDropTarget::SourceDetails onEditor (description, &button, { 456, 100 });
    ASSERT_TRUE (editor.isInterestedInDragSource (onEditor));
    editor.itemDropped (onEditor);
    const juce::DragAndDropTarget::SourceDetails onStrip (description, &button, { 456, 40 });
    ASSERT_TRUE (strip.isInterestedInDragSource (onStrip));
    strip.itemDropped (onStrip);
    EXPECT_EQ (drops.drops, (std::vector<juce::int64> { detail.columnToSample (456), 456000 }));

    // A playlist row's move is refused by both layers.
    const juce::DragAndDropTarget::SourceDetails other (juce::var ("FileDropMove"), &button, { 456, 40 });
    EXPECT_FALSE (editor.isInterestedInDragSource (other));
    EXPECT_FALSE (strip.isInterestedInDragSource (other));
}

TEST_F (CueLayers, StripHitsCuesFromTheFirstOnTheirPressPosition)
{
    const auto setStripCue = [this] (int cue, double frame, bool active) {
        set ({ "Track0", CP::cue1Frame + cue }, frame);
        set ({ "Track0", CP::cue1Active + cue }, active ? 1.0 : 0.0);
    };
    // Cues 2 and 3 (indices 1 and 2) are only 10 columns apart, so their discs overlap. Cue 4 is
    // unset. Cue 5 is set at column 500.
    setStripCue (0, 0.0, true);
    setStripCue (1, 300000.0, true);
    setStripCue (2, 310000.0, true);
    setStripCue (3, 700000.0, false);
    setStripCue (4, 500000.0, true);

    const struct
    {
        juce::Point<int> at;
        int cue; // -1: a seek
    } cases[] = {
        { { 0, 5 }, 0 },
        { { 8, 15 }, 0 },
        { { 9, 5 }, -1 },
        { { 0, 16 }, -1 },
        { { 305, 5 }, 1 }, // inside both discs of cues 2 and 3: the earlier
        { { 318, 5 }, 2 },
        { { 500, 5 }, 4 },  // the unmarked fifth cue while set
        { { 700, 5 }, -1 }, // an unset cue
        { { 600, 5 }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        stripListener.cues.clear();
        overviewListener.seeks.clear();
        click (strip, c.at);
        if (c.cue >= 0)
        {
            EXPECT_EQ (stripListener.cues, (std::vector<int> { c.cue }));
            EXPECT_TRUE (overviewListener.seeks.empty());
        }
        else
        {
            EXPECT_TRUE (stripListener.cues.empty());
            EXPECT_EQ (overviewListener.seeks.size(), 1u);
        }
    }

    // A press on a disc that becomes a drag of the zoom window still reports the cue, and the
    // drag reaches the overview.
    waveform->setZoom (0.9f, 300);
    // The zoom window only has a place after the overview renders and paints, hence the discarded
    // snapshot.
    overview.renderWaveform();
    (void) snapshot (overview); // places the zoom window
    const auto window = overview.getZoomWindow();
    ASSERT_GT (window.getWidth(), 0);
    setStripCue (1, (double) overview.columnToSample (window.getCentreX()), true);
    stripListener.cues.clear();
    // The press starts on cue 2's disc at the window's centre. Dragging it 40 px reports the cue
    // and also moves the view start, so the overview gets the drag too.
    const auto from = juce::Point<int> (strip.getCueColumn (1), 5);
    const auto viewStart = waveform->getViewStart();
    dragAndRelease (strip, from, { from.x + 20, from.x + 40 });
    EXPECT_EQ (stripListener.cues, (std::vector<int> { 1 }));
    EXPECT_NE (waveform->getViewStart(), viewStart);
}

TEST_F (CueLayers, StripDrawsDiscsAndStemsAtTheCueColumns)
{
    set ({ "Track0", CP::cue1Frame + 1 }, 300000.0);
    set ({ "Track0", CP::cue1Active + 1 }, 1.0);
    set ({ "Track0", CP::cue1Frame + 4 }, 600000.0);
    set ({ "Track0", CP::cue1Active + 4 }, 1.0);
    const auto image = layerImage (strip);
    const juce::Colour cue (WaveformRenderer::waveColour);
    // The stem covers columns 300 and 301 (checked at y 60 and y 89) but not 303. The disc reaches
    // (295, 8). All of it is drawn in the wave colour.
    EXPECT_EQ (image.getPixelAt (300, 60), cue); // stem
    EXPECT_EQ (image.getPixelAt (301, 89), cue);
    EXPECT_EQ (image.getPixelAt (303, 60).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (295, 8), cue);           // disc
    EXPECT_EQ (image.getPixelAt (600, 60).getAlpha(), 0); // the fifth cue has no mark
}

TEST_F (CueLayers, RecordsWithoutAReadyOverviewLeaveBothLayersIdle)
{
    korvix::CueButton button (&delegate);
    CueLayersDrops drops;
    button.addListener (&drops);
    const juce::var description (korvix::CueButton::dragDescription);

    // Three records, none of them ready: none at all, one still computing, and a loaded file of
    // zero length.
    auto computing = std::make_shared<WaveformInfo> (korvix::SampleInfo (1, writeCueLayersFile (temp.folder).getFullPathName(), 1, 0.15f));
    computing->setState (WaveformInfo::stateComputing);
    const std::shared_ptr<WaveformInfo> records[] = { nullptr, computing, loadCueLayersWaveform (WavFixtures (temp.folder).zeroLength) };
    for (const auto& record : records)
    {
        SCOPED_TRACE (record == nullptr ? -1 : record->getState());
        setWaveform (record);
        set ({ "Track0", CP::cue1Active + 1 }, 1.0);
        setLoop (100, 300);
        EXPECT_FALSE (editor.isReady());
        EXPECT_FALSE (strip.isReady());

        const auto editorImage = layerImage (editor);
        const auto stripImage = layerImage (strip);
        // Every third column is checked at the bar's row (131) and the strip's disc row (40); all
        // must be transparent.
        for (int x = 0; x < 912; x += 3)
        {
            EXPECT_EQ (editorImage.getPixelAt (x, 131).getAlpha(), 0);
            EXPECT_EQ (stripImage.getPixelAt (x, 40).getAlpha(), 0);
        }

        // A bar drag does not move the cue, and a disc click reports nothing. Drops give no
        // position to the button.
        dragAndRelease (editor, { 200, 131 }, { 300 });
        EXPECT_EQ (value (cueLayersFrame), 100000.0);
        click (strip, { 300, 5 });
        EXPECT_TRUE (stripListener.cues.empty());

        editor.itemDropped ({ description, &button, { 456, 100 } });
        strip.itemDropped ({ description, &button, { 456, 40 } });
        EXPECT_TRUE (drops.drops.empty());
    }
}

//==============================================================================
// The cue layers as the playback pane wires them, in a real editor.
class CueLayersInPane : public EditorFixture
{
protected:
    CueLayersInPane() : file (writeCueLayersFile (temp.folder))
    {
        // Loads the file into track 0 and waits until it is both ready and drawn before opening
        // the editor. Page 0 is then shown so the playback pane exists.
        model().getSampleManager().addSample (0, file.getFullPathName());
        EXPECT_TRUE (pumpUntil ([&] { return isLoadedAndDrawn (0); }));
        editor = openEditor();
        root().getWorkspaceController().setPage (0);
        pump (20);
    }

    ~CueLayersInPane() override
    {
        // A test may have shown the editor. It is taken off the desktop before it is destroyed.
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    // The file's record and its overview come by separate paths, in either order; a cue is set
    // up only on a loaded record.
    bool isLoadedAndDrawn (int track)
    {
        const auto info = model().getSampleManager().getWaveformInfo (track);
        return model().getSampleManager().isSampleReady (track) && info != nullptr && info->getState() == WaveformInfo::stateReady;
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WaveformController& pane() { return root().getWorkspaceController().getWaveform(); }
    // Writes go through the root, as the editor's own controls would; reads return the stored
    // parameter.
    void write (int index, double v) { root().setValue ({ "Track0", index }, v, nullptr); }
    double read (int index) { return getParameter ("Track0", index); }

    TempFolder temp;
    juce::File file;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (CueLayersInPane, ARealCueButtonDragLandsOnEitherView)
{
    RealMouse mouse;
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";
    showOnDesktop (*editor);
    auto& p = pane();
    auto& detail = p.getDetailView();

    ASSERT_TRUE (dragWithRealMouse (mouse, p.getCueButton (1), detail.localPointToGlobal (juce::Point<int> (456, 100)), root()));
    pump (50);
    // A drop on the detail view at x 456 sets cue 2's frame to that column's sample, marks it
    // active and selects it as cue index 1.
    EXPECT_EQ (read (CP::cue1Frame + 1), (double) detail.columnToSample (456));
    EXPECT_EQ (read (CP::cue1Active + 1), 1.0);
    EXPECT_EQ (read (CP::selectedCue), 1.0);

    // The overview reports the same share of the track whatever the zoom.
    detail.getWaveformInfo()->setZoom (0.6f, 100);
    ASSERT_TRUE (dragWithRealMouse (mouse, p.getCueButton (2), p.getOverview().localPointToGlobal (juce::Point<int> (456, 40)), root()));
    pump (50);
    // After the zoom, a drop at overview x 456 still gives 456000, the same share of the
    // 912-column track.
    EXPECT_EQ (read (CP::cue1Frame + 2), 456000.0);
    EXPECT_EQ (read (CP::cue1Active + 2), 1.0);
}

TEST_F (CueLayersInPane, PaneReactionsToTheLayers)
{
    auto& p = pane();
    // A disc on the strip selects its cue and moves playback there.
    write (CP::cue1Frame + 2, 200000.0);
    write (CP::cue1Active + 2, 1.0);
    // A press and release with no movement on cue index 2's disc at column 200.
    p.getCueStrip().mouseDown (cueLayersMouse (p.getCueStrip(), { 200, 5 }, { 200, 5 }, false));
    p.getCueStrip().mouseUp (cueLayersMouse (p.getCueStrip(), { 200, 5 }, { 200, 5 }, false));
    EXPECT_EQ (read (CP::selectedCue), 2.0);
    EXPECT_EQ (getParameter ("Global", 5), 2.0);
    // The selected cue becomes 2, "Global" parameter 5 becomes 2, and track 0's play position
    // becomes 200000.
    EXPECT_EQ (model().getSlotTable().getPosition (0), 200000);

    // "Delete Loop Marker" clears the selected cue's loop; "Delete Cue" the cue.
    root().setValue ({ "Track0", 22 }, 1.0, nullptr); // "Cue 3 Loop Set"
    write (CP::cue1Loop + 2, 1.0);
    // The selected cue is still index 2 from the strip click, so both of its loop parameters are
    // cleared.
    p.getCueEditor().handleMenuResult (CueEditor::deleteLoopMarkerItem);
    EXPECT_EQ (read (22), 0.0);
    EXPECT_EQ (read (CP::cue1Loop + 2), 0.0);
    p.getCueEditor().handleMenuResult (CueEditor::deleteCueItem);
    EXPECT_EQ (read (CP::cue1Active + 2), 0.0);

    // In SYNC the fifth cue's "Reset" puts it at 0.
    write (CP::trackSync, 2.0);
    write (CP::cue5Frame, 7000.0);
    // The selected cue is 2, yet in SYNC the reset acts on the fifth cue's frame.
    p.getCueEditor().handleMenuResult (CueEditor::resetCueItem);
    EXPECT_EQ (read (CP::cue5Frame), 0.0);
}

// The "s" marker in SYNC is the sync point's from a track's first entry into SYNC on: drawn at the
// sync cue's column, and dragged it moves "Cue 5 Frame" by as much and leaves cue 1 where it is.
// Entered from the mode selector with and without cue 1 set, the sync point at the file's start
// and at 3 s; then on tracks that "Apply To All Tracks" put in SYNC, by a switch and by an opening.
TEST_F (CueLayersInPane, TheSyncMarkerIsTheSyncPointsHoweverATrackEntersSync)
{
    // Cue 1 sits at 500000, far from both sync points (0 and 144000). A marker drawn or dragged
    // for the wrong cue therefore shows up.
    constexpr double userFrame = 500000.0;
    constexpr int dragColumns = 40;
    const auto expectSyncMarker = [&] (const std::string& scope, double syncFrame, double cue1Frame) {
        root().timerCallback (0); // the model's notices of the sync cue it set up reach the pane
        auto& cueEditor = pane().getCueEditor();
        auto& detail = pane().getDetailView();
        const int column = detail.sampleToColumn ((juce::int64) syncFrame);
        // The marker stands at the sync point's column, and that column's stem pixel (column + 1,
        // y 135) has the cue colour.
        EXPECT_EQ (cueEditor.getCueMarker().column, column);
        const auto layer = cueEditor.createComponentSnapshot (cueEditor.getLocalBounds(), false);
        EXPECT_EQ (layer.getPixelAt (column + 1, 135), juce::Colour (CueEditor::cueColour)) << "no marker's stem at the sync point";

        const auto grip = cueEditor.getCueMarker().box.getCentre().toInt();
        const auto to = grip + juce::Point<int> (dragColumns, 0);
        cueEditor.mouseDown (cueLayersMouse (cueEditor, grip, grip, false));
        cueEditor.mouseDrag (cueLayersMouse (cueEditor, to, grip, true));
        cueEditor.mouseUp (cueLayersMouse (cueEditor, to, grip, true));
        // Dragging the box 40 columns moves cue 5 to the sample of column + 40 and leaves cue 1 at
        // the given frame.
        EXPECT_EQ (getParameter (scope, CP::cue5Frame), (double) detail.columnToSample (column + dragColumns));
        EXPECT_EQ (getParameter (scope, CP::cue1Frame), cue1Frame);
    };

    const struct
    {
        bool cue1Set;
        double syncFrame;
    } firstEntries[] = { { false, 0.0 }, { false, 144000.0 }, { true, 0.0 }, { true, 144000.0 } };
    for (const auto& c : firstEntries)
    {
        SCOPED_TRACE (juce::String (c.cue1Set ? "cue 1 set" : "no user cue") + ", the sync point at " + juce::String (c.syncFrame));
        // As a track that was never in SYNC: Latch, cue 1 selected.
        write (CP::trackSync, 0.0);
        write (CP::selectedCue, 0.0);
        write (CP::cue1Frame, userFrame);
        write (CP::cue1Active, c.cue1Set ? 1.0 : 0.0);
        write (CP::cue5Frame, c.syncFrame);
        pane().getModeSelector().setSelectedId (3, juce::sendNotificationSync); // SYNC
        ASSERT_EQ (read (CP::trackSync), 2.0);
        expectSyncMarker ("Track0", c.syncFrame, userFrame);
    }

    // Tracks 1 and 2 with cue 1 set and selected, put in SYNC from track 0.
    for (const int track : { 1, 2 })
    {
        const auto scope = korvix::trackScopeName (track);
        // Tracks 1 and 2 get the same file, loaded and drawn, with cue 1 set at 500000 and
        // selected, and cue 5 at 144000.
        model().getSampleManager().addSample (track, file.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return isLoadedAndDrawn (track); }));
        setParameter (scope, CP::cue1Frame, userFrame);
        setParameter (scope, CP::cue1Active, 1.0);
        setParameter (scope, CP::selectedCue, 0.0);
        setParameter (scope, CP::cue5Frame, 144000.0);
    }
    // The "apply to all" item puts every track in SYNC; track 2 is checked.
    pane().getModeSelector().setSelectedId (pane().getApplyAllItemId(), juce::sendNotificationSync);
    ASSERT_EQ (getParameter ("Track2", CP::trackSync), 2.0);

    {
        // As the host selects it: the pane hears of it once. (A click in the editor comes back
        // from the host as a second notice, whose switch found the sync cue selected by the first.)
        SCOPED_TRACE ("a switch to a track in SYNC");
        setParameter ("Global", CP::selectedTrack, 1.0);
        root().timerCallback (0);
        ASSERT_EQ (pane().getTrack(), 1);
        expectSyncMarker ("Track1", 144000.0, userFrame);
    }
    {
        SCOPED_TRACE ("an opening on a track in SYNC");
        // The editor is destroyed, track 2 selected while it is closed, and a new one opened. The
        // pane then starts out on a track already in SYNC.
        editor.reset();
        setParameter ("Global", CP::selectedTrack, 2.0);
        editor = openEditor();
        root().getWorkspaceController().setPage (0);
        pump (20);
        ASSERT_EQ (pane().getTrack(), 2);
        expectSyncMarker ("Track2", 144000.0, userFrame);
    }
}

TEST_F (CueLayersInPane, LoopChangesDarkenBothViewsAndClosingAfterADragIsClean)
{
    auto& p = pane();
    write (CP::cue1Frame, 300000.0);
    write (CP::cue1LoopFrame, 600000.0);
    write (CP::cue1Active, 1.0);
    write (CP::selectedCue, 0.0);
    write (CP::cue1Loop, 1.0);
    pump (20);
    const juce::Colour inside (WaveformRenderer::waveColour);
    // The loop covers columns 300 to 600 in both views at zoom 0. Column 450 shows the plain wave
    // colour. Columns 150 and 750 differ from it but keep red above 0x80, so they are darkened,
    // not empty.
    for (auto* view : { &p.getOverview(), &p.getDetailView() })
    {
        const auto image = view->createComponentSnapshot (view->getLocalBounds(), false);
        // Returns the first fully opaque pixel from the top with red above 0x80, or a transparent
        // colour if the column has none.
        const auto colourAt = [&] (int x) {
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() == 0xFF && image.getPixelAt (x, y).getRed() > 0x80)
                    return image.getPixelAt (x, y);
            return juce::Colour();
        };
        EXPECT_EQ (colourAt (450), inside) << view->isOverview();
        EXPECT_NE (colourAt (150), inside) << view->isOverview();
        EXPECT_NE (colourAt (750), inside) << view->isOverview();
        EXPECT_GT (colourAt (150).getRed(), 0x80);
    }

    auto& cueEditor = p.getCueEditor();
    // A whole-loop drag is started and never released. The editor is destroyed mid-drag and events
    // are pumped afterwards. The test has no assertion and passes if that runs through.
    cueEditor.mouseDown (cueLayersMouse (cueEditor, { 450, 131 }, { 450, 131 }, false));
    cueEditor.mouseDrag (cueLayersMouse (cueEditor, { 470, 131 }, { 450, 131 }, true));
    editor.reset();
    pump (50);
}

TEST_F (CueLayersInPane, SnapshotsWithCuesAndALoopAtEveryScale)
{
    write (CP::cue1Frame + 1, 100000.0);
    write (CP::cue1Active + 1, 1.0);
    write (CP::cue1Frame, 300000.0);
    write (CP::cue1LoopFrame, 600000.0);
    write (CP::cue1Active, 1.0);
    write (CP::selectedCue, 0.0);
    write (CP::cue1Loop, 1.0);
    for (const auto& s : uiScaleCases)
    {
        // "Global" parameter 7 is set to each scale choice and the pane has time to lay itself out
        // again.
        root().setValue ({ "Global", 7 }, s.choice, nullptr);
        pump (50);
        const auto image = snapshot (root(), editor->getWidth() / (float) root().getWidth());
        writeSnapshot (image, juce::String ("playback-cues-") + s.name);
        const auto& bar = pane().getCueEditor().getLoopBar();
        // The bar's centre is shifted by (287, 206) into root coordinates and scaled by the case's
        // factor. It must have the cue colour at every scale.
        EXPECT_EQ (probe (image, bar.getCentre().toFloat() + juce::Point<float> (287.0f, 206.0f), s.factor),
                   juce::Colour (CueEditor::cueColour));
    }
}

} // namespace korvix::gui
