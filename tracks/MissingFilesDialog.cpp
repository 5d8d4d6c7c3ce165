#include "tracks/MissingFilesDialog.h"

namespace korvix
{

class MissingFilesDialog::Window : public juce::DialogWindow
{
public:
    Window (const juce::String& title, MissingFilesDialog& o)
        : juce::DialogWindow (title, juce::Colours::lightgrey, true, true), owner (o)
    {
    }

    // The close button and Escape keep what was located, as "Finish" does.
    void closeButtonPressed() override { owner.close (false); }
    // The framework's only hides the window, which would leave the dialog open and modal.
    bool escapeKeyPressed() override
    {
        owner.close (false);
        return true;
    }

private:
    MissingFilesDialog& owner;
};

juce::String MissingFilesDialog::titleFor (size_t numMissing)
{
    return "Korvidan: " + juce::String ((int) numMissing) + " file(s) could not be found";
}

MissingFilesDialog::MissingFilesDialog (DialogClient& dialogs, const std::map<int, juce::String>& missing,
                                        juce::Component* near, std::function<void (Choice)> closed)
    : finder (missing, dialogs), onClosed (std::move (closed))
{
    finder.onClose = [this] (bool removeMissing) { close (removeMissing); };

    window = std::make_unique<Window> (titleFor (missing.size()), *this);
    window->setUsingNativeTitleBar (false);
    window->setContentNonOwned (&finder, true);
    window->setResizable (true, false);
    window->centreAroundComponent (near, window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->enterModalState (true, nullptr, false);
}

juce::DialogWindow& MissingFilesDialog::getWindow() noexcept
{
    return *window;
}

MissingFilesDialog::~MissingFilesDialog()
{
    alive.reset();
    finder.onClose = nullptr;
    finder.stopSearch();
    if (window->isCurrentlyModal (false))
        window->exitModalState (0);
    window->clearContentComponent();
    window.reset();
}

void MissingFilesDialog::close (bool removeMissing)
{
    if (onClosed == nullptr)
        return; // closed already

    finder.stopSearch();
    Choice choice;
    choice.removeMissing = removeMissing;
    choice.located = finder.getLocated().copy();

    if (window->isCurrentlyModal (false))
        window->exitModalState (0);
    window->setVisible (false);

    // Reported from the message loop: the owner deletes the dialog then, and a button's click
    // must not delete the window it is in.
    juce::MessageManager::callAsync ([living = std::weak_ptr<bool> (alive), done = std::move (onClosed), choice] {
        if (living.lock() != nullptr)
            done (choice);
    });
    onClosed = nullptr;
}

} // namespace korvix
