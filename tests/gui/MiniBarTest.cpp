/*
 * Drives the editor's mini bar through a real processor and editor, covering dot clicks, hover
 * previews, mini-mode visibility and cue buttons. Each case is checked through the parameters
 * written and the toggle, active and visibility state of the bar's widgets. Each test sets any
 * parameters it needs at opening, then opens the editor with open() and loads short silent files
 * through the sample manager with load(). Parameter changes made directly reach the widgets after
 * flush(), which runs the editor's timer and then pumps messages. Several tests set the global
 * settings they changed back at the end so later tests start from them.
 */
#include "gui/CountingLoudnessEngines.h"
#include "gui/GuiHarness.h"

#include "analysis/Analyzer.h"
#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/MiniController.h"

#include <gtest/gtest.h>

using namespace korvix::gui;

namespace mini_bar_test
{
// A short stereo file, with a RIFF title when one is given.
juce::File writeMiniFile (const juce::File& file, const juce::String& title)
{
    // Without a title the tags stay empty, so the file carries no title and the label test expects
    // the file name to be shown instead.
    juce::StringPairArray tags;
    if (title.isNotEmpty())
        tags.set (juce::WavAudioFormat::riffInfoTitle, title);
    juce::WavAudioFormat format;
    // 48 kHz, two channels, 16 bits; the writer takes ownership of the output stream, and
    // destroying it at return finishes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, tags, 0));
    // One second of silence: 48000 frames at 48 kHz on each of the two channels.
    juce::AudioBuffer<float> block (2, 48000);
    block.clear();
    writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    return file;
}

// Calls the button's mouse handlers directly with a left-button event, so no real mouse and no
// desktop window are needed.
void clickCue (korvix::CueButton& button)
{
    const auto left = mouseEventAt (button, juce::ModifierKeys::leftButtonModifier);
    button.mouseDown (left);
    button.mouseUp (left);
}
} // namespace mini_bar_test

// Holds the editor under test and a temp folder for the written files; the processor, model and
// parameter helpers come from EditorFixture.
class MiniBar : public EditorFixture
{
protected:
    // Each call makes a new editor, and the reassignment destroys the previous one, so parameters
    // set before a call are what the new editor starts from.
    void open() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::MiniController& mini() { return root().getMiniController(); }

    void flush()
    {
        // Runs the root component's timer with id 0 once instead of waiting for it, then pumps so
        // anything it posts is handled.
        root().timerCallback (0);
        pump (20);
    }

    void load (int track, const juce::File& file)
    {
        // addSample must return 0 for an accepted file; an ASSERT failing in this void helper
        // leaves only this function, not the test.
        ASSERT_EQ (model().getSampleManager().addSample (track, file.getFullPathName()), 0);
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (track); }));
        // Waits until the track reports ready, then pumps 50 more times so the editor sees the
        // load.
        pump (50);
    }

    void feedOneBlock()
    {
        std::vector<float> in (256), outLeft (256), outRight (256);
        const float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        // One 256-frame block of silence with a default play-head position, so the audio side
        // takes up any pending request.
        model().processBlock (outputs, 2, inputs, 2, juce::AudioPlayHead::PositionInfo(), 256);
    }

    // Shown in the editor, which the tests keep off the desktop.
    static bool shownInEditor (const juce::Component& c)
    {
        return c.isVisible() && c.getParentComponent() != nullptr;
    }

    // One entry per dot, true when its toggle is on.
    std::vector<bool> litDots()
    {
        std::vector<bool> lit;
        for (int t = 0; t < korvix::MiniController::numDots; ++t)
            lit.push_back (mini().getDot (t).getToggleState());
        return lit;
    }

    // The dot pattern with only the given track lit, to compare against litDots().
    static std::vector<bool> only (int track)
    {
        std::vector<bool> lit (korvix::MiniController::numDots, false);
        lit[(size_t) track] = true;
        return lit;
    }

    // Active state of cue buttons 0 to 3; button 4 is left out because the visibility test expects
    // it never shown.
    std::vector<bool> litCues()
    {
        std::vector<bool> lit;
        for (int c = 0; c < 4; ++c)
            lit.push_back (mini().getCueButton (c).isActive());
        return lit;
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    TempFolder temp;
};

