// The whole comparison workflow driven from the editor in a real window while an audio thread
// calls processBlock in real time: files dropped on the playlist, A/B clicks, SYNC with its
// capture and delay compensation, LATCH with a cue and a loop dragged with the mouse, seeking,
// loudness matching, the listening filter, the analysis pages, presets and closing the editor.
// Every step checks the output audio as well as the editor; no allocation happens inside
// processBlock throughout.

#include "common/PositionFile.h"
#include "gui/GuiHarness.h"
#include "gui/RealTimeFeeder.h"

#include "analysis/graphs/GraphStyles.h"
#include "core/AllocationCounter.h"
#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/Korvidan.h"
#include "tracks/FileDrop.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleSlotTable.h"
#include "ui/LoudnessMatchController.h"
#include "ui/PresetController.h"
#include "ui/SettingsController.h"
#include "ui/WorkspaceController.h"
#include "ui/meters/CorrelationDisplay.h"
#include "ui/meters/SpectralPan.h"
#include "ui/meters/SpectrumDisplay.h"
#include "ui/waveform/FilterController.h"
#include "ui/waveform/PdcController.h"
#include "ui/waveform/PlaylistController.h"
#include "ui/waveform/SyncController.h"

#include <ebur128.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace korvix::gui
{

namespace editor_end_to_end_test
{
using namespace korvix::test;
using CP = korvix::CallbackParameters;
constexpr double e2eRate = RealTimeFeeder::rate;
constexpr int64_t syncHostFrame = 96000;              // 2 s
constexpr double listenSumGain = 0.50118723362727224; // -6 dB on A + B

// Integrated loudness of captured frames [from, end), by libebur128.
double loudnessOf (const RealTimeFeeder::Capture& c, int from = 0)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) e2eRate, EBUR128_MODE_I);
    std::vector<float> interleaved;
    for (int i = from; i < c.size(); ++i)
        interleaved.insert (interleaved.end(), { c.left[(size_t) i], c.right[(size_t) i] });
    ebur128_add_frames_float (state, interleaved.data(), interleaved.size() / 2);
    double lufs = -HUGE_VAL;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    return lufs;
}

double rmsDb (const RealTimeFeeder::Capture& c, int from = 0)
{
    double sum = 0.0;
    for (int i = from; i < c.size(); ++i)
        sum += (double) c.left[(size_t) i] * c.left[(size_t) i];
    return 10.0 * std::log10 (sum / std::max (1, c.size() - from) + 1.0e-30);
}

// A heard: the 1 kHz tone at its level (RMS of a -14 dBFS sine, -17 dB), nothing of the file.
::testing::AssertionResult playsTheTone (const RealTimeFeeder::Capture& c, int from)
{
    const double level = rmsDb (c, from);
    if (std::abs (level - (-14.0 - 3.0103)) > 0.3)
        return ::testing::AssertionFailure() << "RMS " << level << " dB";
    for (int i = from; i < c.size(); ++i)
        if (fileFrameOf (c.left[(size_t) i], c.right[(size_t) i]))
            return ::testing::AssertionFailure() << "a file frame at " << i;
    return ::testing::AssertionSuccess();
}

// SYNC: every frame plays the file frame its host frame names (the output is `latency` frames
// behind the input), or silence while the host is stopped, at the gain given.
::testing::AssertionResult alignedToTheHost (const RealTimeFeeder::Capture& c, int64_t fileFrameAtSync, double gain,
                                             int firstChecked = 0)
{
    int heard = 0;
    for (int i = std::max (firstChecked, c.latency); i < c.size(); ++i)
    {
        const auto j = (size_t) (i - c.latency);
        const auto frame = fileFrameOf (c.left[(size_t) i], c.right[(size_t) i], gain);
        const bool silent = c.left[(size_t) i] == 0.0f && c.right[(size_t) i] == 0.0f;
        const std::optional<int64_t> expected = c.playing[j] && c.host[j] >= syncHostFrame
                                                    ? std::optional<int64_t> (c.host[j] - syncHostFrame + fileFrameAtSync)
                                                    : std::nullopt;
        if (expected ? frame != expected : ! silent)
            return ::testing::AssertionFailure() << "output frame " << i << " (host " << c.host[j] << (c.playing[j] ? ", playing" : ", stopped")
                                                 << ") holds " << c.left[(size_t) i] << " = file frame " << (frame ? *frame : -1)
                                                 << ", expected " << (expected ? std::to_string (*expected) : std::string ("silence"));
        heard += expected ? 1 : 0;
    }
    if (heard == 0)
        return ::testing::AssertionFailure() << "the host never played";
    return ::testing::AssertionSuccess();
}

