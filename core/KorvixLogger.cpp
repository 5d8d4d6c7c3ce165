#include "core/KorvixLogger.h"

#include "core/Platform.h"

#include <chrono>

namespace orvel
{

namespace
{
// Other writers hold the lock for one line at a time; a writer that keeps it longer (a stopped
// process) must not hold up this one's thread for long: the line is then written without it.
constexpr int logLockTimeoutMs = 1000;
}

namespace detail
{
LogStartLock::LogStartLock (const juce::File& log, juce::int64 maxInitialFileSizeBytes)
{
    log.getParentDirectory().createDirectory();
    held = std::make_unique<korvix::platform::ScopedFileLock> (TimestampFileLogger::lockFileFor (log), logLockTimeoutMs);

    // The framework's own trim, here rather than in its constructor, so that it runs under the lock.
    if (maxInitialFileSizeBytes >= 0)
        juce::FileLogger::trimFileSize (log, maxInitialFileSizeBytes);
}
} // namespace detail

TimestampFileLogger::TimestampFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                                          juce::int64 maxInitialFileSizeBytes)
    : detail::LogStartLock (file, maxInitialFileSizeBytes),
      juce::FileLogger (file, welcomeMessage, -1)
{
    held.reset();
}

juce::File TimestampFileLogger::lockFileFor (const juce::File& log)
{
    return log.getSiblingFile (log.getFileName() + ".lock");
}

juce::String TimestampFileLogger::formatLine (juce::int64 millisecondsSinceEpoch, const juce::String& message)
{
    return juce::Time (millisecondsSinceEpoch).toISO8601 (true) + "  " + message;
}

juce::File TimestampFileLogger::getPreviousLogFile() const
{
    const auto& file = getLogFile();
    return file.getSiblingFile (file.getFileName() + ".1");
}

void TimestampFileLogger::logMessage (const juce::String& message)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
    const auto line = formatLine ((juce::int64) ms, message) + juce::NewLine::getDefault();
    const auto bytes = line.toUTF8();
    const auto lineBytes = (juce::int64) line.getNumBytesAsUTF8();

    const juce::ScopedLock lock (writeLock);
    const auto& file = getLogFile();
    const korvix::platform::ScopedFileLock shared (lockFileFor (file), logLockTimeoutMs);

    // Only under the lock: the size read there is the one the move acts on. The file is opened
    // by name for every line, so the next line starts a new one.
    if (shared.isLocked())
    {
        const auto length = file.getSize();
        if (length > 0 && length + lineBytes > sizeLimit.load())
            file.moveFileTo (getPreviousLogFile());
    }

    korvix::platform::appendToFile (file, bytes.getAddress(), (std::size_t) lineBytes);
}

} // namespace orvel

juce::File KorvixLogger::getLogFile()
{
    auto base = korvix::platform::getUserAppDataFolder();

    // Without a per-user folder the log still has somewhere harmless to go.
    if (base == juce::File())
        base = juce::File::getSpecialLocation (juce::File::tempDirectory);

    auto folder = base.getChildFile ("ZARVO").getChildFile ("Korvidan");
    folder.createDirectory();
    return folder.getChildFile ("Korvidan.log");
}

KorvixLogger::KorvixLogger()
    : orvel::TimestampFileLogger (getLogFile(), "Korvidan log file start")
{
    juce::Logger::setCurrentLogger (this);
}

KorvixLogger::~KorvixLogger()
{
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);
}
