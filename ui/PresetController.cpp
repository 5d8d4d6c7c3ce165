/*
 * Runs the preset strip: the preset box's menu, the UI size menu, the logo with its credits, and
 * the sample manager's missing-files dialog while the editor is open. Menu picks and answers from
 * the dialog service arrive later as callbacks. Each callback holds a weak token to the shared
 * `self` pointer and does nothing once the destructor has reset it. A preset menu pick reaches
 * `comboBoxChanged` only through `handlePresetMenuResult`, which raises `menuChoice` while it
 * selects the item. Listed preset files and their menu ids are rebuilt together from disk on each
 * `showPresetMenu` call.
 */
#include "ui/PresetController.h"

#include "core/Constants.h"
#include "core/FolderWalker.h"
#include "core/Korvidan.h"
#include "core/Platform.h"
#include "core/XmlTags.h"
#include "tracks/AudioFormats.h"
#include "tracks/MissingFilesDialog.h"
#include "ui/EditorDelegate.h"
#include "ui/services/DialogService.h"
#include "ui/services/FileLoading.h"
#include "ui/services/Icons.h"
#include "ui/services/LookAndFeels.h"
#include "ui/services/ParameterAddresses.h"

#include <algorithm>

namespace korvix
{

namespace
{
// Address of the stored default UI size in the preferences section; `setUISizeAsDefault` writes it
// and `buildUISizeMenu` marks that choice "(default)".
const ParameterAddress presetDefaultUiScale { preferencesSection, 7 };
// Preferences flag set to 1 after a successful "Save As Default Preset".
const ParameterAddress presetLoadOnStartup { preferencesSection, 0 };

const juce::String presetBoxTooltip =
    "Preset menu. Create a new preset, open existing preset or save current preset. Also open/save default presets "
    "and relink any missing samples in current session.\n\n Any presets saved to the default 'Presets' folder will "
    "appear in the 'Presets' sub menu. See user manual for the Presets folder path for your platform.";
const juce::String uiSizeTooltip =
    "Change the UI size by selecting one of the presets. You can make this the default size when opening korvix by "
    "selecting 'Set current as default'";

// A path kept by the model names a file only when it is absolute.
juce::File presetFileAt (const juce::String& path)
{
    // A relative or empty path gives `juce::File()`, which every caller treats as "no file" (no
    // start folder, no root, nothing to open).
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Matches the extension case-insensitively, so "Song.KVD" is listed as well as "Song.kvd".
bool isPresetFileName (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase ("." + shortCode);
}
} // namespace

void PresetBox::showPopup()
{
    // The box never opens its own popup; without a handler, a click on it shows nothing.
    if (onShowPopup != nullptr)
        onShowPopup();
}

bool PresetBox::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the arrow keys, so the base class never moves the selection and
    // `comboBoxChanged` never runs an item from the keyboard.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey
        || key == juce::KeyPress::rightKey)
        return true;
    return ComboBox::keyPressed (key);
}

