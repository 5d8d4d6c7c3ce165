/*
 * Tests the editor's workspace: tab selection, page layout, ornament images, stream layouts
 * reaching the graphs, where analysis snapshots and meter data are delivered, the two gear
 * buttons, loudness restarts, and the track data labels. Each test drives the editor by writing
 * parameters and then calling root().timerCallback (0), which applies the pending values to the
 * workspace in one pass; reading the workspace before that call still shows the old state. The
 * Workspace fixture builds a fresh editor on the fixture's processor. TrackData extends it with a
 * temporary folder, a writer of tagged WAV files and a loader that waits until a track's sample is
 * usable.
 */
#include "gui/CountingLoudnessEngines.h"
#include "gui/GuiHarness.h"

#include "analysis/Analyzer.h"
#include "analysis/SAnalysisGraphSnapshot.h"
#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "tracks/SampleSlotTable.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/WorkspaceController.h"
#include "ui/services/FileLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvix::gui;

namespace workspace_test
{
// Counts the parameter-change notifications the processor sends its listeners, so a test can see
// that a write reached the host before the editor acted on it.
struct HostCounter : juce::AudioProcessorListener
{
    // Only parameter changes are counted; audioProcessorChanged is left empty so other
    // notifications cannot raise the count.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};
} // namespace workspace_test

// Each test gets a new editor from the constructor, so layout and toggle states never carry over
// from an earlier test.
class Workspace : public EditorFixture
{
protected:
    Workspace()
    {
        editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::WorkspaceController& workspace() { return root().getWorkspaceController(); }

    // Both parameters are written before the single timerCallback (0), so the page is turned with
    // the transport setting already in place; the loudness-restart test relies on the tab and
    // transport arriving together.
    void showTab (int tab, double analysisTransport = 0.0)
    {
        setParameter ("Analysis", 10, analysisTransport);
        setParameter ("Global", 3, tab);
        root().timerCallback (0);
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (Workspace, ATabClickWritesTheParameterAtOnceAndTurnsThePageAtTheNextFlush)
{
    showTab (0);
    workspace_test::HostCounter host;
    processor().addListener (&host);
    // Stops the editor's timer 0 so nothing applies the tab write during pump (50); otherwise the
    // page could already have turned and the check that it is still 0 would fail for the wrong
    // reason.
    root().stopTimer (0);

    workspace().getTab (3).triggerClick();
    pump (50);
    EXPECT_EQ (getParameter ("Global", 3), 3.0);
    EXPECT_GT (host.changes, 0) << "the host hears of it at once";
    EXPECT_EQ (workspace().getCurrentPage(), 0);

    // The manual timer pass applies the pending tab value and turns the page.
    root().timerCallback (0);
    EXPECT_EQ (workspace().getCurrentPage(), 3);
    EXPECT_TRUE (workspace().getTab (3).getToggleState());
    EXPECT_FALSE (workspace().getTab (0).getToggleState());
    // The listener lives on this test's stack while the processor outlives it, so it must be
    // removed before the test returns.
    processor().removeListener (&host);
}

// A host's automation lane names the pages by "Selected Tab"'s texts: each text opens the page of
// that name, and the stored values stay the page indices.
TEST_F (Workspace, TheHostsTabTextsNameThePagesTheEditorShows)
{
    // The parameter is found by its name, with up to 100 characters of it compared; if several
    // carried that name, the last one would win.
    juce::AudioProcessorParameter* selectedTab = nullptr;
    for (auto* p : processor().getParameters())
        if (p->getName (100) == "Selected Tab")
            selectedTab = p;
    ASSERT_NE (selectedTab, nullptr);

    const juce::StringArray pages { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" };
    for (int page = 0; page < pages.size(); ++page)
    {
        SCOPED_TRACE (pages[page]);
        // As a host's lane finds the value it names: the step whose text it is.
        float normalised = -1.0f;
        // Each step is turned into a normalised value as step / (steps - 1); with six steps, for
        // example, step 3 would map to 3 / 5 = 0.6.
        for (int step = 0; step < selectedTab->getNumSteps(); ++step)
            if (selectedTab->getText ((float) step / (float) (selectedTab->getNumSteps() - 1), 100) == pages[page])
                normalised = (float) step / (float) (selectedTab->getNumSteps() - 1);
        // The value stays at -1 when no step's text matched the page name.
        ASSERT_GE (normalised, 0.0f);
        selectedTab->setValueNotifyingHost (normalised);
        root().timerCallback (0);
        EXPECT_EQ (getParameter ("Global", 3), (double) page);
        EXPECT_EQ (workspace().getCurrentPage(), page);

        // Page 0's title is fixed here, pages 1 to 3 take their title from the analyzer view, and
        // pages 4 and 5 take it from the loudness view.
        const auto& title = page == 0   ? juce::String ("PLAYBACK")
                            : page <= 3 ? workspace().getAnalyzer().getTitle().getText()
                                        : workspace().getLoudness().getTitle().getText();
        EXPECT_EQ (title, pages[page].toUpperCase());
        EXPECT_EQ (workspace().getWaveformPane().isVisible(), page == 0);
    }
}

TEST_F (Workspace, TabsButtonsAndOrnamentsStandWhereTheyBelong)
{
    // Tabs stand 105 units apart from x 307, so tab 5 starts at 832; each is 88 wide, which leaves
    // a 17-unit gap between neighbours.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (workspace().getTab (i).getBounds(), juce::Rectangle<int> (307 + 105 * i, 17, 88, 65));
        EXPECT_TRUE (workspace().getTab (i).getTooltip().isNotEmpty());
        EXPECT_EQ (workspace().getTab (i).getParentComponent(), &root());
    }
    EXPECT_TRUE (workspace().getTab (3).getTooltip().contains ("left-right gain"));
    EXPECT_EQ (workspace().getSettingsButton().getBounds(), juce::Rectangle<int> (1150, 58, 24, 24));
    EXPECT_EQ (workspace().getSettingsButton().getTooltip(), "Open the settings screen.");
    EXPECT_EQ (workspace().getAdvancedSettingsButton().getTooltip(),
               "Click to access advanced settings for analysis mode and multi-band zone editing.");

    // The ornaments lie on the backgrounds and the playlist pane, the four panes directly above them.
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getLeftOrnament()), 3);
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getRightOrnament()), 4);
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getWaveformPane()), 5);
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getAnalyzerPane()), 6);
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getLoudnessPane()), 7);
    EXPECT_EQ (root().getIndexOfChildComponent (&workspace().getGraphicsPane()), 8);

    // advancedX is the gear button's x and ornamentX is the left ornament's x; an analyzerPage of
    // -1 means that page is not checked. Tab 2 maps to analyzer page 2 and tab 3 to page 1. Tab 4
    // comes again at the end so that moving back from tab 5 is checked too.
    const struct
    {
        int tab, advancedX, ornamentX, analyzerPage;
        bool graphics, analyzerShown;
    } pages[] = {
        { 0, 579, 431, -1, false, false },
        { 1, 489, 464, 0, true, true },
        { 2, 489, 464, 2, true, true },
        { 3, 489, 464, 1, true, true },
        { 4, 524, 464, -1, true, false },
        { 5, 524, 464, -1, true, false },
        { 4, 524, 464, -1, true, false },
    };
    auto& analyzer = workspace().getAnalyzer();
    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.tab);
        // Setting both sizes to 1 before each switch means the equalities below can only hold if
        // this switch wrote the sizes afresh.
        model().getAnalyzer().getSettings().graphWidth = 1;
        model().getAnalyzer().getSettings().graphHeight = 1;
        showTab (p.tab);
        EXPECT_EQ (workspace().getAdvancedSettingsButton().getPosition(), juce::Point<int> (p.advancedX, 515));
        EXPECT_EQ (workspace().getLeftOrnament().getBounds(), juce::Rectangle<int> (p.ornamentX, 501, 43, 113));
        EXPECT_EQ (workspace().getGraphicsPane().isVisible(), p.graphics);
        EXPECT_EQ (workspace().getAnalyzerPane().isVisible(), p.analyzerShown);
        EXPECT_EQ (workspace().getWaveformPane().isVisible(), p.tab == 0);
        EXPECT_EQ (workspace().getLoudnessPane().isVisible(), p.tab >= 4);
        EXPECT_EQ (workspace().getFilter().getZoomLock().isVisible(), p.analyzerShown);
        if (p.analyzerPage >= 0)
            EXPECT_EQ (analyzer.getPage(), p.analyzerPage);
        if (p.tab >= 4)
            EXPECT_EQ (workspace().getLoudness().getPage(), p.tab - 4);
        // The loudness pages' histories take their own plot's width: the dynamics legend narrows it.
        if (p.tab >= 4)
            EXPECT_EQ (model().getAnalyzer().getSettings().graphWidth, p.tab == 4 ? 762 : 880);
        else
            EXPECT_EQ (model().getAnalyzer().getSettings().graphWidth, analyzer.getSpectrumDisplay().getFrequencyAxisLength());
        EXPECT_EQ (model().getAnalyzer().getSettings().graphHeight, analyzer.getStereoImageDisplay().getFrequencyAxisLength());
    }
}

