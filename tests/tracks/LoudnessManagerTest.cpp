/*
 * Drives the loudness manager from the test thread, which acts as both audio thread and message
 * thread. A Fixture wires the manager to the two stream engines of an analyzer and records the
 * offsets handed to its handler and the notices it shows. Calls follow the order the manager
 * needs: start, then a tick per block, then one answer from each engine as finished, failed or
 * cancelled. Notices and logged errors appear only once the message loop is pumped with pumpFor or
 * pumpUntilThenSettle. The tests cover the pure offset rule, the target clamp, the four-second
 * window, failures, handler errors and an end-to-end match of two tones.
 */
#include <gtest/gtest.h>

#include "analysis/Analyzer.h"
#include "common/EngineTestSupport.h"
#include "common/LogCapture.h"
#include "core/Audio.h"
#include "tracks/LoudnessManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's internal dispatcher, declared so the tests can run pending messages themselves. With true
// it returns false instead of waiting when nothing is queued, which ends the draining loop in
// pumpFor.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using korvix::LoudnessManager;

namespace
{
// The last pair of offsets the handler received, A then B, and how many times it has been called.
struct Offsets
{
    float a = 0.0f, b = 0.0f;
    int calls = 0;
};

// Runs the message loop (the manager's notice timer included) for a while.
void pumpFor (int milliseconds)
{
    // Alternates between draining every queued message and sleeping 5 ms until the time has
    // passed.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

// The notice timer polls every 100 ms, but on a loaded machine its callback may come much
// later: what it should show is waited for (ten seconds at most), then a further 250 ms of the
// message loop shows whether anything comes twice.
template <typename Condition>
void pumpUntilThenSettle (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpFor (5);
    pumpFor (250);
}

// A manager on the two engines of an analyzer, with a recording handler and notice display.
struct Fixture
{
    // The engines must exist before the manager gets them. The handler overwrites the offsets and
    // counts the call, and the display appends each notice text.
    explicit Fixture (double rate = 48000.0) : analyzer (rate), manager (rate)
    {
        analyzer.createStreamEngines();
        const auto& engines = analyzer.getStreamEngines();
        manager.setEngines ({ engines.begin(), engines.end() });
        manager.setHandler ([this] (float a, float b) { offsets = { a, b, offsets.calls + 1 }; });
        manager.setNoticeDisplay ([this] (const juce::String& text) { notices.add (text); });
    }

    // Engine 0 answers for stream A and engine 1 for stream B, as the offsets in the tests below
    // show.
    zanalysis::IAnalysisStream* engine (int i) { return analyzer.getStreamEngines()[(size_t) i]; }

    korvix::Analyzer analyzer;
    LoudnessManager manager;
    Offsets offsets;
    juce::StringArray notices;
};
} // namespace

TEST (LoudnessManager, OffsetsOfEveryMode)
{
    struct Case
    {
        int mode;
        double a, b;
        float target, offsetA, offsetB;
    };
    // matchBToA moves B to A's level (-16 to -12 is +4), and matchAToB moves A to B's.
    // matchToLowest brings only the louder stream down to the quieter one (-9.5 to -20 is -10.5).
    // matchToTarget moves each stream to the target (-10 to -14 is -4, -20 to -14 is +6). The
    // unknown modes 4 and -1 give no change.
    const Case cases[] = {
        { LoudnessManager::matchBToA, -12.0, -16.0, -14.0f, 0.0f, 4.0f },
        { LoudnessManager::matchAToB, -12.0, -16.0, -14.0f, -4.0f, 0.0f },
        { LoudnessManager::matchToLowest, -12.0, -16.0, -14.0f, -4.0f, 0.0f },
        { LoudnessManager::matchToLowest, -20.0, -9.5, -14.0f, 0.0f, -10.5f },
        { LoudnessManager::matchToTarget, -10.0, -20.0, -14.0f, -4.0f, 6.0f },
        { LoudnessManager::matchToTarget, -10.0, -20.0, -24.0f, -14.0f, -4.0f },
        { 4, -10.0, -20.0, -14.0f, 0.0f, 0.0f },
        { -1, -10.0, -20.0, -14.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto [a, b] = LoudnessManager::offsetsFor (c.mode, c.a, c.b, c.target);
        EXPECT_FLOAT_EQ (a, c.offsetA) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (b, c.offsetB) << "mode " << c.mode;
    }
}

TEST (LoudnessManager, TargetStaysWithinMinus24And0)
{
    // A new manager's target is -14.
    LoudnessManager manager (44100.0);
    EXPECT_EQ (manager.getTarget(), -14.0f);
    manager.setTarget (-30.0f);
    EXPECT_EQ (manager.getTarget(), -24.0f);
    manager.setTarget (3.0f);
    EXPECT_EQ (manager.getTarget(), 0.0f);
    manager.setTarget (-18.5f);
    EXPECT_EQ (manager.getTarget(), -18.5f);
    // NaN is ignored, and the previous target stays.
    manager.setTarget (std::nanf (""));
    EXPECT_EQ (manager.getTarget(), -18.5f);
}

TEST (LoudnessManager, FinishIsAskedForAfterFourSecondsOfBlocks)
{
    // The block whose tick starts the measurement counts as the first.
    for (auto [rate, finishBlock] : { std::pair { 48000.0, 375 }, std::pair { 44100.0, 345 } })
    {
        // Four seconds in 512-frame blocks: 4 × 48000 / 512 = 375 blocks. At 44.1 kHz, 4 × 44100 /
        // 512 = 344.5, so the 345th block finishes.
        Fixture f (rate);
        // Engine 1's own loudness matcher, used to check that it is measuring while the manager
        // counts.
        auto& matcher = static_cast<zanalysis::CAnalysisStreamEngine*> (f.engine (1))->getLoudnessMatcher();
        f.manager.start (LoudnessManager::matchBToA);
        EXPECT_FALSE (f.manager.isMeasuring()) << "starts at the next block";

        for (int block = 1; block < finishBlock; ++block)
        {
            f.manager.tick (512);
            ASSERT_TRUE (f.manager.isMeasuring()) << rate << " Hz, block " << block;
        }
        EXPECT_TRUE (matcher.isMeasuring());
        // The finishing tick ends the manager's measuring state without calling the handler.
        f.manager.tick (512);
        EXPECT_FALSE (f.manager.isMeasuring()) << rate << " Hz, block " << finishBlock;
        EXPECT_EQ (f.offsets.calls, 0) << "the answers come from the engines' matchers";
    }
}

TEST (LoudnessManager, ARestartMeasuresFourSecondsAgainAndComesTooLateAfterTheCountdown)
{
    Fixture f;
    f.manager.start (LoudnessManager::matchBToA);
    // 200 blocks, just over two seconds, into the first measurement.
    for (int block = 0; block < 200; ++block)
        f.manager.tick (512);
    f.manager.restartMeasurement();

    // The next block starts it again: 375 blocks of 512 frames from there.
    for (int block = 1; block < 375; ++block)
    {
        f.manager.tick (512);
        ASSERT_TRUE (f.manager.isMeasuring()) << "block " << block;
    }
    f.manager.tick (512);
    EXPECT_FALSE (f.manager.isMeasuring());

    // Once the countdown is over the gates take nothing more: nothing starts again.
    f.manager.restartMeasurement();
    f.manager.tick (512);
    EXPECT_FALSE (f.manager.isMeasuring());
}

TEST (LoudnessManager, BothAnswersCallTheHandlerOnceWithTheModesOffsets)
{
    Fixture f;
    f.manager.start (LoudnessManager::matchBToA);
    f.manager.tick (512);

    // The first answer ends the measuring state, but offsets need both answers. Answers may come
    // in either order, and here B answers first.
    f.manager.measurementFinished (f.engine (1), -16.0);
    EXPECT_EQ (f.offsets.calls, 0);
    EXPECT_FALSE (f.manager.isMeasuring());
    f.manager.measurementFinished (f.engine (0), -12.0);
    EXPECT_EQ (f.offsets.calls, 1);
    EXPECT_EQ (f.offsets.a, 0.0f);
    // With A at -12 and B at -16, matchBToA raises B by 4.
    EXPECT_EQ (f.offsets.b, 4.0f);

    // The target mode uses the target set before the start.
    f.manager.setTarget (-14.0f);
    f.manager.start (LoudnessManager::matchToTarget);
    f.manager.tick (512);
    f.manager.measurementFinished (f.engine (0), -10.0);
    f.manager.measurementFinished (f.engine (1), -20.0);
    EXPECT_EQ (f.offsets.calls, 2);
    EXPECT_EQ (f.offsets.a, -4.0f);
    EXPECT_EQ (f.offsets.b, 6.0f);

    // A successful match shows no notice, even after the message loop has run.
    pumpFor (250);
    EXPECT_TRUE (f.notices.isEmpty()) << f.notices.joinIntoString ("|");
}

TEST (LoudnessManager, FailedOrCancelledMatchesApplyNothingAndTellTheUser)
{
    enum Answer
    {
        finished,
        failed,
        cancelled
    };
    struct Case
    {
        std::vector<Answer> answers;
        const char* notice;
    };
    // Any failure shows Matching Failed. A cancellation as the second answer shows Matching
    // Cancelled, but as the first answer, followed by a finished one, the result is Matching
    // Failed.
    const Case cases[] = {
        { { failed, finished }, "Matching Failed" },
        { { finished, failed }, "Matching Failed" },
        { { failed, failed }, "Matching Failed" },
        { { finished, cancelled }, "Matching Cancelled" },
        { { cancelled, finished }, "Matching Failed" },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.manager.start (LoudnessManager::matchToLowest);
        f.manager.tick (512);
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            auto* engine = f.engine ((int) i);
            switch (c.answers[i])
            {
                case finished: f.manager.measurementFinished (engine, -20.0); break;
                case failed: f.manager.measurementFailed (engine); break;
                case cancelled: f.manager.measurementCancelled (engine); break;
            }
        }
        EXPECT_EQ (f.offsets.calls, 0);
        EXPECT_FALSE (f.manager.isMeasuring());
        EXPECT_TRUE (f.notices.isEmpty()) << "shown by the message thread, never by the answering thread";

        // Exactly one notice arrives, and only after the message loop has run.
        pumpUntilThenSettle ([&] { return ! f.notices.isEmpty(); });
        EXPECT_EQ (f.notices, juce::StringArray (c.notice));

        // A new start arms the manager again.
        f.manager.start (LoudnessManager::matchBToA);
        f.manager.tick (512);
        f.manager.measurementFinished (f.engine (0), -20.0);
        // matchBToA from -23.5 to -20 raises B by 3.5.
        f.manager.measurementFinished (f.engine (1), -23.5);
        EXPECT_EQ (f.offsets.calls, 1);
        EXPECT_EQ (f.offsets.b, 3.5f);
    }
}

TEST (LoudnessManager, WithoutAScreenTheNoticeGoesToTheLog)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is attached: the notice would open a real message box";

