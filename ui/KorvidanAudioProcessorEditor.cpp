#include "ui/KorvidanAudioProcessorEditor.h"

#include "core/KorvidanAudioProcessor.h"
#include "ui/MiniController.h"
#include "ui/PresetController.h"
#include "ui/WorkspaceController.h"
#include "ui/meters/MeterController.h"
#include "ui/services/Icons.h"
#include "ui/services/ParameterAddresses.h"
#include "ui/services/WindowVisibility.h"
#include "ui/waveform/PlaylistController.h"

namespace korvix
{

void SharedTooltipWindow::setDelay (int milliseconds)
{
    delay = milliseconds;
    setMillisecondsBeforeTipAppears (milliseconds);
}

SharedEditorLookAndFeel::SharedEditorLookAndFeel()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
}

SharedEditorLookAndFeel::~SharedEditorLookAndFeel()
{
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == &lookAndFeel)
        desktop.setDefaultLookAndFeel (nullptr);
}

} // namespace korvix

namespace korvix::editor_frame
{
const korvix::ParameterAddress openGLAddress { "Preferences", 2 };
const korvix::ParameterAddress revertOnCloseAddress { "Preferences", 8 };

juce::String readGLVersion()
{
    const auto* text = juce::gl::glGetString (juce::gl::GL_VERSION);
    return text != nullptr ? juce::String ((const char*) text) : juce::String();
}

double steadySeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace korvix::editor_frame

// Tells the root when it, or a component it lies in, is shown, hidden or minimised, or when it
// gets another window.
class KorvidanAudioProcessorEditorComponent::ShowingWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatcher (KorvidanAudioProcessorEditorComponent& r) : juce::ComponentMovementWatcher (&r), root (r) {}

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { root.updateWindowShowing(); }
    void componentVisibilityChanged() override { root.updateWindowShowing(); }

private:
    KorvidanAudioProcessorEditorComponent& root;
};

KorvidanAudioProcessorEditorComponent::KorvidanAudioProcessorEditorComponent (KorvidanAudioProcessor& p)
    : processor (&p),
      model (&p.getModel()),
      sizePresets (&model->getEditorSizePresets()),
      images (korvix::ImageTable::getPrimaryDisplayScale()),
      miniModeButton (this, {}),
      clock (korvix::editor_frame::steadySeconds),
      glVersionReader (korvix::editor_frame::readGLVersion)
{
    for (auto* engine : model->getAnalyzer().getStreamEngines())
        graphEngines.push_back (engine);

    // Settings another instance saved while this one had no editor (OpenGL is read just below).
    model->refreshPreferences();

    if (korvix::readParameterValue (getValues (korvix::editor_frame::openGLAddress.scope), korvix::editor_frame::openGLAddress.index) != 0.0)
    {
        openGLContext.setMultisamplingEnabled (true);
        openGLContext.setContinuousRepainting (false);
        openGLContext.attachTo (*this);
        openGLAttached = true;
        glVersionPending = true;
    }

    images.loadEmbeddedImages();
    takeTooltipWindow();

    // The frame's layout is fixed: without an image a background keeps these bounds.
    leftBackground.setBounds (0, 0, miniWidth, 722);
    leftBackground.setImageAt (0, images.get (1));
    leftBackground.setImagePlacement (juce::RectanglePlacement::stretchToFit);

    miniModeButton.setBounds (19, 19, 56, 24);
    {
        const auto icon = juce::parseXML (korvix::getIconSvg (korvix::Icon::miniMode));
        miniModeButton.setSVGIcons (icon.get(), icon.get());
        miniModeButton.iconBounds = { 21.0f, 5.0f, 13.0f, 13.0f };
    }
    miniModeButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc1cbda));
    miniModeButton.setParameter (korvix::addresses::miniMode);
    miniModeButton.setTooltip ("Toggle mini mode on/off.");
    leftBackground.addAndMakeVisible (miniModeButton);

    meterController = std::make_unique<korvix::MeterController> (this, &leftBackground, model);
    miniController = std::make_unique<korvix::MiniController> (this, &leftBackground, model);
    presetController = std::make_unique<korvix::PresetController> (this, &leftBackground, model);
    addAndMakeVisible (leftBackground);

    mainBackground.setBounds (miniWidth, 0, 913, 722);
    mainBackground.setImageAt (miniWidth, images.get (0));
    mainBackground.setImagePlacement (juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (mainBackground);

    playlistPane.setBounds (287, 620, 912, 100);
    playlistController = std::make_unique<korvix::PlaylistController> (this, &playlistPane, model);
    addAndMakeVisible (playlistPane);

    workspaceController = std::make_unique<korvix::WorkspaceController> (this, this, model);

    setMiniMode (false);

    // Each registration calls parameterChanged with the current value: mini mode now, the UI
    // scale once the message loop runs.
    addListener (korvix::addresses::miniMode, this);
    addListener (korvix::addresses::uiScale, this);

    startTimer (1, 1);
    startTimer (0, cycleMs);
    startTimer (3, 2000);
    showingWatcher = std::make_unique<ShowingWatcher> (*this);

    // Panes set the state up as they show it (SYNC's pane selects and sets its sync cue when its
    // mode box echoes the mode it was given, a message posted above, or when the cycle hands on
    // the notices the set-up left pending): an opening is no edit of the user's, and the host
    // hears of the result with the next one. Nor is a change that came while no editor was open:
    // the editor told of the user's edits as it closed. The cycle may turn before that message
    // (the framework counts a new timer's first period from its timer thread's last wake), so it
    // reports only once the opening has settled.
    model->acceptSavedState();
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KorvidanAudioProcessorEditorComponent> (this)] {
        if (safe != nullptr)
        {
            safe->model->acceptSavedState();
            safe->openingSettled = true;
        }
    });
}

