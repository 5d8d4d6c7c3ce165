#pragma once

#include "core/FolderWalker.h"
#include "core/ParameterScope.h"
#include "tracks/SampleManager.h"
#include "ui/Controller.h"
#include "ui/Credits.h"
#include "ui/services/ImageTable.h"
#include "ui/services/LookAndFeels.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/SVGButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvix
{

class MissingFilesDialog;

// The preset box: its popup is the controller's preset menu, shown through the dialog service.
class PresetBox : public ComboBox
{
public:
    using ComboBox::ComboBox;

    void showPopup() override;
    // Keys never step through the items: an arrow would run "New Preset" or another action.
    bool keyPressed (const juce::KeyPress& key) override;

    // Rebuilds and shows the menu; the box owns no menu logic of its own.
    std::function<void()> onShowPopup;
};

// The preset strip at the top of the left column: the preset box with the preset menu (new,
// open, save, the preset folder tree, the default preset, archives, folder import and the
// missing-file search), the UI size button, the logo and the credits it toggles. Every question,
// chooser and menu goes through the editor's dialog service.
class PresetController : public Controller,
                         public juce::ComboBox::Listener,
                         public ResizingImageComponent::Listener,
                         public ParameterListener
{
public:
    enum MenuItem
    {
        newPresetItem = 1,
        openPresetItem = 2,
        savePresetItem = 3,
        savePresetAsItem = 4,
        openDefaultItem = 5,
        saveDefaultItem = 6,
        createArchiveItem = 7,
        importFolderItem = 8,
        locateMissingItem = 9,
        firstListedPresetId = 1000
    };
    // Ids of the UI size menu: a size choice is its index + 1.
    static constexpr int setSizeAsDefaultItem = 100;

    static inline const juce::String boxTitle = "ZARVO Korvidan";

    PresetController (EditorDelegate* delegate, juce::Component* parent, Korvidan* model);
    ~PresetController() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void imageClicked (ResizingImageComponent*) override;
    void parameterChanged (ParameterAddress address, double value) override;

    // Rebuilds the preset box's menu from the disk.
    void showPresetMenu();
    // Rebuilds the menu and shows it below the box.
    void openPresetMenu();
    // The menu's answer (0 when dismissed): selects the item so the box's listener acts on it.
    void handlePresetMenuResult (int itemId);
    // Shows the current preset's name in the box, then rebuilds the menu.
    void updatePresetName();
    // The name shown for a preset path: its last component without the extension; "Default"
    // for none.
    static juce::String presetNameOf (const juce::String& path);

    void newPreset();
    void showOpenChooser();
    // Applies a preset file; false (nothing changed, and a warning names the file and why) when
    // it is missing or no readable preset.
    bool openPresetFile (const juce::File& file);
    void openListedPreset (int menuId);
    // kind: Korvidan::presetFile or Korvidan::presetArchive.
    void showSaveChooser (int kind);
    // Writes the preset; a failed write is reported and changes no current preset.
    bool savePreset (const juce::String& path, int kind);
    void openDefaultPreset();
    void saveDefaultPreset();

    juce::PopupMenu buildUISizeMenu();
    void showUISizeMenu();
    void handleUISizeMenuResult (int itemId, int currentSize);
    void applyUISize (int index);
    void setUISizeAsDefault (int index);

    // The folder tree: the folder's commands, its sub-folders as submenus, then its presets.
    void buildPresetFolderMenu (const juce::File& folder, juce::PopupMenu& menu);
    void createFolder (const juce::File& parentFolder);
    void deleteFolder (const juce::File& folder);
    void revealFolder (const juce::File& folder);
    void importFolderContents();
    void locateMissingFiles();
    // The editor's missing-files dialog (the sample manager's hook while the editor is open).
    void showMissingFiles (const std::map<int, juce::String>& missing,
                           std::function<void (SampleManager::MissingFileChoice)> done);

    PresetBox& getPresetBox() noexcept { return presetBox; }
    SVGButton& getUISizeButton() noexcept { return uiSizeButton; }
    Credits& getCredits() noexcept { return credits; }
    ResizingImageComponent& getLogo() noexcept { return logo; }
    Korvidan_PresetMenuLookAndFeel& getMenuLookAndFeel() noexcept { return presetMenuLookAndFeel; }
    const juce::Array<juce::File>& getListedPresetFiles() const noexcept { return listedPresetFiles; }
    // The open missing-files dialog, or null.
    MissingFilesDialog* getMissingFilesDialog() const noexcept { return missingFilesDialog.get(); }

private:
    void buildFolderMenu (const juce::File& folder, juce::PopupMenu& menu, VisitedFolders& visited);
    // A callback (a menu action, a dialog's answer) that does nothing once the controller is gone.
    template <typename Function>
    auto whileOpen (Function function)
    {
        return [token = std::weak_ptr<PresetController*> (self), function = std::move (function)] (auto&&... arguments) {
            if (token.lock() != nullptr)
                function (std::forward<decltype (arguments)> (arguments)...);
        };
    }
    bool hasLoadedTracks() const;
    // Tells the user which preset file could not be opened, and why (missing, or not a preset).
    void warnNotOpened (const juce::File& file);
    void saveChosenFile (const juce::File& chosen, int kind);
    juce::File presetRoot() const;

    Korvidan_PresetMenuLookAndFeel presetMenuLookAndFeel;
    PresetBox presetBox;
    juce::Array<juce::File> listedPresetFiles;
    SVGButton uiSizeButton;
    Credits credits;
    ResizingImageComponent logo;
    std::unique_ptr<MissingFilesDialog> missingFilesDialog;

    std::shared_ptr<PresetController*> self;
    // Set while a choice from the opened menu is being selected: nothing else runs an item.
    bool menuChoice = false;

    JUCE_DECLARE_NON_COPYABLE (PresetController)
};

} // namespace korvix
