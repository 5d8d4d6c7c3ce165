/*
 * Shared helpers for the GUI tests: they run the message loop by hand, build a prepared processor
 * and its editor from default preferences, and stand in for parameters, dialogs, the platform
 * launcher and files. pump and pumpUntil drive every wait, including the real-mouse drag and the
 * timer-thread measurement, which reads the thread's context switches from /proc.
 * RecordingEditorDelegate keeps values, specs and listener lists per scope in parallel vectors
 * indexed by parameter index, and logs its calls. FakeDialogService and LauncherRecorder install
 * themselves for their lifetime and undo that on destruction. The remaining functions write WAV
 * fixtures and PNG snapshots and compare pixels in logical coordinates scaled to the image.
 */
#include "gui/GuiHarness.h"

#include "core/Constants.h"
#include "core/PreferenceManager.h"

#include <cstdlib>
#include <optional>

namespace juce
{
// Declared here so pump can dispatch one queued message at a time; passing true makes it return
// false instead of waiting when the queue is empty.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace korvix::gui
{

// Drains the queue, then sleeps 1 ms and repeats until the time is up; at least one round runs
// even for zero milliseconds. The cap of 100000 messages per round keeps the deadline checked when
// messages keep posting new ones.
void pump (int milliseconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    for (;;)
    {
        for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return;
        juce::Thread::sleep (1);
    }
}

// Checks the condition before each 5 ms pump, so a condition that is already true returns at once
// without pumping; false means the timeout passed first.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        pump (5);
    }
    return true;
}

namespace
{
// Voluntary context switches of the thread named as the framework names its timer thread; none
// before the process's first timer started it.
std::optional<juce::int64> timerThreadSleeps()
{
    // Each directory under /proc/self/task is one thread of this process; its comm file holds the
    // thread name and its status file the counters. Without /proc no directory is found and the
    // result is empty.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
            for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.startsWith ("voluntary_ctxt_switches:"))
                    return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return std::nullopt;
}

// A do-nothing timer whose only effect is starting the framework's timer thread.
struct IdleTimer : juce::Timer
{
    void timerCallback() override {}
};
} // namespace

// Result = change in voluntary switches * 1000 / elapsed ms, using the time actually pumped rather
// than the requested span: 30 switches over 1500 ms gives 20 per second.
double timerThreadWakeupsPerSecond (int milliseconds)
{
    // A test run alone may measure before anything started the thread: a timer of its own
    // starts it (from the message loop), and it stays.
    if (! timerThreadSleeps())
    {
        IdleTimer idle;
        idle.startTimer (1000);
        pumpUntil ([] { return timerThreadSleeps().has_value(); }, 2000);
    }
    const auto before = timerThreadSleeps();
    if (! before)
    {
        ADD_FAILURE() << "no timer thread";
        return 0.0;
    }
    const double start = juce::Time::getMillisecondCounterHiRes();
    pump (milliseconds);
    // A thread that vanished during the pump counts as no wakeups rather than as a failure.
    const auto after = timerThreadSleeps().value_or (*before);
    return (double) (after - *before) * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - start);
}

//==============================================================================
namespace
{
// Each test starts from the default preferences: the tests of a process share its settings file,
// and a preference an earlier test left (OpenGL on, the match's reference stream) changed what
// the next one did.
void forgetPreferences()
{
    PreferenceManager::settingsFileFor (korvix::brandName, korvix::productName).deleteFile();
}
} // namespace

// The comma operator deletes the settings file before makeProcessor runs, so the processor reads
// defaults from its first moment.
EditorFixture::EditorFixture() : proc ((forgetPreferences(), makeProcessor())) {}

EditorFixture::~EditorFixture()
{
    // Pumping before the release runs messages still queued for the processor while it exists;
    // pumping after dispatches any posted during its teardown.
    pump();
    proc.reset();
    pump();
}

std::unique_ptr<KorvidanAudioProcessor> EditorFixture::makeProcessor()
{
    auto p = std::make_unique<KorvidanAudioProcessor>();
    // Two inputs and two outputs at 48 kHz with 512-sample blocks, prepared before any test
    // touches it.
    p->setPlayConfigDetails (2, 2, 48000.0, 512);
    p->prepareToPlay (48000.0, 512);
    return p;
}