// Two clicks on dot 0 with Global 4, which these tests use as the selected track, at 0: Global 0
// goes to 1.0 and then back to 0.0, while Global 4 stays 0, Track0 parameter 1 stays 1.0 and only
// dot 0 is lit each time.
TEST_F (MiniBar, TheSelectedTracksDotSwitchesStreamsAndKeepsItsTransportOn)
{
    open();
    for (const double ab : { 1.0, 0.0 })
    {
        mini().getDot (0).triggerClick();
        pump (30);
        EXPECT_EQ (getParameter ("Global", 0), ab);
        EXPECT_EQ (getParameter ("Global", 4), 0.0);
        EXPECT_EQ (getParameter ("Track0", 1), 1.0);
        EXPECT_EQ (litDots(), only (0));
    }
}

TEST_F (MiniBar, AnotherTracksDotSelectsItForStreamBAndResetsTheAnalysisWhenAsked)
{
    // Once with the reset preference (Preferences 4) off and once with it on; each pass opens a
    // fresh editor because the preference is set before open().
    for (const bool reset : { false, true })
    {
        SCOPED_TRACE (reset);
        setParameter ("Preferences", 4, reset ? 1.0 : 0.0);
        // Track 2 is selected and Global 0 is 0 before the click, so a click on dot 6 has to write
        // both.
        setParameter ("Global", 4, 2.0);
        setParameter ("Global", 0, 0.0);
        open();
        // Counts resets of the loudness engines during this pass.
        CountingLoudnessEngines engines (model());
        model().updateAnalysis();
        feedOneBlock(); // takes any request from before
        // Baseline taken after the first block, so only restarts caused by the click are counted.
        const int restarts = model().getAnalyzer().getAnalysisResetCount();
        // The writes the click makes itself, not the model's answers told at a flush.
        root().stopTimer (0);
        RecordingListener writes;
        root().addListener ({ "Global", 4 }, &writes);
        root().addListener ({ "Global", 0 }, &writes);
        // Cleared so the count below starts at the click.
        writes.calls.clear();

        mini().getDot (6).triggerClick();
        pump (30);
        // Exactly two writes, in order: Global 4 receives 6, then Global 0 receives 1.
        ASSERT_EQ (writes.calls.size(), 2u);
        EXPECT_EQ (writes.calls[0].address.index, 4);
        EXPECT_EQ (writes.calls[0].value, 6.0);
        EXPECT_EQ (writes.calls[1].address.index, 0);
        EXPECT_EQ (writes.calls[1].value, 1.0);
        EXPECT_EQ (litDots(), only (6));
        EXPECT_EQ (getParameter ("Track6", 1), 1.0);
        feedOneBlock();
        // The analyzer restarts one more time only when the preference is on, and the restart
        // shows after one more block has run.
        EXPECT_EQ (model().getAnalyzer().getAnalysisResetCount(), restarts + (reset ? 1 : 0));
        // Engines 0 and 1 are each expected to have been reset exactly when the preference is on.
        EXPECT_EQ (engines.resets (0) > 0, reset);
        EXPECT_EQ (engines.resets (1) > 0, reset);

        root().removeListener ({ "Global", 4 }, &writes);
        root().removeListener ({ "Global", 0 }, &writes);
        // Destroyed before the next pass, which opens its own editor after changing the
        // preference.
        editor.reset();
    }
    // Sets the preference back to off for later tests.
    setParameter ("Preferences", 4, 0.0);
}