PresetController::PresetController (EditorDelegate* d, juce::Component* p, Korvidan* m)
    : Controller (d, p, m), presetBox (d), uiSizeButton (d), self (std::make_shared<PresetController*> (this))
{
    presetMenuLookAndFeel.setColour (juce::ComboBox::textColourId, juce::Colour (Palette::text));
    presetMenuLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x1AFFFFFFu));
    presetMenuLookAndFeel.setColour (juce::PopupMenu::textColourId, Palette::brightText());

    presetBox.setBounds (84, 20, 122, 23);
    // The box and its popup share this look-and-feel; `openPresetMenu` sets it on the copied menu
    // too.
    presetBox.setLookAndFeel (&presetMenuLookAndFeel);
    presetBox.setTextWhenNothingSelected ("Default");
    presetBox.addListener (this);
    presetBox.setTooltip (presetBoxTooltip);
    // Every popup request rebuilds the menu first, so folders and presets added on disk since the
    // last build are listed.
    presetBox.onShowPopup = [this] { openPresetMenu(); };
    parent->addAndMakeVisible (presetBox);

    // Builds the menu before any name is shown; `updatePresetName` then sets the shown name and
    // builds it once more.
    showPresetMenu();
    updatePresetName();

    uiSizeButton.setBounds (212, 19, 56, 24);
    uiSizeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::text));
    uiSizeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFC1CBDA));
    {
        // The same parsed SVG serves for both button states.
        const auto icon = juce::parseXML (getIconSvg (Icon::uiSize));
        uiSizeButton.setSVGIcons (icon.get(), icon.get());
        uiSizeButton.iconBounds = { 8.5f, 6.5f, 39.0f, 11.0f };
    }
    uiSizeButton.setTooltip (uiSizeTooltip);
    uiSizeButton.onClick = [this] { showUISizeMenu(); };
    parent->addAndMakeVisible (uiSizeButton);

    credits.setBounds (19, 50, 248, 307);
    parent->addChildComponent (credits);

    logo.setBounds (53, 645, 180, 55);
    // Image 5 is the logo for the initial size; `parameterChanged` swaps it when the UI scale
    // changes.
    logo.setImage (delegate->getImage (5), juce::RectanglePlacement::stretchToFit);
    logo.setAlpha (0.5f);
    logo.addListener (this);
    parent->addAndMakeVisible (logo);

    // Both addresses feed `parameterChanged`: mini mode hides the logo, UI scale changes its
    // image.
    delegate->addListener (addresses::miniMode, this);
    delegate->addListener (addresses::uiScale, this);

    // While the editor is open, missing files are asked about in its dialog.
    model->getSampleManager().setMissingFileDialog (
        [token = std::weak_ptr<PresetController*> (self)] (const std::map<int, juce::String>& missing,
                                                           std::function<void (SampleManager::MissingFileChoice)> done) {
            // A request that comes after the controller is gone gets no dialog and no answer.
            if (const auto controller = token.lock())
                (*controller)->showMissingFiles (missing, std::move (done));
        });
}

PresetController::~PresetController()
{
    // Reset first, so any menu or dialog callback still pending finds its token expired and does
    // nothing during or after destruction.
    self.reset();
    // An empty hook stops the sample manager from calling into this controller once it is
    // destroyed.
    model->getSampleManager().setMissingFileDialog ({});
    // Closes without applying anything; its search is told to end.
    missingFilesDialog.reset();

    delegate->removeListener (addresses::miniMode, this);
    delegate->removeListener (addresses::uiScale, this);
    logo.removeListener (this);
    presetBox.removeListener (this);
    presetBox.onShowPopup = nullptr;
    // Detaches the box from the look-and-feel before that member is destroyed, so the box keeps no
    // pointer to it.
    presetBox.setLookAndFeel (nullptr);
}

juce::File PresetController::presetRoot() const
{
    return presetFileAt (model->getPresetPaths().getPresetRoot());
}

bool PresetController::hasLoadedTracks() const
{
    // Any loaded sample counts; the new-preset and default-preset paths ask before clearing in
    // that case.
    return model->getSampleManager().getNumSamples() > 0;
}

//==============================================================================
void PresetController::showPresetMenu()
{
    // Ids of listed presets are offsets into this array, so the array and the menu must be rebuilt
    // together; clearing here restarts ids at `firstListedPresetId`.
    listedPresetFiles.clear();
    presetBox.clear (juce::dontSendNotification);

    presetBox.addItem ("New Preset", newPresetItem);
    presetBox.addItem ("Open Preset...", openPresetItem);
    presetBox.addItem ("Save Preset", savePresetItem);
    presetBox.addItem ("Save Preset As...", savePresetAsItem);

    const auto root = presetRoot();
    // A missing preset root is created so the tree can be built and saved into; with no absolute
    // root, neither happens.
    if (root != juce::File() && ! root.exists())
        root.createDirectory();

    juce::PopupMenu presets;
    if (root != juce::File())
        buildPresetFolderMenu (root, presets);
    // The "Presets" submenu is always present, even if empty or with no root.
    presetBox.getRootMenu()->addSubMenu ("Presets", presets, true);
    presetBox.addSeparator();

    presetBox.addItem ("Open Default Preset", openDefaultItem);
    presetBox.addItem ("Save As Default Preset", saveDefaultItem);
    presetBox.addSeparator();
    presetBox.addItem ("Create Archive...", createArchiveItem);
    presetBox.addItem ("Import Folder Contents...", importFolderItem);
    presetBox.addSeparator();
    presetBox.addItem ("Locate Missing Files", locateMissingItem);
}

