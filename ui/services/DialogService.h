#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace korvix
{

// One question, notice, chooser, text prompt or popup menu.
struct DialogRequest
{
    enum class Kind
    {
        notice,      // "OK"
        okCancel,    // "OK" 1, "Cancel" 0
        yesNo,       // "Yes" 1, "No" 0
        yesNoCancel, // "Yes" 1, "No" 2, "Cancel" 0
        textPrompt,  // a text field with "OK" 1 and "Cancel" 0
        openFile,
        saveFile,
        chooseFolder,
        menu
    };

    Kind kind = Kind::notice;
    juce::String title;                                   // box or chooser title
    juce::String text;                                    // box message, prompt label
    juce::String initialText;                             // prompts
    juce::File initialFile;                               // choosers: where they start
    juce::String filePatterns;                            // choosers, e.g. "*.kvd"
    bool severalFiles = false;                            // open choosers: more than one file may be chosen
    juce::PopupMenu menu;                                 // menus
    juce::Component::SafePointer<juce::Component> target; // the menu's anchor
    std::optional<juce::MessageBoxIconType> icon;         // boxes; none given: the kind's usual one
};

struct DialogAnswer
{
    int result = 0;                // boxes: the button's number above (0 also when closed); menus: item id, 0 dismissed
    juce::File file;               // choosers: the choice, none when cancelled
    juce::String text;             // prompts: the text entered
    juce::Array<juce::File> files; // choosers of several files: every choice (file is the first)
};

// Shows dialogs without a modal loop: every request returns at once and is answered later on
// the message thread. The process has one current service (the framework's windows); tests
// put a scripted one in its place.
class DialogService
{
public:
    using Handler = std::function<void (const DialogAnswer&)>;

    virtual ~DialogService() = default;

    // Shows the request; the handler runs at most once, when the user answers.
    virtual void open (int requestId, DialogRequest request, Handler onAnswer) = 0;
    // Takes down a request that is still open; its handler does not run.
    virtual void dismiss (int requestId) = 0;

    static DialogService& current();
    // Null puts the framework's service back. Message thread.
    static void setCurrent (DialogService* service);
};

// The framework's asynchronous alert windows, file choosers and popup menus.
class JuceDialogService : public DialogService
{
public:
    void open (int requestId, DialogRequest request, Handler onAnswer) override;
    void dismiss (int requestId) override;

private:
    void finish (int requestId, const DialogAnswer& answer);

    std::map<int, Handler> handlers;
    std::map<int, juce::Component::SafePointer<juce::AlertWindow>> boxes;
    std::map<int, std::unique_ptr<juce::FileChooser>> choosers;
    std::set<int> menus;
};

// One owner's requests (an editor's): typed forms of the requests, and everything still open
// is dismissed when the client goes, so no handler ever runs into a closed editor.
class DialogClient
{
public:
    DialogClient();
    explicit DialogClient (DialogService& service);
    ~DialogClient();

    void showNotice (const juce::String& title, const juce::String& text, std::function<void()> done = {},
                     std::optional<juce::MessageBoxIconType> icon = {});
    void askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool ok)> done,
                      std::optional<juce::MessageBoxIconType> icon = {});
    void askYesNo (const juce::String& title, const juce::String& text, std::function<void (bool yes)> done);
    // done gets 1 Yes, 2 No, 0 Cancel.
    void askYesNoCancel (const juce::String& title, const juce::String& text, std::function<void (int)> done);
    // done gets the text, or nothing when cancelled.
    void promptText (const juce::String& title, const juce::String& text, const juce::String& initialText,
                     std::function<void (std::optional<juce::String>)> done);
    // done gets the file, or a default juce::File when cancelled.
    void chooseFileToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                           std::function<void (juce::File)> done);
    // done gets every chosen file, none when cancelled.
    void chooseFilesToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                            std::function<void (juce::Array<juce::File>)> done);
    void chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                           std::function<void (juce::File)> done);
    void chooseFolder (const juce::String& title, const juce::File& initial, std::function<void (juce::File)> done);
    // done gets the chosen item's id, 0 when dismissed.
    void showMenu (juce::PopupMenu menu, juce::Component* target, std::function<void (int itemId)> done);

    void dismissAll();
    int getNumOpen() const noexcept { return (int) openRequests.size(); }

private:
    void open (DialogRequest request, std::function<void (const DialogAnswer&)> done);
    void chooseFile (DialogRequest::Kind kind, const juce::String& title, const juce::File& initial,
                     const juce::String& patterns, std::function<void (juce::File)> done);

    DialogService& service;
    std::shared_ptr<DialogClient*> self; // handlers hold it weakly: gone with the client
    std::set<int> openRequests;

    JUCE_DECLARE_NON_COPYABLE (DialogClient)
};

} // namespace korvix