// An untagged file is named by its file name and a tagged one by its RIFF title; hovering previews
// a dot's track, and an empty track gives blank text.
TEST_F (MiniBar, TheLabelNamesTheTrackAndPreviewsTheHoveredOne)
{
    open();
    load (0, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("song.wav"), {}));
    EXPECT_EQ (mini().getTrackNameLabel().getText(), "song.wav");
    load (1, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("tagged.wav"), "A Title"));
    // Selects track 1; the flush lets the label follow the selection.
    setParameter ("Global", 4, 1.0);
    flush();
    EXPECT_EQ (mini().getTrackNameLabel().getText(), "A Title");

    // An event taken from dot 9, whose track is empty, and moved to (5, 5); entering with it
    // blanks the label, and leaving brings back the selected track's title.
    const auto none = mouseEventAt (mini().getDot (9), {});
    mini().mouseEnter (none.withNewPosition (juce::Point<float> (5.0f, 5.0f)));
    EXPECT_TRUE (mini().getTrackNameLabel().getText().isEmpty());
    mini().mouseExit (none);
    EXPECT_EQ (mini().getTrackNameLabel().getText(), "A Title");
    mini().mouseEnter (mouseEventAt (mini().getDot (0), {}));
    EXPECT_EQ (mini().getTrackNameLabel().getText(), "song.wav");
    mini().mouseExit (mouseEventAt (mini().getDot (0), {}));

    // Loads and removals on any track refresh the name and the dots.
    mini().getDot (7).setToggleState (true, juce::dontSendNotification);
    // Dot 7 was lit by hand without notification, so the expected pattern shows the dots were
    // worked out again; track 1 stays selected after its removal, so dot 1 stays lit.
    model().getSampleManager().removeSample (1);
    ASSERT_TRUE (pumpUntil ([&] { return mini().getTrackNameLabel().getText().isEmpty(); }));
    EXPECT_EQ (litDots(), only (1));
    mini().getDot (7).setToggleState (true, juce::dontSendNotification);
    // A load on track 12, which is not selected, also recomputes the dots: dot 7, lit again by
    // hand, goes dark.
    load (12, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("other.wav"), {}));
    EXPECT_EQ (litDots(), only (1));
}

// Mini mode (Global 11) on, off, then on again: the name label shows in every state, the grid, the
// 16 dots and cue buttons 0 to 3 show only in mini mode, and cue button 4 shows in none.
TEST_F (MiniBar, OutsideMiniModeOnlyTheLabelShowsAndTheFifthCueButtonNever)
{
    open();
    for (const double miniMode : { 1.0, 0.0, 1.0 })
    {
        SCOPED_TRACE (miniMode);
        setParameter ("Global", 11, miniMode);
        flush();
        EXPECT_TRUE (shownInEditor (mini().getTrackNameLabel()));
        EXPECT_EQ (shownInEditor (mini().getTrackGrid()), miniMode != 0.0);
        for (int t = 0; t < 16; ++t)
            EXPECT_EQ (shownInEditor (mini().getDot (t)), miniMode != 0.0) << t;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ (shownInEditor (mini().getCueButton (c)), miniMode != 0.0) << c;
        EXPECT_FALSE (shownInEditor (mini().getCueButton (4)));
    }
    // Leaves mini mode off for later tests.
    setParameter ("Global", 11, 0.0);
}

TEST_F (MiniBar, CueButtonsJumpOrSetAndLightOnlyTheOneClicked)
{
    open();
    load (0, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("cues.wav"), {}));
    setParameter ("Global", 11, 1.0);
    flush();
    // Cue 1, then 2, then 1 again, so each later click must also turn off the button lit before
    // it.
    for (const int cue : { 1, 2, 1 })
    {
        SCOPED_TRACE (cue);
        mini_bar_test::clickCue (mini().getCueButton (cue));
        // For cue c the set flag is Track0 parameter 5 + c, for example 7 for cue 2; Track0
        // parameter 4 takes the index of the clicked cue.
        EXPECT_EQ (getParameter ("Track0", 5 + cue), 1.0) << "set at the play position";
        EXPECT_EQ (getParameter ("Track0", 4), cue);
        std::vector<bool> expected (4, false);
        expected[(size_t) cue] = true;
        EXPECT_EQ (litCues(), expected);
    }
    // Global 5 follows the last cue clicked, here 1.
    EXPECT_EQ (getParameter ("Global", 5), 1.0);

    // Changed elsewhere to a cue that is not set: all dark.
    setParameter ("Track0", 4, 3.0);
    flush();
    EXPECT_EQ (litCues(), std::vector<bool> (4, false));

    // An empty track: the global selection is written, no cue is set, every button dark.
    setParameter ("Global", 4, 9.0);
    flush();
    // With the selected track 9 empty, a click on cue 2 still writes 2 to Global 5, but Track9
    // parameter 7 (5 + 2) stays 0.
    mini_bar_test::clickCue (mini().getCueButton (2));
    EXPECT_EQ (getParameter ("Global", 5), 2.0);
    EXPECT_EQ (getParameter ("Track9", 7), 0.0);
    EXPECT_EQ (litCues(), std::vector<bool> (4, false));
}

