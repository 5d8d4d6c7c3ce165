#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvix
{

// One parameter's description: range, defaults, plain <-> normalised mapping and text conversion.
// A plain value type, copied freely (the host text functions hold their own copy).
class ParameterSpec
{
public:
    // Mapping families.
    enum Type
    {
        linear = 0,
        stepped = 1,
        toggle = 2,
        samplePosition = 3,
        exponential = 4, // 4 to 9 are exponential; 6, 7 and 8 differ in skew
        exponentialLast = 9
    };

    // Display kinds of valueToText.
    enum Display
    {
        integer = 1,
        choice = 2,
        percent = 3,
        timeWindow = 4,
        milliseconds = 5,
        seconds = 6,
        hertz = 7,
        kilohertz = 8,
        decibels = 9,
        lufs = 10
    };

    static constexpr int metaFlag = 1; // the host parameter changes others
    static constexpr int hostFlag = 2; // published to the host

    ParameterSpec() = default;
    ParameterSpec (double min, double max, double defaultValue, int type, int display, const juce::String& name,
                   int flags = 0, std::vector<std::string> choices = {});

    void updateSkew() noexcept;

    double toNormalised (double plain) const noexcept;
    double fromNormalised (double normalised) const noexcept;

    juce::String valueToText (float plain) const;
    juce::String normalisedValueToText (float normalised) const;
    float textToValue (const juce::String& text) const;
    float textToNormalisedValue (const juce::String& text) const;

    // A stored value used as an index (track, cue, choice, mode, size): clamped to [min, max] and
    // truncated; a non-finite value reads as the default. Stored values are never clamped, but
    // documents and settings files may hold anything.
    int toIndex (double plain) const noexcept;

    double getDefaultValue() const noexcept { return defaultValue; }
    void setDefaultValue (double value) noexcept;
    void restoreFactoryDefault() noexcept;
    int getFlags() const noexcept { return flags; }
    void setFlags (int newFlags) noexcept { flags = newFlags; }
    bool isHostParameter() const noexcept { return (flags & hostFlag) != 0; }
    bool isMetaParameter() const noexcept { return (flags & metaFlag) != 0; }
    juce::String getName() const { return name; }
    int getType() const noexcept { return type; }
    std::vector<std::string>& getChoices() noexcept { return choices; }
    const std::vector<std::string>& getChoices() const noexcept { return choices; }

    double min = 0.0;
    double max = 1.0;
    double range = 1.0;
    double skew = 4.0;
    double defaultValue = 0.0;
    double factoryDefault = 0.0;
    int32_t type = 0;
    int32_t display = 0;
    juce::String name;
    int32_t flags = 0;
    std::vector<std::string> choices;

private:
    bool isExponential() const noexcept { return type >= exponential && type <= exponentialLast; }
    double clampToRange (double value) const noexcept;
};

float dbToGain (float decibels) noexcept;
float gainToDb (float gain) noexcept;
int64_t clampInteger (int64_t value, int64_t low, int64_t high) noexcept;
float clampFloat (float value, float low, float high) noexcept;
float exponentialFromNormalised (float normalised, float min, float max, float skew) noexcept;
float exponentialToNormalised (float plain, float min, float max, float skew) noexcept;
double beatsToSeconds (double beats, double tempo) noexcept;
juce::String formatTimeWindow (float seconds);

// A value read without a lock used as an index: non-finite gives the fallback, the rest is
// clamped to [low, high] and truncated toward zero.
int clampIndex (double value, int low, int high, int fallback) noexcept;

} // namespace korvix