// The left grille's drawn pixels stay clear of the advanced-settings button and of the
// display-mode pane's controls, which both reach into its bounds.
TEST_F (Workspace, TheLeftOrnamentLeavesTheGearAndTheDisplayPaneClear)
{
    // Image 7 is the ornament image used at scales 0 and 1; dividing its pixel width by the
    // ornament's 43-unit width gives the number of image pixels per component unit.
    const auto& image = root().getImage (7);
    const float pixelsPerUnit = (float) image.getWidth() / 43.0f;
    // The display pane's controls, from its origin at (287, 501) inset by 18 and 14: x 305, y 515,
    // width 174, height 87.
    const juce::Rectangle<int> displayControls { 287 + 18, 501 + 14, 192 - 18, 101 - 14 };
    for (int tab = 0; tab < 6; ++tab)
    {
        SCOPED_TRACE (tab);
        showTab (tab);
        const auto ornament = workspace().getLeftOrnament().getBounds();
        std::vector<juce::Rectangle<int>> keepClear { workspace().getAdvancedSettingsButton().getBounds() };
        if (workspace().getGraphicsPane().isVisible())
            keepClear.push_back (displayControls);
        for (const auto& area : keepClear)
        {
            const auto overlap = area.getIntersection (ornament);
            for (int y = overlap.getY(); y < overlap.getBottom(); ++y)
                for (int x = overlap.getX(); x < overlap.getRight(); ++x)
                {
                    // Each component point inside the overlap is mapped to an image pixel by its
                    // offset from the ornament's origin, scaled by pixelsPerUnit.
                    const auto pixel = image.getPixelAt ((int) ((float) (x - ornament.getX()) * pixelsPerUnit),
                                                         (int) ((float) (y - ornament.getY()) * pixelsPerUnit));
                    // ASSERT rather than EXPECT, so a single drawn pixel fails the test once
                    // instead of once for every pixel in the overlap.
                    ASSERT_EQ (pixel.getAlpha(), 0) << "at " << x << ", " << y;
                }
        }
    }
}