// The cue state is set before open(): Track5 parameter 4 is 2 and cue 2's flag (parameter 7) is
// set, so the new editor lights cue 2 with no flush.
TEST_F (MiniBar, TheCueButtonsFollowTheTrackSelectedWhenTheEditorOpens)
{
    load (5, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("five.wav"), {}));
    setParameter ("Global", 4, 5.0);
    setParameter ("Track5", 7, 1.0); // "Cue 3 Active"
    setParameter ("Track5", 4, 2.0);
    open();
    EXPECT_EQ (litCues(), (std::vector<bool> { false, false, true, false }));
    // Clicking cue 0 acts on the selected track 5, not on track 0: Track5's parameter 4 becomes 0
    // and its parameter 5 is set, while Track0's parameter 5 stays 0.
    mini_bar_test::clickCue (mini().getCueButton (0));
    EXPECT_EQ (getParameter ("Track5", 4), 0.0);
    EXPECT_EQ (getParameter ("Track0", 4), 0.0);
    EXPECT_EQ (getParameter ("Track5", 5), 1.0);
    EXPECT_EQ (getParameter ("Track0", 5), 0.0);
}

// For each UI scale choice (Global 7), the editor's size must match the table, a snapshot is
// written, and the colours are sampled at the lit dot 1 and the dark dot 2.
TEST_F (MiniBar, MiniModeSnapshotsAtEveryScale)
{
    setParameter ("Global", 11, 1.0);
    setParameter ("Global", 4, 1.0);
    open();
    load (1, mini_bar_test::writeMiniFile (temp.folder.getChildFile ("snapshot.wav"), "Reference Mix"));
    // Expected editor sizes in the order of uiScaleCases; the loop indexes both arrays with i, so
    // they must keep the same length and order.
    const juce::Point<int> sizes[] = { { 216, 560 }, { 287, 746 }, { 359, 933 }, { 431, 1119 } };
    for (size_t i = 0; i < std::size (uiScaleCases); ++i)
    {
        const auto& s = uiScaleCases[i];
        SCOPED_TRACE (s.name);
        setParameter ("Global", 7, s.choice);
        flush();
        pump (100);
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), sizes[i]);
        // The editor's width over the root's width, so a root 216 wide in an editor 431 wide gives
        // 431 / 216, about 2.0.
        const float scale = editor->getWidth() / (float) root().getWidth();
        const auto image = snapshot (root(), scale);
        writeSnapshot (image, juce::String ("mini-mode-") + s.name);

        // The lit dot of track 1 and the dark one of track 2, at their centres.
        const auto dotCentre = [&] (int track) {
            // A dot's bounds are relative to its parent, so the parent's position is added to
            // place the centre in the root's coordinates.
            return mini().getDot (track).getBounds().toFloat().getCentre() + mini().getDot (track).getParentComponent()->getPosition().toFloat();
        };
        // A 2-by-2 area around each centre, scaled into the image, with a tolerance of 16 passed
        // on to areaContains.
        EXPECT_TRUE (areaContains (image, juce::Rectangle<float> (2.0f, 2.0f).withCentre (dotCentre (1)), juce::Colour (0xFFD18952), scale, 16));
        EXPECT_TRUE (areaContains (image, juce::Rectangle<float> (2.0f, 2.0f).withCentre (dotCentre (2)), juce::Colour (0xFF606571), scale, 16));
        // Dot 2 must not show the lit colour as well.
        EXPECT_FALSE (areaContains (image, juce::Rectangle<float> (2.0f, 2.0f).withCentre (dotCentre (2)), juce::Colour (0xFFD18952), scale, 16));
    }
    // Puts the scale choice back to 1 and turns mini mode off.
    setParameter ("Global", 7, 1.0);
    setParameter ("Global", 11, 0.0);
}
