#include <gtest/gtest.h>

#include "SharedFileWriters.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/KorvixLogger.h"
#include "core/LogLineWriter.h"

#include <map>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Sets TZ for the scope of a test and restores the previous zone.
struct ScopedTimeZone
{
    explicit ScopedTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
            previous = old, hadPrevious = true;
        setenv ("TZ", zone, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (hadPrevious)
            setenv ("TZ", previous.c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }

    std::string previous;
    bool hadPrevious = false;
};
} // namespace

TEST (Logger, TimeStampCarriesTheLocalOffset)
{
    const auto ms = juce::Time (2024, 5, 5, 13, 7, 9, 123, false).toMilliseconds(); // 13:07:09.123 UTC
    {
        ScopedTimeZone zone ("XYZ-1"); // one hour east, no daylight saving
        EXPECT_EQ (orvel::TimestampFileLogger::formatLine (ms, "x"), "2024-06-05T14:07:09.123+01:00  x");
    }
    {
        ScopedTimeZone zone ("UTC0");
        EXPECT_EQ (orvel::TimestampFileLogger::formatLine (ms, "x"), "2024-06-05T13:07:09.123Z  x");
    }
}

TEST (Logger, AnyCodeWritesStampedLinesThroughTheCurrentLogger)
{
    const auto file = KorvixLogger::getLogFile();
    file.deleteFile();
    {
        KorvidanAudioProcessor p;
        juce::Logger::writeToLog ("through the framework");
    }
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

    const auto text = file.loadFileAsString().toStdString();
    const std::regex line (R"((^|\r\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)  through the framework\r\n)");
    EXPECT_TRUE (std::regex_search (text, line)) << text;
}

namespace
{
// The stamped lines of a log file, without the framework's banner.
std::vector<std::string> stampedLines (const juce::File& file)
{
    static const std::regex stamped (R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)  .*$)");
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    std::vector<std::string> result;
    for (const auto& l : lines)
        if (l.isNotEmpty() && std::regex_match (l.toStdString(), stamped))
            result.push_back (l.fromFirstOccurrenceOf ("  ", false, false).toStdString());
    return result;
}
} // namespace

TEST (Logger, ALogPassingItsLimitMovesAsideAndANewOneStarts)
{
    const auto folder = juce::File::createTempFile ("log-rotation");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Korvidan.log");
    const auto previous = folder.getChildFile ("Korvidan.log.1");
    {
        orvel::TimestampFileLogger logger (file, "start");
        EXPECT_EQ (logger.getPreviousLogFile(), previous);
        logger.setSizeLimit (2000);

        // 100 lines of about 100 bytes: the file moves aside every 20 lines or so.
        const std::string padding (60, 'x');
        for (int n = 0; n < 100; ++n)
        {
            logger.logMessage ("line " + juce::String (n) + " " + padding);
            ASSERT_LE (file.getSize(), 2000) << n;
        }
    }

    ASSERT_TRUE (previous.existsAsFile());
    EXPECT_LE (previous.getSize(), 2000);
    EXPECT_GT (previous.getSize() + file.getSize(), 2000);

    // The newest lines, whole and in order across the two files, end with the last one written.
    auto lines = stampedLines (previous);
    const auto newest = stampedLines (file);
    lines.insert (lines.end(), newest.begin(), newest.end());
    ASSERT_GE (lines.size(), 20u);
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ (lines[k], "line " + std::to_string (100 - (int) lines.size() + (int) k) + " " + std::string (60, 'x'));

    folder.deleteRecursively();
}

TEST (Logger, SeveralInstancesAndThreadsShareOneBoundedLog)
{
    const auto file = KorvixLogger::getLogFile();
    const auto previous = file.getSiblingFile ("Korvidan.log.1");
    file.deleteFile();
    previous.deleteFile();

    constexpr juce::int64 limit = 16 * 1024;
    constexpr int threads = 4, linesPerThread = 3000;
    {
        KorvidanAudioProcessor first, second;
        juce::SharedResourcePointer<KorvixLogger> logger;
        logger->setSizeLimit (limit);

        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back ([t] {
                for (int n = 0; n < linesPerThread; ++n)
                    juce::Logger::writeToLog ("writer " + juce::String (t) + " line " + juce::String (n) + " of the drawers");
            });
        for (auto& w : writers)
            w.join();
    }

    ASSERT_TRUE (previous.existsAsFile());
    EXPECT_LE (file.getSize(), limit);
    EXPECT_LE (previous.getSize(), limit);

    // Every line is whole; each writer's lines keep their order across the move.
    auto lines = stampedLines (previous);
    const auto newest = stampedLines (file);
    lines.insert (lines.end(), newest.begin(), newest.end());
    ASSERT_GT (lines.size(), 100u);
    const std::regex written (R"(writer (\d) line (\d+) of the drawers)");
    std::vector<int> last (threads, -1);
    for (const auto& l : lines)
    {
        std::smatch m;
        ASSERT_TRUE (std::regex_match (l, m, written)) << l;
        const int t = std::stoi (m[1]), n = std::stoi (m[2]);
        EXPECT_GT (n, last[(size_t) t]) << l;
        last[(size_t) t] = n;
    }
}