TEST_F (Workspace, OrnamentsShowTheLargeImageAboveFullScale)
{
    // Scales 0 and 1 expect image 7 and scales 2 and 3 expect image 8. Calling parameterChanged
    // directly applies each scale without a timer pass.
    for (const auto& [scale, image] : { std::pair { 0.0, 7 }, std::pair { 1.0, 7 }, std::pair { 2.0, 8 }, std::pair { 3.0, 8 } })
    {
        SCOPED_TRACE (scale);
        workspace().parameterChanged ({ "Global", 7 }, scale);
        const auto& expected = root().getImage (image);
        EXPECT_TRUE (workspace().getLeftOrnament().getImage() == expected);
        EXPECT_TRUE (workspace().getRightOrnament().getImage() == expected);
        // The right ornament keeps the same component bounds at every scale; only the image it
        // draws changes.
        EXPECT_EQ (workspace().getRightOrnament().getBounds(), juce::Rectangle<int> (852, 501, 43, 113));
    }
}

TEST_F (Workspace, StreamLayoutReachesEveryGraph)
{
    // layout is written to Analysis 0 and ab to Global 0. Only layout 0 gives a result that
    // depends on ab; layouts 1 and 2 give the same display mode and graph layout for either ab
    // value.
    const struct
    {
        int layout, ab, displayMode, graphLayout;
    } rows[] = {
        { 0, 0, 0, 1 },
        { 0, 1, 1, 2 },
        { 1, 0, 3, 3 },
        { 1, 1, 3, 3 },
        { 2, 0, 2, 4 },
        { 2, 1, 2, 4 },
    };
    auto& analyzer = workspace().getAnalyzer();
    auto& loudness = workspace().getLoudness();
    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << r.layout << "/" << r.ab);
        setParameter ("Analysis", 0, r.layout);
        setParameter ("Global", 0, r.ab);
        root().timerCallback (0);
        EXPECT_EQ (loudness.getMeterPane().getDisplayMode(), r.displayMode);
        EXPECT_EQ (loudness.getDisplay().getGraph().getLayout(), r.graphLayout);
        for (auto* graph : std::initializer_list<zanalysis::CAnalysisGraph*> { &analyzer.getSpectrumDisplay().getGraph(),
                                                                               &analyzer.getStereoImageDisplay().getGraph(),
                                                                               &analyzer.getCorrelationDisplay().getGraph() })
            EXPECT_EQ (graph->getLayout(), r.graphLayout);
    }
}