    // Captures log lines for the whole test. The check runs after the manager and analyzer are
    // destroyed at the end of the inner block.
    korvix::test::LogCapture capture;
    {
        // The default display, as in the plug-in; it crashed laying out a message box.
        korvix::Analyzer analyzer (48000.0);
        analyzer.createStreamEngines();
        // No notice display is set, so the manager's default one is used. With no primary display,
        // the notice must reach the log prefixed by the feature name.
        LoudnessManager manager (48000.0);
        const auto& engines = analyzer.getStreamEngines();
        manager.setEngines ({ engines.begin(), engines.end() });
        manager.start (LoudnessManager::matchToLowest);
        manager.tick (512);
        manager.measurementFailed (engines[0]);
        manager.measurementFailed (engines[1]);
        pumpUntilThenSettle ([&] { return ! capture.lines().isEmpty(); });
    }

    EXPECT_TRUE (capture.lines().contains ("Loudness Matching: Matching Failed")) << capture.lines().joinIntoString ("|");
}

TEST (LoudnessManager, AHandlersErrorIsLoggedLater)
{
    Fixture f;
    // A handler that throws: measurementFinished must not pass the exception on, and its message
    // is logged only once the message loop runs.
    f.manager.setHandler ([] (float, float) { throw std::runtime_error ("gain refused"); });
    f.manager.start (LoudnessManager::matchBToA);
    f.manager.tick (512);

    korvix::test::LogCapture log;
    // Standard error is captured from here to the end of the test, to show that nothing is written
    // to it.
    testing::internal::CaptureStderr();
    f.manager.measurementFinished (f.engine (0), -20.0);
    f.manager.measurementFinished (f.engine (1), -20.0);
    EXPECT_TRUE (log.lines().isEmpty()) << "logged on the audio thread";

    pumpUntilThenSettle ([&] { return ! log.lines().isEmpty(); });
    EXPECT_EQ (log.lines(), juce::StringArray ({ "gain refused" }));
    EXPECT_TRUE (f.notices.isEmpty());

    log.clear();
    // An empty handler throws std::bad_function_call when called, which is logged as
    // "bad_function_call".
    f.manager.setHandler (nullptr);
    f.manager.start (LoudnessManager::matchBToA);
    f.manager.tick (512);
    f.manager.measurementFinished (f.engine (0), -20.0);
    f.manager.measurementFinished (f.engine (1), -20.0);
    pumpUntilThenSettle ([&] { return ! log.lines().isEmpty(); });
    EXPECT_EQ (log.lines(), juce::StringArray ({ "bad_function_call" }));
    // Nothing to a standard stream: a host that loads the plug-in with RTLD_DEEPBIND crashes at
    // a write to std::cerr.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}

TEST (LoudnessManager, TwoTonesSixDecibelsApartAreMatchedThroughTheEngines)
{
    // Stream A a 1 kHz sine at -20 dBFS, stream B the same 6 dB lower, fed as the audio callback
    // feeds them; the engines' matchers answer on this thread.
    const double rate = 48000.0;
    // 480 frames is 10 ms at 48 kHz. The loop stops after 6 s (600 blocks), or as soon as the
    // handler is called.
    const int block = 480;
    Fixture f (rate);
    korvix::Audio a (1, block), b (1, block);
    enginetest::Tone toneA (rate, 1000.0, -20.0), toneB (rate, 1000.0, -26.0);

    f.manager.start (LoudnessManager::matchBToA);
    for (int n = 0; n < (int) (6.0 * rate) / block && f.offsets.calls == 0; ++n)
    {
        toneA.fill (a.getSamplePointer (0, 0), block);
        toneB.fill (b.getSamplePointer (0, 0), block);
        // Channel 0 is copied to channel 1, so each stream carries the same tone on both channels.
        std::copy_n (a.getSamplePointer (0, 0), block, a.getSamplePointer (1, 0));
        std::copy_n (b.getSamplePointer (0, 0), block, b.getSamplePointer (1, 0));
        // tick precedes processStreams in every block, so the measurement starts with this very
        // block.
        f.manager.tick (block);
        korvix::Audio* streams[] { &a, &b };
        f.analyzer.processStreams (streams, block);
    }

    ASSERT_EQ (f.offsets.calls, 1);
    EXPECT_EQ (f.offsets.a, 0.0f);
    // matchBToA leaves A alone and raises B by the 6 dB between the tones, within 0.05 dB of
    // measurement error.
    EXPECT_NEAR (f.offsets.b, 6.0f, 0.05f);
}