void EditorFixture::setParameter (const std::string& scope, int index, double value)
{
    model().getParameterManager().setValue ({ scope, index }, value, nullptr, korvix::changeSourceModel);
}

double EditorFixture::getParameter (const std::string& scope, int index)
{
    return model().getParameterManager().getValue ({ scope, index });
}

std::unique_ptr<KorvidanAudioProcessorEditor> EditorFixture::openEditor()
{
    auto editor = std::make_unique<KorvidanAudioProcessorEditor> (*proc);
    // Lets the messages the new editor queued while building be handled before the caller looks at
    // it.
    pump();
    return editor;
}

void showOnDesktop (juce::Component& editor)
{
    editor.setTopLeftPosition (20, 20);
    // Zero style flags give a bare native window. The wait ends when the editor shows and has a
    // peer, or after 3 s, and 50 ms more lets pending messages run.
    editor.addToDesktop (0);
    editor.setVisible (true);
    pumpUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }, 3000);
    pump (50);
}

//==============================================================================
RecordingEditorDelegate::RecordingEditorDelegate() = default;

RecordingEditorDelegate::Scope& RecordingEditorDelegate::scopeFor (const korvix::ParameterAddress& address)
{
    // The map lookup creates the scope on first use, and the three parallel vectors grow together
    // to index + 1. For example, index 4 in a new scope gives five slots with value 0, a default
    // spec and no listeners.
    auto& scope = scopes[address.scope];
    const auto needed = (size_t) address.index + 1;
    if (scope.values.size() < needed)
    {
        scope.values.resize (needed);
        scope.specs.resize (needed);
        scope.listeners.resize (needed);
    }
    return scope;
}

void RecordingEditorDelegate::define (const korvix::ParameterAddress& address, korvix::ParameterSpec spec)
{
    auto& scope = scopeFor (address);
    // The value starts at the spec's default, which is read before the spec is moved into place.
    scope.values[(size_t) address.index] = spec.defaultValue;
    scope.specs[(size_t) address.index] = std::move (spec);
}

void RecordingEditorDelegate::tell (const korvix::ParameterAddress& address, korvix::ParameterListener* source)
{
    auto& scope = scopeFor (address);
    const auto value = scope.values[(size_t) address.index];
    // Last registered first, like the framework's lists.
    const auto listeners = scope.listeners[(size_t) address.index];
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (*it != source)
            (*it)->parameterChanged (address, value);
}

std::vector<std::string> RecordingEditorDelegate::getScopeNames()
{
    std::vector<std::string> names;
    // std::map yields the names in sorted order.
    for (const auto& entry : scopes)
        names.push_back (entry.first);
    return names;
}

korvix::ParameterScopeInfo RecordingEditorDelegate::getScopeInfo (std::string scopeName)
{
    // Indexing creates an empty scope for an unknown name. The specs pointer stays valid while the
    // scope exists, since map entries do not move.
    auto& scope = scopes[scopeName];
    return { juce::String (scopeName), &scope.specs, true };
}

float RecordingEditorDelegate::getValue (korvix::ParameterAddress address)
{
    calls.push_back ({ "getValue", address });
    // The call is logged before the read; the stored double is narrowed to float.
    return (float) scopeFor (address).values[(size_t) address.index];
}

void RecordingEditorDelegate::setValue (korvix::ParameterAddress address, double plain, korvix::ParameterListener* source)
{
    calls.push_back ({ "setValue", address, plain, source });
    auto& scope = scopeFor (address);
    const auto& spec = scope.specs[(size_t) address.index];
    // Clamped only when the spec has a real range: with min 0 and max 10, a plain 12 stores 10. A
    // spec whose max is not above its min stores the value unchanged.
    scope.values[(size_t) address.index] = spec.max > spec.min ? juce::jlimit (spec.min, spec.max, plain) : plain;
    tell (address, source);
}

void RecordingEditorDelegate::addListener (korvix::ParameterAddress address, korvix::ParameterListener* listener)
{
    calls.push_back ({ "addListener", address, 0.0, listener });
    auto& scope = scopeFor (address);
    // Duplicates are allowed; the new listener is told the current value at once, so it starts in
    // sync.
    scope.listeners[(size_t) address.index].push_back (listener);
    listener->parameterChanged (address, scope.values[(size_t) address.index]);
}

