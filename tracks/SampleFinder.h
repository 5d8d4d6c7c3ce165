#pragma once

#include "tracks/MissingFilesReport.h"
#include "tracks/SearchTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace korvix
{

class DialogClient;

// The content of the missing-files dialog: the search buttons and progress bar above the
// scrolling report. It fills the located files; closing is its owner's business.
class SampleFinder : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr int headerHeight = 45;

    SampleFinder (const std::map<int, juce::String>& missing, DialogClient& dialogs);
    // Stops the timer and the search, without waiting for its thread.
    ~SampleFinder() override;

    // Called with true for "Remove Missing Files", false for "Skip All" (after emptying the
    // located files) and "Finish".
    std::function<void (bool removeMissing)> onClose;

    // "Search In Folder": asks for a folder and searches it.
    void searchInFolder();
    // Ends a running search; what it found stays.
    void stopSearch() { search.cancel(); }

    const LocatedFiles& getLocated() const noexcept { return *located; }
    LocatedFiles& getLocated() noexcept { return *located; }
    MissingFilesReport& getReport() noexcept { return report; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::TextButton& getButton (const juce::String& text);
    SearchTask& getSearch() noexcept { return search; }

    void resized() override;
    // The 50 ms update (tests call it to skip the wait).
    void timerCallback() override;

private:
    void buttonClicked (juce::Button*) override;

    DialogClient& dialogs;
    const std::map<int, juce::String> missing;
    // Shared with the search thread, which may end after the finder is gone.
    const std::shared_ptr<LocatedFiles> located = std::make_shared<LocatedFiles>();
    MissingFilesReport report;
    juce::Viewport viewport { "Sample Finder" };
    juce::TextButton searchButton { "Search In Folder" }, cancelButton { "Cancel Search" },
        removeButton { "Remove Missing Files" }, skipButton { "Skip All" }, finishButton { "Finish" };
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    // Last: it goes first, while what it reads still stands.
    SearchTask search;

    JUCE_DECLARE_NON_COPYABLE (SampleFinder)
};

} // namespace korvix
