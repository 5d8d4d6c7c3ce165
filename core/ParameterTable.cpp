// The "Global", "Loudness" and per-track scopes, and the order in which the tables are built.
// Host parameters reach the host in installation order.

#include "core/Constants.h"
#include "core/ParameterManager.h"
#include "core/ParameterTableRows.h"
#include "core/PreferenceManager.h"

namespace korvix
{

namespace
{
using namespace tablerows;

// Labels shared by the two-valued rows of the global scope, in value order.
const std::vector<std::string> offOn { "Off", "On" };

// Sixteen labels, "1" to "16", one for each of the 16 track scopes that createParameters builds.
std::vector<std::string> trackNumbers()
{
    std::vector<std::string> labels;
    for (int i = 1; i <= 16; ++i)
        labels.push_back (std::to_string (i));
    return labels;
}

// Index 7 ("UI Scale") takes its default from the settings file and is built separately.
std::vector<ParameterSpec> globalRows()
{
    // A row's position in this list is the index installRows gives it; the empty S() keeps index 7
    // free so that "Stereo Mode" and the rows after it keep indices 8 to 15.
    return {
        S (0, 1, 0, 2, 2, "AB Switch", host, { "A", "B" }),
        S (-18, 18, 0, 0, 9, "A Stream Fader", host),
        S (-18, 18, 0, 0, 9, "B Stream Fader", host),
        S (0, 5, 0, 1, 2, "Selected Tab", host,
           { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" }),
        S (0, 15, 0, 1, 2, "Selected Track", host, trackNumbers()),
        S (0, 3, 0, 1, 2, "Selected Cue", hostMeta, { "1", "2", "3", "4" }),
        S (-18, 18, 0, 0, 9, "Track Gain", hostMeta),
        S(),
        S (0, 4, 0, 1, 2, "Stereo Mode", host, { "Stereo", "Mono", "L", "R", "Sides" }),
        S (0, 1, 0, 2, 2, "Stereo In Place", host, offOn),
        S (0, 1, 0, 2, 2, "Meter Zoom", host, offOn),
        S (0, 1, 0, 2, 2, "Mini Mode", host, offOn),
        S (0, 1, 0, 2, 2, "Loudness Match", host, offOn),
        S (0, 1, 0, 2, 2, "Loudness Match All", host, offOn),
        S (0, 1, 0, 1, 2, "Settings", 0, offOn),
        S (0, 1, 0, 1, 2, "Listen A + B", 0, offOn),
    };
}

// Ten rows, indices 0 to 9, installed in one run; none passes a flag argument, unlike most global
// rows.
std::vector<ParameterSpec> loudnessRows()
{
    return {
        S (0, 1, 0, 1, 1, "Loudness View"),
        S (0, 1, 0, 1, 1, "Loudness History Scrolling"),
        S (0, 1, 0, 1, 1, "Loudness Auto LUFS"),
        S (-30, 0, -14, 1, 10, "Loudness Target LUFS"),
        S (0, 1, 1, 1, 1, "Loudness Integrated"),
        S (0, 1, 0, 1, 1, "Loudness Short Term"),
        S (0, 1, 0, 1, 1, "Loudness Momentary"),
        S (0, 24, 10, 0, 9, "Dynamics Min PSR"),
        S (10, 600, 10, 9, 4, "Loudness Time Window"),
        S (0, 1, 0, 1, 1, "Dynamics Pre Post"),
    };
}

// Every track scope repeats these rows: five fixed rows (0 to 4), five groups of five cue rows (5
// to 29), then "Cue Sync Box Frame" at index 30, 31 rows in all.
std::vector<ParameterSpec> trackRows()
{
    std::vector<ParameterSpec> rows {
        S (0, 3, 0, 1, 1, "Track Sync", 0, { "Latch", "Cue", "Sync", "Manual" }),
        S (0, 1, 0, 1, 1, "Track Transport"),
        S (0, 1, 0, 3, 1, "Track Timeline Offset"),
        S (-18, 18, 0, 0, 9, "Track Gain"),
        S (0, 4, 0, 1, 1, "Selected Cue"),
    };

    const auto cue = [] (int n, const char* what) { return "Cue " + juce::String (n) + " " + what; };

    // Each loop adds one kind of row for cues 1 to 5, so kind k (0 for "Active") of cue n lands at
    // index 5 + 5k + (n − 1); "Cue 2 Frame" is 5 + 5 + 1 = 11.
    for (int n = 1; n <= 5; ++n) rows.push_back (S (0, 1, 0, 1, 1, cue (n, "Active")));
    for (int n = 1; n <= 5; ++n) rows.push_back (S (0, 1, 0, 3, 1, cue (n, "Frame")));
    for (int n = 1; n <= 5; ++n) rows.push_back (S (0, 1, 0, 0, 1, cue (n, "Loop")));
    for (int n = 1; n <= 5; ++n) rows.push_back (S (0, 1, 0, 1, 1, cue (n, "Loop Set")));
    for (int n = 1; n <= 5; ++n) rows.push_back (S (0, 1, n == 5 ? 10000 : 0, 3, 1, cue (n, "Loop Frame")));

    rows.push_back (S (0, 1, 0, 3, 1, "Cue Sync Box Frame"));
    return rows;
}
}

// Installs rows first to last, both inclusive, each under its own list index. Indices are not
// checked, so last must be below rows.size(). Several calls on one list skip placeholders and set
// an installation order unlike the index order.
void ParameterManager::installRows (const std::string& scope, const std::vector<ParameterSpec>& rows, int first,
                                    int last)
{
    for (int i = first; i <= last; ++i)
        setSpec ({ scope, i }, rows[(size_t) i]);
}

// Scopes are added global, analysis, loudness, then tracks 0 to 15. Because index 7 is installed
// after index 15, "UI Scale" is the last global parameter to be installed.
void ParameterManager::createParameters (PreferenceManager& preferences)
{
    addScope (globalSection, true);
    const auto global = globalRows();
    installRows (globalSection, global, 0, 6);
    installRows (globalSection, global, 8, 15);

    // Falls back to 1.0 when the key is missing or is not a finite number; the value goes into the
    // row's default unchanged.
    const double uiScale = preferences.getValue ("UI Scale", 1.0);
    setSpec ({ globalSection, 7 }, S (0, 3, uiScale, 1, 2, "UI Scale", hostMeta,
                                      { "Small", "Normal", "Large", "Extra Large" }));

    addScope (analysisSection, true);
    createAnalysisParameters (preferences);

    addScope (loudnessSection, true);
    installRows (loudnessSection, loudnessRows(), 0, 9);

    // Built once and installed into all 16 track scopes, so every track has the same 31 rows.
    const auto track = trackRows();
    for (int n = 0; n < 16; ++n)
    {
        const auto scope = trackScopeName (n);
        addScope (scope, true);
        installRows (scope, track, 0, (int) track.size() - 1);
    }
}

} // namespace korvix