void PresetController::openPresetMenu()
{
    showPresetMenu();
    // Shows a copy of the box's root menu, so the box keeps its items to match the selected id
    // against.
    juce::PopupMenu menu (*presetBox.getRootMenu());
    menu.setLookAndFeel (&presetMenuLookAndFeel);
    // The answer comes back later; a weak token drops it if the controller was destroyed
    // meanwhile.
    delegate->getDialogs().showMenu (std::move (menu), &presetBox, [token = std::weak_ptr<PresetController*> (self)] (int itemId) {
        if (const auto controller = token.lock())
            (*controller)->handlePresetMenuResult (itemId);
    });
}

void PresetController::handlePresetMenuResult (int itemId)
{
    // A dismissed menu (id 0) selects nothing and runs nothing.
    presetBox.hidePopup();
    if (itemId == 0)
        return;
    // Selection is synchronous, so `comboBoxChanged` runs while the flag is still raised and
    // restores it on return.
    const juce::ScopedValueSetter<bool> choosing (menuChoice, true);
    presetBox.setSelectedId (itemId, juce::sendNotificationSync);
}

void PresetController::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetBox)
        return;

    // Any change not made by `handlePresetMenuResult` reads as 0 and falls through the switch
    // without acting.
    const int id = menuChoice ? presetBox.getSelectedId() : 0;
    // Nothing stays selected, so the box shows the name again and the same item acts twice.
    presetBox.setSelectedId (0, juce::dontSendNotification);

    switch (id)
    {
        case newPresetItem: newPreset(); break;
        case openPresetItem: showOpenChooser(); break;
        case savePresetItem:
        {
            const auto& paths = model->getPresetPaths();
            // A host state saved without a preset has one with an empty path: nothing to write to.
            if (paths.hasCurrentPreset() && paths.getCurrentPreset().isNotEmpty())
                savePreset (paths.getCurrentPreset(), Korvidan::presetFile);
            else
                showSaveChooser (Korvidan::presetFile);
            break;
        }
        case savePresetAsItem: showSaveChooser (Korvidan::presetFile); break;
        case openDefaultItem: openDefaultPreset(); break;
        case saveDefaultItem: saveDefaultPreset(); break;
        case createArchiveItem: showSaveChooser (Korvidan::presetArchive); break;
        case importFolderItem: importFolderContents(); break;
        case locateMissingItem: locateMissingFiles(); break;
        default:
            // Ids below 1000 that match no item, such as 10, do nothing; ids from 1000 up are
            // listed presets.
            if (id >= firstListedPresetId)
                openListedPreset (id);
            break;
    }
}

juce::String PresetController::presetNameOf (const juce::String& path)
{
    // Example: "/Presets/Drums/Kit.kvd" becomes "Kit"; a name whose only dot is its first
    // character, such as ".kvd", stays whole because `dot` must be above 0.
    const auto fileName = getPathFileName (path);
    const int dot = fileName.lastIndexOfChar ('.');
    const auto name = dot > 0 ? fileName.substring (0, dot) : fileName;
    // An empty path, the state after a new preset, shows as "Default".
    return name.isEmpty() ? juce::String ("Default") : name;
}

void PresetController::updatePresetName()
{
    presetBox.setTextWhenNothingSelected (presetNameOf (model->getPresetPaths().getCurrentPreset()));
    // The menu is rebuilt with the name, so a saved file appears in the folder tree right away.
    showPresetMenu();
}

//==============================================================================
void PresetController::newPreset()
{
    // The reset runs only if the controller still exists when it is called: directly, or after the
    // user confirms.
    auto apply = whileOpen ([this] {
        model->restoreDefaults();
        model->getSampleManager().clear();
        model->getPresetPaths().clearCurrentPreset();
        updatePresetName();
    });

    // With no tracks loaded there is nothing to lose, so no question is asked.
    if (! hasLoadedTracks())
    {
        apply();
        return;
    }

    delegate->getDialogs().askOkCancel (
        boxTitle, "Creating a new preset will remove all currently loaded B tracks.",
        [apply] (bool ok) {
            if (ok)
                apply();
        },
        juce::MessageBoxIconType::WarningIcon);
}