TEST_F (Workspace, SnapshotsAndMeterDataGoToTheVisiblePageAndToLoudnessWhileTheTransportRuns)
{
    zanalysis::SAnalysisGraphSnapshot a, b;
    korvix::MeterSnapshot meters { 2 };
    auto& analyzer = workspace().getAnalyzer();
    auto& loudness = workspace().getLoudness();
    // The end of the frequency range each analysis page's graph took last: 0 spectrum, 1 stereo
    // image, 2 correlation.
    const std::function<double()> rangeEnds[] = {
        [&] { return analyzer.getSpectrumDisplay().getGraph().getFrequencyRange().highest; },
        [&] { return analyzer.getStereoImageDisplay().getGraph().getFrequencyRange().highest; },
        [&] { return analyzer.getCorrelationDisplay().getGraph().getFrequencyRange().highest; },
    };
    // All three validity flags are set on both snapshots, so each analysis graph has data it may
    // take.
    for (auto* s : { &a, &b })
    {
        s->spectrumValid = true;
        s->spectralPanValid = true;
        s->spectralCorrelationValid = true;
    }
    const struct
    {
        int tab;
        double transport;
        int graph;
        bool loudnessGraph, loudnessMeters;
    } cases[] = {
        { 0, 0.0, -1, false, false },
        { 0, 1.0, -1, false, true },
        { 1, 0.0, 0, false, false },
        { 2, 0.0, 2, false, false },
        { 3, 1.0, 1, true, true },
        { 4, 0.0, -1, true, false },
        { 5, 0.0, -1, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.tab << " transport " << c.transport);
        showTab (c.tab, c.transport);
        // Each delivery carries marks of its own: frequency spans for the analysis graphs, a time
        // span for the loudness graph, an integrated value for the meters view (shown by default)
        // and an RMS level for its RMS row.
        const double mark = 10.0 + (double) (&c - cases);
        for (auto* s : { &a, &b })
            s->spectrumSpan = s->spectralPanSpan = s->spectralCorrelationSpan = { 20.0, 1000.0 + mark };
        a.loudness.viewInterval = b.loudness.viewInterval = { 0.0, mark };
        a.loudness.values.integrated = { -mark, true };
        meters.setLastRms (0, (float) std::pow (10.0, -mark / 20.0));
        auto& pane = loudness.getMeterPane();

        workspace().updateGraphs (&a, &b);
        workspace().updateLoudnessMeterData (0, meters);
        // The loudness side counts as having taken the snapshots if its graph's time range ends at
        // mark or its first row shows the integrated value with one decimal, for example "-13.0".
        const bool loudnessTookSnapshots = loudness.getDisplay().getGraph().getTimeRange().end == mark
                                           || pane.getRowValue (0, 0).getText() == juce::String (-mark, 1);

        // Exactly the graph named by c.graph must have taken the new range end; with -1, none of
        // the three may take it.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rangeEnds[i]() == 1000.0 + mark, i == c.graph) << "graph " << i;
        EXPECT_EQ (loudnessTookSnapshots, c.loudnessGraph);
        // The RMS level set above is 10^(-mark / 20), which reads -mark dB; with mark 10 that is
        // about 0.316, shown as "-10.0".
        EXPECT_EQ (pane.getRowValue (0, 6).getText() == juce::String (-mark, 1), c.loudnessMeters);
    }
}

