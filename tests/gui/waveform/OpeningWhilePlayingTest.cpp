// Opening the editor only looks: while a reference plays, neither a first opening nor a reopening
// (a host that builds the editor anew each time) moves it, re-syncs it or sets a cue. An audio
// thread calls processBlock in real time; B plays a file whose samples name their own frames.

#include "common/PositionFile.h"
#include "gui/GuiHarness.h"
#include "gui/RealTimeFeeder.h"

#include "core/CallbackParameters.h"
#include "core/Constants.h"
#include "core/Korvidan.h"
#include "tracks/SampleManager.h"
#include "ui/WorkspaceController.h"
#include "ui/waveform/WaveformController.h"

namespace korvix::gui
{

namespace opening_while_playing_test
{
using namespace korvix::test;
using CP = korvix::CallbackParameters;
constexpr double cueFrame = 48000.0;

struct PlayingCase
{
    const char* name;
    int mode;
    bool hostPlaying;
};

class OpeningWhilePlaying : public EditorFixture, public ::testing::WithParamInterface<PlayingCase>
{
protected:
    OpeningWhilePlaying()
    {
        positionFile = writePositionFile (temp.folder.getChildFile ("Position.wav"), 30 * 48000);
        feeder = std::make_unique<RealTimeFeeder> (processor(), -14.0);
    }

    ~OpeningWhilePlaying() override
    {
        editor.reset();
        feeder.reset();
    }

    void setTrack (int index, double value) { setParameter (korvix::trackScopeName (0), index, value); }
    double trackValue (int index) { return getParameter (korvix::trackScopeName (0), index); }

    void loadReference()
    {
        model().getSampleManager().addSample (0, positionFile.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (0); }, 20000));
    }

    // B's output while the editor opens, and for a while after, as the opening's notices that
    // come later (the mode selector's write-back) arrive.
    RealTimeFeeder::Capture captureAnOpening()
    {
        feeder->beginCapture (1.5);
        editor = openEditor();
        RealTimeFeeder::Capture heard;
        EXPECT_TRUE (feeder->collect (heard));
        return heard;
    }

    TempFolder temp;
    juce::File positionFile;
    std::unique_ptr<RealTimeFeeder> feeder;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};
} // namespace opening_while_playing_test

using namespace opening_while_playing_test;

// Cue 1 set and selected, B heard: the host plays (or, in Manual, the track's own Play is on with
// the host stopped). B plays on across every opening without a jump back to the cue or a silent
// re-sync.
TEST_P (OpeningWhilePlaying, LeavesTheReferencePlayingWhereItIs)
{
    const auto& c = GetParam();
    loadReference();
    setTrack (CP::trackSync, c.mode);
    setTrack (CP::cue1Frame, cueFrame);
    setTrack (CP::cue1Active, 1.0);
    setTrack (CP::selectedCue, 0.0);
    setTrack (CP::trackTransport, c.mode == 3 ? 1.0 : 0.0);
    setParameter (globalSection, CP::abSwitch, 1.0);
    feeder->setToneOn (false);
    feeder->setPlaying (c.hostPlaying);
    feeder->start();
    feeder->runFor (2.0); // past the cue and the A/B crossfade

    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        const auto heard = captureAnOpening();
        EXPECT_TRUE (playsConsecutiveFrames (heard.left.data(), heard.right.data(), 0, heard.size()));
        const auto first = fileFrameOf (heard.left.front(), heard.right.front());
        EXPECT_TRUE (first && *first > (int64_t) cueFrame) << "B did not play past the cue before the opening";
        if (c.mode != 2)
            EXPECT_TRUE (editor->getContent().getWorkspaceController().getWaveform().getCueButton (0).isActive()) << "cue 1 shown as selected";

        editor.reset();
        feeder->runFor (0.5);
    }
    EXPECT_EQ (trackValue (CP::cue1Frame), cueFrame);
}

INSTANTIATE_TEST_SUITE_P (Modes, OpeningWhilePlaying,
                          ::testing::Values (PlayingCase { "Latch", 0, true }, PlayingCase { "Cue", 1, true },
                                             PlayingCase { "Sync", 2, true }, PlayingCase { "ManualHostPlaying", 3, true },
                                             PlayingCase { "ManualHostStopped", 3, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A cue the user never set stays unset: cue 2 set, cue 1 selected but not set, the host stopped
// (B silent) or playing.
TEST_F (OpeningWhilePlaying, SetsNoCueTheUserDidNotSet)
{
    loadReference();
    setTrack (CP::cue1Frame + 1, 2.0 * cueFrame);
    setTrack (CP::cue1Active + 1, 1.0);
    setTrack (CP::selectedCue, 0.0);
    setParameter (globalSection, CP::abSwitch, 1.0);
    feeder->start();

    for (const bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "the host playing" : "the host stopped");
        feeder->setPlaying (playing);
        feeder->runFor (1.0);
        for (int opening = 1; opening <= 2; ++opening)
        {
            editor = openEditor();
            pump (300);
            editor.reset();
            pump (20);
            EXPECT_EQ (trackValue (CP::cue1Active), 0.0) << "opening " << opening;
            EXPECT_EQ (trackValue (CP::cue1Frame), 0.0) << "opening " << opening;
        }
    }
}

} // namespace korvix::gui
