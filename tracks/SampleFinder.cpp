/*
 * Puts the search controls above a viewport that scrolls the report. The search runs on
 * SearchTask's own thread and writes the located files, which the finder, the report and the
 * search share. A 50 ms timer polls the search state to enable the buttons and refresh the report,
 * and the closing buttons go to onClose.
 */
#include "tracks/SampleFinder.h"

#include "ui/services/DialogService.h"

namespace korvix
{

SampleFinder::SampleFinder (const std::map<int, juce::String>& missingFiles, DialogClient& dialogClient)
    : dialogs (dialogClient), missing (missingFiles), report (missing, *located, dialogs), search (missing, located)
{
    searchButton.setBounds (10, 10, 125, 25);
    cancelButton.setBounds (145, 10, 100, 25);
    cancelButton.setEnabled (false);
    progressBar.setBounds (265, 10, 200, 25);
    progressBar.setPercentageDisplay (false);
    progressBar.setTextToDisplay ({});
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xB0F5F5F5));
    // resized moves Remove, Skip and Finish against the right edge, 20 apart.
    removeButton.setBounds (200, 10, 160, 25);
    skipButton.setBounds (385, 10, 100, 25);
    finishButton.setBounds (505, 10, 100, 25);

    for (auto* button : { &searchButton, &cancelButton, &removeButton, &skipButton, &finishButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    addChildComponent (progressBar);

    viewport.setViewedComponent (&report, false);
    addAndMakeVisible (viewport);

    const int rows = (int) missing.size();
    // At most six rows show before the report scrolls: two missing files give 2 * 85 + 45 = 215,
    // and ten give 555.
    setSize (1010, juce::jmin (rows, 6) * MissingFilesReport::rowHeight + headerHeight);
    startTimer (50);
}

SampleFinder::~SampleFinder()
{
    // Stopping the timer first keeps timerCallback from running during teardown.
    stopTimer();
    search.cancel();
    for (auto* button : { &searchButton, &cancelButton, &removeButton, &skipButton, &finishButton })
        button->removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

juce::TextButton& SampleFinder::getButton (const juce::String& text)
{
    for (auto* button : { &searchButton, &cancelButton, &removeButton, &skipButton, &finishButton })
        if (button->getButtonText() == text)
            return *button;
    // An unknown text asserts in debug builds and falls back to Finish.
    jassertfalse;
    return finishButton;
}

void SampleFinder::resized()
{
    finishButton.setTopLeftPosition (getWidth() - finishButton.getWidth() - 20, 10);
    skipButton.setTopLeftPosition (finishButton.getX() - 20 - skipButton.getWidth(), 10);
    removeButton.setTopLeftPosition (skipButton.getX() - 20 - removeButton.getWidth(), 10);
    report.setBounds (0, 0, getWidth() - 10, report.getTotalHeight());
    viewport.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);
}

void SampleFinder::timerCallback()
{
    const auto state = search.getState();
    progressBar.setVisible (state.running);
    cancelButton.setEnabled (state.running);
    // While a search runs only Cancel is enabled, so these buttons cannot close the dialog
    // mid-search.
    removeButton.setEnabled (! state.running);
    skipButton.setEnabled (! state.running);
    finishButton.setEnabled (! state.running);
    progress = state.progress;
    progressBar.setTextToDisplay (state.status);

    // The report is reread on each idle tick, which picks up what a finished search located.
    if (! state.running)
        report.refresh();
}

void SampleFinder::searchInFolder()
{
    // Any running search ends before a folder is asked for. A default File from the chooser means
    // no folder was chosen.
    search.cancel();
    dialogs.chooseFolder ("Select folder to search", {}, [safe = SafePointer<SampleFinder> (this)] (juce::File folder) {
        if (safe == nullptr || folder == juce::File())
            return;
        safe->search.setFolder (folder.getFullPathName());
        safe->search.start();
    });
}

void SampleFinder::buttonClicked (juce::Button* button)
{
    if (button == &searchButton)
        searchInFolder();
    else if (button == &cancelButton)
        search.cancel();
    else if (button == &skipButton)
    {
        // Skip empties the located files first, so its close keeps nothing, while Finish keeps
        // them.
        located->clear();
        if (onClose != nullptr)
            onClose (false);
    }
    else if (button == &removeButton)
    {
        if (onClose != nullptr)
            onClose (true);
    }
    else if (button == &finishButton)
    {
        if (onClose != nullptr)
            onClose (false);
    }
}

} // namespace korvix
