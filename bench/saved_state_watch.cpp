// Cost of the editor's look at the state the host keeps with its project, which runs on every
// 40 ms cycle of an open editor (every 200 ms of a hidden one): sixteen tracks loaded, nothing
// changed since the last look (what nearly every cycle finds), and a track gain changed since
// (the look that tells the host). Prints the median and the 95th percentile in microseconds and
// the median's ratio to its budget, half a percent of the cycle (1 or less meets it).

#include "BenchTiming.h"

#include "core/KorvidanAudioProcessor.h"
#include "core/KorvidanIndices.h"

#include <cstdio>

namespace
{
void report (const char* name, benchtiming::Timing timing, double budgetUs)
{
    const double median = timing.median * 1000.0, p95 = timing.p95 * 1000.0;
    std::printf ("%-34s median %7.1f us  p95 %7.1f us  budget %5.0f us  ratio %.3f  %s\n", name, median, p95, budgetUs, median / budgetUs,
                 median <= budgetUs ? "ok" : "MISSED");
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI gui;
    KorvidanAudioProcessor processor;
    auto& model = processor.getModel();

    // Paths of files that are not there: the table keeps a record of each, its path included.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korvidan-watch-bench");
    for (int t = 0; t < korvix::CallbackParameters::numTracks; ++t)
        model.getSampleManager().loadSample (t, folder.getChildFile ("Reference " + juce::String (t + 1) + ".wav").getFullPathName());
    model.reportSavedStateChange();

    constexpr double budgetUs = 0.005 * 40000.0;
    constexpr int runs = 2000;
    report ("look, nothing changed", benchtiming::measure ([&] (int) { model.reportSavedStateChange(); }, runs), budgetUs);

    auto& parameters = model.getParameterManager();
    const korvix::ParameterAddress gain { korvix::trackScopeName (3), korvix::CallbackParameters::trackGain };
    const auto changeThenLook = [&] (int i) {
        parameters.setValue (gain, (double) (i % 24) - 12.0, nullptr, korvix::changeSourceUserInterface);
        model.reportSavedStateChange();
    };
    report ("look after a track gain changed", benchtiming::measure (changeThenLook, runs), budgetUs);
    return 0;
}