void PresetController::showOpenChooser()
{
    // The chooser starts in the last folder a preset was opened from or saved to, or its default
    // if none is stored.
    const auto start = presetFileAt (model->getPresetPaths().getCurrentFolder());
    delegate->getDialogs().chooseFileToOpen ("Open Preset", start, "*." + shortCode, whileOpen ([this] (juce::File chosen) {
                                                 if (chosen == juce::File())
                                                     return;
                                                 openPresetFile (chosen);
                                                 // The folder is remembered even if the file turned
                                                 // out not to be a preset.
                                                 model->getPresetPaths().setCurrentFolder (chosen.getFullPathName());
                                             }));
}

bool PresetController::openPresetFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // An unreadable file, or a document that is not ours, changes nothing; the user is told
    // which file and why, as for a preset that cannot be saved.
    const auto document = Korvidan::readDocument (file);
    // The root element must be tagged "Korvidan", matching what `savePreset` writes.
    if (document == nullptr || ! isTag (*document, "Korvidan"))
    {
        warnNotOpened (file);
        return false;
    }

    bool isArchive = false;
    // An "IsArchive" child anywhere among the root's children marks an archive, the marker
    // `savePreset` adds for `presetArchive`.
    for (auto* child : document->getChildIterator())
        isArchive = isArchive || isTag (*child, "IsArchive");

    // Opening a preset never changes the editor's size.
    const auto uiScale = delegate->getValue (addresses::uiScale);
    // The scale read before is written back after, undoing any size the preset's state carried.
    model->setState (*document, file.getFullPathName(), isArchive ? Korvidan::presetArchive : Korvidan::presetFile);
    delegate->setValue (addresses::uiScale, uiScale, nullptr);
    updatePresetName();
    return true;
}

void PresetController::warnNotOpened (const juce::File& file)
{
    // `readablePath` is used for the path shown; whether the file exists decides the reason given.
    delegate->getDialogs().showNotice (boxTitle,
                                       "The preset could not be opened from\n" + readablePath (file.getFullPathName()) + "\n\n"
                                           + (file.exists() ? "The file is not a preset." : "The file does not exist."),
                                       {}, juce::MessageBoxIconType::WarningIcon);
}

void PresetController::openListedPreset (int menuId)
{
    // Out of range gives no file, which opens nothing and says nothing.
    openPresetFile (listedPresetFiles[menuId - firstListedPresetId]);
}

void PresetController::showSaveChooser (int kind)
{
    // Saving starts from the same remembered folder as opening.
    const auto start = presetFileAt (model->getPresetPaths().getCurrentFolder());
    delegate->getDialogs().chooseFileToSave ("Save Preset", start, "*." + shortCode, whileOpen ([this, kind] (juce::File chosen) {
                                                 if (chosen != juce::File())
                                                     saveChosenFile (chosen, kind);
                                             }));
}

void PresetController::saveChosenFile (const juce::File& chosen, int kind)
{
    const auto path = chosen.getFullPathName();
    // The chooser was confirmed: it starts here next time, whatever the save comes to.
    model->getPresetPaths().setCurrentFolder (path);
    // Deferred so it can run either directly or after the overwrite question, and only while the
    // controller exists.
    auto save = whileOpen ([this, path, kind] { savePreset (path, kind); });

    // The files written are not always the one chosen ("Song" writes Song.kvd, an archive its
    // folder's preset and the audio copies beside it): ask once before any of them is replaced.
    const auto replaced = model->filesReplacedBySave (path, kind);
    // Nothing existing is replaced, so the save runs without a question.
    if (replaced.isEmpty())
    {
        save();
        return;
    }

    // The folder named is that of the file the save targets, which can differ from the chosen path
    // for some kinds.
    const auto folder = model->presetTargetFile (path, kind).getParentDirectory().getFullPathName();
    juce::String question;
    if (replaced.size() == 1)
    {
        question = "\"" + replaced[0] + "\" already exists in " + folder + ". Do you want to replace it?";
    }
    else
    {
        // Longer lists are cut: with 8 files replaced, 5 names are shown followed by "and 3 more".
        constexpr int listed = 5;
        question = "These files already exist in " + folder + ":\n";
        for (int i = 0; i < juce::jmin (listed, replaced.size()); ++i)
            question << replaced[i] << "\n";
        if (replaced.size() > listed)
            question << "and " << (replaced.size() - listed) << " more\n";
        question << "Do you want to replace them?";
    }

    delegate->getDialogs().askOkCancel (
        boxTitle, question,
        [save] (bool ok) {
            if (ok)
                save();
        },
        juce::MessageBoxIconType::WarningIcon);
}