// Every descendant of the component of that type.
template <typename Type>
std::vector<Type*> componentsOfType (juce::Component& root)
{
    std::vector<Type*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        if (auto* t = dynamic_cast<Type*> (&c))
            found.push_back (t);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

template <typename Type>
Type* showingComponentOfType (juce::Component& root)
{
    for (auto* c : componentsOfType<Type> (root))
        if (c->isShowing())
            return c;
    return nullptr;
}

juce::Button* buttonWithText (juce::Component& root, const juce::String& text)
{
    for (auto* b : componentsOfType<juce::Button> (root))
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

// A child laid over a component that counts how often the area is painted.
struct PaintCounter : juce::Component
{
    explicit PaintCounter (juce::Component& over)
    {
        setInterceptsMouseClicks (false, false);
        over.addAndMakeVisible (this);
        setBounds (over.getLocalBounds());
    }
    ~PaintCounter() override
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
    }
    void paint (juce::Graphics&) override { ++paints; }
    std::atomic<int> paints { 0 };
};

// Whether a pixel of the plot area is near the colour.
bool plotShows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) < 30 && std::abs (c.getGreen() - colour.getGreen()) < 30
                && std::abs (c.getBlue() - colour.getBlue()) < 30)
                return true;
        }
    return false;
}

// The column (middle of the run) of the topmost pixels near the colour in the area.
float columnOfTopmostPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int first = -1, last = -1;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - colour.getRed()) < 40 && std::abs (c.getGreen() - colour.getGreen()) < 40
                && std::abs (c.getBlue() - colour.getBlue()) < 40)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first >= 0)
            return (float) (first + last) * 0.5f;
    }
    return -1.0f;
}
} // namespace editor_end_to_end_test

using namespace editor_end_to_end_test;

class EditorEndToEnd : public EditorFixture
{
protected:
    EditorEndToEnd()
    {
        positionFile = writePositionFile (temp.folder.getChildFile ("Position Reference.wav"), 10 * 48000);
        hundredHertz = temp.folder.getChildFile ("Hundred Hertz.wav");
        WavFixtures::write (hundredHertz, 2, e2eRate, 10 * 48000, 24, [] (int, int i) {
            return (float) (std::pow (10.0, -20.0 / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / e2eRate));
        });
        feeder = std::make_unique<RealTimeFeeder> (processor(), -14.0);
    }

    ~EditorEndToEnd() override
    {
        juce::ModifierKeys::currentModifiers = {};
        closeEditor();
        feeder.reset();
    }

    void open()
    {
        editor = openEditor();
        showOnDesktop (*editor);
    }

    void closeEditor()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WorkspaceController& workspace() { return root().getWorkspaceController(); }
    korvix::WaveformController& playback() { return workspace().getWaveform(); }
    korvix::FileDrop& row (int track) { return root().getPlaylistController().getRow (track); }
    korvix::SampleManager& samples() { return model().getSampleManager(); }
    double trackValue (int track, int index) { return getParameter (korvix::trackScopeName (track), index); }

    // A row clicked as the user does: press and release on it.
    void clickRow (int track)
    {
        row (track).mouseDown (mouseEventAt (row (track), juce::ModifierKeys::leftButtonModifier));
        row (track).mouseUp (mouseEventAt (row (track), {}));
        pump (20);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pump (20);
    }

    // A click of the real pointer at the component's centre (or a point in it).
    void realClick (juce::Component& c, std::optional<juce::Point<int>> at = std::nullopt)
    {
        mouse.moveTo (c.localPointToGlobal (at.value_or (c.getLocalBounds().getCentre())));
        mouse.press();
        mouse.release();
        pump (30);
    }

    // Whether the selected track's overview has its waveform, waiting up to 20 s for it.
    bool overviewReady()
    {
        return pumpUntil ([&] {
            const auto info = playback().getOverview().getWaveformInfo();
            return info != nullptr && info->getState() == korvix::WaveformInfo::stateReady;
        },
                          20000);
    }

    void chooseMode (int mode)
    {
        playback().getModeSelector().setSelectedItemIndex (mode, juce::sendNotificationSync);
        pump (60);
        ASSERT_EQ (trackValue (0, CP::trackSync), (double) mode);
    }

    void showTab (int tab)
    {
        click (workspace().getTab (tab));
        ASSERT_TRUE (pumpUntil ([&] { return workspace().getCurrentPage() == tab; }, 2000)) << "tab " << tab;
    }

