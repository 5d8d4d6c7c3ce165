/*
 * Tests the preferences page. Pixel tests draw a lone `PreferencePanel` over black and check its
 * outline, its rounded corner and where its title ink falls. Fixture tests open a real editor and
 * drive the settings controller's buttons, then check parameter values, settings-file values,
 * latency notifications and the tooltip delay. `click()` triggers a button, pumps the message loop
 * and runs the root's timer callback, so parameter changes reach the page within the test. Tests
 * that change stored preferences write them back before they end, because later editors in the
 * same process read them from the settings file.
 */
#include "gui/GuiHarness.h"
#include "gui/MenuAndSettingsHelpers.h"

#include "core/Korvidan.h"
#include "core/KorvidanAudioProcessor.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/PreferencePanel.h"
#include "ui/SettingsController.h"
#include "ui/WorkspaceController.h"

#include <gtest/gtest.h>

using namespace korvix::gui;

namespace settings_page_test
{
// This is the colour that the edge pixels are compared against.
const juce::Colour outline { korvix::PreferencePanel::outlineColour };

// A panel drawn over black, as the page shows it.
juce::Image drawPanel (const juce::String& title, int width = 264, int height = 165)
{
    // The panel is a child of a backing component, so `paintEntireComponent` paints it at its
    // bounds. The black fill makes any pixel the panel leaves clear read as exactly black.
    juce::Component backing;
    backing.setSize (width, height);
    korvix::PreferencePanel panel;
    panel.setBounds (0, 0, width, height);
    panel.setFont (juce::Font (20.0f));
    panel.setTitle (title);
    backing.addAndMakeVisible (panel);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    backing.paintEntireComponent (g, false);
    return image;
}

// Bounds of the pixels that a title adds to the bare outline.
juce::Rectangle<int> titleInk (const juce::Image& image)
{
    // The same panel is redrawn with an empty title at the same size, and the two images are
    // compared pixel by pixel. A brightness difference above 0.25 counts as ink. The first such
    // pixel seeds the rectangle and later ones widen it to their bounding box. An empty result
    // means the title drew nothing.
    const auto bare = drawPanel ({}, image.getWidth(), image.getHeight());
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - bare.getPixelAt (x, y).getBrightness()) > 0.25f)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

// Stands in for the root with OpenGL running or not.
class OpenGLStateDelegate : public korvix::EditorDelegate
{
public:
    // Every call is forwarded to the wrapped delegate except `isOpenGLActive`, which answers from
    // the flag given here.
    OpenGLStateDelegate (korvix::EditorDelegate& inner_, bool running) : inner (inner_), openGLRunning (running) {}

    std::vector<std::string> getScopeNames() override { return inner.getScopeNames(); }
    korvix::ParameterScopeInfo getScopeInfo (std::string scope) override { return inner.getScopeInfo (scope); }
    float getValue (korvix::ParameterAddress a) override { return inner.getValue (a); }
    void setValue (korvix::ParameterAddress a, double v, korvix::ParameterListener* s) override { inner.setValue (a, v, s); }
    void addListener (korvix::ParameterAddress a, korvix::ParameterListener* l) override { inner.addListener (a, l); }
    void removeListener (korvix::ParameterAddress a, korvix::ParameterListener* l) override { inner.removeListener (a, l); }
    void resetToDefault (korvix::ParameterAddress a) override { inner.resetToDefault (a); }
    void restoreFactoryDefault (korvix::ParameterAddress a) override { inner.restoreFactoryDefault (a); }
    korvix::ParameterSpec getSpec (korvix::ParameterAddress a) override { return inner.getSpec (a); }
    double* getValues (std::string scope) override { return inner.getValues (scope); }
    juce::TooltipWindow* setTooltipsEnabled (bool on) override { return inner.setTooltipsEnabled (on); }
    bool isOpenGLActive() override { return openGLRunning; }
    float getUIScaleFactor() override { return inner.getUIScaleFactor(); }
    korvix::DialogClient& getDialogs() override { return inner.getDialogs(); }
    const juce::Image& getImage (int id) override { return inner.getImage (id); }

private:
    korvix::EditorDelegate& inner;
    bool openGLRunning;
};

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // A latency is recorded only for changes that flag `latencyChanged`. Each one is appended, so
    // the last entry is the latest report.
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            latencies.push_back (p->getLatencySamples());
    }
    std::vector<int> latencies;
};

} // namespace settings_page_test