TEST_F (Workspace, BothGearButtonsShowSettingsAndEachClickTogglesItOnce)
{
    auto& advanced = workspace().getAdvancedSettingsButton();
    auto& settings = workspace().getSettingsButton();
    // Every write of "Settings" reaches this listener, at once or at the flush: a second toggle
    // on the click would show as a second write even where it ends on the same value.
    RecordingListener writes;
    root().addListener ({ "Global", 14 }, &writes);
    // Clicking settings, advanced, advanced, settings toggles the value 0, 1, 0, 1, 0, so each
    // button is clicked from both states.
    for (auto* clicked : { &settings, &advanced, &advanced, &settings })
    {
        const double before = getParameter ("Global", 14);
        const double after = before == 0.0 ? 1.0 : 0.0;
        writes.calls.clear();
        clicked->triggerClick();
        pump (50);
        // The timer pass comes after pump, so a write that is held back until then is counted as
        // well as one made during the click.
        root().timerCallback (0);
        // Exactly one write per click; a click that toggled twice would show two writes here even
        // if it ended on the right value.
        ASSERT_EQ (writes.calls.size(), 1u);
        EXPECT_EQ (writes.calls[0].value, after);
        EXPECT_EQ (getParameter ("Global", 14), after);
        EXPECT_EQ (advanced.getToggleState(), after != 0.0);
        EXPECT_EQ (settings.getToggleState(), after != 0.0);
        EXPECT_EQ (workspace().getSettings().getPage().isVisible(), after != 0.0);
    }
    root().removeListener ({ "Global", 14 }, &writes);
}

TEST_F (Workspace, TheLoudnessTabsRestartLoudnessOnlyWhileTheAnalysisIgnoresTheTransport)
{
    // Counts how often each of the two loudness engines is reset, as read through resets (0) and
    // resets (1).
    CountingLoudnessEngines engines (model());
    const struct
    {
        int tab;
        double transport;
        int resets;
    } cases[] = {
        { 4, 0.0, 1 },
        { 5, 0.0, 1 },
        { 4, 1.0, 0 },
        { 5, 1.0, 0 },
        { 1, 0.0, 0 },
        { 0, 0.0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.tab << " transport " << c.transport);
        // Each case first goes to page 0 with its own transport value, so the counts taken next
        // cover only the switch to the tab under test.
        showTab (0, c.transport);
        const int before[] = { engines.resets (0), engines.resets (1) };
        showTab (c.tab, c.transport);
        EXPECT_EQ (engines.resets (0) - before[0], c.resets);
        EXPECT_EQ (engines.resets (1) - before[1], c.resets);
    }
}