bool PresetController::savePreset (const juce::String& path, int kind)
{
    juce::XmlElement root ("Korvidan");
    // The archive marker is read back by `openPresetFile` to pick the kind when opening.
    if (kind == Korvidan::presetArchive)
        root.createNewChildElement ("IsArchive");

    // The model fills the element and writes the files; false means the write failed.
    const bool written = model->getState (root, path, kind);
    if (! written)
    {
        const auto target = model->presetTargetFile (path, kind);
        // The message names the model's target file when it has one, else the path as given.
        delegate->getDialogs().showNotice (boxTitle, "The preset could not be saved to\n" + (target != juce::File() ? target.getFullPathName() : path),
                                           {}, juce::MessageBoxIconType::WarningIcon);
    }
    // Runs on success and on failure, so the shown name and the listed files follow whatever the
    // model's current preset now is.
    updatePresetName();
    return written;
}

void PresetController::openDefaultPreset()
{
    const auto file = presetFileAt (model->getPresetPaths().getDefaultPreset());
    auto& dialogs = delegate->getDialogs();
    // With no default preset file, only a notice is shown; its answer is ignored.
    if (! file.existsAsFile())
    {
        dialogs.askOkCancel (
            boxTitle,
            "The default preset cannot be found. Use the 'Save As Default Preset' menu option to create a "
            "default preset.",
            [] (bool) {}, juce::MessageBoxIconType::WarningIcon);
        return;
    }

    auto apply = whileOpen ([this, file] {
        // The model loads the default preset itself; on failure the default file is named in the
        // warning.
        if (! model->loadPresetFile())
            warnNotOpened (file);
        updatePresetName();
    });

    // As with a new preset, the question is asked only when tracks would be lost.
    if (! hasLoadedTracks())
    {
        apply();
        return;
    }

    dialogs.askOkCancel (
        boxTitle, "Opening the default preset will remove all currently loaded B tracks.",
        [apply] (bool ok) {
            if (ok)
                apply();
        },
        juce::MessageBoxIconType::WarningIcon);
}

void PresetController::saveDefaultPreset()
{
    const auto path = model->getPresetPaths().getDefaultPreset();
    auto save = whileOpen ([this, path] {
        // Load-on-startup is turned on only when the write succeeded.
        if (savePreset (path, Korvidan::presetFile))
            delegate->setValue (presetLoadOnStartup, 1.0, nullptr);
    });

    // Without an existing default file, nothing is overwritten and no question is asked.
    if (! presetFileAt (path).existsAsFile())
    {
        save();
        return;
    }

    delegate->getDialogs().askOkCancel (
        boxTitle,
        "Saving the current preset as the default will overwite the saved default preset and "
        "enable the 'Load Default Preset' setting.",
        [save] (bool ok) {
            if (ok)
                save();
        },
        juce::MessageBoxIconType::WarningIcon);
}

//==============================================================================
juce::PopupMenu PresetController::buildUISizeMenu()
{
    // Both values are used as choice indices; the stored one is marked "(default)".
    const int current = (int) delegate->getValue (addresses::uiScale);
    const int stored = (int) delegate->getValue (presetDefaultUiScale);

    juce::PopupMenu menu;
    const auto spec = delegate->getSpec (addresses::uiScale);
    int i = 0;
    for (const auto& choice : spec.getChoices())
    {
        auto text = juce::String::fromUTF8 (choice.c_str());
        if (i == stored)
            text << " (default)";
        // Item ids are index + 1, since id 0 means a dismissed menu; the current size is ticked.
        menu.addItem (i + 1, text, true, i == current);
        ++i;
    }
    menu.addSeparator();
    // Greyed out when the current size is already the default.
    menu.addItem (setSizeAsDefaultItem, "Set Current as Default", current != stored, false);
    return menu;
}