    // The preset strip's menu, as a press on the box opens it, answered with the item.
    void choosePresetItem (int itemId)
    {
        root().getPresetController().getPresetBox().showPopup();
        ASSERT_FALSE (dialogs.entries.empty());
        ASSERT_EQ (dialogs.entries.back().request.kind, korvix::DialogRequest::Kind::menu);
        dialogs.answer (dialogs.entries.size() - 1, itemId);
        pump (20);
    }

    void answerLast (korvix::DialogAnswer answer)
    {
        ASSERT_FALSE (dialogs.entries.empty());
        dialogs.answer (dialogs.entries.size() - 1, std::move (answer));
        pump (20);
    }

    int listedPresetId (const juce::String& name)
    {
        const auto& files = root().getPresetController().getListedPresetFiles();
        for (int i = 0; i < files.size(); ++i)
            if (files[i].getFileNameWithoutExtension() == name)
                return korvix::PresetController::firstListedPresetId + i;
        return -1;
    }

    // The output of the next blocks.
    RealTimeFeeder::Capture listen (double seconds) { return feeder->capture (seconds); }

public:
    // The steps, in order; each leaves the session as the next expects it.
    void dropBothFiles();
    void switchStreamsWithTheSelectedRow();
    void syncWithCaptureAndDelayCompensation();
    void latchWithCueLoopAndSeek();
    void matchLoudnessAndFilter();
    void visitTheAnalysisPages();
    void presetRoundTrip();
    void closeAndReopen();

protected:
    TempFolder temp;
    FakeDialogService dialogs;
    RealMouse mouse;
    juce::File positionFile, hundredHertz;
    std::unique_ptr<RealTimeFeeder> feeder;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    double loudnessOfA = 0.0;
};

void EditorEndToEnd::dropBothFiles()
{
    SCOPED_TRACE ("1: both files dropped on row 1");
    row (0).filesDropped ({ positionFile.getFullPathName(), hundredHertz.getFullPathName() }, 10, 10);
    ASSERT_TRUE (pumpUntil ([&] { return samples().isSampleReady (0) && samples().isSampleReady (1); }, 20000));
    ASSERT_TRUE (pumpUntil ([&] { return row (0).getText() == "Position Reference.wav" && row (1).getText() == "Hundred Hertz.wav"; }));

    // The selected track's overview draws its waveform.
    auto& overview = playback().getOverview();
    ASSERT_TRUE (overviewReady());
    pump (50);
    const auto image = overview.createComponentSnapshot (overview.getLocalBounds(), false);
    EXPECT_TRUE (plotShows (image, image.getBounds(), juce::Colour (korvix::WaveformRenderer::waveColour))) << "no waveform drawn";

    // The host plays from 0; A is heard.
    feeder->relocate (0);
    feeder->setPlaying (true);
    const auto heard = listen (0.3);
    EXPECT_TRUE (playsTheTone (heard, 0));
}

void EditorEndToEnd::switchStreamsWithTheSelectedRow()
{
    SCOPED_TRACE ("2: clicks on the selected row");
    // The crossfade takes 50 ms: checks start after 0.1 s.
    const int afterFade = (int) (0.1 * e2eRate);
    for (const bool b : { true, false, true })
    {
        clickRow (0);
        EXPECT_EQ (getParameter (globalSection, CP::abSwitch), b ? 1.0 : 0.0);
        const auto heard = listen (0.35);
        EXPECT_TRUE (b ? playsConsecutiveFrames (heard.left.data(), heard.right.data(), afterFade, heard.size()) : playsTheTone (heard, afterFade)) << (b ? "B" : "A");
    }
}

