/*
 * Command-line host that parses argv into a command, positional files, repeatable value options
 * and flags. It checks each of them against the command's allowed set, then runs info, render or
 * editor. Each runner starts a Watchdog before it loads the plug-in and reads its settings through
 * small validating helpers. Those helpers throw UsageError for bad input, which run turns into
 * exit code 2. Loading, file and plug-in errors throw Failure, which gives exit code 1.
 */
#include "tools/host/EditorSnapshot.h"
#include "tools/host/HostedPlugin.h"
#include "tools/host/PluginReport.h"
#include "tools/host/TimerThreads.h"
#include "tools/host/Watchdog.h"
#include "tools/host/WavRenderer.h"
#include "tools/host/X11Support.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace
{
using namespace korvix::host;

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// run prints this text whenever --help or -h appears anywhere on the command line.
const char* const helpText = R"(korvidan-host: loads a VST3 or VST2 plug-in through JUCE's hosting classes, as a DAW does.

Usage:
  korvidan-host info   PLUGIN [--rate HZ] [--block N]
  korvidan-host render PLUGIN IN.wav OUT.wav [options]
  korvidan-host editor PLUGIN OUT.png [--wait SECONDS] [--state-in FILE] [--param NAME=VALUE]...
                       [--input IN.wav [--param-at SECONDS:NAME=VALUE]... [--picture-at SECONDS:FILE.png]...
                        [--hide-at SECONDS]]
  korvidan-host --help

PLUGIN is a VST3 bundle (a folder ending in .vst3) or a VST2 shared object (.so).

info     prints identity, buses and the accepted main-bus layouts, latency and tail at the
         given rate, programs, and every host parameter with its value texts.
render   runs IN.wav (mono or stereo) through the plug-in into OUT.wav (32-bit float).
editor   opens the plug-in's editor and writes a PNG of it; needs an X display
         (xvfb-run -a -s "-screen 0 1280x1024x24" korvidan-host editor ...). With --input the
         file plays through the plug-in in real time while the editor is open, and the picture
         is taken when it has played.

Options:
  --rate HZ              sample rate (info, editor: 48000; render, editor --input: the input file's rate,
                         a different rate takes the samples as they are, without resampling)
  --block N              largest block in frames (default 512)
  --offline              tell the plug-in it renders offline (non-realtime)
  --realtime             tell the plug-in it plays in real time (the default)
  --paced                hand out blocks no faster than real time, as an audio device does
  --out-channels N       1 or 2 output channels (default: as many as the input has)
  --extra SECONDS        render this much silence after the input (default 0)
  --param NAME=VALUE     set a host parameter before processing; VALUE is a normalised value
                         from 0 to 1 or one of the parameter's value texts ("+6.0 dB", "B");
                         write text:VALUE for a text that looks like a number ("text:1")
  --param-at SECONDS:NAME=VALUE
                         set a host parameter at that time into the render (or into the input
                         an editor plays), on its exact frame
  --state-in FILE        load the plug-in's state block from FILE before processing
  --state-out FILE       save the plug-in's state block to FILE after processing
                         (the block a DAW stores in a project: VST3 component state, VST2 chunk)
  --position SAMPLES     transport position at the first frame (may be negative; default 0)
  --playing              the transport plays (default: stopped)
  --tempo BPM            tempo reported to the plug-in (default: none reported)
  --wait SECONDS         message-loop time before the editor picture is taken (default 1.5; with
                         --input the picture waits for the input to have played as well)
  --input IN.wav         editor: play this file (mono or stereo) as the plug-in's input in real
                         time from the editor's opening, the output discarded
  --picture-at SECONDS:FILE.png
                         editor: also write a picture when that much of the input has played
  --hide-at SECONDS      editor: hide the editor's window when that much of the input has played,
                         as a DAW hides a closed plug-in window without deleting the editor; it is
                         shown again for the last picture
  --timeout SECONDS      give up with exit code 124 when a step hangs (default 60, plus the
                         length of the render with --paced; 0 turns it off)
  --print-timer-thread   render, editor: print "Plug-in timer thread: ID" once the plug-in is
                         loaded, the id of the thread that runs the plug-in's own timers (the
                         host's runs its; 0 when none showed within 2 s), for counting its
                         wake-ups in /proc/PID/task/ID

Exit codes: 0 success, 1 failure, 2 wrong usage, 124 watchdog.
)";

