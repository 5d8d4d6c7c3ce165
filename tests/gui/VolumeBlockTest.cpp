#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/LoudnessMatchController.h"
#include "ui/WorkspaceController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace korvix::gui;

namespace volume_block_test
{
// A 997 Hz stereo tone: at the same frequency, levels in dBFS differ as their loudness does.
float toneSample (double dbfs, int64_t frame)
{
    return (float) (std::pow (10.0, dbfs / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 997.0 * (double) frame / 48000.0));
}

struct MenuEntry
{
    juce::String text;
    bool ticked;
    int id;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            entries.push_back ({ it.getItem().text, it.getItem().isTicked, it.getItem().itemID });
    return entries;
}
} // namespace volume_block_test

class VolumeBlock : public EditorFixture
{
protected:
    VolumeBlock() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }
    ~VolumeBlock() override { juce::ModifierKeys::currentModifiers = {}; }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::LoudnessMatchController& block() { return root().getWorkspaceController().getLoudnessMatch(); }

    void loadReady (int track, const juce::File& file)
    {
        ASSERT_EQ (model().getSampleManager().addSample (track, file.getFullPathName()), 0);
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (track); }));
    }

    void clickMatch (bool rightButton)
    {
        juce::ModifierKeys::currentModifiers = rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                                           : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        block().matchClicked();
        juce::ModifierKeys::currentModifiers = {};
    }

    // Blocks of stream A at the level given, at the pace of real time; messages run between the
    // blocks. The blocks of the streamed reference asked for so far are read before the next
    // block: a loaded machine may hold the disk worker longer than a block, and the reference
    // would play gaps.
    void play (double seconds, double dbfs)
    {
        constexpr int frames = 480;
        std::vector<float> left (frames), right (frames), outLeft (frames), outRight (frames);
        const float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        auto due = std::chrono::steady_clock::now();
        for (int b = 0; b < (int) (seconds * 100.0); ++b, hostFrame += frames)
        {
            for (int i = 0; i < frames; ++i)
                left[(size_t) i] = right[(size_t) i] = volume_block_test::toneSample (dbfs, hostFrame + i);
            position.setTimeInSamples (hostFrame);
            model().processBlock (outputs, 2, inputs, 2, position, frames);
            auto& disk = model().getDiskTaskManager().getWorkerA();
            for (int i = 0; i < 2000 && disk.isThreadRunning() && disk.getReadCount() != disk.getWriteCount(); ++i)
                juce::Thread::sleep (1);
            due = std::max (due + std::chrono::milliseconds (10), std::chrono::steady_clock::now());
            std::this_thread::sleep_until (due);
            pump();
        }
    }

    // Before the editor, whose dialog client takes the service it finds.
    FakeDialogService dialogs;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    TempFolder temp;
    WavFixtures wavs { temp.folder };
    int64_t hostFrame = 0;
};

TEST_F (VolumeBlock, TheGainBoxFollowsTheSelectedTrack)
{
    setParameter ("Track5", 3, 4.5);
    setParameter ("Global", 4, 5.0);
    root().timerCallback (0);
    EXPECT_EQ (block().getGainScope(), "Track5");
    const auto& binding = block().getGainBox().getBinding();
    EXPECT_TRUE (binding.getAddress() == korvix::ParameterAddress ({ "Track5", 3 }));
    EXPECT_EQ (binding.getValue(), 4.5);
}

TEST_F (VolumeBlock, ALeftClickInLufsModeClampsTheStoredReferenceFirst)
{
    loadReady (0, wavs.stereo);
    setParameter ("Preferences", 10, 3.0);
    // A settings file may hold a reference outside the range.
    auto* preferences = model().getParameterManager().getValues ("Preferences");
    const double stored = preferences[9];
    preferences[9] = -30.0;
    model().getLoudnessManager().setTarget (-10.0f);
    clickMatch (false);
    EXPECT_EQ (model().getLoudnessManager().getTarget(), -24.0f);
    EXPECT_EQ (model().getLoudnessManager().getMatchMode(), 3);
    EXPECT_TRUE (block().isTimerRunning());
    preferences[9] = stored;
}

TEST_F (VolumeBlock, TheRightClickMenuTicksTheStoredModeAndStoresTheChosenOne)
{
    loadReady (0, wavs.stereo);
    setParameter ("Preferences", 9, -14.0);
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        setParameter ("Preferences", 10, mode);
        clickMatch (true);
        ASSERT_FALSE (dialogs.entries.empty());
        const auto& request = dialogs.entries.back().request;
        EXPECT_EQ (request.target.getComponent(), &block().getMatchClickArea());
        const auto entries = volume_block_test::entriesOf (request.menu);
        ASSERT_EQ (entries.size(), 5u);
        const char* texts[] = { "Match B to A", "Match A to B", "Match to Lowest Volume", "Match to LUFS (-14.0 LUFS)", "Reset Gains of A and B" };
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ (entries[i].text, texts[i]);
            EXPECT_EQ (entries[i].ticked, (int) i == mode) << entries[i].text;
        }
        dialogs.answer (dialogs.entries.size() - 1, 0); // dismissed
    }
    EXPECT_EQ (getParameter ("Preferences", 10), 3.0) << "a dismissed menu changes nothing";

    clickMatch (true);
    dialogs.answer (dialogs.entries.size() - 1, korvix::LoudnessMatchController::matchAToBItem);
    EXPECT_EQ (getParameter ("Preferences", 10), 1.0);
    EXPECT_EQ (model().getLoudnessManager().getMatchMode(), 1);
    setParameter ("Preferences", 10, 0.0);
}

