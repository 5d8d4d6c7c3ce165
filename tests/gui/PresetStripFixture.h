#pragma once

#include "gui/GuiHarness.h"

#include "core/Korvidan.h"
#include "tracks/SampleManager.h"
#include "ui/PresetController.h"

// The preset strip on a real editor, with the dialog service scripted.
namespace preset_strip
{
using namespace korvix::gui;
using korvix::DialogRequest;
using korvix::PresetController;

// The preset strip on a real editor, with the dialog service scripted. Every test starts and
// ends with an empty preset root and the preferences it may change put back, since the settings
// file is shared by the whole test process.
class PresetStripFixture : public korvix::gui::EditorFixture
{
protected:
    PresetStripFixture() : wavs (temp.folder)
    {
        storedDefaultSize = getParameter ("Preferences", 7);
        root().deleteRecursively();
    }

    ~PresetStripFixture() override
    {
        editor.reset();
        setParameter ("Preferences", 0, 0.0);
        setParameter ("Preferences", 7, storedDefaultSize);
        // The settings file hears of model changes at the flush only.
        model().getParameterManager().flushPendingNotifications();
        root().deleteRecursively();
    }

    juce::File root() { return juce::File (model().getPresetPaths().getPresetRoot()); }

    PresetController& open()
    {
        editor = openEditor();
        return controller();
    }

    PresetController& controller() { return editor->getContent().getPresetController(); }

    // Opens the menu as a press on the box does and returns the menu the service was asked for.
    juce::PopupMenu pressBox()
    {
        const auto before = service.entries.size();
        controller().getPresetBox().showPopup();
        EXPECT_EQ (service.entries.size(), before + 1);
        EXPECT_EQ (service.entries.back().request.kind, DialogRequest::Kind::menu);
        return service.entries.back().request.menu;
    }

    // Picks the item from the box's menu, as the user does.
    void choose (int itemId)
    {
        pressBox();
        service.answer (service.entries.size() - 1, itemId);
    }

    size_t requestsOf (DialogRequest::Kind kind) const
    {
        return (size_t) std::count_if (service.entries.begin(), service.entries.end(),
                                       [kind] (const auto& e) { return e.request.kind == kind; });
    }

    FakeDialogService::Entry& last() { return service.entries.back(); }
    void answerLast (int result) { service.answer (service.entries.size() - 1, result); }
    void answerLastWithFile (const juce::File& file)
    {
        service.answer (service.entries.size() - 1, korvix::DialogAnswer { 1, file, {} });
    }

    juce::String shownName() { return controller().getPresetBox().getTextWhenNothingSelected(); }

    void loadAndWait (int track, const juce::File& file)
    {
        model().getSampleManager().addSample (track, file.getFullPathName());
        ASSERT_TRUE (pumpUntil ([&] { return model().getSampleManager().isSampleReady (track); }));
    }

    // Saves through "Save Preset As..." under the chosen file.
    void saveAs (const juce::File& chosen)
    {
        choose (PresetController::savePresetAsItem);
        ASSERT_EQ (last().request.kind, DialogRequest::Kind::saveFile);
        answerLastWithFile (chosen);
    }

    TempFolder temp;
    WavFixtures wavs;
    FakeDialogService service;
    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
    double storedDefaultSize = 1.0;
};

struct MenuEntry
{
    int id;
    juce::String text;
    bool separator, submenu;
};

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isSeparator, item.subMenu != nullptr });
    }
    return entries;
}

} // namespace preset_strip

using preset_strip::PresetStripFixture;
