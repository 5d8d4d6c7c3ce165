/*
 * Routes every dialog through one replaceable service. A DialogClient numbers each request from a
 * process-wide counter, records it as open and wraps its callback in a handler that holds the
 * client only weakly. JuceDialogService keeps that handler by id and shows an alert window, popup
 * menu or file chooser; on the answer it calls finish, which runs the handler once and forgets it.
 * Dismissing removes the handler first and then takes down whatever window the id still has, so
 * that window's own closing callback reaches no handler.
 */
#include "ui/services/DialogService.h"

namespace korvix
{

namespace
{
// A function-local static, so setCurrent and current share one slot without a global object; null
// means no replacement is set.
DialogService*& replacedService()
{
    static DialogService* service = nullptr;
    return service;
}

// Pre-increment makes the first id 1; one counter serves every client, so ids from different
// clients never collide.
int nextDialogRequestId()
{
    static int id = 0;
    return ++id;
}

// The five kinds shown as an alert window; menus and the three chooser kinds take the other paths
// in open.
bool isBox (DialogRequest::Kind kind)
{
    using K = DialogRequest::Kind;
    return kind == K::notice || kind == K::okCancel || kind == K::yesNo || kind == K::yesNoCancel || kind == K::textPrompt;
}
} // namespace

DialogService& DialogService::current()
{
    // Built on the first call and kept for the process, so restoring null with setCurrent always
    // finds it again.
    static JuceDialogService framework;
    if (auto* s = replacedService())
        return *s;
    return framework;
}

void DialogService::setCurrent (DialogService* service)
{
    replacedService() = service;
}

//==============================================================================
void JuceDialogService::open (int requestId, DialogRequest request, Handler onAnswer)
{
    using K = DialogRequest::Kind;
    // Stored before anything is shown, so an answer arriving at any point finds its handler in
    // finish.
    handlers[requestId] = std::move (onAnswer);

    if (isBox (request.kind))
    {
        const auto icon = request.icon.value_or (request.kind == K::notice ? juce::MessageBoxIconType::InfoIcon
                                                                           : juce::MessageBoxIconType::QuestionIcon);
        // Created with new and owned by the modal manager once enterModalState runs with deletion
        // on; boxes keeps only a SafePointer, so dismiss can tell whether it still exists.
        auto* box = new juce::AlertWindow (request.title, request.text, icon);
        const juce::KeyPress enter (juce::KeyPress::returnKey), escape (juce::KeyPress::escapeKey);
        switch (request.kind)
        {
            case K::notice:
                // Enter and escape both map to OK, so a notice answers 1 either way.
                box->addButton ("OK", 1, enter, escape);
                break;
            case K::okCancel:
            case K::textPrompt:
                if (request.kind == K::textPrompt)
                    box->addTextEditor ("text", request.initialText);
                box->addButton ("OK", 1, enter);
                box->addButton ("Cancel", 0, escape);
                break;
            case K::yesNo:
                box->addButton ("Yes", 1, enter);
                box->addButton ("No", 0, escape);
                break;
            default:
                box->addButton ("Yes", 1, enter);
                // Only yesNoCancel reaches the default case; its "No" gets 2 and no key, so enter
                // and escape keep Yes and Cancel.
                box->addButton ("No", 2);
                box->addButton ("Cancel", 0, escape);
                break;
        }
        boxes[requestId] = box;
        const bool prompt = request.kind == K::textPrompt;
        // Called before the window is deleted, so the prompt's text can still be read.
        box->enterModalState (true, juce::ModalCallbackFunction::create ([this, requestId, box, prompt] (int result) {
                                  DialogAnswer answer;
                                  answer.result = result;
                                  if (prompt)
                                      answer.text = box->getTextEditorContents ("text");
                                  // Removed before finish, because the modal manager deletes the
                                  // window right after this callback.
                                  boxes.erase (requestId);
                                  finish (requestId, answer);
                              }),
                              true);
        return;
    }

    if (request.kind == K::menu)
    {
        // Recorded so dismiss knows it must close a menu.
        menus.insert (requestId);
        auto options = juce::PopupMenu::Options();
        // A SafePointer whose component was deleted compares equal to null, and the menu then
        // opens without an anchor.
        if (request.target != nullptr)
            options = options.withTargetComponent (request.target.getComponent());
        request.menu.showMenuAsync (options, [this, requestId] (int result) {
            menus.erase (requestId);
            DialogAnswer answer;
            answer.result = result;
            finish (requestId, answer);
        });
        return;
    }

    // The default suits single-file opening; several files are allowed only for openFile, and
    // saveFile and chooseFolder replace the flags outright.
    int flags = juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::openMode;
    if (request.kind == K::openFile && request.severalFiles)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    if (request.kind == K::saveFile)
        flags = juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::saveMode;
    else if (request.kind == K::chooseFolder)
        flags = juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::openMode;

    auto& chooser = choosers[requestId];
    // Kept in the map because the chooser must outlive launchAsync until its callback has run.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.filePatterns);
    chooser->launchAsync (flags, [this, requestId] (const juce::FileChooser& fc) {
        DialogAnswer answer;
        answer.files = fc.getResults();
        answer.file = answer.files.isEmpty() ? juce::File() : answer.files.getFirst();
        // A cancelled chooser returns no results, so file stays default and result is 0; for
        // example, picking two files gives result 1 and file set to the first.
        answer.result = answer.file == juce::File() ? 0 : 1;
        finish (requestId, answer);
        // The chooser is running this callback: let it return before it goes.
        juce::MessageManager::callAsync ([this, requestId] { choosers.erase (requestId); });
    });
}

void JuceDialogService::dismiss (int requestId)
{
    // Erased first, so a callback fired by the teardown below reaches finish and finds nothing to
    // run.
    handlers.erase (requestId);

    if (auto box = boxes.find (requestId); box != boxes.end())
    {
        // exitModalState(0) still runs the box's modal callback, which erases the box and calls
        // finish to no effect.
        if (auto* window = box->second.getComponent())
            window->exitModalState (0); // the modal manager deletes it
        boxes.erase (box);
    }
    if (menus.erase (requestId) > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    choosers.erase (requestId);
}

void JuceDialogService::finish (int requestId, const DialogAnswer& answer)
{
    const auto found = handlers.find (requestId);
    if (found == handlers.end())
        return;
    // Moved out and erased before running, so the handler runs at most once, even if it opens or
    // dismisses requests itself.
    auto handler = std::move (found->second);
    handlers.erase (found);
    if (handler)
        handler (answer);
}

//==============================================================================
DialogClient::DialogClient() : DialogClient (DialogService::current()) {}

DialogClient::DialogClient (DialogService& s)
    : service (s), self (std::make_shared<DialogClient*> (this))
{
}

DialogClient::~DialogClient()
{
    dismissAll();
}

void DialogClient::dismissAll()
{
    // Copied and cleared before looping, because dismissing can run callbacks that change
    // openRequests.
    const auto open = openRequests;
    openRequests.clear();
    for (auto id : open)
        service.dismiss (id);
    // Late answers of a service that still had them queued find nobody.
    self = std::make_shared<DialogClient*> (this);
}

void DialogClient::open (DialogRequest request, std::function<void (const DialogAnswer&)> done)
{
    const int id = nextDialogRequestId();
    // Recorded before service.open, since a scripted service may answer synchronously inside that
    // call.
    openRequests.insert (id);
    std::weak_ptr<DialogClient*> owner = self;
    service.open (id, std::move (request), [owner, id, done = std::move (done)] (const DialogAnswer& answer) {
        const auto client = owner.lock();
        // Nothing runs if the client is gone, self was replaced, or the id was already taken out
        // of openRequests; otherwise the erase also drops the request from getNumOpen.
        if (client == nullptr || (*client)->openRequests.erase (id) == 0)
            return;
        if (done)
            done (answer);
    });
}

void DialogClient::showNotice (const juce::String& title, const juce::String& text, std::function<void()> done,
                               std::optional<juce::MessageBoxIconType> icon)
{
    DialogRequest request { DialogRequest::Kind::notice, title, text };
    request.icon = icon;
    open (std::move (request), [done = std::move (done)] (const DialogAnswer&) {
        if (done)
            done();
    });
}

void DialogClient::askOkCancel (const juce::String& title, const juce::String& text, std::function<void (bool)> done,
                                std::optional<juce::MessageBoxIconType> icon)
{
    DialogRequest request { DialogRequest::Kind::okCancel, title, text };
    request.icon = icon;
    open (std::move (request),
          [done = std::move (done)] (const DialogAnswer& a) { done (a.result == 1); });
}

void DialogClient::askYesNo (const juce::String& title, const juce::String& text, std::function<void (bool)> done)
{
    open ({ DialogRequest::Kind::yesNo, title, text },
          [done = std::move (done)] (const DialogAnswer& a) { done (a.result == 1); });
}

void DialogClient::askYesNoCancel (const juce::String& title, const juce::String& text, std::function<void (int)> done)
{
    open ({ DialogRequest::Kind::yesNoCancel, title, text },
          [done = std::move (done)] (const DialogAnswer& a) { done (a.result); });
}

void DialogClient::promptText (const juce::String& title, const juce::String& text, const juce::String& initialText,
                               std::function<void (std::optional<juce::String>)> done)
{
    DialogRequest request { DialogRequest::Kind::textPrompt, title, text };
    request.initialText = initialText;
    open (std::move (request), [done = std::move (done)] (const DialogAnswer& a) {
        // Text entered before Cancel is dropped; only OK returns it.
        done (a.result == 1 ? std::optional<juce::String> (a.text) : std::nullopt);
    });
}

void DialogClient::chooseFile (DialogRequest::Kind kind, const juce::String& title, const juce::File& initial,
                               const juce::String& patterns, std::function<void (juce::File)> done)
{
    DialogRequest request { kind, title };
    request.initialFile = initial;
    request.filePatterns = patterns;
    // The shared single-file path: a cancel hands done a default juce::File.
    open (std::move (request), [done = std::move (done)] (const DialogAnswer& a) { done (a.file); });
}

void DialogClient::chooseFileToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                     std::function<void (juce::File)> done)
{
    chooseFile (DialogRequest::Kind::openFile, title, initial, patterns, std::move (done));
}

void DialogClient::chooseFilesToOpen (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                      std::function<void (juce::Array<juce::File>)> done)
{
    DialogRequest request { DialogRequest::Kind::openFile, title };
    request.initialFile = initial;
    request.filePatterns = patterns;
    request.severalFiles = true;
    open (std::move (request), [done = std::move (done)] (const DialogAnswer& a) { done (a.files); });
}

void DialogClient::chooseFileToSave (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                     std::function<void (juce::File)> done)
{
    chooseFile (DialogRequest::Kind::saveFile, title, initial, patterns, std::move (done));
}

void DialogClient::chooseFolder (const juce::String& title, const juce::File& initial, std::function<void (juce::File)> done)
{
    // Folders take no file patterns, so an empty pattern string is passed.
    chooseFile (DialogRequest::Kind::chooseFolder, title, initial, {}, std::move (done));
}

void DialogClient::showMenu (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> done)
{
    DialogRequest request { DialogRequest::Kind::menu };
    request.menu = std::move (menu);
    // The raw pointer is held as a SafePointer, so a target deleted before the menu opens leaves
    // it unanchored rather than dangling.
    request.target = target;
    open (std::move (request), [done = std::move (done)] (const DialogAnswer& a) { done (a.result); });
}

} // namespace korvix
