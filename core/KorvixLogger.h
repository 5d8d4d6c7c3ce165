#pragma once

#include <juce_core/juce_core.h>

namespace orvel
{

// A file logger that starts every line with the local time (ISO 8601, milliseconds, offset).
class TimestampFileLogger : public juce::FileLogger
{
public:
    TimestampFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                         juce::int64 maxInitialFileSizeBytes = 128 * 1024);
    ~TimestampFileLogger() override = default;

    void logMessage (const juce::String& message) override;

    static juce::String formatLine (juce::int64 millisecondsSinceEpoch, const juce::String& message);
};

} // namespace orvel

// The process-wide log shared by every instance through juce::SharedResourcePointer; it is
// also the framework's current logger while it exists.
class KorvixLogger : public orvel::TimestampFileLogger
{
public:
    KorvixLogger();
    ~KorvixLogger() override;

    static juce::File getLogFile();
};