namespace
{
constexpr juce::int64 sharedLimit = 4 * 1024, longestLine = 64;
constexpr int linesPerWriter = 3000;

// A moved-aside log is as long as the limit allowed, within one line: the size of every one the
// writers saw while they wrote (none: they saw none).
void expectWholeMovedLogs (const juce::StringArray& smallestSeen)
{
    for (const auto& seen : smallestSeen)
    {
        SCOPED_TRACE (seen.toStdString());
        const auto size = seen.fromLastOccurrenceOf (":", false, false).trim().getLargeIntValue();
        ASSERT_NE (size, 0);
        if (size > 0)
            EXPECT_GT (size, sharedLimit - longestLine);
    }
}

// At the end the same holds for the moved-aside log, the current one is within the limit, and
// each writer's lines in the two files run without a gap up to its last (one that finished
// early may have none left).
void expectBoundedLogWithoutGaps (const juce::File& file, const std::map<std::string, int>& written)
{
    const auto previous = file.getSiblingFile (file.getFileName() + ".1");
    ASSERT_TRUE (previous.existsAsFile());
    EXPECT_LE (previous.getSize(), sharedLimit);
    EXPECT_GT (previous.getSize(), sharedLimit - longestLine);
    EXPECT_LE (file.getSize(), sharedLimit);

    auto lines = stampedLines (previous);
    const auto newest = stampedLines (file);
    lines.insert (lines.end(), newest.begin(), newest.end());

    const std::regex numbered (R"((\w+) line (\d+))");
    std::map<std::string, int> last;
    for (const auto& l : lines)
    {
        std::smatch m;
        ASSERT_TRUE (std::regex_match (l, m, numbered)) << l;
        const int n = std::stoi (m[2]);
        const auto seen = last.find (m[1]);
        if (seen != last.end())
            ASSERT_EQ (n, seen->second + 1) << "a line of " << m[1] << " is missing before: " << l;
        last[m[1]] = n;
    }
    ASSERT_FALSE (last.empty());
    for (const auto& [name, n] : last)
        EXPECT_EQ (n, written.at (name) - 1) << name;
}
} // namespace

// Two processes write one log (hosts that run each plug-in in a process of its own).
TEST (Logger, TwoProcessesShareOneBoundedLog)
{
    const auto folder = juce::File::createTempFile ("log-processes");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Korvidan.log");

    korvix::test::SharedFileWriters writers;
    for (const char* name : { "first", "second" })
        ASSERT_TRUE (writers.add ({ "log", file.getFullPathName(), name, juce::String (linesPerWriter), juce::String (sharedLimit) }));
    ASSERT_EQ (writers.run(), "");

    expectWholeMovedLogs (writers.outputs);
    expectBoundedLogWithoutGaps (file, { { "first", linesPerWriter }, { "second", linesPerWriter } });
    folder.deleteRecursively();
}

// The VST3 and VST2 builds in one host process do not share a logger: two of them on one file.
TEST (Logger, TwoLoggersOfOneProcessShareOneBoundedLog)
{
    const auto folder = juce::File::createTempFile ("log-builds");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Korvidan.log");
    juce::StringArray smallestSeen;
    {
        orvel::TimestampFileLogger vst3 (file, "first build"), vst2 (file, "second build");
        const auto write = [&file] (orvel::TimestampFileLogger& logger, const juce::String& name) {
            logger.setSizeLimit (sharedLimit);
            return name + ": " + juce::String (korvix::test::writeLogLines (logger, name, linesPerWriter));
        };
        juce::String second;
        std::thread other ([&] { second = write (vst2, "second"); });
        smallestSeen.add (write (vst3, "first"));
        other.join();
        smallestSeen.add (second);
    }

    expectWholeMovedLogs (smallestSeen);
    expectBoundedLogWithoutGaps (file, { { "first", linesPerWriter }, { "second", linesPerWriter } });
    folder.deleteRecursively();
}
