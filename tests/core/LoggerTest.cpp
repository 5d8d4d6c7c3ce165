#include <gtest/gtest.h>

#include "core/KorvidanAudioProcessor.h"
#include "core/KorvixLogger.h"

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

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
