#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace korvix::test
{

// Other processes writing the files every process shares (tests/helpers/SharedFileWriter.cpp).
// Each one prepares itself and waits; run() lets them all go at once and waits for them.
// They inherit this process's HOME and XDG_CONFIG_HOME.
class SharedFileWriters
{
public:
    SharedFileWriters() { start.deleteFile(); }
    ~SharedFileWriters()
    {
        for (auto& p : processes)
            if (p->isRunning())
                p->kill();
        start.deleteFile();
    }

    // Arguments after the command: START is put in second place.
    bool add (juce::StringArray arguments)
    {
        arguments.insert (1, start.getFullPathName());
        arguments.insert (0, KORVIDAN_SHARED_FILE_WRITER);
        auto process = std::make_unique<juce::ChildProcess>();
        if (! process->start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        processes.push_back (std::move (process));
        return true;
    }

    // Empty when every writer ran to its end, else what went wrong.
    juce::String run()
    {
        start.create();
        juce::String failures;
        for (auto& p : processes)
        {
            outputs.add (p->readAllProcessOutput());
            if (! p->waitForProcessToFinish (60000) || p->getExitCode() != 0)
                failures << "writer failed (exit code " << (int) p->getExitCode() << "): " << outputs.strings.getLast() << "\n";
        }
        return failures;
    }

    // What each writer printed, in the order they were added.
    juce::StringArray outputs;

private:
    const juce::File start = juce::File::createTempFile ("writers-start");
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

} // namespace korvix::test
