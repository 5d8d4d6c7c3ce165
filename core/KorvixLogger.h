#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace orvel
{

// A file logger that starts every line with the local time (ISO 8601, milliseconds, offset).
// A line that would take the file past the size limit first moves the file to the same name
// with ".1" appended (replacing an older one), so the log keeps its newest lines in at most
// twice the limit on disk.
class TimestampFileLogger : public juce::FileLogger
{
public:
    static constexpr juce::int64 defaultSizeLimit = 4 * 1024 * 1024;

    TimestampFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                         juce::int64 maxInitialFileSizeBytes = 128 * 1024);
    ~TimestampFileLogger() override = default;

    void logMessage (const juce::String& message) override;

    // Tests use a small limit; the plug-in keeps the default.
    void setSizeLimit (juce::int64 bytes) noexcept { sizeLimit.store (bytes); }
    juce::File getPreviousLogFile() const;

    static juce::String formatLine (juce::int64 millisecondsSinceEpoch, const juce::String& message);

private:
    std::atomic<juce::int64> sizeLimit { defaultSizeLimit };
    // The size check, the move and the write of one line happen together.
    juce::CriticalSection writeLock;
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