TEST (PreferencePanelPixels, OutlineAndCentredTitle)
{
    using namespace settings_page_test;
    const auto image = drawPanel ("GENERAL SETTINGS");
    writeSnapshot (image, "preference-panel");

    // A whole pixel of outline along each edge, away from the corners.
    for (const auto& p : { juce::Point<int> (132, 0), juce::Point<int> (0, 82), juce::Point<int> (263, 82), juce::Point<int> (132, 164),
                           juce::Point<int> (10, 0), juce::Point<int> (253, 164) })
        EXPECT_TRUE (areaContains (image, juce::Rectangle<float> ((float) p.x, (float) p.y, 1.0f, 1.0f), outline)) << p.toString();
    // Inside the outline the panel stays clear.
    EXPECT_EQ (probe (image, { 132.0f, 1.0f }), juce::Colours::black);
    EXPECT_EQ (probe (image, { 132.0f, 100.0f }), juce::Colours::black);
    // Radius 10: the corner pixel lies outside the curve, the arc passes near (3, 3).
    EXPECT_EQ (probe (image, { 0.0f, 0.0f }), juce::Colours::black);
    // (1, 1) is still outside the arc, so it stays black as well.
    EXPECT_EQ (probe (image, { 1.0f, 1.0f }), juce::Colours::black);
    EXPECT_GT (probe (image, { 3.0f, 3.0f }).getBrightness(), 0.1f);

    // The title's ink must be centred on x = 132, half of the 264 px width, and must lie within
    // the top 30 px.
    const auto ink = titleInk (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 132, 2);
    EXPECT_NEAR (ink.getCentreY(), 15, 3);
    EXPECT_GT (ink.getY(), 0);
    EXPECT_LT (ink.getBottom(), 30);
}

TEST (PreferencePanelPixels, ALongTitleEndsInAnEllipsisAndNoTitleDrawsOnlyTheOutline)
{
    using namespace settings_page_test;
    // This title is far wider than 200 px, so it has to be shortened.
    const auto image = drawPanel ("DEFAULTS OF EVERY SINGLE SETTING THERE IS", 200, 100);
    writeSnapshot (image, "preference-panel-long-title");
    const auto ink = titleInk (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_LE (ink.getRight(), 200);
    EXPECT_LT (ink.getBottom(), 30);
    // Capitals reach above the middle of the line; the ellipsis' dots at its end do not.
    const int middle = ink.getCentreY();
    // In the last six columns of ink, the rows above the middle must be dark. A capital letter
    // would light them, while the dots of an ellipsis stay low.
    for (int x = ink.getRight() - 6; x < ink.getRight(); ++x)
        for (int y = ink.getY(); y < middle - 1; ++y)
            EXPECT_LT (image.getPixelAt (x, y).getBrightness(), 0.25f) << x << ", " << y;

    // Without a title, nothing inside the outline.
    const auto bare = drawPanel ({}, 200, 100);
    // These bounds start inside the one-pixel edges and stay clear of the radius-10 corners, so
    // only the inside is checked.
    for (int y = 2; y < 98; ++y)
        for (int x = 11; x < 189; ++x)
            ASSERT_EQ (bare.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
}

//==============================================================================
class SettingsPage : public EditorFixture
{
protected:
    SettingsPage() { editor = std::make_unique<KorvidanAudioProcessorEditor> (processor()); }

    KorvidanAudioProcessorEditorComponent& root() { return editor->getContent(); }
    korvix::SettingsController& settings() { return root().getWorkspaceController().getSettings(); }

    // The button's click is delivered by pumping for 30 ms. The root's timer callback is then
    // called directly, so its periodic sync runs without waiting for the timer.
    void click (juce::Button& button)
    {
        button.triggerClick();
        pump (30);
        root().timerCallback (0);
    }

    std::unique_ptr<KorvidanAudioProcessorEditor> editor;
};

TEST_F (SettingsPage, OpensWithTheParameterAndCloseWritesZero)
{
    auto& page = settings().getPage();
    EXPECT_FALSE (page.isVisible());
    // Setting Global 14 opens the page, as this test shows; the timer callback is what picks the
    // change up.
    setParameter ("Global", 14, 1.0);
    root().timerCallback (0);
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getParentComponent(), &root());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (287, 92, 912, 400));

    click (settings().getCloseButton());
    // Closing writes 0 back to the same parameter, which hides the page on the next sync.
    EXPECT_EQ (getParameter ("Global", 14), 0.0);
    EXPECT_FALSE (page.isVisible());
}

