#pragma once

#include <juce_core/juce_core.h>

namespace korvix::test
{

// The framework's current logger while it lives, recording what is logged from any thread; the
// previous logger comes back after.
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock hold (lock);
        return logged;
    }

    void clear()
    {
        const juce::ScopedLock hold (lock);
        logged.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock hold (lock);
        logged.add (message);
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray logged;
};

} // namespace korvix::test
