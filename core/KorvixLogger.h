#pragma once

#include "core/Platform.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace orvel
{

namespace detail
{
// Holds the log's inter-process lock while the framework's file logger is built: its
// constructor trims the file and writes the banner, and neither may meet another process's
// writing. (A base of its own because it must come before the framework's logger.)
struct LogStartLock
{
    LogStartLock (const juce::File& log, juce::int64 maxInitialFileSizeBytes);
    std::unique_ptr<korvix::platform::ScopedFileLock> held;
};
} // namespace detail

// A file logger that starts every line with the local time (ISO 8601, milliseconds, offset).
// A line that would take the file past the size limit first moves the file to the same name
// with ".1" appended (replacing an older one), so the log keeps its newest lines in at most
// twice the limit on disk.
//
// Other processes, and the other build of the plug-in in the same host process, write the same
// file with loggers of their own: every line is appended under the lock file beside the log,
// which is also where the size is checked and the file moved, so only one writer moves it and
// the moved file is always a whole one.
class TimestampFileLogger : private detail::LogStartLock, public juce::FileLogger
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
    static juce::File lockFileFor (const juce::File& log);

    static juce::String formatLine (juce::int64 millisecondsSinceEpoch, const juce::String& message);

private:
    std::atomic<juce::int64> sizeLimit { defaultSizeLimit };
    // The size check, the move and the write of one line happen together (the lock file keeps
    // other writers out as well; this one also holds when the lock file cannot be opened).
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