void EditorEndToEnd::syncWithCaptureAndDelayCompensation()
{
    SCOPED_TRACE ("3: SYNC, SET and delay compensation");
    chooseMode (2);
    ASSERT_TRUE (playback().getSyncPane().getSetButton().isShowing());

    // The host stopped at 2 s; SET takes its position with the capture's burst of noise.
    feeder->setPlaying (false);
    feeder->relocate (syncHostFrame);
    feeder->runFor (0.2);
    feeder->beginCapture (0.4);
    click (playback().getSyncPane().getSetButton());
    RealTimeFeeder::Capture around;
    ASSERT_TRUE (feeder->collect (around));
    EXPECT_EQ (trackValue (0, CP::cueSyncBoxFrame), (double) syncHostFrame);
    int burstFrom = -1, burstTo = -1;
    for (int i = 0; i < around.size(); ++i)
        if (around.left[(size_t) i] != 0.0f || around.right[(size_t) i] != 0.0f)
        {
            burstFrom = burstFrom < 0 ? i : burstFrom;
            burstTo = i + 1;
            EXPECT_LT (std::abs (around.left[(size_t) i]), 1.0e-4f) << i;
        }
    EXPECT_GE (burstFrom, 0) << "no capture burst";
    EXPECT_LE (burstTo - burstFrom, 48);

    // Playback from 2 s: B from its first frame, in step with the host sample by sample.
    feeder->beginCapture (1.0);
    feeder->setPlaying (true);
    RealTimeFeeder::Capture fromSync;
    ASSERT_TRUE (feeder->collect (fromSync));
    EXPECT_TRUE (alignedToTheHost (fromSync, 0, 1.0));
    bool firstFrameHeard = false;
    for (int i = 0; i < fromSync.size() && ! firstFrameHeard; ++i)
        firstFrameHeard = fileFrameOf (fromSync.left[(size_t) i], fromSync.right[(size_t) i]) == std::optional<int64_t> (0);
    EXPECT_TRUE (firstFrameHeard) << "B did not start at its first frame";

    // The delay-compensation panel, A silent: B heard in the sum; 480 samples typed: B later by them.
    feeder->setToneOn (false);
    auto& pdcButton = playback().getPdcButton();
    pdcButton.mouseDown (mouseEventAt (pdcButton, juce::ModifierKeys::leftButtonModifier));
    pdcButton.mouseUp (mouseEventAt (pdcButton, {}));
    pump (60);
    auto& panel = playback().getPdcPanel();
    ASSERT_TRUE (panel.isOpen());
    EXPECT_EQ (getParameter (globalSection, CP::listenAPlusB), 1.0);
    feeder->runFor (0.2);
    EXPECT_TRUE (alignedToTheHost (listen (0.5), 0, listenSumGain)) << "B in the sum";

    auto& box = panel.getDelayBox();
    box.mouseDoubleClick (mouseEventAt (box, juce::ModifierKeys::leftButtonModifier));
    pump (20);
    ASSERT_NE (box.getTextField(), nullptr);
    auto& field = *box.getTextField();
    ASSERT_TRUE (field.isVisible());
    field.insertTextAtCaret ("480");
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump (20);
    EXPECT_EQ (getParameter (analysisSection, CP::pdcValue), 480.0);
    feeder->runFor (0.5); // a relocation of B: one block may be silent
    EXPECT_TRUE (alignedToTheHost (listen (0.5), -480, listenSumGain)) << "B 480 samples later";

    click (panel.getCloseButton());
    EXPECT_FALSE (panel.isOpen());
    EXPECT_EQ (getParameter (globalSection, CP::listenAPlusB), 0.0);
    feeder->setToneOn (true);
}

void EditorEndToEnd::latchWithCueLoopAndSeek()
{
    SCOPED_TRACE ("4: LATCH, a cue, a loop dragged with the mouse, a seek");
    chooseMode (0);
    feeder->runFor (0.3);
    // The pane shows the play position of its last 40 ms cycle.
    const auto before = model().getSlotTable().getPosition (0);
    realClick (playback().getCueButton (0));
    const auto after = model().getSlotTable().getPosition (0);
    ASSERT_EQ (trackValue (0, CP::cue1Active), 1.0);
    const auto cue = (int64_t) trackValue (0, CP::cue1Frame);
    EXPECT_GE (cue, before - (int64_t) (0.1 * e2eRate)) << "the cue sits at the play position";
    EXPECT_LE (cue, after);

    click (playback().getLoopButton());
    ASSERT_EQ (trackValue (0, CP::cue1Loop), 1.0);
    auto& detail = playback().getDetailView();
    const int endColumn = detail.sampleToColumn ((int64_t) trackValue (0, CP::cue1LoopFrame));
    const int target = detail.sampleToColumn (cue + (int64_t) e2eRate);
    mouse.drag (detail.localPointToGlobal (juce::Point<int> (endColumn - 5, 262)),
                detail.localPointToGlobal (juce::Point<int> (target - 5, 262)));
    pump (50);
    const auto loopEnd = (int64_t) trackValue (0, CP::cue1LoopFrame);
    ASSERT_NEAR ((double) (loopEnd - cue), e2eRate, 0.05 * e2eRate) << "the loop end dragged to 1 s after the cue";

    // Played from the cue again (its disc on the overview clicked; playback may have passed the
    // new loop end meanwhile), the output stays in the loop and starts over at the cue. B
    // pauses while the far place is read.
    auto& strip = playback().getCueStrip();
    realClick (strip, juce::Point<int> (strip.getCueColumn (0) + 1, 5));
    const auto looped = listen (3.0);
    int wraps = 0;
    std::optional<int64_t> previous;
    for (int i = (int) (0.4 * e2eRate); i < looped.size(); ++i)
    {
        const auto frame = fileFrameOf (looped.left[(size_t) i], looped.right[(size_t) i]);
        if (! frame)
            continue; // a crossfade at the wrap
        ASSERT_TRUE (*frame >= cue && *frame <= loopEnd) << "file frame " << *frame << " outside the loop " << cue << ".." << loopEnd;
        if (previous && *frame < *previous)
        {
            ++wraps;
            EXPECT_LT (*frame - cue, 0.02 * e2eRate) << "a wrap lands near the cue";
        }
        previous = frame;
    }
    EXPECT_GE (wraps, 2);

    // A click on the overview, halfway through the loop, plays from there: B stops while the new
    // place is read, then goes on in step, as if it had played from the click.
    auto& overview = playback().getOverview();
    const int column = overview.sampleToColumn (cue + (loopEnd - cue) / 2);
    feeder->beginCapture (1.2); // the click itself takes a while on a slow machine
    realClick (overview, juce::Point<int> (column, overview.getHeight() / 2));
    const auto seekTarget = overview.columnToSample (column);
    RealTimeFeeder::Capture afterSeek;
    ASSERT_TRUE (feeder->collect (afterSeek));
    std::optional<int64_t> landedAt;
    previous.reset();
    for (int i = 0; i < afterSeek.size() && ! landedAt; ++i)
    {
        const auto frame = fileFrameOf (afterSeek.left[(size_t) i], afterSeek.right[(size_t) i]);
        if (frame && previous && *frame != *previous + 1 && *frame > cue + 0.1 * e2eRate)
            landedAt = frame;
        previous = frame ? frame : previous;
    }
    ASSERT_TRUE (landedAt.has_value()) << "no jump after the click";
    EXPECT_GE (*landedAt, seekTarget);
    EXPECT_LT (*landedAt, seekTarget + (int64_t) (0.3 * e2eRate));
}