void PresetController::showUISizeMenu()
{
    const int current = (int) delegate->getValue (addresses::uiScale);
    // The size is captured when the menu opens, so "Set Current as Default" stores the size shown
    // at that moment.
    delegate->getDialogs().showMenu (buildUISizeMenu(), &uiSizeButton, [token = std::weak_ptr<PresetController*> (self), current] (int itemId) {
        if (const auto controller = token.lock())
            (*controller)->handleUISizeMenuResult (itemId, current);
    });
}

void PresetController::handleUISizeMenuResult (int itemId, int currentSize)
{
    // Ids from 1 up to 99 are size choices; 0 (dismissed) and other ids do nothing.
    if (itemId == setSizeAsDefaultItem)
        setUISizeAsDefault (currentSize);
    else if (itemId > 0 && itemId < setSizeAsDefaultItem)
        applyUISize (itemId - 1);
}

void PresetController::applyUISize (int index)
{
    // A model change: the root hears of it at the next flush and resizes the editor then.
    model->getParameterManager().setValue (addresses::uiScale, index, nullptr, changeSourceModel);
}

void PresetController::setUISizeAsDefault (int index)
{
    // Stores the preference, then changes the scale parameter's default, clamped to its range, so
    // resets use the new size.
    delegate->setValue (presetDefaultUiScale, index, nullptr);
    auto& parameters = model->getParameterManager();
    const auto& spec = parameters.getSpec (addresses::uiScale);
    parameters.setDefaultValue (addresses::uiScale, juce::jlimit (spec.min, spec.max, (double) index));
}

//==============================================================================
void PresetController::imageClicked (ResizingImageComponent* clicked)
{
    // The logo toggles the credits panel, which starts hidden.
    if (clicked == &logo)
        credits.setVisible (! credits.isVisible());
}

