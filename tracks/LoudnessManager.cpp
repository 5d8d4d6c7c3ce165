/*
 * Runs one loudness match across the analysis engines. Other threads only raise atomic requests,
 * and tick on the audio thread turns them into engine calls, counting down measuringSeconds of
 * frames before telling the engines to finish. Each engine answers through the listener methods,
 * and the last answer either sends the offsetsFor result to the handler or posts a notice. A 100
 * ms message-thread timer logs handler errors and shows notices, so the audio thread never touches
 * the GUI.
 */
#include "tracks/LoudnessManager.h"

#include "analysis/IAnalysisStream.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace korvix
{

namespace
{
constexpr int noticePollMs = 100;
constexpr const char* noticeTitle = "Loudness Matching";
}

LoudnessManager::LoudnessManager (double rate)
    : sampleRate (rate),
      noticeDisplay ([] (const juce::String& text) {
          // A host without a screen (a render server, a headless test host) has no
          // monitor to place a message box on: JUCE would crash laying it out.
          if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
          {
              juce::Logger::writeToLog (juce::String (noticeTitle) + ": " + text);
              return;
          }
          juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, noticeTitle, text, "OK");
      })
{
    // The timer runs from construction until the destructor stops it, and polls for notices and
    // errors posted from the audio thread.
    startTimer (noticePollMs);
}

LoudnessManager::~LoudnessManager()
{
    stopTimer();
    // Each engine keeps a pointer to this listener, so it is cleared before the object goes away.
    for (auto* engine : engines)
        engine->setMatchListener (nullptr);
}

void LoudnessManager::setEngines (const std::vector<zanalysis::IAnalysisStream*>& streamEngines)
{
    engines = streamEngines;
    // One zeroed result slot per engine, indexed in measurementFinished by the engine's place in
    // this vector.
    results.assign (engines.size(), 0.0);
    for (auto* engine : engines)
        engine->setMatchListener (this);
}

void LoudnessManager::setHandler (Handler newHandler)
{
    handler = std::move (newHandler);
}

void LoudnessManager::setNoticeDisplay (NoticeDisplay display)
{
    noticeDisplay = std::move (display);
}

void LoudnessManager::start (int mode) noexcept
{
    matchMode.store (mode);
    // Re-arming clears a failure or cancel left by the previous match, so this match's last answer
    // can reach the handler.
    armed.store (true);
    startRequest.store (true);
}

void LoudnessManager::setTarget (float lufs) noexcept
{
    if (std::isfinite (lufs))
        target.store (std::clamp (lufs, lowestTarget, highestTarget));
}

void LoudnessManager::tick (int frameCount) noexcept
{
    if (startRequest.exchange (false))
    {
        measuring.store (true);
        answers.store (0);
        // At 48000 Hz this is 192000 frames; answers go back to 0 so the count starts fresh.
        countdown = (int) (sampleRate * measuringSeconds);
        for (auto* engine : engines)
            engine->startLoudnessMatch();
    }

    if (countdown > 0)
    {
        countdown -= frameCount;
        // The finish request is consumed further down in this same tick. Countdown then stays at
        // or below zero, so it fires once.
        if (countdown < 1)
            finishRequest.store (true);
    }

    if (finishRequest.exchange (false))
    {
        measuring.store (false);
        for (auto* engine : engines)
            engine->finishLoudnessMatch();
    }

    if (resetRequest.exchange (false))
        for (auto* engine : engines)
            engine->resetLoudnessAnalyser();
}

void LoudnessManager::restartMeasurement() noexcept
{
    // After the countdown the gates take no more windows: the result is already whole.
    if (countdown > 0)
        startRequest.store (true);
}

void LoudnessManager::resetLoudnessAnalysers()
{
    for (auto* engine : engines)
        engine->resetLoudnessAnalyser();
}

std::pair<float, float> LoudnessManager::offsetsFor (int mode, double a, double b, float targetLufs) noexcept
{
    // With A at -10 and B at -16 LUFS: matchBToA gives (0, +6), matchAToB (-6, 0), matchToLowest
    // (-6, 0), and matchToTarget at -14 gives (-4, +2); an unknown mode gives (0, 0).
    switch (mode)
    {
        case matchBToA: return { 0.0f, (float) (a - b) };
        case matchAToB: return { (float) (b - a), 0.0f };
        case matchToLowest: return { (float) (std::min (a, b) - a), (float) (std::min (a, b) - b) };
        case matchToTarget: return { (float) (targetLufs - a), (float) (targetLufs - b) };
        default: return { 0.0f, 0.0f };
    }
}

bool LoudnessManager::countAnswer() noexcept
{
    // fetch_add returns the count before this answer, so with two engines only the second answer
    // returns true.
    return answers.fetch_add (1) + 1 == (int) engines.size();
}

void LoudnessManager::callHandler() noexcept
{
    const auto [offsetA, offsetB] = offsetsFor (matchMode.load(), results.size() > 0 ? results[0] : 0.0,
                                                results.size() > 1 ? results[1] : 0.0, target.load());

    // The text is copied while the exception still exists: what() dies with it.
    const auto keepError = [this] (const char* error) {
        if (! handlerErrorPending.load())
        {
            // Only the first waiting error is kept; the last byte of the zeroed array is never
            // written, so truncated text stays terminated.
            std::strncpy (handlerError.data(), error, handlerError.size() - 1);
            handlerErrorPending.store (true);
        }
    };

    if (! handler)
    {
        keepError ("bad_function_call"); // what calling the empty handler would report, without throwing here
        return;
    }

    try
    {
        handler (offsetA, offsetB);
    }
    catch (const std::exception& e)
    {
        keepError (e.what());
    }
}

void LoudnessManager::measurementFinished (zanalysis::IAnalysisStream* engine, double integratedLoudness)
{
    const auto it = std::find (engines.begin(), engines.end(), engine);
    if (it != engines.end())
        results[(size_t) (it - engines.begin())] = integratedLoudness;

    // When an earlier failed or cancelled answer cleared armed, the last answer posts the failed
    // notice even though this one succeeded.
    if (countAnswer())
    {
        if (armed.load())
            callHandler();
        else
            pendingNotice.store (failedNotice);
    }

    measuring.store (false);
}

void LoudnessManager::measurementFailed (zanalysis::IAnalysisStream*)
{
    // Disarming keeps a later finished answer from calling the handler with an incomplete pair.
    armed.store (false);
    if (countAnswer())
        pendingNotice.store (failedNotice);
    measuring.store (false);
}

void LoudnessManager::measurementCancelled (zanalysis::IAnalysisStream*)
{
    armed.store (false);
    if (countAnswer())
        pendingNotice.store (cancelledNotice);
    measuring.store (false);
}

void LoudnessManager::timerCallback()
{
    if (handlerErrorPending.load())
    {
        juce::Logger::writeToLog (handlerError.data());
        handlerErrorPending.store (false);
    }

    // The notice is taken and cleared in one step, so a notice posted after this waits for the
    // next poll.
    const int notice = pendingNotice.exchange (noNotice);
    if (notice != noNotice && noticeDisplay)
        noticeDisplay (notice == cancelledNotice ? "Matching Cancelled" : "Matching Failed");
}

} // namespace korvix