void EditorEndToEnd::matchLoudnessAndFilter()
{
    SCOPED_TRACE ("5: loudness match and the listening filter");
    clickRow (1);
    ASSERT_EQ (getParameter (globalSection, CP::selectedTrack), 1.0);
    ASSERT_EQ (getParameter (globalSection, CP::abSwitch), 1.0);
    feeder->runFor (0.3);
    const auto before = listen (1.0);
    const double unmatched = loudnessOf (before);

    auto& match = workspace().getLoudnessMatch().getMatchButton();
    ASSERT_TRUE (match.isShowing());
    realClick (match);
    ASSERT_TRUE (model().getLoudnessManager().isMeasuring());
    feeder->runFor (4.0);
    ASSERT_TRUE (pumpUntil ([&] { return ! model().getLoudnessManager().isMeasuring(); }, 10000));
    feeder->runFor (0.2);
    const double matched = loudnessOf (listen (1.5));
    EXPECT_NEAR (matched - unmatched, trackValue (1, CP::trackGain), 0.1) << "the gain reaches the output";

    clickRow (1);
    EXPECT_EQ (getParameter (globalSection, CP::abSwitch), 0.0);
    feeder->runFor (0.1);
    const auto a = listen (1.5);
    EXPECT_TRUE (playsTheTone (a, 0));
    loudnessOfA = loudnessOf (a);
    EXPECT_NEAR (loudnessOfA, -14.0, 0.1);
    EXPECT_NEAR (matched, loudnessOfA, 0.1) << "B matched to A";

    auto& bands = workspace().getFilter().getBandGroup();
    click (*bands.getButton (3)); // "Sub"
    EXPECT_EQ (bands.getButton (3)->getButtonText(), "Sub");
    feeder->runFor (0.3);
    EXPECT_LT (rmsDb (listen (0.5)), rmsDb (a) - 40.0);
    click (*bands.getButton (5)); // "Reset"
    EXPECT_EQ (bands.getButton (5)->getButtonText(), "Reset");
    feeder->runFor (0.3);
    EXPECT_TRUE (playsTheTone (listen (0.5), 0));
}