KorvidanAudioProcessorEditorComponent::~KorvidanAudioProcessorEditorComponent()
{
    // An edit of the last moments reaches the host before the panes go.
    if (openingSettled)
        model->reportSavedStateChange();
    showingWatcher.reset();
    stopTimer (1);
    stopTimer (0);
    stopTimer (3);
    dialogs.dismissAll();

    if (korvix::readParameterValue (getValues (korvix::editor_frame::revertOnCloseAddress.scope), korvix::editor_frame::revertOnCloseAddress.index) != 0.0)
        resetToDefault (korvix::addresses::abSwitch);

    removeListener (korvix::addresses::miniMode, this);
    removeListener (korvix::addresses::uiScale, this);

    if (openGLAttached)
        openGLContext.detach();

    // The panes go before the components they live in.
    presetController.reset();
    workspaceController.reset();
    playlistController.reset();
    miniController.reset();
    meterController.reset();
}

//==============================================================================
std::vector<std::string> KorvidanAudioProcessorEditorComponent::getScopeNames()
{
    return model->getParameterManager().getScopeNames();
}

korvix::ParameterScopeInfo KorvidanAudioProcessorEditorComponent::getScopeInfo (std::string scopeName)
{
    return model->getParameterManager().getScopeInfo (scopeName);
}

float KorvidanAudioProcessorEditorComponent::getValue (korvix::ParameterAddress address)
{
    return (float) model->getParameterManager().getValue (address);
}

void KorvidanAudioProcessorEditorComponent::setValue (korvix::ParameterAddress address, double plain,
                                                      korvix::ParameterListener* source)
{
    model->getParameterManager().setValue (address, plain, source, korvix::changeSourceUserInterface);
}

void KorvidanAudioProcessorEditorComponent::addListener (korvix::ParameterAddress address, korvix::ParameterListener* listener)
{
    model->getParameterManager().addListener (address, listener, korvix::changeSourceUserInterface);
}

void KorvidanAudioProcessorEditorComponent::removeListener (korvix::ParameterAddress address, korvix::ParameterListener* listener)
{
    model->getParameterManager().removeListener (address, listener);
}

void KorvidanAudioProcessorEditorComponent::resetToDefault (korvix::ParameterAddress address)
{
    model->getParameterManager().revert (address);
}

void KorvidanAudioProcessorEditorComponent::restoreFactoryDefault (korvix::ParameterAddress address)
{
    model->getParameterManager().restoreFactoryDefault (address);
}

korvix::ParameterSpec KorvidanAudioProcessorEditorComponent::getSpec (korvix::ParameterAddress address)
{
    return model->getParameterManager().getSpec (address);
}

double* KorvidanAudioProcessorEditorComponent::getValues (std::string scopeName)
{
    return model->getParameterManager().getValues (scopeName);
}

juce::TooltipWindow* KorvidanAudioProcessorEditorComponent::setTooltipsEnabled (bool on)
{
    tooltipsEnabled = on;
    if (! tooltipWindow)
        return nullptr;
    (*tooltipWindow)->setDelay (on ? 700 : 600000);
    return &tooltipWindow->get();
}

void KorvidanAudioProcessorEditorComponent::takeTooltipWindow()
{
    // The first reference builds the window.
    tooltipWindow.emplace();
    (*tooltipWindow)->setAlpha (0.75f);
}

bool KorvidanAudioProcessorEditorComponent::isOpenGLActive()
{
    return openGLContext.getTargetComponent() != nullptr;
}