void RecordingEditorDelegate::removeListener (korvix::ParameterAddress address, korvix::ParameterListener* listener)
{
    calls.push_back ({ "removeListener", address, 0.0, listener });
    auto& list = scopeFor (address).listeners[(size_t) address.index];
    // Erases every copy of the listener, so one removal undoes repeated adds.
    list.erase (std::remove (list.begin(), list.end(), listener), list.end());
}

void RecordingEditorDelegate::resetToDefault (korvix::ParameterAddress address)
{
    calls.push_back ({ "resetToDefault", address });
    auto& scope = scopeFor (address);
    scope.values[(size_t) address.index] = scope.specs[(size_t) address.index].defaultValue;
    // A null source means every listener hears the reset.
    tell (address, nullptr);
}

void RecordingEditorDelegate::restoreFactoryDefault (korvix::ParameterAddress address)
{
    calls.push_back ({ "restoreFactoryDefault", address });
    auto& scope = scopeFor (address);
    auto& spec = scope.specs[(size_t) address.index];
    // The spec's own default becomes the factory value, so later resetToDefault calls land there
    // too.
    spec.defaultValue = spec.factoryDefault;
    scope.values[(size_t) address.index] = spec.factoryDefault;
    tell (address, nullptr);
}

korvix::ParameterSpec RecordingEditorDelegate::getSpec (korvix::ParameterAddress address)
{
    // Returns a copy; changes to it do not reach the stored spec.
    return scopeFor (address).specs[(size_t) address.index];
}

double* RecordingEditorDelegate::getValues (std::string scopeName)
{
    // Unlike scopeFor, this does not create the scope. The pointer becomes invalid once scopeFor
    // grows that scope's values.
    const auto found = scopes.find (scopeName);
    return found != scopes.end() ? found->second.values.data() : nullptr;
}

juce::TooltipWindow* RecordingEditorDelegate::setTooltipsEnabled (bool on)
{
    // The flag is logged as 1 or 0; no tooltip window exists, hence the null result.
    calls.push_back ({ "setTooltipsEnabled", {}, on ? 1.0 : 0.0 });
    tooltipsEnabled = on;
    return nullptr;
}

//==============================================================================
FakeDialogService::FakeDialogService()
{
    // Becomes the current dialog service for its lifetime; the destructor clears it.
    korvix::DialogService::setCurrent (this);
}

FakeDialogService::~FakeDialogService()
{
    korvix::DialogService::setCurrent (nullptr);
}

void FakeDialogService::open (int requestId, korvix::DialogRequest request, Handler onAnswer)
{
    // Every request is recorded; without a scripted reply, it waits for the test to call answer.
    entries.push_back ({ requestId, std::move (request), std::move (onAnswer) });
    if (scripted.empty())
        return;

    // Scripted replies are used front first, one per request. The entry's index is captured rather
    // than a reference because later requests may reallocate entries. The weak pointer makes the
    // callback do nothing once alive has been released.
    const auto index = entries.size() - 1;
    auto reply = scripted.front();
    scripted.erase (scripted.begin());
    std::weak_ptr<bool> living = alive;
    juce::MessageManager::callAsync ([this, living, index, reply] {
        if (living.lock() != nullptr)
            answer (index, reply);
    });
}

void FakeDialogService::dismiss (int requestId)
{
    // Only marks matching entries; their handlers are not called.
    for (auto& e : entries)
        if (e.id == requestId)
            e.dismissed = true;
}

void FakeDialogService::answer (size_t index, korvix::DialogAnswer reply)
{
    // On a bad index the assertion ends this call without touching any entry.
    ASSERT_LT (index, entries.size());
    auto& entry = entries[index];
    entry.answered = true;
    // The entry is marked answered before its handler runs. The handler is copied out first, so it
    // survives if its own work appends to entries and moves the entry it came from.
    if (auto handler = entry.handler)
        handler (reply);
}

//==============================================================================
LauncherRecorder::LauncherRecorder()
{
    // Records each argument list and reports success, so nothing is launched; the destructor
    // restores an empty launcher.
    korvix::platform::setLauncher ([this] (const std::vector<std::string>& arguments) {
        launches.push_back (arguments);
        return true;
    });
}

LauncherRecorder::~LauncherRecorder()
{
    korvix::platform::setLauncher ({});
}

