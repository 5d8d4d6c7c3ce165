#pragma once

#include "analysis/ILoudnessMatchingMeasurementListener.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace zanalysis
{
class IAnalysisStream;
}

namespace korvix
{

// Runs one loudness match: both stream engines measure for four seconds of processed audio, then
// the gain offset of each stream goes to the handler (which adds them to the gain parameters).
//
// Threads: start, setTarget and resetLoudnessAnalysers run on the message thread or whichever
// thread changed a parameter (the audio thread included); tick and the measurement answers run
// on the audio thread. Every flag is a whole atomic value, nothing here locks or allocates after
// construction, and the failure notice is shown by a message-thread timer.
class LoudnessManager : public zanalysis::ILoudnessMatchingMeasurementListener,
                        private juce::Timer
{
public:
    enum Mode
    {
        matchBToA = 0,
        matchAToB = 1,
        matchToLowest = 2,
        matchToTarget = 3
    };

    static constexpr float lowestTarget = -24.0f;
    static constexpr float highestTarget = 0.0f;
    static constexpr double measuringSeconds = 4.0;

    using Handler = std::function<void (float offsetA, float offsetB)>;
    // Shows a notice text on the message thread; the default is a message box.
    using NoticeDisplay = std::function<void (const juce::String& text)>;

    explicit LoudnessManager (double sampleRate);
    ~LoudnessManager() override;

    // Once, before audio runs: registers the manager as each engine's measurement listener.
    void setEngines (const std::vector<zanalysis::IAnalysisStream*>& streamEngines);
    void setHandler (Handler newHandler);
    void setNoticeDisplay (NoticeDisplay display);

    // Arms a match; the next tick starts it. Callers set the target first for matchToTarget.
    void start (int mode) noexcept;
    // Clamped to -24..0 LUFS; a non-finite value changes nothing.
    void setTarget (float lufs) noexcept;
    float getTarget() const noexcept { return target.load(); }
    int getMatchMode() const noexcept { return matchMode.load(); }
    bool isMeasuring() const noexcept { return measuring.load(); }
    // While audio is stopped.
    void setSampleRate (double rate) noexcept { sampleRate = rate; }

    // Audio thread, once per block.
    void tick (int frameCount) noexcept;
    // Audio thread, after tick: a measurement still running starts again at the next tick, so
    // that a block the caller knows to be incomplete never enters a result.
    void restartMeasurement() noexcept;

    // Resets every engine's loudness analyser at once, on the calling thread.
    void resetLoudnessAnalysers();
    // Asks the next tick to do the same on the audio thread.
    void requestLoudnessAnalyserReset() noexcept { resetRequest.store (true); }

    // The offsets (A, B) in dB that a mode gives for two measured loudness values.
    static std::pair<float, float> offsetsFor (int mode, double loudnessA, double loudnessB, float targetLufs) noexcept;

    // ILoudnessMatchingMeasurementListener: audio thread (a cancel: the cancelling thread).
    void measurementFinished (zanalysis::IAnalysisStream* engine, double integratedLoudness) override;
    void measurementFailed (zanalysis::IAnalysisStream* engine) override;
    void measurementCancelled (zanalysis::IAnalysisStream* engine) override;

private:
    enum Notice
    {
        noNotice = 0,
        failedNotice = 1,
        cancelledNotice = 2
    };

    // Counts an answer; true when it was the last one expected.
    bool countAnswer() noexcept;
    void callHandler() noexcept;
    void timerCallback() override;

    double sampleRate;                                // 1
    std::atomic<bool> resetRequest { false };         // 2
    std::atomic<bool> startRequest { false };         // 3
    int countdown = 0;                                // 4, audio thread only
    std::atomic<bool> finishRequest { false };        // 5
    std::atomic<bool> armed { true };                 // 6
    Handler handler;                                  // 7
    std::vector<zanalysis::IAnalysisStream*> engines; // 8
    std::vector<double> results;                      // 9, audio thread once running
    std::atomic<int> answers { 0 };                   // 10
    std::atomic<int> matchMode { matchBToA };         // 11
    std::atomic<float> target { -14.0f };             // 12
    std::atomic<bool> measuring { false };            // 13

    std::atomic<int> pendingNotice { noNotice };
    // A handler's error text, copied on the audio thread and logged by the timer.
    std::atomic<bool> handlerErrorPending { false };
    std::array<char, 256> handlerError {};
    NoticeDisplay noticeDisplay;

    JUCE_DECLARE_NON_COPYABLE (LoudnessManager)
};

} // namespace korvix