TEST_F (Workspace, TheWaveformViewsFollowTheReferencePlayFlagForASyncTrack)
{
    // Global 4 selects track 3 for the workspace views, and Track3 14 holds its sync cue of 4321
    // frames.
    setParameter ("Global", 4, 3.0);
    setParameter ("Track3", 14, 4321.0);
    // With mode 2.0 the waveform's play position is the cue; with mode 1.0 it is 0.
    for (const auto& [mode, expected] : { std::pair { 2.0, int64_t { 4321 } }, std::pair { 1.0, int64_t { 0 } } })
    {
        SCOPED_TRACE (mode);
        setParameter ("Track3", 0, mode);
        root().timerCallback (0);
        EXPECT_EQ (workspace().getWaveform().getPlayPosition(), expected);
    }
}

TEST_F (Workspace, SnapshotsOfEveryTabAtEveryScale)
{
    // The four choices written to Global 7, named for the snapshot files.
    const struct
    {
        int scale;
        const char* name;
    } scales[] = { { 0, "small" }, { 1, "normal" }, { 2, "large" }, { 3, "xlarge" } };
    for (const auto& s : scales)
    {
        setParameter ("Global", 7, s.scale);
        root().timerCallback (0);
        pump (50);
        for (int tab = 0; tab < 6; ++tab)
        {
            showTab (tab);
            // The scale is the editor's width over the content's width, so each snapshot is taken
            // at the editor's real pixel size.
            const auto image = snapshot (root(), editor->getWidth() / (float) root().getWidth());
            writeSnapshot (image, juce::String ("workspace-tab") + juce::String (tab) + "-" + s.name);
            // The selected tab is drawn opaque; the others faded.
            EXPECT_TRUE (workspace().getTab (tab).getToggleState());
        }
    }
}

//==============================================================================
class TrackData : public Workspace
{
protected:
    // Adds a temporary folder, a writer for tagged WAV files and a loader that waits until a
    // track's sample is usable.
    korvix::TrackDataController& trackData() { return workspace().getTrackData(); }

    // A stereo 48 kHz file of the given length with the given RIFF INFO names.
    juce::String writeTaggedFile (const juce::String& name, double seconds, const juce::String& artist, const juce::String& title)
    {
        const auto file = temp.folder.getChildFile (name);
        juce::StringPairArray tags;
        // An empty artist or title leaves that tag unset, so the untagged case really carries no
        // names.
        if (artist.isNotEmpty())
            tags.set (juce::WavAudioFormat::riffInfoArtist, artist);
        if (title.isNotEmpty())
            tags.set (juce::WavAudioFormat::riffInfoTitle, title);
        juce::WavAudioFormat format;
        // The writer takes over the output stream; it writes 16-bit stereo at 48 kHz with the INFO
        // tags given. It is destroyed when the method returns, which finishes the file before its
        // path is used.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, tags, 0));
        // One block of 4800 frames is 0.1 s at 48 kHz, so seconds * 10 blocks are written; 65 s
        // gives 650 blocks, or 3,120,000 frames.
        juce::AudioBuffer<float> block (2, 4800);
        block.clear();
        for (int i = 0; i < (int) (seconds * 10); ++i)
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return file.getFullPathName();
    }

    void loadAndWait (int track, const juce::String& path)
    {
        model().getSampleManager().addSample (track, path);
        // The wait ends only when the sample is both loaded and available; the pump (50)
        // afterwards lets the editor handle the load's messages.
        ASSERT_TRUE (pumpUntil ([&] {
            const auto info = model().getSampleManager().getSampleInfo (track);
            return info != nullptr && info->isLoaded() && info->isAvailable();
        }));
        pump (50);
    }

    TempFolder temp;
};

