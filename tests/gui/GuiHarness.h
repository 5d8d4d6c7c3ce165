#pragma once

// What the editor tests share: the message-loop pump, the editor fixture, fakes of the stream
// engines, the clock, the parameter delegate and the dialog service, the launcher recorder, a
// real mouse on the X server, generated WAV files and PNG snapshots with pixel probes.

#include "analysis/IAnalysisStreamGraphInterface.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/ParameterManager.h"
#include "core/Platform.h"
#include "ui/EditorDelegate.h"
#include "ui/KorvidanAudioProcessorEditor.h"
#include "ui/services/DialogService.h"
#include "ui/services/ImageTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvix::gui
{

// The four "UI Scale" choices, with the names snapshots carry and the factors they apply.
struct UiScaleCase
{
    int choice;
    const char* name;
    float factor;
};
inline constexpr UiScaleCase uiScaleCases[] = { { 0, "small", 0.75f }, { 1, "normal", 1.0f }, { 2, "large", 1.25f }, { 3, "extra-large", 1.5f } };

//==============================================================================
// Message loop

// Runs posted messages, timers and window events for that long.
void pump (int milliseconds = 0);
// Pumps until the condition holds or the time is up; returns the condition.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
// Wake-ups a second of the framework's timer thread (the times it went to sleep, from /proc)
// while the message loop runs for that long; every running timer wakes it.
double timerThreadWakeupsPerSecond (int milliseconds);

//==============================================================================
// Editor fixture: a processor with its model, prepared, and editors opened on it.

class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture();
    ~EditorFixture() override;

    KorvidanAudioProcessor& processor() { return *proc; }
    korvix::Korvidan& model() { return proc->getModel(); }

    // A model change (source 0): user-interface listeners hear of it at the next flush.
    void setParameter (const std::string& scope, int index, double value);
    double getParameter (const std::string& scope, int index);

    // Opens an editor and lets the posted UI scale arrive.
    std::unique_ptr<KorvidanAudioProcessorEditor> openEditor();

    static std::unique_ptr<KorvidanAudioProcessor> makeProcessor();

private:
    std::unique_ptr<KorvidanAudioProcessor> proc;
};

// Puts the editor on the X server's desktop (for real mouse input and OpenGL) and shows it.
void showOnDesktop (juce::Component& editor);

//==============================================================================
// Fakes

// A stream engine as timer 1 sees it: a request makes it busy until the test says it finished;
// calls are counted.
class FakeStreamEngine : public zanalysis::IAnalysisStreamGraphInterface
{
public:
    bool ready = false;
    int requests = 0;
    int readinessQuestions = 0;
    int deliveries = 0;
    zanalysis::SAnalysisGraphSnapshot snapshot;

    void requestGraphUpdate() override
    {
        ++requests;
        ready = false;
    }
    bool isGraphUpdateReady() override
    {
        ++readinessQuestions;
        return ready;
    }
    const zanalysis::SAnalysisGraphSnapshot* getGraphData() override
    {
        ++deliveries;
        return &snapshot;
    }

    void setSpectrumPlotType (int) override {}
    void setSpectrumDisplayRange (int, double, double) override {}
    void setSpectrumGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setSpectralPanPlotType (int) override {}
    void setSpectralPanDisplayRange (int, double, double) override {}
    void setSpectralPanGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setSpectralCorrelationPlotType (int) override {}
    void setSpectralCorrelationDisplayRange (int, double, double) override {}
    void setSpectralCorrelationGridFrequencies (const zanalysis::CValueList<double>&, const zanalysis::CValueList<double>&) override {}
    void setLoudnessHistoryView (int, int, const double*, double, double) override {}
    void setLoudnessHistoryTraces (bool, bool, bool) override {}
    void setLoudnessDistributionView (int, int, const double*) override {}
    void setDynamicsDistributionView (int, int, const double*) override {}
    void setDynamicsWindowLength (double) override {}
    void setCorrelationMeterHistoryView (int, int, const double*, double, double) override {}
};

// Seconds that move only when the test says so.
struct FakeClock
{
    double now = 100.0;
    std::function<double()> function()
    {
        return [this] { return now; };
    }
};

// A parameter listener that records every call.
struct RecordingListener : korvix::ParameterListener
{
    struct Call
    {
        korvix::ParameterAddress address;
        double value;
    };
    std::vector<Call> calls;
    void parameterChanged (korvix::ParameterAddress address, double value) override { calls.push_back ({ address, value }); }
};

// An editor delegate for widgets and panes tested without the root: parameters held in memory
// with the real delegate's rules (registration calls back at once; a write reaches every
// user-interface listener but its source), and every call recorded.
class RecordingEditorDelegate : public korvix::EditorDelegate
{
public:
    struct Call
    {
        std::string operation;
        korvix::ParameterAddress address;
        double value = 0.0;
        korvix::ParameterListener* listener = nullptr;
    };

    RecordingEditorDelegate();

    // Declares a parameter (its default is its start value).
    void define (const korvix::ParameterAddress& address, korvix::ParameterSpec spec);

    std::vector<std::string> getScopeNames() override;
    korvix::ParameterScopeInfo getScopeInfo (std::string scopeName) override;
    float getValue (korvix::ParameterAddress address) override;
    void setValue (korvix::ParameterAddress address, double plain, korvix::ParameterListener* source) override;
    void addListener (korvix::ParameterAddress address, korvix::ParameterListener* listener) override;
    void removeListener (korvix::ParameterAddress address, korvix::ParameterListener* listener) override;
    void resetToDefault (korvix::ParameterAddress address) override;
    void restoreFactoryDefault (korvix::ParameterAddress address) override;
    korvix::ParameterSpec getSpec (korvix::ParameterAddress address) override;
    double* getValues (std::string scopeName) override;
    juce::TooltipWindow* setTooltipsEnabled (bool on) override;
    bool isOpenGLActive() override { return false; }
    float getUIScaleFactor() override { return uiScale; }
    korvix::DialogClient& getDialogs() override { return dialogs; }
    const juce::Image& getImage (int id) override { return images.get (id); }

