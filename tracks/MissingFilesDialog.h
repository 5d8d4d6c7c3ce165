#pragma once

#include "tracks/SampleFinder.h"
#include "tracks/SampleManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace korvix
{

class DialogClient;

// The missing-files dialog: the finder in a window of its own, modal but without a modal loop.
// When the user closes it ("Finish", "Skip All", "Remove Missing Files", the close button or
// Escape) the choice reaches onClosed from the message loop; deleting the dialog before then
// closes it with no choice reported, its search told to end.
class MissingFilesDialog
{
public:
    using Choice = SampleManager::MissingFileChoice;

    MissingFilesDialog (DialogClient& dialogs, const std::map<int, juce::String>& missing, juce::Component* near,
                        std::function<void (Choice)> onClosed);
    ~MissingFilesDialog();

    // "Korvidan: <n> file(s) could not be found".
    static juce::String titleFor (size_t numMissing);

    SampleFinder& getFinder() noexcept { return finder; }
    juce::DialogWindow& getWindow() noexcept;
    // Closes as the buttons do: true removes the missing files, false keeps what was located.
    void close (bool removeMissing);

private:
    class Window;

    SampleFinder finder;
    std::unique_ptr<Window> window;
    std::function<void (Choice)> onClosed;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (MissingFilesDialog)
};

} // namespace korvix
