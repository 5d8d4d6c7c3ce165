// The "Analysis" scope: analysis pages, listening filter and delay compensation of stream B.

#include "core/Constants.h"
#include "core/ParameterManager.h"
#include "core/ParameterTableRows.h"
#include "core/PreferenceManager.h"

#include <cmath>

namespace korvix
{

namespace
{
using namespace tablerows;

// Shared by "Plot Type" (index 9) and the three per-page plot-type rows at indices 56 to 58.
const std::vector<std::string> plotTypes { "Plot", "Octave", "3rd Octave", "Critical", "Multi" };

// Index 43 ("Filter Slope") takes its default from the settings file and is built separately.
std::vector<ParameterSpec> analysisRows()
{
    // The trailing comments mark every tenth index, and the empty S() keeps 43 free so that
    // "Filter Low Freq" stays at 44. Only rows 39 to 45 and 59 to 60 carry host flags; index 43
    // gets its flag when it is built.
    return {
        S (0, 2, 0, 1, 1, "Analyser Stream Layout"),
        S (0, 1, 0, 1, 1, "B Stream On Top"),
        S (0, 3, 0, 1, 1, "FFT Window Type", 0, { "Hann", "Hamming", "Blackman", "Bartlett" }),
        S (0, 5, 4, 1, 1, "FFT Window Size", 0, { "512", "1024", "2048", "4096", "8192", "16384" }),
        S (0, 7, 0, 1, 1, "FFT Weighting", 0, { "Flat", "Roll 1.5", "Roll 3", "Roll 4.5", "Roll 6", "A", "B", "C" }),
        S (30, 150, 80, 0, 7, "MultiBand Frequency 1"),
        S (160, 450, 320, 0, 7, "MultiBand Frequency 2"),
        S (460, 2000, 1280, 0, 7, "MultiBand Frequency 3"),
        S (2010, 8000, 5120, 0, 7, "MultiBand Frequency 4"),
        S (0, 4, 0, 1, 1, "Plot Type", 0, plotTypes),
        S (0, 1, 0, 1, 1, "Analysis Transport"), // 10
        S (0, 1, 1, 1, 1, "Analysis Active"),
        S (0, 1, 1, 1, 1, "Spectrum Show Peak"),
        S (0, 150, 36, 0, 9, "Spectrum Peak Decay"),
        S (0, 1, 1, 1, 1, "Spectrum Peak Hold Toggle"),
        S (0, 5, 1, 0, 6, "Spectrum Hold Time"),
        S (0, 1, 1, 1, 1, "Spectrum Show Average"),
        S (5, 15000, 1000, 9, 5, "Spectrum Average Time"),
        S (0, 1, 1, 1, 1, "Pan Show Peak"),
        S (0, 100, 36, 0, 3, "Pan Peak Decay"),
        S (0, 1, 1, 1, 1, "Pan Peak Hold Toggle"), // 20
        S (0, 5, 1, 0, 6, "Pan Hold Time"),
        S (0, 1, 1, 1, 1, "Pan Show Average"),
        S (5, 15000, 1000, 9, 5, "Pan Average Time"),
        S (0, 1, 1, 1, 1, "Correlation Show Peak"),
        S (0, 100, 36, 0, 3, "Correlation Peak Decay"),
        S (0, 1, 1, 1, 1, "Correlation Peak Hold Toggle"),
        S (0, 5, 1, 0, 6, "Correlation Hold Time"),
        S (0, 1, 1, 1, 1, "Correlation Show Average"),
        S (5, 15000, 1000, 9, 5, "Correlation Average Time"),
        S (0, 1, 0, 1, 1, "Correlation Mode"), // 30
        S (0, 1, 0, 1, 1, "Correlation History Scroll"),
        S (10, 600, 10, 9, 4, "Correlation Time Window"),
        S (0, 1, 1, 1, 1, "Frequency Zoom Switch"),
        S (10, 22050, 10, 4, 7, "Frequency Zoom Low"),
        S (10, 22050, 22050, 4, 7, "Frequency Zoom High"),
        S (0, 1, 1, 1, 1, "Decibel Zoom"),
        S (-100, 36, -100, 0, 9, "Decibel Zoom Low"),
        S (-100, 36, 36, 0, 9, "Decibel Zoom High"),
        S (0, 5, 5, 1, 2, "Filter Preset", S::hostFlag | S::metaFlag,
           { "Low Mid", "Mid", "High", "Sub", "Bass", "Rest" }),
        S (0, 1, 0, 2, 2, "Filter Zoom Lock", host, { "Off", "On" }), // 40
        S (0, 1, 0, 2, 2, "Filter Switch", host, { "Off", "On" }),
        S (0, 2, 1, 1, 2, "Filter Mode", host, { "Low", "Inside", "High" }),
        S(),
        S (10, 22050, 10, 4, 7, "Filter Low Freq", host),
        S (10, 22050, 22050, 4, 7, "Filter High Freq", host),
        S (10, 22050, 10, 4, 7, "Filter Sub Low"),
        S (10, 22050, 60, 4, 7, "Filter Sub High"),
        S (10, 22050, 10, 4, 7, "Filter Bass Low"),
        S (10, 22050, 250, 4, 7, "Filter Bass High"),
        S (10, 22050, 250, 4, 7, "Filter Low Mid Low"), // 50
        S (10, 22050, 800, 4, 7, "Filter Low Mid High"),
        S (10, 22050, 800, 4, 7, "Filter Mid Low"),
        S (10, 22050, 4000, 4, 7, "Filter Mid High"),
        S (10, 22050, 4000, 4, 7, "Filter High Low"),
        S (10, 22050, 22050, 4, 7, "Filter High High"),
        S (0, 4, 0, 1, 1, "Plot Type Spectrum", 0, plotTypes),
        S (0, 4, 0, 1, 1, "Plot Type Correlation", 0, plotTypes),
        S (0, 4, 0, 1, 1, "Plot Type Spectral Pan", 0, plotTypes),
        S (0, 1, 1, 2, 2, "PDC Switch", host, { "Off", "On" }),
        S (0, 100000, 0, 1, 1, "PDC Value", host), // 60
    };
}
}

// Installs all 61 indices, 0 to 60, each once, in six runs: 0–9, 56–58, 10–42, 43, 44–55 and
// 59–60.
void ParameterManager::createAnalysisParameters (PreferenceManager& preferences)
{
    const auto rows = analysisRows();
    // Captures rows by reference, which is fine because the lambda is called only within this
    // function while rows is still alive.
    const auto install = [&] (int first, int last) { installRows (analysisSection, rows, first, last); };

    // This order is the host's parameter order.
    install (0, 9);
    // Installed straight after "Plot Type" (index 9), so the four plot-type rows are installed one
    // after another even though their indices are far apart.
    install (56, 58);
    // Stops at 42 because 43 in the list is only a placeholder.
    install (10, 42);

    // Ties round to even.
    const double slope = std::nearbyint (preferences.getValue ("Filter Slope", 0.0));
    // The rounded value is used as the default. The fallback is 0.0; a stored 0.5 gives 0, and 1.5
    // and 2.5 both give 2. The row carries the host flag like the filter rows around it.
    setSpec ({ analysisSection, 43 }, S (0, 3, slope, 1, 2, "Filter Slope", host, { "12dB", "24dB", "36dB", "48dB" }));

    // Resumes after 43, so "Filter Slope" is installed between "Filter Mode" and "Filter Low
    // Freq".
    install (44, 55);
    // The two PDC rows are installed last in this scope, after the per-band filter rows that carry
    // no flags.
    install (59, 60);
}

} // namespace korvix