void EditorEndToEnd::visitTheAnalysisPages()
{
    SCOPED_TRACE ("6: the analysis pages");
    // Tabs 1 to 3 show the analyzer's displays, whatever shows them: each display the editor holds
    // must show on one of them, draw A and keep being painted as snapshots arrive.
    std::set<juce::Component*> held, shown;
    for (auto* d : componentsOfType<korvix::SpectrumDisplay> (root()))
        held.insert (d);
    for (auto* d : componentsOfType<korvix::CorrelationDisplay> (root()))
        held.insert (d);
    for (auto* d : componentsOfType<korvix::SpectralPan> (root()))
        held.insert (d);
    ASSERT_FALSE (held.empty());
    for (int tab = 1; tab <= 3; ++tab)
    {
        SCOPED_TRACE (tab);
        showTab (tab);
        zanalysis::CAnalysisGraph* graph = nullptr;
        juce::Component* display = nullptr;
        if (auto* s = showingComponentOfType<korvix::SpectrumDisplay> (root()))
            display = s, graph = &s->getGraph();
        else if (auto* c = showingComponentOfType<korvix::CorrelationDisplay> (root()))
            display = c, graph = &c->getGraph();
        else if (auto* p = showingComponentOfType<korvix::SpectralPan> (root()))
            display = p, graph = &p->getGraph();
        if (display == nullptr)
            continue;
        shown.insert (display);

        PaintCounter painted (*display);
        ASSERT_TRUE (pumpUntil ([&] { return graph->hasStreamAData() && painted.paints >= 20; }, 5000))
            << "paints " << painted.paints;
        const auto image = display->createComponentSnapshot (display->getLocalBounds(), false);
        writeSnapshot (image, "end-to-end-tab-" + juce::String (tab));
        zanalysis::SGraphStreamStyle styleA;
        zanalysis::createStreamAStyle (styleA);
        const auto plot = graph->getAreas().plotA;
        if (auto* spectrum = dynamic_cast<korvix::SpectrumDisplay*> (display))
        {
            // A's peak on the 1 kHz line.
            zanalysis::SGraphLabelList labels;
            spectrum->getGraph().getFrequencyAxisLabelsA (labels);
            float oneK = -1.0f;
            for (int i = 0; i < labels.labels.size(); ++i)
                if (std::abs (labels.labels[i].value - 1000.0) < 0.5)
                    oneK = (float) plot.getX() + labels.labels[i].position * (float) plot.getWidth();
            ASSERT_GT (oneK, 0.0f);
            EXPECT_NEAR (columnOfTopmostPixels (image, plot, styleA.spectrumPeakLine), oneK, 2.0f);
        }
        else if (dynamic_cast<korvix::CorrelationDisplay*> (display) != nullptr)
        {
            EXPECT_TRUE (plotShows (image, plot, styleA.correlationAverageLine)) << "nothing of A drawn";
        }
        else
        {
            // A's tone is the same on both channels: its average stands on the centre line, where
            // the centre line's own stroke blends with it, so look for A's blue there.
            int bluish = 0;
            for (int y = plot.getY(); y < plot.getBottom(); ++y)
                for (int x = plot.getCentreX() - 2; x <= plot.getCentreX() + 2; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    bluish += c.getBlue() > c.getRed() + 40 && c.getBlue() > 80 ? 1 : 0;
                }
            EXPECT_GT (bluish, plot.getHeight() / 2) << "A's average not on the centre line";
        }
    }

    EXPECT_EQ (shown, held) << "a display the editor holds never showed on tabs 1 to 3";

    // The dynamics page draws its view, the loudness page its meters.
    for (const int tab : { 4, 5 })
    {
        SCOPED_TRACE (tab);
        showTab (tab);
        auto& page = workspace().getLoudness();
        juce::Component& shown = tab == 4 ? (juce::Component&) page.getDisplay() : workspace().getLoudnessPane();
        ASSERT_TRUE (shown.isShowing());
        PaintCounter painted (shown);
        ASSERT_TRUE (pumpUntil ([&] { return painted.paints >= 10; }, 5000)) << "paints " << painted.paints;
        if (tab == 4)
            EXPECT_TRUE (pumpUntil ([&] { return page.getDisplay().getGraph().hasStreamAData(); }, 8000)) << "no dynamics history";
        writeSnapshot (shown.createComponentSnapshot (shown.getLocalBounds(), false), "end-to-end-tab-" + juce::String (tab));
    }
    // Five seconds on the loudness page: A's integrated loudness.
    feeder->runFor (5.0);
    pump (100);
    const auto integrated = workspace().getLoudness().getMeterPane().getRowValue (0, 0).getText();
    EXPECT_NEAR (integrated.getFloatValue(), -14.0f, 0.1f) << integrated;
}