//==============================================================================
TempFolder::TempFolder()
    : folder (juce::File::createTempFile ("korvidan-gui"))
{
    // createTempFile only picks an unused name in the temp folder; the directory itself is made
    // here and deleted with all its contents on destruction.
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

bool WavFixtures::write (const juce::File& file, int channels, double rate, int frames, int bits,
                         const std::function<float (int, int)>& generator)
{
    // Writes a plain 44-byte PCM header with little-endian fields, then interleaved samples frame
    // by frame. One second of 16-bit mono at 44100 Hz has 88200 data bytes and a RIFF size of
    // 88236.
    const int bytesPerSample = bits / 8;
    const auto dataBytes = (juce::uint32) (frames * channels * bytesPerSample);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * channels * bytesPerSample);
    out.writeShort ((short) (channels * bytesPerSample));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    // Samples are clamped to -1 .. 1 and scaled to the largest positive code: 8388607 for 24 bits
    // and 32767 otherwise. A sample of 0.5 at 16 bits rounds to 16384.
    const double full = bits == 24 ? 8388607.0 : 32767.0;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const auto v = (int) std::lround (juce::jlimit (-1.0, 1.0, (double) generator (c, f)) * full);
            if (bits == 24)
            {
                // 24-bit samples go out low byte first, three bytes each.
                out.writeByte ((char) (v & 0xff));
                out.writeByte ((char) ((v >> 8) & 0xff));
                out.writeByte ((char) ((v >> 16) & 0xff));
            }
            else
                out.writeShort ((short) v);
        }

    // The result tells whether the file could be written.
    return file.replaceWithData (out.getData(), out.getDataSize());
}

WavFixtures::WavFixtures (const juce::File& folder)
{
    // The sine generators ignore the channel, so every channel carries the same tone; a gain of
    // 0.5 is about -6 dBFS.
    const auto sine = [] (double hz, double rate, double gain) {
        return [=] (int, int f) { return (float) (gain * std::sin (juce::MathConstants<double>::twoPi * hz * f / rate)); };
    };

    mono = folder.getChildFile ("mono.wav");
    write (mono, 1, 44100.0, 44100, 16, sine (440.0, 44100.0, 0.5));
    stereo = folder.getChildFile ("stereo.wav");
    write (stereo, 2, 48000.0, 48000, 16, sine (440.0, 48000.0, 0.5));
    threeChannels = folder.getChildFile ("three-channels.wav");
    write (threeChannels, 3, 48000.0, 24000, 16, sine (440.0, 48000.0, 0.5));
    rate200k = folder.getChildFile ("rate-200k.wav");
    write (rate200k, 2, 200000.0, 100000, 16, sine (440.0, 200000.0, 0.5));
    silent = folder.getChildFile ("silent.wav");
    write (silent, 2, 48000.0, 48000, 16, [] (int, int) { return 0.0f; });
    halfSecond = folder.getChildFile ("half-second.wav");
    write (halfSecond, 2, 48000.0, 24000, 16, sine (440.0, 48000.0, 0.5));
    zeroLength = folder.getChildFile ("zero-length.wav");
    // Header only, with a data chunk of size zero.
    write (zeroLength, 2, 48000.0, 0, 16, [] (int, int) { return 0.0f; });
    tone = folder.getChildFile ("tone.wav");
    // Two seconds of 1 kHz at 24 bits, at toneLevelDb.
    write (tone, 2, 48000.0, 96000, 24, sine (1000.0, 48000.0, juce::Decibels::decibelsToGain (toneLevelDb)));

    // A RIFF/WAVE tag followed by 4000 random bytes instead of chunks; the fixed seed gives the
    // same bytes every run.
    corrupt = folder.getChildFile ("corrupt.wav");
    juce::MemoryOutputStream bytes;
    bytes.write ("RIFF", 4);
    bytes.writeInt (4000);
    bytes.write ("WAVE", 4);
    juce::Random random (22);
    for (int i = 0; i < 4000; ++i)
        bytes.writeByte ((char) random.nextInt (256));
    corrupt.replaceWithData (bytes.getData(), bytes.getDataSize());
}