TEST_F (TrackData, LabelsStandAsLaidOut)
{
    // A colour of 0 means that row's text colour is not checked.
    const struct
    {
        korvix::Label& label;
        juce::Rectangle<int> bounds;
        float height;
        juce::uint32 colour;
    } rows[] = {
        { trackData().getTitleLabel(), { 938, 10, 260, 30 }, 30.0f, 0 },
        { trackData().getArtistLabel(), { 938, 38, 260, 25 }, 20.0f, 0xFF777F8D },
        { trackData().getPositionLabel(), { 938, 60, 100, 25 }, 15.0f, 0 },
        { trackData().getLengthLabel(), { 1048, 60, 100, 25 }, 15.0f, 0xFF777F8D },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (r.label.getBounds(), r.bounds);
        EXPECT_EQ (r.label.getParentComponent(), &root());
        EXPECT_FLOAT_EQ (r.label.getFont().getHeight(), r.height);
        EXPECT_FALSE (r.label.getFont().isBold() || r.label.getFont().isItalic());
        if (r.colour != 0)
            EXPECT_EQ (r.label.findColour (juce::Label::textColourId).getARGB(), r.colour);
    }
    // No file: every label empty.
    for (const auto& r : rows)
        EXPECT_TRUE (r.label.getText().isEmpty()) << r.label.getText();
}

// The panel behind the title and the artist ends at x 1190: a long name ends inside it.
TEST_F (TrackData, LongNamesStayInsideTheirPanel)
{
    auto& titleLabel = trackData().getTitleLabel();
    auto& artistLabel = trackData().getArtistLabel();
    const juce::Rectangle<float> beyond (1185.0f, 8.0f, 15.0f, 56.0f); // the panel's last pixels and past it
    for (const float scale : { 1.0f, 1.25f, 1.5f })
        for (const auto* name : { "Ref Three Pulse.flac", "Ref One Music.wav", "A Much Longer Reference Title Than Fits.wav" })
        {
            SCOPED_TRACE (juce::String (name) + " at " + juce::String (scale));
            titleLabel.setText ({}, juce::dontSendNotification);
            artistLabel.setText ({}, juce::dontSendNotification);
            // A snapshot with the labels empty and one with the name set differ only where the
            // text is drawn.
            const auto empty = snapshot (root(), scale);
            titleLabel.setText (name, juce::dontSendNotification);
            artistLabel.setText (name, juce::dontSendNotification);
            const auto named = snapshot (root(), scale);

            int changed = 0, shown = 0;
            // Past beyond's x, every differing pixel is text drawn outside the panel and must not
            // occur; between x 940 and beyond, differing pixels show that the name is drawn at
            // all.
            for (int y = (int) (beyond.getY() * scale); y < (int) (beyond.getBottom() * scale); ++y)
            {
                for (int x = (int) (beyond.getX() * scale); x < named.getWidth(); ++x)
                    changed += named.getPixelAt (x, y) != empty.getPixelAt (x, y) ? 1 : 0;
                for (int x = (int) (940 * scale); x < (int) (beyond.getX() * scale); ++x)
                    shown += named.getPixelAt (x, y) != empty.getPixelAt (x, y) ? 1 : 0;
            }
            EXPECT_EQ (changed, 0);
            EXPECT_GT (shown, 0);
            // Only the long title at scale 1 is written out, clipped to the track data area.
            if (scale == 1.0f && juce::String (name).startsWith ("A Much"))
                writeSnapshot (named.getClippedImage ({ 900, 0, 300, 90 }), "track-title-long");
        }
}