TEST_F (SettingsPage, TheOpenGLLineSaysWhatRunsAndWhenARestartIsDue)
{
    // The label shows the running state and adds "restart required" while the stored choice
    // differs from it. With running on, stored 1 shows plain ON, one click stores 0 and the label
    // asks for a restart, and a second click matches again.
    const struct
    {
        bool running;
        double stored;
        const char* shown;
        const char* afterClick;
        const char* afterSecondClick;
    } cases[] = {
        { true, 1.0, "OpenGL (ON)", "OpenGL (ON, restart required)", "OpenGL (ON)" },
        { false, 0.0, "OpenGL (OFF)", "OpenGL (OFF, restart required)", "OpenGL (OFF)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        setParameter ("Preferences", 2, c.stored);
        // The wrapper reports the root's values in every respect but OpenGL. The page is built on
        // its own parent, apart from the editor's page.
        settings_page_test::OpenGLStateDelegate delegate (root(), c.running);
        juce::Component parent;
        parent.setSize (1200, 746);
        korvix::SettingsController page (&delegate, &parent, &model());
        auto& toggle = page.getOpenGLToggle();
        EXPECT_EQ (toggle.getButtonText(), c.shown);
        click (toggle);
        EXPECT_EQ (toggle.getButtonText(), c.afterClick);
        click (toggle);
        EXPECT_EQ (toggle.getButtonText(), c.afterSecondClick);
    }
    // The stored OpenGL choice is put back to off for later tests.
    setParameter ("Preferences", 2, 0.0);
}

TEST_F (SettingsPage, AGearClickOpensThePageWithAFreshOpenGLLine)
{
    // The tests' editor runs without OpenGL.
    ASSERT_FALSE (root().isOpenGLActive());
    // The reference is taken while the page is closed. It is the same toggle that the gear later
    // refreshes.
    auto& toggle = settings().getOpenGLToggle();
    EXPECT_EQ (toggle.getButtonText(), "OpenGL (OFF)");
    // Switched on elsewhere while the page is closed: its line is stale until the page opens.
    setParameter ("Preferences", 2, 1.0);
    root().timerCallback (0);
    // Opening through the gear rereads the stored 1 against the running off, so the line asks for
    // a restart.
    click (root().getWorkspaceController().getSettingsButton());
    EXPECT_TRUE (settings().getPage().isVisible());
    EXPECT_EQ (toggle.getButtonText(), "OpenGL (OFF, restart required)");
    // Back off, and flushed so that the settings file holds it: later editors in this process
    // read it from there, and one shown on the desktop would start OpenGL.
    setParameter ("Preferences", 2, 0.0);
    root().timerCallback (0);
}

TEST_F (SettingsPage, FFTAndMultibandDefaultsAreSavedAndRestored)
{
    setParameter ("Analysis", 3, 5.0); // 16384
    root().timerCallback (0);
    // Saving copies the current Analysis 3 into Preferences 12; defaults then put 4 into both.
    click (settings().getSaveFFTButton());
    EXPECT_EQ (getParameter ("Preferences", 12), 5.0);
    click (settings().getFFTDefaultsButton());
    EXPECT_EQ (getParameter ("Preferences", 12), 4.0);
    EXPECT_EQ (getParameter ("Analysis", 3), 4.0);

    // Four values go into Analysis 5 to 8. Saving copies them to Preferences 14 to 17, and
    // defaults restore the factory set in both scopes.
    const double chosen[] = { 100.0, 400.0, 1500.0, 6000.0 };
    for (int k = 0; k < 4; ++k)
        setParameter ("Analysis", 5 + k, chosen[k]);
    root().timerCallback (0);
    click (settings().getSaveMultibandButton());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (getParameter ("Preferences", 14 + k), chosen[k]) << k;
    click (settings().getMultibandDefaultsButton());
    const double factory[] = { 80.0, 320.0, 1280.0, 5120.0 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (getParameter ("Preferences", 14 + k), factory[k]) << k;
        EXPECT_EQ (getParameter ("Analysis", 5 + k), factory[k]) << k;
    }
}

TEST_F (SettingsPage, FilterBankDefaultsResetTheEdgesAndLeaveTheSlopeBox)
{
    // The old slope is kept so that it can be written back at the end.
    const double slopeBefore = getParameter ("Preferences", 18);
    setParameter ("Preferences", 18, 2.0);
    for (int k = 0; k < 10; ++k)
        setParameter ("Preferences", 19 + k, 1000.0);
    root().timerCallback (0);
    // Defaults reset the ten edge preferences, 19 to 28, to the listed pairs and leave the slope
    // at Preferences 18 as it was.
    click (settings().getFilterDefaultsButton());
    const double edges[] = { 10, 60, 10, 250, 250, 800, 800, 4000, 4000, 22050 };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (getParameter ("Preferences", 19 + k), edges[k]) << k;
    EXPECT_EQ (getParameter ("Preferences", 18), 2.0);
    // The settings file keeps the process's default slope: write the old one back for later tests.
    setParameter ("Preferences", 18, slopeBefore);
    root().timerCallback (0);
}

TEST_F (SettingsPage, BallisticsDefaultsReachTheSettingsFileAndSpareTheRunningAnalysis)
{
    // Each ballistics preference from 29 to 37 is raised by 1, so every one differs from its
    // default before the reset.
    for (int index = 29; index <= 37; ++index)
        setParameter ("Preferences", index, getParameter ("Preferences", index) + 1.0);
    root().timerCallback (0);
    const auto* analysis = model().getParameterManager().getValues ("Analysis");
    // This copies the whole Analysis scope before the reset, so it can be compared with the values
    // afterwards.
    const std::vector<double> running (analysis, analysis + model().getParameterManager().getScopeInfo ("Analysis").specs->size());

    click (settings().getBallisticsDefaultsButton());
    for (int index = 29; index <= 37; ++index)
    {
        const korvix::ParameterAddress address { "Preferences", index };
        const auto spec = model().getParameterManager().getSpec (address);
        EXPECT_EQ (getParameter ("Preferences", index), spec.getDefaultValue()) << spec.getName();
        // The default must reach the settings file too, which is looked up by the parameter's
        // name.
        EXPECT_EQ (settingsFileValue (spec.getName()), spec.getDefaultValue()) << spec.getName();
    }
    // The running analysis keeps every value it had before the reset.
    EXPECT_EQ (std::vector<double> (analysis, analysis + running.size()), running);
}

TEST_F (SettingsPage, GraphicsLatencyAndTooltipsTakeEffectAtOnce)
{
    settings_page_test::LatencyListener latency;
    processor().addListener (&latency);
    auto& latencyToggle = settings().getGraphicsLatencyToggle();
    ASSERT_FALSE (latencyToggle.getToggleState());
    // There is no timer callback here, only a pump, so the host must be told through the
    // processor's own change notification. The latency is 4800 with the toggle on and 1 with it
    // off.
    latencyToggle.triggerClick();
    pump (30);
    ASSERT_FALSE (latency.latencies.empty()) << "the host hears of it without a flush";
    EXPECT_EQ (latency.latencies.back(), 4800);
    EXPECT_EQ (processor().getLatencySamples(), 4800);
    latencyToggle.triggerClick();
    pump (30);
    EXPECT_EQ (processor().getLatencySamples(), 1);
    processor().removeListener (&latency);

    juce::SharedResourcePointer<korvix::SharedTooltipWindow> tooltips;
    auto& tooltipsToggle = settings().getTooltipsToggle();
    // The two clicks turn tooltips on and then off again. The shared window's delay is 700 ms
    // while they are on and 600000 while they are off.
    for (int i = 0; i < 2; ++i)
    {
        click (tooltipsToggle);
        EXPECT_EQ (tooltips->getDelay(), tooltipsToggle.getToggleState() ? 700 : 600000);
    }
}

TEST_F (SettingsPage, SnapshotsAtEveryScale)
{
    setParameter ("Global", 14, 1.0);
    for (const auto& s : uiScaleCases)
    {
        setParameter ("Global", 7, s.choice);
        root().timerCallback (0);
        pump (50);
        // The scale is the editor's width over the root's width, so the snapshot and the probe
        // work in root coordinates.
        const float scale = editor->getWidth() / (float) root().getWidth();
        const auto image = snapshot (root(), scale);
        writeSnapshot (image, juce::String ("settings-page-") + s.name);
        // The page's own fill over the workspace, and the Close button's fill.
        EXPECT_EQ (probe (image, { 287.0f + 450.0f, 92.0f + 395.0f }, scale), juce::Colour (0xFF25252B));
    }
}

// Another instance in the process (or another process) saves settings while this one runs: this
// one's page shows them when it opens, and an editor opened later starts with them.
TEST_F (SettingsPage, WhatAnotherInstanceSavedShowsWhenThePageOrTheEditorOpens)
{
    // A second processor shares the process's settings file. The lambda opens a temporary editor
    // on it, clicks the toggle named by the member pointer, pumps and lets the editor go.
    auto other = makeProcessor();
    const auto clickInOtherEditor = [&other] (auto toggle) {
        KorvidanAudioProcessorEditor otherEditor (*other);
        (otherEditor.getContent().getWorkspaceController().getSettings().*toggle)().triggerClick();
        pump (30);
    };

    auto& tooltipsToggle = settings().getTooltipsToggle();
    ASSERT_FALSE (tooltipsToggle.getToggleState());
    // The other editor saves tooltips on; this page shows that only once the gear opens it.
    clickInOtherEditor (&korvix::SettingsController::getTooltipsToggle);
    click (root().getWorkspaceController().getSettingsButton());
    ASSERT_TRUE (settings().getPage().isVisible());
    EXPECT_TRUE (tooltipsToggle.getToggleState());

    // This editor is destroyed first, so the other editor's latency change is not applied to this
    // processor until a new editor opens. The processor stays at 1 until then, and reaches 4800
    // after the new editor reads the setting.
    editor.reset();
    clickInOtherEditor (&korvix::SettingsController::getGraphicsLatencyToggle);
    ASSERT_EQ (processor().getLatencySamples(), 1);
    editor = std::make_unique<KorvidanAudioProcessorEditor> (processor());
    EXPECT_TRUE (settings().getGraphicsLatencyToggle().getToggleState());
    EXPECT_EQ (processor().getLatencySamples(), 4800);

    // Both off again, through this editor, for the later tests of this process.
    click (settings().getTooltipsToggle());
    // Both toggles are turned off through this editor, and the file must then hold 0 for each.
    click (settings().getGraphicsLatencyToggle());
    EXPECT_EQ (settingsFileValue ("Tooltips"), 0.0);
    EXPECT_EQ (settingsFileValue ("Graphics Latency"), 0.0);
}