void EditorEndToEnd::presetRoundTrip()
{
    SCOPED_TRACE ("7: presets");
    const std::vector<std::pair<std::string, int>> kept {
        { "Track0", CP::trackSync },
        { "Track0", CP::cue1Active },
        { "Track0", CP::cue1Frame },
        { "Track0", CP::cue1Loop },
        { "Track0", CP::cue1LoopFrame },
        { "Track0", CP::cueSyncBoxFrame },
        { "Track0", CP::trackGain },
        { "Track1", CP::trackGain },
        { "Global", CP::selectedTab },
        { "Global", CP::selectedTrack },
        { "Analysis", CP::pdcValue },
    };
    std::vector<double> values;
    for (const auto& [scope, index] : kept)
        values.push_back (getParameter (scope, index));

    const auto presetRoot = juce::File (model().getPresetPaths().getPresetRoot());
    choosePresetItem (korvix::PresetController::savePresetAsItem);
    answerLast (korvix::DialogAnswer { 1, presetRoot.getChildFile ("Mix Check"), {} });
    ASSERT_TRUE (presetRoot.getChildFile ("Mix Check.kvd").existsAsFile());

    choosePresetItem (korvix::PresetController::newPresetItem);
    answerLast (korvix::DialogAnswer { 1, {}, {} });
    ASSERT_EQ (samples().getNumSamples(), 0);
    ASSERT_TRUE (pumpUntil ([&] { return row (0).getText().isEmpty() && row (1).getText().isEmpty(); }));

    root().getPresetController().getPresetBox().showPopup();
    const int item = listedPresetId ("Mix Check");
    ASSERT_GE (item, 0) << "the preset is not listed";
    answerLast (korvix::DialogAnswer { item, {}, {} });
    ASSERT_TRUE (pumpUntil ([&] { return samples().isSampleReady (0) && samples().isSampleReady (1); }, 20000));
    EXPECT_TRUE (pumpUntil ([&] { return row (0).getText() == "Position Reference.wav" && row (1).getText() == "Hundred Hertz.wav"; }));
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ (getParameter (kept[i].first, kept[i].second), values[i]) << kept[i].first << " " << kept[i].second;
    EXPECT_TRUE (pumpUntil ([&] { return workspace().getCurrentPage() == (int) values[8]; }, 2000));

    // B plays again, at its matched level.
    clickRow (1);
    ASSERT_EQ (getParameter (globalSection, CP::abSwitch), 1.0);
    double heard = -HUGE_VAL;
    pumpUntil ([&] { return std::abs ((heard = loudnessOf (listen (1.0))) - loudnessOfA) < 0.1; }, 8000);
    EXPECT_NEAR (heard, loudnessOfA, 0.1);
}

void EditorEndToEnd::closeAndReopen()
{
    SCOPED_TRACE ("8: closed with Revert to A-Stream on Close");
    click (workspace().getSettingsButton());
    ASSERT_TRUE (workspace().getSettings().getPage().isShowing());
    auto* revert = buttonWithText (workspace().getSettings().getPage(), "Revert to A-Stream on Close");
    ASSERT_NE (revert, nullptr);
    if (! revert->getToggleState())
        click (*revert);
    EXPECT_EQ (getParameter (preferencesSection, 8), 1.0);
    click (workspace().getSettings().getCloseButton());
    const int page = workspace().getCurrentPage();
    ASSERT_EQ (getParameter (globalSection, CP::abSwitch), 1.0);

    closeEditor();
    EXPECT_EQ (getParameter (globalSection, CP::abSwitch), 0.0);
    feeder->runFor (0.1);
    EXPECT_TRUE (playsTheTone (listen (0.5), 0));

    open();
    pump (100);
    EXPECT_EQ (workspace().getCurrentPage(), page);
    EXPECT_TRUE (workspace().getTab (page).getToggleState());
    EXPECT_TRUE (workspace().getLoudnessPane().isShowing());
}

TEST_F (EditorEndToEnd, TheComparisonWorkflowRunsFromTheEditor)
{
    if (! mouse.isAvailable())
        GTEST_SKIP() << "no XTest on this display";
    open();
    ASSERT_EQ (editor->getBounds().getWidth(), 1200) << "\"Normal\"";
    feeder->start();

    for (const auto& step : { &EditorEndToEnd::dropBothFiles, &EditorEndToEnd::switchStreamsWithTheSelectedRow,
                              &EditorEndToEnd::syncWithCaptureAndDelayCompensation, &EditorEndToEnd::latchWithCueLoopAndSeek,
                              &EditorEndToEnd::matchLoudnessAndFilter, &EditorEndToEnd::visitTheAnalysisPages,
                              &EditorEndToEnd::presetRoundTrip, &EditorEndToEnd::closeAndReopen })
    {
        (this->*step)();
        if (HasFatalFailure())
            break;
    }

    feeder->stop();
    if (test::AllocationCounter::isAvailable())
        EXPECT_EQ (feeder->getAllocations(), 0) << "first in block " << feeder->getFirstAllocatingBlock() << " of " << feeder->getBlocks();
}