float KorvidanAudioProcessorEditorComponent::getUIScaleFactor()
{
    // A damaged document can hold any number: clamped to the four choices.
    const int index = korvix::clampIndex (getValue (korvix::addresses::uiScale), 0, 3, 1);
    return index < (int) sizePresets->presets.size() ? sizePresets->presets[(size_t) index].scaleFactor : 1.0f;
}

const juce::Image& KorvidanAudioProcessorEditorComponent::getImage (int id)
{
    return images.get (id);
}

//==============================================================================
void KorvidanAudioProcessorEditorComponent::paint (juce::Graphics& g)
{
    // A host showing the window that ours lies in makes it paint before the 40 ms cycle can see
    // it shows: catch up first, as the children paint after the root. (The OpenGL thread leaves
    // it to the cycle.)
    if (! windowShowing && juce::MessageManager::getInstance()->isThisTheMessageThread())
        updateWindowShowing();

    g.fillAll (juce::Colours::black);

    if (glVersionPending)
    {
        glVersionText = glVersionReader();
        glVersionRead = true;
    }
}

void KorvidanAudioProcessorEditorComponent::parameterChanged (korvix::ParameterAddress address, double value)
{
    if (address == korvix::addresses::miniMode)
    {
        setMiniMode (value != 0.0);
    }
    else if (address == korvix::addresses::uiScale)
    {
        juce::Component::SafePointer<KorvidanAudioProcessorEditorComponent> root (this);
        juce::MessageManager::callAsync ([root] {
            if (root != nullptr)
                root->applyUIScale();
        });
    }
}

void KorvidanAudioProcessorEditorComponent::setMiniMode (bool mini)
{
    playlistPane.setVisible (! mini);
    setSize (mini ? miniWidth : fullWidth, frameHeight);
}

void KorvidanAudioProcessorEditorComponent::applyUIScale()
{
    const float f = getUIScaleFactor();
    const bool large = f > 1.0f;
    // Opaque only with an image to cover them: an empty opaque background would leave its
    // area undrawn.
    for (auto [background, id] : { std::pair { &mainBackground, large ? 3 : 0 }, std::pair { &leftBackground, large ? 4 : 1 } })
    {
        const auto& image = getImage (id);
        background->setImage (image);
        background->setOpaque (image.isValid());
    }
    setTransform (juce::AffineTransform::scale (f));
}

void KorvidanAudioProcessorEditorComponent::setGraphEngines (std::vector<zanalysis::IAnalysisStreamGraphInterface*> engines)
{
    graphEngines = std::move (engines);
}

void KorvidanAudioProcessorEditorComponent::setClock (std::function<double()> newClock)
{
    clock = newClock ? std::move (newClock) : std::function<double()> (korvix::editor_frame::steadySeconds);
}

void KorvidanAudioProcessorEditorComponent::setGLVersionReader (std::function<juce::String()> reader)
{
    glVersionReader = reader ? std::move (reader) : std::function<juce::String()> (korvix::editor_frame::readGLVersion);
}

//==============================================================================
void KorvidanAudioProcessorEditorComponent::timerCallback (int timerId)
{
    switch (timerId)
    {
        case 0:
        {
            checkGLVersion();
            // Notices flow while hidden too: panes keep their state, and only repaint on a change.
            model->getParameterManager().flushPendingNotifications();
            if (openingSettled)
                model->reportSavedStateChange();
            const bool wasShowing = windowShowing;
            updateWindowShowing();
            if (! windowShowing)
                drainMeters();
            else if (wasShowing) // a window shown again has just caught up
            {
                workspaceController->updatePlayPosition();
                transferMeters();
            }
            break;
        }
        case 1:
            if (! windowShowing)
                break;
            startTimer (1, paceGraphs());
            break;
        case 3:
            searchMissingFiles();
            break;
        default:
            break;
    }
}

void KorvidanAudioProcessorEditorComponent::checkGLVersion()
{
    if (! (glVersionPending && glVersionRead))
        return;
    if (glVersionText == "Null")
        openGLContext.detach();
    glVersionPending = false;
}

void KorvidanAudioProcessorEditorComponent::transferMeters()
{
    // One snapshot serves both streams: B's copy replaces A's once A's receivers have run.
    for (int stream = 0; stream < 2; ++stream)
    {
        model->getMeterData (stream).copyTo (meterSnapshot);
        meterController->updateMeters (stream, meterSnapshot);
        workspaceController->updateLoudnessMeterData (stream, meterSnapshot);
    }
}