void PresetController::parameterChanged (ParameterAddress address, double value)
{
    if (address == addresses::miniMode)
        logo.setVisible (value == 0.0);
    else if (address == addresses::uiScale)
        logo.setImage (delegate->getImage (value <= 1.0 ? 5 : 6), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void PresetController::buildPresetFolderMenu (const juce::File& folder, juce::PopupMenu& menu)
{
    // The root is marked visited first, so a link back to it inside the tree is not listed again.
    VisitedFolders visited;
    visited.firstVisit (folder);
    buildFolderMenu (folder, menu, visited);
}

void PresetController::buildFolderMenu (const juce::File& folder, juce::PopupMenu& menu, VisitedFolders& visited)
{
    // The folder's own commands come first; every action checks the controller still exists.
    menu.addItem ("New Folder...", whileOpen ([this, folder] { createFolder (folder); }));
    // Linux compares file names by case; the root is the same folder in any spelling.
    if (! folder.getFullPathName().equalsIgnoreCase (model->getPresetPaths().getPresetRoot()))
        menu.addItem ("Delete Folder...", whileOpen ([this, folder] { deleteFolder (folder); }));
    menu.addItem ("Reveal in Explorer...", whileOpen ([this, folder] { revealFolder (folder); }));
    menu.addSeparator();

    // Sub-folders are built before this folder's presets, so their files take the lower ids.
    for (const auto& child : folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes))
    {
        // A folder reached again through a link is listed where it was met first.
        if (! visited.firstVisit (child))
            continue;

        juce::PopupMenu sub;
        buildFolderMenu (child, sub, visited);
        menu.addSubMenu (getPathFileName (child.getFullPathName()), sub, true);
    }

    // Ids continue from files listed so far, keeping every id unique across the tree. Example: a
    // sub-folder with 3 presets takes 1000–1002, and this folder's next preset gets 1003, at index
    // 3.
    int id = firstListedPresetId + listedPresetFiles.size();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
    {
        // Only files with the preset extension are listed; other files are skipped.
        if (! isPresetFileName (file))
            continue;
        menu.addItem (id++, file.getFileName(), true, false);
        listedPresetFiles.add (file);
    }
}

void PresetController::createFolder (const juce::File& parentFolder)
{
    // A folder removed since the menu was built gets no prompt.
    if (! parentFolder.isDirectory())
        return;

    delegate->getDialogs().promptText ("New Folder", "Please enter the name for the folder", {},
                                       whileOpen ([this, parentFolder] (std::optional<juce::String> text) {
                                           if (! text.has_value())
                                               return;
                                           // Illegal characters are stripped; an empty result or a
                                           // "." or ".." name creates nothing.
                                           const auto name = juce::File::createLegalFileName (*text);
                                           if (name.isEmpty() || name == "." || name == "..")
                                               return;
                                           if (parentFolder.getChildFile (name).createDirectory().failed())
                                               delegate->getDialogs().showNotice ("New Folder", "Couldn't create the folder!", {},
                                                                                  juce::MessageBoxIconType::WarningIcon);
                                           // The menu is rebuilt even after a failure, so it
                                           // matches the disk.
                                           showPresetMenu();
                                       }));
}

void PresetController::deleteFolder (const juce::File& folder)
{
    delegate->getDialogs().askYesNo ("ZARVO Korvidan. Delete folder.", "Are you sure want to delete preset folder and all its content?",
                                     whileOpen ([this, folder] (bool yes) {
                                         // Checked at answer time, since the folder may have gone,
                                         // or be the root, by then.
                                         if (! yes || ! folder.isDirectory() || folder.getFullPathName().equalsIgnoreCase (model->getPresetPaths().getPresetRoot()))
                                             return;
                                         // A linked folder goes as a link: what it points to stays.
                                         folder.deleteRecursively (false);
                                     }));
}

void PresetController::revealFolder (const juce::File& folder)
{
    // Only existing folders are revealed; anything else is ignored.
    if (folder.isDirectory())
        platform::revealInFileManager (folder);
}

void PresetController::importFolderContents()
{
    juce::File start;
    // The chooser starts at the first track's file if track 0 has a loaded sample.
    if (const auto first = model->getSampleManager().getSampleInfo (0); first != nullptr && first->isLoaded())
        start = presetFileAt (first->getPath());

    delegate->getDialogs().chooseFolder ("Import Folder", start, whileOpen ([this] (juce::File folder) {
                                             if (folder == juce::File())
                                                 return;

                                             // Collects every file the walker finds under the
                                             // folder, then sorts them so tracks load in path
                                             // order.
                                             auto files = FolderWalker::findAllFiles (folder);
                                             // Linux orders file names by case: sort the paths without regard to it.
                                             std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
                                                 return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
                                             });

                                             // Existing tracks are cleared, then the sorted files
                                             // load starting at track 0.
                                             model->getSampleManager().clear();
                                             juce::StringArray paths;
                                             for (const auto& file : files)
                                                 paths.add (file.getFullPathName());
                                             loadFilesIntoTracks (delegate->getDialogs(), *model, 0, paths);
                                         }));
}

//==============================================================================
void PresetController::locateMissingFiles()
{
    // The sample manager runs the search; if it needs the user, it calls the hook set in the
    // constructor, which reaches `showMissingFiles`.
    model->getSampleManager().locateMissingSamples();
}

void PresetController::showMissingFiles (const std::map<int, juce::String>& missing,
                                         std::function<void (SampleManager::MissingFileChoice)> done)
{
    // One dialog at a time; a second question while one is open is left for later.
    if (missingFilesDialog != nullptr)
        return;

    // The dialog is parented to the editor and owned here; the destructor resets it without an
    // answer.
    missingFilesDialog = std::make_unique<MissingFilesDialog> (delegate->getDialogs(), missing, parent,
                                                               whileOpen ([this, done = std::move (done)] (SampleManager::MissingFileChoice choice) {
                                                                   // The dialog is released before `done` runs, so a
                                                                   // new request made from inside `done` can open a new
                                                                   // dialog.
                                                                   missingFilesDialog.reset();
                                                                   if (done != nullptr)
                                                                       done (std::move (choice));
                                                               }));
}

} // namespace korvix
