#include "core/KorvixLogger.h"

#include "core/Platform.h"

#include <chrono>
#include <cstring>

namespace orvel
{

TimestampFileLogger::TimestampFileLogger (const juce::File& file, const juce::String& welcomeMessage,
                                          juce::int64 maxInitialFileSizeBytes)
    : juce::FileLogger (file, welcomeMessage, maxInitialFileSizeBytes)
{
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
    const auto line = formatLine ((juce::int64) ms, message);

    const juce::ScopedLock lock (writeLock);

    // The size is read from the file itself: other processes append to the same log.
    const auto& file = getLogFile();
    const auto length = file.getSize();
    const auto lineBytes = (juce::int64) (line.getNumBytesAsUTF8() + std::strlen (juce::NewLine::getDefault()));
    if (length > 0 && length + lineBytes > sizeLimit.load())
        file.moveFileTo (getPreviousLogFile());

    // The framework's logger opens the file by name for every line, so it starts a new one.
    juce::FileLogger::logMessage (line);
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