//==============================================================================
juce::Image snapshot (juce::Component& component, float scale)
{
    // Covers the whole component, children included, at the given scale.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

std::map<std::string, std::vector<double>> allValues (ParameterManager& parameters)
{
    std::map<std::string, std::vector<double>> values;
    for (const auto& name : parameters.getScopeNames())
    {
        // Values are read for indices 0 .. count - 1 of each scope, in index order.
        const auto count = parameters.getScopeInfo (name).specs->size();
        for (size_t i = 0; i < count; ++i)
            values[name].push_back (parameters.getValue ({ name, (int) i }));
    }
    return values;
}

// Paints the component twice into cleared images, once whole and once clipped to area. It then
// counts the pixels inside both area and the bounds where any channel differs by more than 2; zero
// means a partial repaint reproduces the full paint there.
int pixelsDifferingInPartialPaint (juce::Component& component, juce::Rectangle<int> area)
{
    auto paint = [&component] (std::optional<juce::Rectangle<int>> clip) {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        if (clip)
            g.reduceClipRegion (*clip);
        component.paintEntireComponent (g, false);
        return image;
    };
    const auto whole = paint (std::nullopt);
    const auto part = paint (area);
    int differing = 0;
    const auto inside = area.getIntersection (component.getLocalBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const auto a = whole.getPixelAt (x, y), b = part.getPixelAt (x, y);
            const auto apart = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) > 2; };
            differing += apart (a.getRed(), b.getRed()) || apart (a.getGreen(), b.getGreen()) || apart (a.getBlue(), b.getBlue())
                                 || apart (a.getAlpha(), b.getAlpha())
                             ? 1
                             : 0;
        }
    return differing;
}

juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    // The folder path comes from the build definition.
    const juce::File folder (KORVIDAN_GUI_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream writes after any existing content, so an old file is deleted first to keep
    // the PNG from being appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // A failure is recorded, but the path is still returned.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    return file;
}

juce::Colour probe (const juce::Image& image, juce::Point<float> logical, float scale)
{
    // Logical coordinates are scaled and rounded to a pixel: (10.4, 2) at scale 1.5 reads pixel
    // (16, 3).
    return image.getPixelAt (juce::roundToInt (logical.x * scale), juce::roundToInt (logical.y * scale));
}

::testing::AssertionResult dragWithRealMouse (RealMouse& mouse, juce::Component& source, juce::Point<int> to,
                                              const juce::DragAndDropContainer& container)
{
    const auto from = source.localPointToGlobal (source.getLocalBounds().getCentre());
    // Each stage waits up to 2 s for the source to notice it. The pointer then moves in 20 steps
    // computed as (to - from) * step / 20, so a 100-pixel move advances 5 pixels a step.
    mouse.moveTo (from);
    if (! pumpUntil ([&] { return source.isMouseOver(); }, 2000))
        return ::testing::AssertionFailure() << "the pointer never reached the source";
    mouse.press();
    if (! pumpUntil ([&] { return source.isMouseButtonDown(); }, 2000))
        return ::testing::AssertionFailure() << "the press never reached the source";
    for (int step = 1; step <= 20; ++step)
        mouse.moveTo (from + (to - from) * step / 20);
    const bool started = pumpUntil ([&] { return container.isDragAndDropActive(); }, 2000);
    // The button is released even when no drag started, so the pointer is never left held for the
    // next test.
    mouse.release();
    pumpUntil ([&] { return ! container.isDragAndDropActive(); }, 2000);
    pump (50); // the drop's own messages
    if (! started)
        return ::testing::AssertionFailure() << "no drag started";
    return ::testing::AssertionSuccess();
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::ModifierKeys mods)
{
    const juce::Point<float> centre (component.getWidth() / 2.0f, component.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    // A synthetic single click at the component's centre with default pressure, with the component
    // as both event component and originator.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, centre, now, 1, false);
}

bool areaContains (const juce::Image& image, juce::Rectangle<float> logical, juce::Colour colour, float scale, int tolerance)
{
    // The logical rectangle is scaled, widened to whole pixels and clipped to the image: (10, 10,
    // 5, 5) at scale 2 covers pixels 20 .. 29 each way. Only red, green and blue are compared,
    // each within tolerance, and the first match ends the search.
    const auto area = (logical * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (near (c.getRed(), colour.getRed()) && near (c.getGreen(), colour.getGreen()) && near (c.getBlue(), colour.getBlue()))
                return true;
        }
    return false;
}

} // namespace korvix::gui
