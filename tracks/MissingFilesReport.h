#pragma once

#include "tracks/SearchTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace korvix
{

class DialogClient;

// The rows of the missing-files dialog, one per missing track in track order: the folder and
// file that are gone, the replacement found so far, and the "Locate" and "Remove" buttons.
class MissingFilesReport : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int rowHeight = 85;

    MissingFilesReport (const std::map<int, juce::String>& missing, LocatedFiles& located, DialogClient& dialogs);
    ~MissingFilesReport() override;

    // Shows the replacements found so far.
    void refresh();
    // Asks for the track's file by hand; a track that already has one keeps it.
    void locateFile (int track);

    int getTotalHeight() const noexcept { return (int) missing.size() * rowHeight; }
    int getRowHeight() const noexcept { return rowHeight; }

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    struct Row
    {
        int track = 0;
        juce::String path;
        std::unique_ptr<juce::Label> folder, file, replacement;
        std::unique_ptr<juce::TextButton> locate, remove;
    };
    const std::vector<Row>& getRows() const noexcept { return rows; }

private:
    const std::map<int, juce::String> missing;
    LocatedFiles& located;
    DialogClient& dialogs;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE (MissingFilesReport)
};

} // namespace korvix