TEST_F (TrackData, TitleArtistAndLengthComeFromTheFile)
{
    // An untagged file shows its file name as the title; a file with only an artist tag shows an
    // empty title.
    const struct
    {
        const char* file;
        const char* artist;
        const char* title;
        const char* shownTitle;
    } cases[] = {
        { "untagged.wav", "", "", "untagged.wav" },
        { "artist-only.wav", "Some Band", "", "" },
        { "both.wav", "Some Band", "A Song", "A Song" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        loadAndWait (2, writeTaggedFile (c.file, 65.0, c.artist, c.title));
        setParameter ("Global", 4, 2.0);
        root().timerCallback (0);
        EXPECT_EQ (trackData().getTitleLabel().getText(), c.shownTitle);
        EXPECT_EQ (trackData().getTitleLabel().getTooltip(), c.shownTitle);
        EXPECT_EQ (trackData().getArtistLabel().getText(), c.artist);
        // 65 seconds is shown as "1m 05s" in every case.
        EXPECT_EQ (trackData().getLengthLabel().getText(), "1m 05s");
    }
}

TEST_F (TrackData, ASyncTrackShowsItsSyncCueWhileTheHostIsStopped)
{
    loadAndWait (1, writeTaggedFile ("sync.wav", 5.0, "", ""));
    setParameter ("Global", 4, 1.0);
    // The cue is 144000 frames, which is 3 s at 48 kHz.
    setParameter ("Track1", 14, 48000.0 * 3);
    // In mode 2.0 a stopped host shows the cue, "0m 03s"; in mode 0.0 it shows "0m 00s".
    for (const auto& [mode, expected] : { std::pair { 2.0, "0m 03s" }, std::pair { 0.0, "0m 00s" } })
    {
        SCOPED_TRACE (mode);
        setParameter ("Track1", 0, mode);
        root().timerCallback (0);
        EXPECT_FALSE (model().isHostPlaying());
        EXPECT_EQ (trackData().getPositionLabel().getText(), expected);
    }
}

TEST_F (TrackData, ASyncTrackShowsTheSlotsPositionWhileTheHostPlays)
{
    loadAndWait (1, writeTaggedFile ("playing.wav", 5.0, "", ""));
    setParameter ("Global", 4, 1.0);
    setParameter ("Track1", 0, 2.0);
    setParameter ("Track1", 14, 48000.0 * 3);

    std::vector<float> silence (480);
    const float* inputs[] = { silence.data(), silence.data() };
    std::vector<float> left (480), right (480);
    float* outputs[] = { left.data(), right.data() };
    juce::AudioPlayHead::PositionInfo playing;
    playing.setIsPlaying (true);
    playing.setTimeInSamples (0);
    // One block processed with isPlaying set is enough for the model to report that the host is
    // playing.
    model().processBlock (outputs, 2, inputs, 2, playing, 480);
    ASSERT_TRUE (model().isHostPlaying());

    // Somewhere other than the sync cue.
    model().getSlotTable().setPosition (1, 48000);
    // The expected text is built by the same formatter at 48000 Hz, so the test checks which
    // position is shown rather than how it is formatted.
    const auto slotText = korvix::formatMinutesSeconds (48000.0, model().getSlotTable().getPosition (1));
    ASSERT_NE (slotText, "0m 03s");
    root().timerCallback (0);
    EXPECT_EQ (trackData().getPositionLabel().getText(), slotText) << slotText;
}

TEST_F (TrackData, OnlyItsOwnTracksEventsOfTheListedKindsRefreshIt)
{
    setParameter ("Global", 4, 5.0);
    root().timerCallback (0);
    loadAndWait (5, writeTaggedFile ("late.wav", 1.0, "", ""));
    // Only events for track 5 of kinds 1, 2, 5 and 6 refresh the labels; an event for another
    // track, or one of kind 3, leaves them as they were.
    const struct
    {
        int track, kind;
        bool refreshes;
    } events[] = {
        { 6, 1, false },
        { 5, 3, false },
        { 5, 1, true },
        { 5, 2, true },
        { 5, 5, true },
        { 5, 6, true },
    };
    for (const auto& e : events)
    {
        SCOPED_TRACE (testing::Message() << "track " << e.track << " kind " << e.kind);
        // A marker only a refresh replaces.
        trackData().getTitleLabel().setText ("stale", juce::dontSendNotification);
        // The event is passed straight to the controller, so the result does not depend on how
        // events are delivered.
        trackData().handleEvent (korvix::EventSampleManager (e.kind, e.track));
        EXPECT_EQ (trackData().getTitleLabel().getText(), e.refreshes ? "late.wav" : "stale");
    }
}