// Thrown for a malformed command line; run prints it with a pointer to --help and exits with
// exitUsage.
struct UsageError
{
    juce::String message;
};

// Thrown when a step fails on valid input; run prints the message and exits with exitFailure.
struct Failure
{
    juce::String message;
};

// Value options keep every occurrence in command-line order: repeatable ones such as --param are
// read with all(), and single ones with last(), so a later repeat wins.
struct Arguments
{
    juce::String command;
    juce::StringArray positional;
    std::map<juce::String, juce::StringArray> options;
    std::set<juce::String> flags;

    bool has (const juce::String& flag) const { return flags.count (flag) > 0; }

    // An absent option gives an empty string, and callers treat empty as "not given", so "--rate="
    // behaves as if --rate were missing.
    juce::String last (const juce::String& option) const
    {
        const auto found = options.find (option);
        return found == options.end() ? juce::String() : found->second[found->second.size() - 1];
    }

    juce::StringArray all (const juce::String& option) const
    {
        const auto found = options.find (option);
        return found == options.end() ? juce::StringArray() : found->second;
    }
};

// These take their value after '=' or from the next argument.
const std::set<juce::String> valueOptions { "--rate", "--block", "--param", "--param-at", "--state-in",
                                            "--state-out", "--position", "--tempo", "--out-channels", "--extra",
                                            "--wait", "--timeout", "--input", "--picture-at", "--hide-at" };
// A flag counts only without '=': "--playing=1" fails the flag test, is not a value option, and is
// reported as an unknown option.
const std::set<juce::String> flagOptions { "--offline", "--realtime", "--paced", "--playing", "--print-timer-thread" };

// The keys are also the only valid commands.
const std::map<juce::String, std::set<juce::String>> allowedOptions {
    { "info", { "--rate", "--block", "--timeout" } },
    { "render",
      { "--rate", "--block", "--param", "--param-at", "--state-in", "--state-out", "--position", "--tempo",
        "--out-channels", "--extra", "--timeout", "--offline", "--realtime", "--paced", "--playing",
        "--print-timer-thread" } },
    { "editor",
      { "--rate", "--block", "--param", "--state-in", "--wait", "--timeout", "--input", "--param-at", "--picture-at", "--position",
        "--playing", "--tempo", "--hide-at", "--print-timer-thread" } },
};

const std::map<juce::String, int> positionalCounts { { "info", 1 }, { "render", 3 }, { "editor", 2 } };

// The first argument that is not an option becomes the command and later ones are positional, so
// "render p.vst3 --param gain=0.5 in.wav out.wav" gives the command render, the files p.vst3,
// in.wav and out.wav, and --param [gain=0.5]. A bare "--" or "-x" counts as a positional.
Arguments parseArguments (int argc, char* argv[])
{
    Arguments args;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8 (argv[i]);
        if (arg.startsWith ("--") && arg.length() > 2)
        {
            // Only the text before the first '=' is the name, so "--param=gain=0.5" keeps
            // "gain=0.5" as the value.
            const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
            if (flagOptions.count (name) > 0 && ! arg.containsChar ('='))
                args.flags.insert (name);
            else if (valueOptions.count (name) > 0)
            {
                if (arg.containsChar ('='))
                    args.options[name].add (arg.fromFirstOccurrenceOf ("=", false, false));
                else if (i + 1 < argc)
                    args.options[name].add (juce::CharPointer_UTF8 (argv[++i]));
                else
                    throw UsageError { name + " needs a value" };
            }
            else
                throw UsageError { "unknown option " + arg };
        }
        else if (args.command.isEmpty())
            args.command = arg;
        else
            args.positional.add (arg);
    }

    // The command is checked only after the whole line is read, so an unknown option is reported
    // before an unknown command.
    const auto allowed = allowedOptions.find (args.command);
    if (allowed == allowedOptions.end())
        throw UsageError { args.command.isEmpty() ? juce::String ("no command given") : "unknown command " + args.command };

    for (const auto& [name, values] : args.options)
        if (allowed->second.count (name) == 0)
            throw UsageError { name + " is not an option of " + args.command };
    for (const auto& name : args.flags)
        if (allowed->second.count (name) == 0)
            throw UsageError { name + " is not an option of " + args.command };
    if (args.has ("--offline") && args.has ("--realtime"))
        throw UsageError { "--offline and --realtime exclude each other" };

    if (args.positional.size() != positionalCounts.at (args.command))
        throw UsageError { args.command + " takes " + juce::String (positionalCounts.at (args.command))
                           + (positionalCounts.at (args.command) == 1 ? " file" : " files") };
    return args;
}