    // The setValue calls among them.
    std::vector<Call> writes() const
    {
        std::vector<Call> result;
        for (const auto& c : calls)
            if (c.operation == "setValue")
                result.push_back (c);
        return result;
    }

    std::vector<Call> calls;
    float uiScale = 1.0f;
    bool tooltipsEnabled = false;
    korvix::ImageTable images { 1.0 };

private:
    struct Scope
    {
        std::vector<double> values;
        std::vector<korvix::ParameterSpec> specs;
        std::vector<std::vector<korvix::ParameterListener*>> listeners;
    };
    Scope& scopeFor (const korvix::ParameterAddress& address);
    void tell (const korvix::ParameterAddress& address, korvix::ParameterListener* source);

    std::map<std::string, Scope> scopes;
    korvix::DialogClient dialogs;
};

// Takes the dialog service's place while it lives. Records every request; the test answers
// them, or queues answers that later requests take on the next message loop turn.
class FakeDialogService : public korvix::DialogService
{
public:
    struct Entry
    {
        int id = 0;
        korvix::DialogRequest request;
        Handler handler;
        bool dismissed = false;
        bool answered = false;
    };

    FakeDialogService();
    ~FakeDialogService() override;

    void open (int requestId, korvix::DialogRequest request, Handler onAnswer) override;
    void dismiss (int requestId) override;

    // Calls the request's handler as a late answer would, dismissed or not: what runs then is
    // the client's business.
    void answer (size_t index, korvix::DialogAnswer answer);
    void answer (size_t index, int result) { answer (index, korvix::DialogAnswer { result, {}, {} }); }
    void queueAnswer (korvix::DialogAnswer answer) { scripted.push_back (std::move (answer)); }

    std::vector<Entry> entries;

private:
    std::vector<korvix::DialogAnswer> scripted;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// Takes the launcher's place while it lives and records every argument vector.
class LauncherRecorder
{
public:
    LauncherRecorder();
    ~LauncherRecorder();
    std::vector<std::vector<std::string>> launches;
};

// The X server's own pointer (XTest), for drags that only real input can drive. It leaves the
// pointer in the screen's far corner when it goes.
class RealMouse
{
public:
    RealMouse();
    ~RealMouse();
    bool isAvailable() const noexcept { return display != nullptr; }

    // Screen coordinates; each step lets the message loop run.
    void moveTo (juce::Point<int> screen);
    void press();
    void release();
    // Press at from, move in steps to to, release.
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12);

private:
    void deliver (int milliseconds);
    void* display = nullptr;
};

// A drag and drop by the real pointer: presses on the source's centre, moves to the screen point in
// steps and releases there. Fails (with a message for the test) when the pointer never reached
// or pressed the source, or the move started no drag on the container.
::testing::AssertionResult dragWithRealMouse (RealMouse& mouse, juce::Component& source, juce::Point<int> to,
                                              const juce::DragAndDropContainer& container);

//==============================================================================
// Files

struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
};

// Generated WAV files (16-bit unless said otherwise).
struct WavFixtures
{
    explicit WavFixtures (const juce::File& folder);

    juce::File mono;          // 1 s, 44.1 kHz, a 440 Hz tone
    juce::File stereo;        // 1 s, 48 kHz, a tone
    juce::File threeChannels; // 0.5 s, 48 kHz
    juce::File rate200k;      // 0.5 s at 200 kHz (above what the tracks accept)
    juce::File silent;        // 1 s of zeros, stereo
    juce::File corrupt;       // a RIFF header followed by garbage
    juce::File halfSecond;    // 0.5 s, stereo, 48 kHz
    juce::File zeroLength;    // a valid header and no frames
    juce::File tone;          // 2 s stereo 1 kHz sine at toneLevelDb peak, 24-bit
    static constexpr double toneLevelDb = -6.0;

    // Writes a file of frames from generator (channel, frame) -> sample.
    static bool write (const juce::File& file, int channels, double rate, int frames, int bits,
                       const std::function<float (int, int)>& generator);
};

//==============================================================================
// Every parameter value of every scope, by scope name and index.
std::map<std::string, std::vector<double>> allValues (ParameterManager& parameters);

//==============================================================================
// Mouse events for a component's own handlers, at its centre

juce::MouseEvent mouseEventAt (juce::Component& component, juce::ModifierKeys mods);

//==============================================================================
// Snapshots

// Draws the component (and its children) at scale times its size.
juce::Image snapshot (juce::Component& component, float scale = 1.0f);
// Writes the image beside the test build as <name>.png for a person to look at; returns the file.
juce::File writeSnapshot (const juce::Image& image, const juce::String& name);
// The pixel at a point given in the component's logical coordinates.
juce::Colour probe (const juce::Image& image, juce::Point<float> logical, float scale = 1.0f);
// Whether some pixel of the logical area is within tolerance of the colour (per channel).
bool areaContains (const juce::Image& image, juce::Rectangle<float> logical, juce::Colour colour, float scale = 1.0f,
                   int tolerance = 12);
// The pixels of the area that differ between a whole paint of the component and a paint of the
// area alone, as a repaint of part of it makes (a tooltip window closing over it). Channels 2
// levels apart count as equal: a transparency layer the size of the clip rounds its blend a little
// differently.
int pixelsDifferingInPartialPaint (juce::Component& component, juce::Rectangle<int> area);

} // namespace korvix::gui