// A SYNC track's settings cleared from its row's menu with the host stopped: B resumes where it
// stood, not at the host's time, and the waveform and the track data show that place in the file.
TEST_F (EditorEndToEnd, ClearingAStoppedSyncTracksSettingsLeavesBWhereItStood)
{
    open();
    feeder->start();
    row (0).filesDropped ({ positionFile.getFullPathName() }, 10, 10);
    ASSERT_TRUE (pumpUntil ([&] { return samples().isSampleReady (0); }, 20000));
    auto& overview = playback().getOverview();
    ASSERT_TRUE (overviewReady());
    clickRow (0);
    ASSERT_EQ (getParameter (globalSection, CP::abSwitch), 1.0);
    chooseMode (2);

    // SET at 2 s with the sync cue at the file's start; the host then plays from 10.5 s (B from
    // 8.5 s) and stops at about 11.2 s, past the 10 s file's end, with B at about 9.2 s.
    feeder->relocate (syncHostFrame);
    feeder->runFor (0.2);
    click (playback().getSyncPane().getSetButton());
    ASSERT_EQ (trackValue (0, CP::cueSyncBoxFrame), (double) syncHostFrame);
    feeder->relocate ((int64_t) (10.5 * e2eRate));
    feeder->setPlaying (true);
    feeder->runFor (0.7);
    feeder->setPlaying (false);
    feeder->runFor (0.2);
    const auto stood = model().getSlotTable().getSourcePosition (0);
    ASSERT_GT (stood, (int64_t) (9.1 * e2eRate)) << "B played in SYNC";
    ASSERT_LT (stood, (int64_t) (9.5 * e2eRate));

    auto& menu = root().getPlaylistController().getMenuButton (0);
    menu.showPopup();
    ASSERT_FALSE (dialogs.entries.empty());
    dialogs.answer (dialogs.entries.size() - 1, korvix::PlaylistController::clearItem);
    ASSERT_EQ (trackValue (0, CP::trackSync), 0.0) << "LATCH, the default";

    pumpUntil ([&] { return playback().getPlayPosition() == stood; }, 1000);
    EXPECT_EQ (playback().getPlayPosition(), stood);
    EXPECT_TRUE (juce::isPositiveAndBelow (overview.getPlayColumn(), overview.getWidth())) << "the play line on the waveform";
    EXPECT_EQ (workspace().getTrackData().getPositionLabel().getText(), "0m 09s");

    feeder->beginCapture (0.4);
    feeder->setPlaying (true);
    RealTimeFeeder::Capture resumed;
    ASSERT_TRUE (feeder->collect (resumed));
    int first = 0;
    while (first < resumed.size() && ! fileFrameOf (resumed.left[(size_t) first], resumed.right[(size_t) first]))
        ++first;
    ASSERT_LT (first, resumed.size()) << "B never played";
    const auto resumedAt = *fileFrameOf (resumed.left[(size_t) first], resumed.right[(size_t) first]);
    EXPECT_GE (resumedAt, stood);
    EXPECT_LT (resumedAt, stood + RealTimeFeeder::block);
    EXPECT_TRUE (playsConsecutiveFrames (resumed.left.data(), resumed.right.data(), first, resumed.size()));
}

} // namespace korvix::gui

namespace korvix::gui
{
// For ThreadSanitizer: the audio thread against the editor's timers while the analysis pages
// paint, both streams playing.
class EditorEndToEndThreads : public EditorFixture
{
};

TEST_F (EditorEndToEndThreads, AudioThreadAndPaintingPagesForTenSeconds)
{
    TempFolder temp;
    const auto reference = temp.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (WavFixtures::write (reference, 2, editor_end_to_end_test::e2eRate, 12 * 48000, 16, [] (int, int i) {
        return (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / editor_end_to_end_test::e2eRate));
    }));
    RealTimeFeeder feeder (processor(), -14.0);
    auto editor = openEditor();
    showOnDesktop (*editor);
    auto& workspace = editor->getContent().getWorkspaceController();
    editor->getContent().getPlaylistController().getRow (0).filesDropped ({ reference.getFullPathName() }, 5, 5);
    ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (0); }, 20000));
    setParameter ("Global", korvix::CallbackParameters::abSwitch, 1.0);
    feeder.setPlaying (true);
    feeder.start();
    for (int tab = 1; tab <= 5; ++tab)
    {
        workspace.getTab (tab).triggerClick();
        feeder.runFor (2.0);
        EXPECT_EQ (workspace.getCurrentPage(), tab);
    }
    feeder.stop();
    editor->removeFromDesktop();
}
} // namespace korvix::gui
