/*
 * Builds the preferences scope from two kinds of entries: settings of its own, whose value is the
 * user's stored value, and mirrors of parameters in other scopes. createPreferences fills indices
 * 0 to 40 in order. Each mirror goes through mirrorDefaults, which copies the source's spec and
 * makes the stored value its default, in the copy and in the source scope. mirrorParameter then
 * also sets the source's current value. mirrorTrackSync does the same for the first track's
 * parameter 0 but pushes the value to all 16 track scopes.
 */
#include "core/Korvidan_PreferenceManager.h"

#include "core/Constants.h"

namespace korvix
{

Korvidan_PreferenceManager::Korvidan_PreferenceManager (ParameterManager& manager, std::string scope,
                                                        juce::String brand, juce::String product)
    : PreferenceManager (manager, std::move (scope), std::move (brand), std::move (product))
{
}

void Korvidan_PreferenceManager::createPreferences()
{
    // The stored value is looked up by name, with the fallback used when nothing is stored. It
    // becomes both the default and the factory default of the new spec, because the constructor
    // sets both from it.
    const auto own = [this] (int index, double min, double max, int type, int display, const juce::String& name,
                             double fallback, std::vector<std::string> choices = {}) {
        const double value = getValue (name, fallback);
        addPreference ({ scopeName, index }, ParameterSpec (min, max, value, type, display, name, 0, std::move (choices)));
    };
    const auto mirror = [this] (const std::string& scope, int sourceIndex, int index) {
        mirrorParameter ({ scope, sourceIndex }, { scopeName, index });
    };

    own (0, 0, 1, 1, 1, "LoadPresetOnStartup", 0);
    own (1, 0, 1, 1, 1, "Graphics Latency", 0);
    own (2, 0, 1, 1, 1, "OpenGL", 0);
    own (3, 0, 1, 1, 1, "Tooltips", 0);
    own (4, 0, 1, 1, 1, "B Track Reset", 0);
    mirror (globalSection, 10, 5);
    // Index 6 sits between the two global mirrors, so the index order stays unbroken.
    mirrorTrackSync ({ scopeName, 6 });
    mirror (globalSection, 7, 7);
    own (8, 0, 1, 1, 1, "Revert to A-Stream on Close", 0);
    own (9, -24, 0, 0, 10, "Loudness Match Reference", -14);
    own (10, 0, 3, 1, 1, "Loudness Match Mode", 0, { "Match to A", "Match to B", "Match Lowest", "Match LUFS" });

    // Analysis indices 2 to 8 land at preference indices 11 to 17.
    for (int i = 0; i < 7; ++i) // "FFT Window Type" to "MultiBand Frequency 4"
        mirror (analysisSection, 2 + i, 11 + i);

    mirror (analysisSection, 43, 18);

    static const char* const bands[] = { "Sub", "Bass", "Low Mid", "Mid", "High" };
    // Each band has a low/high pair. For example, b = 1 gives "Filter Bass Low" with 60 and
    // "Filter Bass High" with 250.
    static const double bandEdges[] = { 10, 60, 10, 250, 250, 800, 800, 4000, 4000, 22050 };

    for (int b = 0; b < 5; ++b)
    {
        const juce::String band = juce::String ("Filter ") + bands[b];
        // The pair for band b sits at 19 + 2b and 20 + 2b, so b = 4 fills 27 and 28, the last
        // slots before the ballistics.
        own (19 + 2 * b, 10, 22050, 4, 7, band + " Low", bandEdges[2 * b]);
        own (20 + 2 * b, 10, 22050, 4, 7, band + " High", bandEdges[2 * b + 1]);
    }

    // Taken in listed order, these go to indices 29 to 37: analysis 13 goes to 29, and analysis 23
    // goes to 37.
    const int ballistics[] = { 13, 15, 17, 25, 27, 29, 19, 21, 23 }; // spectrum, correlation, pan
    for (int i = 0; i < 9; ++i)
        mirror (analysisSection, ballistics[i], 29 + i);

    // Analysis 56 to 58 go to preference indices 38 to 40.
    for (int i = 0; i < 3; ++i) // "Plot Type Spectrum", "Correlation", "Spectral Pan"
        mirror (analysisSection, 56 + i, 38 + i);
}

// The stored value is found under the source's name, falling back to the source's current default.
// setDefaultValue clamps it and ignores NaN, so the copy's default may differ from the raw stored
// value that is returned. The copy keeps the source's factory default.
double Korvidan_PreferenceManager::mirrorDefaults (const ParameterAddress& source, const ParameterAddress& preference)
{
    auto copy = parameterManager.getSpec (source);
    const double stored = getValue (copy.getName(), copy.getDefaultValue());
    copy.setDefaultValue (stored);
    parameterManager.setDefaultValue (source, stored);
    addPreference (preference, copy);
    takeStoredValue (preference, stored);
    return stored;
}

void Korvidan_PreferenceManager::mirrorParameter (const ParameterAddress& source, const ParameterAddress& preference)
{
    const double stored = mirrorDefaults (source, preference);
    // Passing nullptr excludes no listener, as ParameterBinding::setValue does when includeSelf is
    // 1.
    parameterManager.setValue (source, stored, nullptr, changeSourceModel);
}

// "Track Sync" is the default of every track, but only "Track0" keeps it as its own default.
void Korvidan_PreferenceManager::mirrorTrackSync (const ParameterAddress& preference)
{
    // Only the first track's source gets the stored value as its default, but every track receives
    // it as its value below.
    const double stored = mirrorDefaults ({ firstTrackSection, 0 }, preference);

    for (int n = 0; n < 16; ++n)
        parameterManager.setValue ({ trackScopeName (n), 0 }, stored, nullptr, changeSourceModel);
}

} // namespace korvix