// The character filter rejects words such as "inf", "nan" or "0x10" before conversion, and the
// digit test rejects "+" or "." alone. isfinite rejects anything that still converts to an
// infinite value.
double number (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE") || ! trimmed.containsAnyOf ("0123456789"))
        throw UsageError { option + " needs a number, not \"" + text + "\"" };
    const auto value = trimmed.getDoubleValue();
    if (! std::isfinite (value))
        throw UsageError { option + " needs a finite number" };
    return value;
}

double numberOr (const Arguments& args, const juce::String& option, double fallback)
{
    const auto text = args.last (option);
    return text.isEmpty() ? fallback : number (option, text);
}

juce::File fileArgument (const juce::String& path)
{
    // A relative path is resolved against the current directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::pair<juce::String, juce::String> splitAssignment (const juce::String& option, const juce::String& text)
{
    if (! text.containsChar ('='))
        throw UsageError { option + " needs NAME=VALUE, not \"" + text + "\"" };
    // Splits at the first '=' and trims only the name: "gain = 0.5" gives "gain" and " 0.5", and
    // "text:a=b" keeps its later '=' in the value.
    return { text.upToFirstOccurrenceOf ("=", false, false).trim(), text.fromFirstOccurrenceOf ("=", false, false) };
}

std::unique_ptr<HostedPlugin> loadPlugin (const juce::String& path, double rate, int block)
{
    juce::String error;
    auto plugin = HostedPlugin::load (fileArgument (path), rate, block, error);
    if (plugin == nullptr)
        throw Failure { error };
    return plugin;
}

// With --print-timer-thread: the host's timer thread runs before the plug-in loads, so the one
// that shows afterwards is the plug-in's.
std::unique_ptr<HostedPlugin> loadPluginNamingItsTimerThread (const Arguments& args, double rate, int block)
{
    if (! args.has ("--print-timer-thread"))
        return loadPlugin (args.positional[0], rate, block);
    // The host's timer thread is started before the load so that it is already among the known
    // threads; up to 2000 ms is then allowed for a new one to appear.
    const auto hostThreads = startHostTimerThread();
    auto plugin = loadPlugin (args.positional[0], rate, block);
    std::cout << "Plug-in timer thread: " << waitForNewTimerThread (hostThreads, 2000) << std::endl;
    return plugin;
}

// The state block is loaded first, so each --param overrides the value the state set. Parameters
// are applied in command-line order, and the first one that fails stops the run.
void applyStateAndParameters (HostedPlugin& plugin, const Arguments& args)
{
    if (const auto statePath = args.last ("--state-in"); statePath.isNotEmpty())
    {
        juce::MemoryBlock block;
        if (! fileArgument (statePath).loadFileAsData (block))
            throw Failure { "cannot read " + statePath };
        plugin.setState (block);
    }

    for (const auto& assignment : args.all ("--param"))
    {
        const auto [name, value] = splitAssignment ("--param", assignment);
        juce::String error;
        if (! plugin.setParameter (name, value, error))
            throw Failure { error };
    }
}

int blockSizeOption (const Arguments& args)
{
    const auto block = numberOr (args, "--block", 512.0);
    // The floor test rejects fractions such as 512.5.
    if (block < 1.0 || block > 65536.0 || block != std::floor (block))
        throw UsageError { "--block needs a whole number from 1 to 65536" };
    return (int) block;
}

// A fallback of 0 is returned unchanged; render and editor with --input read it as "use the input
// file's rate".
double rateOption (const Arguments& args, double fallback)
{
    const auto text = args.last ("--rate");
    if (text.isEmpty())
        return fallback;
    const auto rate = number ("--rate", text);
    if (! (rate >= 1000.0 && rate <= 1536000.0))
        throw UsageError { "--rate needs a sample rate in Hz" };
    return rate;
}

double timeoutOption (const Arguments& args, double extraSeconds = 0.0)
{
    const auto text = args.last ("--timeout");
    // An explicit timeout replaces the default and ignores extraSeconds; a negative value is
    // clamped to 0. The default for a paced 30 s input with --extra 2 is 60 + 32 = 92 s.
    if (text.isNotEmpty())
        return juce::jmax (0.0, number ("--timeout", text));
    return 60.0 + extraSeconds;
}

// "SECONDS:REST" of a timed option; the time 0 or later.
std::pair<double, juce::String> splitTime (const juce::String& option, const juce::String& text, const char* form)
{
    if (! text.containsChar (':'))
        throw UsageError { option + " needs " + form + ", not \"" + text + "\"" };
    // Splits at the first ':', so "1.5:gain=0.5" gives 1.5 and "gain=0.5", and a file path after
    // the colon may contain further colons.
    const auto seconds = number (option, text.upToFirstOccurrenceOf (":", false, false));
    if (seconds < 0.0)
        throw UsageError { option + " needs a time of 0 or later" };
    return { seconds, text.fromFirstOccurrenceOf (":", false, false) };
}

std::vector<TimedParameter> timedParameters (const Arguments& args)
{
    // The changes keep command-line order; nothing here sorts them by time.
    std::vector<TimedParameter> changes;
    for (const auto& change : args.all ("--param-at"))
    {
        const auto [seconds, assignment] = splitTime ("--param-at", change, "SECONDS:NAME=VALUE");
        const auto [name, value] = splitAssignment ("--param-at", assignment);
        changes.push_back ({ seconds, name, value });
    }
    return changes;
}

// The input file's length in seconds, and its rate.
double inputLength (const juce::File& input, double& fileRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    if (reader == nullptr)
        throw Failure { "cannot read " + input.getFullPathName() };
    fileRate = reader->sampleRate;
    return (double) reader->lengthInSamples / reader->sampleRate;
}

void setTransport (HostedPlugin& plugin, const Arguments& args)
{
    auto& transport = plugin.getTransport();
    // The cast truncates toward zero, so "--position -1.7" gives -1.
    transport.setPosition ((juce::int64) numberOr (args, "--position", 0.0));
    transport.setPlaying (args.has ("--playing"));
    // Without --tempo nothing is set, so no tempo is reported to the plug-in.
    if (const auto tempo = args.last ("--tempo"); tempo.isNotEmpty())
        transport.setTempo (number ("--tempo", tempo));
}

//==============================================================================
int runInfo (const Arguments& args)
{
    // The watchdog comes first so that a hanging load is also cut off.
    const Watchdog watchdog (timeoutOption (args), "info");
    const double rate = rateOption (args, 48000.0);
    const int block = blockSizeOption (args);
    auto plugin = loadPlugin (args.positional[0], rate, block);
    std::cout << describePlugin (*plugin, rate, block) << std::flush;
    return 0;
}

int runRender (const Arguments& args)
{
    RenderSettings settings;
    settings.input = fileArgument (args.positional[1]);
    settings.output = fileArgument (args.positional[2]);
    settings.blockSize = blockSizeOption (args);
    // 0 here means the input file's rate is used, as chosen below.
    settings.sampleRate = rateOption (args, 0.0);
    settings.offline = args.has ("--offline");
    settings.paced = args.has ("--paced");
    settings.extraSeconds = numberOr (args, "--extra", 0.0);
    if (settings.extraSeconds < 0.0)
        throw UsageError { "--extra cannot be negative" };
    const auto outputChannels = numberOr (args, "--out-channels", 0.0);
    // 0 is the unset default and means as many channels as the input has.
    if (outputChannels != 0.0 && outputChannels != 1.0 && outputChannels != 2.0)
        throw UsageError { "--out-channels needs 1 or 2" };
    settings.outputChannels = (int) outputChannels;

    settings.changes = timedParameters (args);

    double fileRate = 0.0;
    // The input is opened before the plug-in loads: its length sets the paced timeout, and its
    // rate is the default processing rate.
    const double inputSeconds = inputLength (settings.input, fileRate);
    const double rate = settings.sampleRate > 0.0 ? settings.sampleRate : fileRate;
    if (settings.sampleRate > 0.0 && settings.sampleRate != fileRate)
        std::cerr << "korvidan-host: note: the input is at " << fileRate << " Hz and is processed unchanged at " << rate
                  << " Hz\n";

    // With --paced, the default timeout covers the whole real-time render on top of the base 60 s.
    const Watchdog watchdog (timeoutOption (args, settings.paced ? inputSeconds + settings.extraSeconds : 0.0), "render");
    auto plugin = loadPluginNamingItsTimerThread (args, rate, settings.blockSize);

    // The transport is set before the state and parameters are applied, and all of it happens
    // before renderWav processes anything.
    setTransport (*plugin, args);
    applyStateAndParameters (*plugin, args);

    juce::String error;
    if (! renderWav (*plugin, settings, error))
        throw Failure { error };

    // The state is saved after the render, so it carries whatever the processing changed.
    if (const auto statePath = args.last ("--state-out"); statePath.isNotEmpty())
    {
        const auto state = plugin->getState();
        if (! fileArgument (statePath).replaceWithData (state.getData(), state.getSize()))
            throw Failure { "cannot write " + statePath };
    }

    // The frame count is computed, not measured: 2 s of input plus 0.5 s extra at 48000 Hz reports
    // 120000.
    std::cout << "Rendered " << settings.output.getFullPathName() << ": "
              << juce::roundToInt ((inputSeconds + settings.extraSeconds) * rate) << " frames at " << rate
              << " Hz, latency " << plugin->getInstance().getLatencySamples() << " samples\n";
    return 0;
}

int runEditor (const Arguments& args)
{
    const double wait = numberOr (args, "--wait", 1.5);
    if (wait < 0.0)
        throw UsageError { "--wait cannot be negative" };
    const auto inputPath = args.last ("--input");
    // Every check that needs no plug-in runs here, before the slow steps, so a bad command line
    // fails at once.
    for (const auto* option : { "--param-at", "--picture-at", "--position", "--tempo", "--hide-at" })
        if (inputPath.isEmpty() && ! args.all (option).isEmpty())
            throw UsageError { juce::String (option) + " needs --input" };
    if (inputPath.isEmpty() && args.has ("--playing"))
        throw UsageError { "--playing needs --input" };

    std::vector<std::pair<double, juce::File>> pictures;
    for (const auto& picture : args.all ("--picture-at"))
    {
        const auto [seconds, path] = splitTime ("--picture-at", picture, "SECONDS:FILE.png");
        if (path.isEmpty())
            throw UsageError { "--picture-at needs a file name" };
        pictures.push_back ({ seconds, fileArgument (path) });
    }
    // Sorting by time lets the loop below wait forward only; stable_sort keeps pictures with equal
    // times in command-line order.
    std::stable_sort (pictures.begin(), pictures.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    // -1 stands for "no hide". number() accepts negatives, so an explicit negative time is
    // rejected by hand.
    const double hideAt = numberOr (args, "--hide-at", -1.0);
    if (args.last ("--hide-at").isNotEmpty() && hideAt < 0.0)
        throw UsageError { "--hide-at needs a time of 0 or later" };
    // After sorting, back() is the latest picture, so one comparison covers them all.
    if (hideAt >= 0.0 && ! pictures.empty() && pictures.back().first >= hideAt)
        throw UsageError { "--picture-at needs a time before --hide-at: a hidden editor shows nothing" };

    double fileRate = 0.0, inputSeconds = 0.0;
    if (inputPath.isNotEmpty())
        inputSeconds = inputLength (fileArgument (inputPath), fileRate);
    // The wait and the input's length together set the default timeout.
    const double length = wait + inputSeconds;

    const Watchdog watchdog (timeoutOption (args, length), "editor");
    // With --input and no --rate the fallback is 0, and the plug-in below is then loaded at the
    // input file's rate.
    const double rate = rateOption (args, inputPath.isNotEmpty() ? 0.0 : 48000.0);
    const int block = blockSizeOption (args);
    const auto output = fileArgument (args.positional[1]);

    // Checked before loading, because hosted editors crash without a display.
    if (! isDisplayAvailable())
        throw Failure { "no X display: run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"" };

    auto plugin = loadPluginNamingItsTimerThread (args, rate > 0.0 ? rate : fileRate, block);
    applyStateAndParameters (*plugin, args);

    juce::String error;
    std::unique_ptr<LivePlayback> playback;
    if (inputPath.isNotEmpty())
    {
        setTransport (*plugin, args);
        playback = LivePlayback::prepare (*plugin, fileArgument (inputPath), rate, block, timedParameters (args), error);
        if (playback == nullptr)
            throw Failure { error };
    }
    else
        plugin->prepare (rate, block);

    auto snapshot = EditorSnapshot::open (*plugin, error);
    if (snapshot == nullptr)
        throw Failure { error };
    // Playback starts only once the editor is open, so played seconds count from the editor's
    // opening.
    if (playback != nullptr)
        playback->start();
    // A sign that the editor is on screen for the benchmarks that read the process's memory: a
    // picture's window grab would count in it.
    std::cout << "Editor open" << std::endl;

    // Any grab or write error ends the run as a Failure; error is shared with the steps above.
    const auto write = [&] (const juce::File& file) {
        const auto image = snapshot->grab (error);
        if (! image.isValid())
            throw Failure { error };
        if (! EditorSnapshot::writePng (image, file, error))
            throw Failure { error };
        std::cout << "Editor " << image.getWidth() << "x" << image.getHeight() << " written to " << file.getFullPathName() << std::endl;
    };

    // The wait is measured from here, so time spent on pictures and hiding counts toward it.
    const double openedMs = juce::Time::getMillisecondCounterHiRes();
    // Pictures are timed by the input, as its parameter changes are: a loaded machine may play it
    // late.
    const auto waitForInput = [&] (double seconds) {
        // The loop also stops when playback has finished, so a time past the input's end does not
        // hang; the message loop is pumped in 10 ms slices.
        while (playback->getPlayedSeconds() < seconds && ! playback->isFinished())
            EditorSnapshot::pump (0.01);
    };
    for (const auto& [seconds, file] : pictures)
    {
        waitForInput (seconds);
        write (file);
    }
    if (hideAt >= 0.0)
    {
        waitForInput (hideAt);
        snapshot->getEditor().setVisible (false);
        // The framework leaves the unmapping in its X output buffer until something else goes to
        // the server, where a DAW's toolkit sends it at once: a round trip (the pointer's
        // position) sends it now.
        juce::Desktop::getInstance().getMousePosition();
        // The reported time is the actual played position, which may be later than --hide-at on a
        // loaded machine.
        std::cout << "Editor hidden at " << playback->getPlayedSeconds() << " s of the input" << std::endl;
    }
    // Only the rest of the wait is pumped: with --wait 1.5 and 0.4 s already gone, 1.1 s more; if
    // more than the wait has gone, nothing.
    const double waited = (juce::Time::getMillisecondCounterHiRes() - openedMs) / 1000.0;
    if (wait > waited)
        EditorSnapshot::pump (wait - waited);
    // The final picture also waits until the whole input has played, in 50 ms slices.
    while (playback != nullptr && ! playback->isFinished())
        EditorSnapshot::pump (0.05);
    if (hideAt >= 0.0)
    {
        // The window is shown again, the round trip sends the mapping to the server, and 0.5 s of
        // pumping gives the editor time to paint before the last grab.
        snapshot->getEditor().setVisible (true);
        juce::Desktop::getInstance().getMousePosition();
        EditorSnapshot::pump (0.5);
    }
    write (output);

    // The editor is closed while the playback object still exists; the playback is released after
    // it.
    snapshot.reset();
    playback.reset();
    return 0;
}

int run (int argc, char* argv[])
{
    // --help is scanned for before parsing, so it works even after an option that would take it as
    // its value.
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--help" || juce::String (argv[i]) == "-h")
        {
            std::cout << helpText;
            return 0;
        }

    try
    {
        const auto args = parseArguments (argc, argv);
        if (args.command == "info")
            return runInfo (args);
        if (args.command == "render")
            return runRender (args);
        // parseArguments has already rejected unknown commands, so the only one left is editor.
        return runEditor (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << "korvidan-host: " << e.message << "\n(korvidan-host --help lists the commands and options)\n";
        return exitUsage;
    }
    catch (const Failure& e)
    {
        std::cerr << "korvidan-host: " << e.message << "\n";
        return exitFailure;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // Runs before the JUCE initialiser, which is the first thing here that can touch X.
    prepareX11();
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (argc, argv);
}