int KorvidanAudioProcessorEditorComponent::paceGraphs()
{
    bool allReady = ! graphEngines.empty();
    for (auto* engine : graphEngines)
    {
        if (! engine->isGraphUpdateReady())
        {
            allReady = false;
            break;
        }
    }

    if (allReady && graphRequestState == 2)
    {
        const auto* a = graphEngines[0]->getGraphData();
        const auto* b = graphEngines.size() > 1 ? graphEngines[1]->getGraphData() : nullptr;
        workspaceController->updateGraphs (a, b);
        graphRequestState = 1;
    }

    const double now = clock();
    const double elapsed = std::max (0.0, now - lastGraphRequestTime);
    if (graphRequestState != 2 && elapsed > minimumGraphInterval)
    {
        lastGraphRequestTime = now;
        model->updateAnalysis();
        for (auto* engine : graphEngines)
            engine->requestGraphUpdate();
        graphRequestState = 2;
    }

    // A pending request is polled every millisecond, so results reach the graphs about 1 ms after
    // the engines finish; after a delivery nothing can happen until the next request is due, and
    // waking a thousand times a second meanwhile cost the message thread and the timer thread.
    if (graphRequestState == 2)
        return 1;
    const double due = lastGraphRequestTime + minimumGraphInterval - now;
    return std::max (1, (int) std::ceil (due * 1000.0));
}

void KorvidanAudioProcessorEditorComponent::updateWindowShowing()
{
    auto* peer = getPeer();
    if (peer != nullptr)
        placed = true;
    const bool showing = peer != nullptr ? isShowing() && korvix::isWindowViewable (*peer) : ! placed;
    if (showing == windowShowing)
        return;

    windowShowing = showing;
    if (showing)
        resumeCycles();
    else
        pauseCycles();
}

void KorvidanAudioProcessorEditorComponent::pauseCycles()
{
    stopTimer (1);
    // Hidden, the cycle only notices the window showing again (when no paint tells first), keeps
    // the clip peaks and passes notices on: at a slower pace, as each one wakes the framework's
    // timer thread.
    startTimer (0, hiddenCycleMs);
    // The last editor to let it go deletes it, and with it its timer and the pointer polling.
    tooltipWindow.reset();
    peaksWhileHidden = {};
    meterController->setAnimationsPaused (true);
    workspaceController->setAnimationsPaused (true);
}

void KorvidanAudioProcessorEditorComponent::resumeCycles()
{
    // What the first paint shows is brought up to date before it can happen.
    model->getParameterManager().flushPendingNotifications();
    workspaceController->updatePlayPosition();
    for (int stream = 0; stream < 2; ++stream)
    {
        model->getMeterData (stream).copyTo (meterSnapshot);
        meterController->restartMeters (stream, meterSnapshot, peaksWhileHidden[(size_t) stream]);
        workspaceController->updateLoudnessMeterData (stream, meterSnapshot);
    }
    peaksWhileHidden = {};
    meterController->setAnimationsPaused (false);
    workspaceController->setAnimationsPaused (false);
    startTimer (0, cycleMs);
    // The window may be a new one, or another editor's with that editor's delay.
    takeTooltipWindow();
    setTooltipsEnabled (tooltipsEnabled);

    // Results asked for before the window was hidden are old: as in a new editor, the next
    // request goes out now and only its results are shown.
    graphRequestState = 0;
    lastGraphRequestTime = 0.0;
    startTimer (1, paceGraphs());
}

void KorvidanAudioProcessorEditorComponent::drainMeters()
{
    // The values since the last transfer are taken as a transfer takes them, so the first one
    // after showing again holds the last hidden cycle's only (200 ms at most); the peaks are kept
    // for the clip lamps.
    for (size_t stream = 0; stream < 2; ++stream)
    {
        model->getMeterData ((int) stream).copyTo (meterSnapshot);
        const int channels = std::min (2, meterSnapshot.getChannelCount());
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& peak = peaksWhileHidden[stream][(size_t) ch];
            peak = std::max (peak, std::abs (meterSnapshot.getPeak (ch)));
        }
    }
}

void KorvidanAudioProcessorEditorComponent::searchMissingFiles()
{
    if (model->missingSampleCheckRequested.exchange (false))
        model->getSampleManager().locateMissingSamples();
    stopTimer (3);
}

//==============================================================================
KorvidanAudioProcessorEditor::KorvidanAudioProcessorEditor (KorvidanAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      content (std::make_unique<KorvidanAudioProcessorEditorComponent> (p))
{
    content->addComponentListener (this);
    content->setTopLeftPosition (0, 0);
    addAndMakeVisible (*content);
    setSize (content->getWidth(), content->getHeight());
}

KorvidanAudioProcessorEditor::~KorvidanAudioProcessorEditor()
{
    content->removeComponentListener (this);
    content.reset();
}

void KorvidanAudioProcessorEditor::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == content.get())
        fitToContent();
}

void KorvidanAudioProcessorEditor::fitToContent()
{
    const auto area = getLocalArea (content.get(), content->getLocalBounds());
    setSize (area.getRight(), area.getBottom());
}