TEST_F (VolumeBlock, ResetGainsZeroesTheTrackAndStreamAAndStartsNothing)
{
    loadReady (0, wavs.stereo);
    setParameter ("Track0", 3, 5.0);
    setParameter ("Global", 1, -3.0);
    clickMatch (true);
    dialogs.answer (dialogs.entries.size() - 1, korvix::LoudnessMatchController::resetGainsItem);
    EXPECT_EQ (getParameter ("Track0", 3), 0.0);
    EXPECT_EQ (getParameter ("Global", 1), 0.0);
    EXPECT_FALSE (block().isTimerRunning());
    play (0.05, -20.0);
    EXPECT_FALSE (model().getLoudnessManager().isMeasuring());
}

TEST_F (VolumeBlock, TheButtonBlinksWhileTheMeasurementRunsAndEndsOff)
{
    loadReady (0, wavs.stereo);
    setParameter ("Preferences", 10, 0.0);
    clickMatch (false);
    ASSERT_TRUE (block().isTimerRunning());
    play (0.05, -20.0);
    ASSERT_TRUE (model().getLoudnessManager().isMeasuring());
    // Each tick turns the light over, from wherever the running timer's own ticks during the
    // playing left it (how many came depends on the machine's load).
    auto& button = block().getMatchButton();
    for (int tick = 0; tick < 3; ++tick)
    {
        const bool lit = button.getToggleState();
        block().timerCallback();
        EXPECT_NE (button.getToggleState(), lit) << tick;
    }
    play (4.1, -20.0);
    ASSERT_FALSE (model().getLoudnessManager().isMeasuring());
    block().timerCallback();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (block().isTimerRunning());
}

TEST_F (VolumeBlock, TheMatchParameterStartsTheBlinkOnlyWithAReadyTrack)
{
    for (const bool ready : { false, true })
    {
        SCOPED_TRACE (ready);
        if (ready)
            loadReady (0, wavs.stereo);
        setParameter ("Global", 12, 0.0);
        root().timerCallback (0);
        setParameter ("Global", 12, 1.0);
        root().timerCallback (0);
        EXPECT_EQ (block().isTimerRunning(), ready);
        clickMatch (false);
        EXPECT_EQ (block().isTimerRunning(), ready) << "nor does a click";
    }
}

TEST_F (VolumeBlock, AMatchBringsThePlayingReferenceToTheMixsLoudness)
{
    // B: the mix's tone 6 dB lower, played in Manual mode whatever the host does.
    const auto reference = temp.folder.getChildFile ("reference.wav");
    ASSERT_TRUE (WavFixtures::write (reference, 2, 48000.0, 48000 * 8, 24,
                                     [] (int, int f) { return volume_block_test::toneSample (-20.0, f); }));
    loadReady (0, reference);
    setParameter ("Track0", 0, 3.0);
    setParameter ("Track0", 1, 1.0);
    setParameter ("Preferences", 10, 0.0);
    model().updateAnalysis();

    // Without and then with a stretch where the disk falls behind: the worker stops taking
    // requests for half a second, so the reference plays at least a block of silence. A match
    // over that gap would read B too quiet; it measures again once the stream is whole.
    for (const bool gap : { false, true })
    {
        SCOPED_TRACE (gap ? "the disk fell behind" : "the stream kept up");
        setParameter ("Track0", 3, 0.0);
        play (0.3, -14.0);

        clickMatch (false);
        play (1.0, -14.0);
        if (gap)
        {
            auto& disk = model().getDiskTaskManager().getWorkerA();
            disk.stop();
            play (0.5, -14.0);
            disk.startThread (juce::Thread::Priority::high);
        }
        // The result comes with the first block after four seconds of whole measurement.
        for (int i = 0; i < 100 && (model().getLoudnessManager().isMeasuring() || getParameter ("Track0", 3) == 0.0); ++i)
            play (0.1, -14.0);
        ASSERT_FALSE (model().getLoudnessManager().isMeasuring());
        // Same tone, 6.02 dB apart: the gain that makes B measure as A does.
        EXPECT_NEAR (getParameter ("Track0", 3), 20.0 * std::log10 (2.0), 0.1);
        EXPECT_EQ (getParameter ("Global", 1), 0.0);
    }
}

TEST_F (VolumeBlock, SnapshotsOfThePlaybackPagesLowerAreaAtEveryScale)
{
    loadReady (0, wavs.stereo);
    setParameter ("Global", 3, 0.0);
    for (const auto& s : uiScaleCases)
    {
        setParameter ("Global", 7, s.choice);
        root().timerCallback (0);
        pump (50);
        const float scale = editor->getWidth() / (float) root().getWidth();
        const auto image = snapshot (root(), scale);
        writeSnapshot (image, juce::String ("playback-lower-") + s.name);
        // "VOLUME" in the text colour somewhere in its label.
        EXPECT_TRUE (areaContains (image, { 287.0f + 53.0f, 515.0f, 133.0f, 24.0f }, juce::Colour (0xFFAEB7CA), scale, 40));
    }
}
