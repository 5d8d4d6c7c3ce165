// The whole engine as a host runs it, measured in one timing program (not Google Benchmark: the
// figures come from paced runs, not free-running loops):
//  - process_block: 512-frame blocks at 48 kHz paced in real time, transport playing, both
//    analysis engines on (the spectrum tab, graph requests at 60 per second as the editor makes
//    them), B streamed from a 44.1 kHz file (resampled), the listening filters on (band-pass,
//    48 dB per octave). Mean and 99.9th percentile of processBlock as a share of the block's
//    real-time duration, and the CPU of the analysis workers per second of audio.
//  - worker_cpu per tab: the analysis workers' CPU per second of audio on each editor tab.
//  - memory: resident set of the process before any instance, with one instance prepared and
//    playing, with sixteen 5-minute tracks loaded, and what a second instance adds.
//  - load: per format, a 5-minute stereo 44.1 kHz file loaded into a track while the host
//    plays: time until B is audible, until the overview is ready and until its loudness is
//    measured (asked for as soon as the track is loaded), against `ffmpeg` decoding the file.
//  - plugin_cpu: the CPU of every thread of the plug-in per second of audio, A only, editor
//    closed, with the host playing and with it stopped (the host's own pacing left out).
// Options: --seconds=S (paced process_block run, default 120), --tab-seconds=S (per tab, 10),
// --minutes=M (reference length, 5), --graph=W,H (the editor's spectrum and spectral-pan graph
// widths in pixels, which set the curves' display points; default 880,350 as at the normal
// size), --only=SECTIONS (comma-separated: memory, process_block, variants, worker_cpu,
// plugin_cpu, load), --skip-load, --skip-memory, --skip-variants (the shorter paced runs that
// take B's resampling, then the filters, then B away, to show where time goes).
#include "core/Constants.h"
#include "core/KorvidanAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int block = 512;
constexpr double rate = 48000.0;
constexpr double fileRate = 44100.0, korvidanBenchFileRate = fileRate;

struct Options
{
    double seconds = 120.0, tabSeconds = 10.0, minutes = 5.0;
    bool load = true, memory = true, variants = true, processBlock = true, workers = true, plugin = true;
};

int graphWidth = 880, graphHeight = 350;

struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

void pumpMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

double residentMegabytes()
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
    return 0.0;
}

// CPU seconds of this process's threads whose names start with one of the prefixes (the part
// spent in the kernel, waking and switching threads, in `system`).
double threadCpuSeconds (std::initializer_list<const char*> prefixes, double* system = nullptr)
{
    const double tick = (double) sysconf (_SC_CLK_TCK);
    double total = 0.0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        if (std::none_of (prefixes.begin(), prefixes.end(), [&] (const char* p) { return name.startsWith (p); }))
            continue;
        // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
        const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", "");
        if (fields.size() > 13)
        {
            total += (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / tick;
            if (system != nullptr)
                *system += fields[13].getLargeIntValue() / tick;
        }
    }
    return total;
}

double analysisWorkerCpu (double* system = nullptr) { return threadCpuSeconds ({ "tdthread", "fdthread" }, system); }

// Music-like material: two drifting tones, a pulse and noise, different on the channels.
juce::File writeReference (const juce::File& folder, double minutes, double fileRate = korvidanBenchFileRate)
{
    const auto file = folder.getChildFile ("reference" + juce::String ((int) fileRate) + ".wav");
    const int frames = (int) (minutes * 60.0 * fileRate);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        file.createOutputStream().release(), fileRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};

    juce::AudioBuffer<float> chunk (2, 65536);
    juce::Random random (7);
    for (int start = 0; start < frames; start += chunk.getNumSamples())
    {
        const int n = std::min (chunk.getNumSamples(), frames - start);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double t = (start + i) / fileRate;
                const double pulse = std::fmod (t, 0.5) < 0.05 ? 0.2 : 0.0;
                chunk.setSample (c, i, (float) (0.2 * std::sin (2.0 * M_PI * (110.0 + 20.0 * std::sin (0.1 * t) + c) * t) + 0.1 * std::sin (2.0 * M_PI * 1760.0 * t) * pulse * 5.0 + 0.05 * (2.0 * random.nextDouble() - 1.0)));
            }
        writer->writeFromAudioSampleBuffer (chunk, 0, n);
    }
    return file;
}

bool runCommand (const juce::StringArray& arguments, double* seconds = nullptr)
{
    juce::ChildProcess process;
    const auto start = Clock::now();
    if (! process.start (arguments, 0))
        return false;
    // Drain anything it writes, so that it never blocks on a full pipe.
    while (process.isRunning())
        process.readAllProcessOutput();
    if (seconds != nullptr)
        *seconds = std::chrono::duration<double> (Clock::now() - start).count();
    return process.getExitCode() == 0;
}

// The reference in every format a track accepts; the compressed ones through JUCE's writers or
// the ffmpeg command.
std::vector<std::pair<juce::String, juce::File>> writeFormats (const juce::File& wav)
{
    std::vector<std::pair<juce::String, juce::File>> files { { "WAV", wav } };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr)
        return files;

    const std::pair<const char*, juce::AudioFormat*> juceFormats[] = {
        { "AIFF", formats.findFormatForFileExtension ("aiff") },
        { "FLAC", formats.findFormatForFileExtension ("flac") },
        { "Ogg", formats.findFormatForFileExtension ("ogg") },
    };
    for (const auto& [name, format] : juceFormats)
    {
        if (format == nullptr)
            continue;
        const auto file = wav.getSiblingFile ("reference" + format->getFileExtensions()[0]);
        const bool ogg = juce::String (name) == "Ogg";
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            file.createOutputStream().release(), fileRate, 2, 16, {}, ogg ? 5 : 0));
        if (writer != nullptr && writer->writeFromAudioReader (*reader, 0, reader->lengthInSamples))
            files.emplace_back (name, file);
    }

    const std::tuple<const char*, const char*, std::vector<const char*>> encoded[] = {
        { "MP3", "reference.mp3", { "-b:a", "256k" } },
        { "AAC", "reference.m4a", { "-c:a", "aac", "-b:a", "256k" } },
        { "ALAC", "reference-alac.m4a", { "-c:a", "alac" } },
    };
    for (const auto& [name, fileName, codec] : encoded)
    {
        const auto file = wav.getSiblingFile (fileName);
        juce::StringArray arguments { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav.getFullPathName() };
        for (auto* a : codec)
            arguments.add (a);
        arguments.add (file.getFullPathName());
        if (runCommand (arguments) && file.existsAsFile())
            files.emplace_back (name, file);
    }
    return files;
}

// One plug-in instance with its play head, driven block by block from this thread.
struct Instance
{
    Instance()
    {
        head.info.setIsPlaying (true);
        head.info.setBpm (120.0);
        processor.setPlayHead (&head);
        processor.setNonRealtime (false);
        processor.prepareToPlay (rate, block);
        input.clear();
    }

    ~Instance() { processor.setPlayHead (nullptr); }

    void set (const std::string& section, int index, double value)
    {
        processor.getModel().getParameterManager().setValue ({ section, index }, value, nullptr, korvix::changeSourceModel);
    }

    // B heard, band-pass listening filter at 48 dB per octave, the spectrum tab.
    void configure()
    {
        set (korvix::globalSection, 0, 1.0);       // "AB Switch" B
        set (korvix::globalSection, 3, 1.0);       // "Selected Tab" Spectrum
        set (korvix::analysisSection, 42, 1.0);    // "Filter Mode" Inside
        set (korvix::analysisSection, 43, 3.0);    // "Filter Slope" 48dB
        set (korvix::analysisSection, 44, 100.0);  // "Filter Low Freq"
        set (korvix::analysisSection, 45, 5000.0); // "Filter High Freq"
        set (korvix::analysisSection, 41, 1.0);    // "Filter Switch" On
        auto& analyzer = processor.getModel().getAnalyzer();
        analyzer.getSettings().graphWidth = graphWidth;
        analyzer.getSettings().graphHeight = graphHeight;
        analyzer.applySettings();
    }

    // Returns the wall time processBlock took, in seconds; `cpu` gets this thread's CPU time in
    // it (the wall time also holds any time the thread was preempted).
    double render (bool withInput, double* cpu = nullptr)
    {
        buffer.makeCopyOf (input, true);
        if (! withInput)
            buffer.clear();
        head.info.setTimeInSamples (position);
        position += block;
        const double cpu0 = threadCpuNow();
        const auto t0 = Clock::now();
        processor.processBlock (buffer, midi);
        const double wall = std::chrono::duration<double> (Clock::now() - t0).count();
        if (cpu != nullptr)
            *cpu = threadCpuNow() - cpu0;
        return wall;
    }

    static double threadCpuNow()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    // The editor's graph requests: one every 1/60 s of audio.
    void requestGraphs()
    {
        sinceRequest += block;
        if (sinceRequest < (int) (rate / 60.0))
            return;
        sinceRequest = 0;
        processor.getModel().updateAnalysis(); // as the editor's graph timer does before each request
        for (auto* e : processor.getModel().getAnalyzer().getStreamEngines())
        {
            if (e->isGraphUpdateReady())
                e->getGraphData();
            e->requestGraphUpdate();
        }
    }

    bool outputIsAudible() const { return buffer.getMagnitude (0, block) > 1.0e-5f; }

    korvix::SampleManager& samples() { return processor.getModel().getSampleManager(); }

    KorvidanAudioProcessor processor;
    PlayHead head;
    juce::AudioBuffer<float> input { 2, block }, buffer { 2, block };
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    int sinceRequest = 0;
};

// Blocks at `speed` times real time for the given audio seconds; `each` runs after every block.
template <typename Each>
void paced (double seconds, double speed, Each&& each)
{
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (block / rate / speed));
    auto next = Clock::now();
    const int blocks = (int) std::ceil (seconds * rate / block);
    for (int i = 0; i < blocks; ++i)
    {
        if (! each (i))
            break;
        pumpMessages();
        next += period;
        std::this_thread::sleep_until (next);
    }
}

bool waitUntil (double seconds, const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (Clock::now() > end)
            return false;
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

void fillInput (juce::AudioBuffer<float>& input)
{
    for (int i = 0; i < block; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, (float) (0.25 * std::sin (2.0 * M_PI * (997.0 + 3.0 * c) * i / rate)));
}

// What a paced run plays: B from a file at some rate (none: A only), filters on or off.
struct Variant
{
    const char* name;
    juce::File reference;
    bool filters;
    double seconds;
    double targetMean = 0.0, targetP999 = 0.0; // % of the block, thread CPU; 0: no target
};

void processBlockRun (const Variant& v)
{
    Instance instance;
    fillInput (instance.input);
    instance.configure();
    if (! v.filters)
        instance.set (korvix::analysisSection, 41, 0.0);
    if (v.reference == juce::File())
        instance.set (korvix::globalSection, 0, 0.0); // A heard, no track
    else if (instance.samples().loadSample (0, v.reference.getFullPathName()) != 0
             || ! waitUntil (30.0, [&] { return instance.samples().isSampleReady (0); }))
    {
        std::printf ("process_block: the reference did not load\n");
        return;
    }

    paced (2.0, 1.0, [&] (int) { instance.render (true); instance.requestGraphs(); return true; }); // settle

    std::vector<double> wall, cpu;
    wall.reserve ((size_t) (v.seconds * rate / block) + 1);
    cpu.reserve (wall.capacity());
    juce::int64 audibleBlocks = 0;
    double systemBefore = 0.0, systemAfter = 0.0;
    const double cpuBefore = analysisWorkerCpu (&systemBefore);
    paced (v.seconds, 1.0, [&] (int) {
        double c = 0.0;
        wall.push_back (instance.render (true, &c));
        cpu.push_back (c);
        audibleBlocks += instance.outputIsAudible() ? 1 : 0;
        instance.requestGraphs();
        return true;
    });
    const double workers = analysisWorkerCpu (&systemAfter) - cpuBefore;

    std::printf ("process_block %s: %zu blocks of 512 at 48 kHz paced in real time (%lld audible), share of the block's duration:\n",
                 v.name, wall.size(), (long long) audibleBlocks);
    double cpuMean = 0.0, cpuP999 = 0.0;
    for (auto [name, times] : { std::pair { "wall", &wall }, std::pair { "thread CPU", &cpu } })
    {
        const double blockSeconds = block / rate;
        double sum = 0.0;
        for (double t : *times)
            sum += t;
        std::sort (times->begin(), times->end());
        const auto percentile = [&] (double p) { return (*times)[std::min (times->size() - 1, (size_t) (p * (double) times->size()))]; };
        std::printf ("  %-10s mean %.3f %%, median %.3f %%, p99 %.3f %%, p99.9 %.3f %%, max %.3f %%\n", name,
                     100.0 * sum / (double) times->size() / blockSeconds, 100.0 * percentile (0.5) / blockSeconds,
                     100.0 * percentile (0.99) / blockSeconds, 100.0 * percentile (0.999) / blockSeconds,
                     100.0 * times->back() / blockSeconds);
        cpuMean = 100.0 * sum / (double) times->size() / blockSeconds;
        cpuP999 = 100.0 * percentile (0.999) / blockSeconds;
    }
    if (v.targetMean > 0.0)
        std::printf ("  target (thread CPU): mean below %.1f %% %s, p99.9 below %.1f %% %s\n", v.targetMean,
                     cpuMean < v.targetMean ? "ok" : "MISSED", v.targetP999, cpuP999 < v.targetP999 ? "ok" : "MISSED");
    std::printf ("  analysis workers (spectrum tab): %.3f s of CPU (%.3f s in the kernel) for %.1f s of audio = %.2f %% of one core\n",
                 workers, systemAfter - systemBefore, v.seconds, 100.0 * workers / v.seconds);
}

void workerCpuPerTab (const juce::File& reference, const Options& options)
{
    const char* const tabs[] = { "Playback", "Spectrum", "Correlation", "Stereo Image", "Dynamics", "Loudness" };
    Instance instance;
    fillInput (instance.input);
    instance.configure();
    instance.samples().loadSample (0, reference.getFullPathName());
    waitUntil (30.0, [&] { return instance.samples().isSampleReady (0); });

    {
        paced (1.0, 1.0, [&] (int) { instance.render (true); return true; });
        const double before = analysisWorkerCpu();
        paced (options.tabSeconds, 2.0, [&] (int) { instance.render (true); return true; });
        const double workers = analysisWorkerCpu() - before;
        std::printf ("worker_cpu editor closed     %.2f %% of one core per second of audio\n", 100.0 * workers / options.tabSeconds);
    }
    for (int tab = 0; tab < 6; ++tab)
    {
        instance.set (korvix::globalSection, 3, tab);
        paced (1.0, 1.0, [&] (int) { instance.render (true); instance.requestGraphs(); return true; });
        const double before = analysisWorkerCpu();
        paced (options.tabSeconds, 2.0, [&] (int) { instance.render (true); instance.requestGraphs(); return true; });
        const double workers = analysisWorkerCpu() - before;
        std::printf ("worker_cpu tab %-14s %.2f %% of one core per second of audio\n", tabs[tab], 100.0 * workers / options.tabSeconds);
    }
}

// Every thread of the process but this one (the host's), plus the CPU this thread spends inside
// processBlock: what the plug-in costs the host.
void pluginCpu (const Options& options)
{
    Instance instance;
    fillInput (instance.input);
    instance.configure();
    instance.set (korvix::analysisSection, 41, 0.0); // filters off
    instance.set (korvix::globalSection, 0, 0.0);    // A heard, no track
    const auto self = juce::String ((int) gettid());
    const auto perThread = [&] {
        std::map<juce::String, double> cpu;
        const double tick = (double) sysconf (_SC_CLK_TCK);
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getFileName() == self)
                continue;
            const auto stat = task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
            const auto fields = juce::StringArray::fromTokens (stat, " ", "");
            if (fields.size() > 13)
                cpu[task.getChildFile ("comm").loadFileAsString().trim()] += (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / tick;
        }
        return cpu;
    };
    for (const bool playing : { true, false })
    {
        instance.head.info.setIsPlaying (playing);
        paced (2.0, 1.0, [&] (int) { instance.render (true); return true; });
        const auto before = perThread();
        double inBlocks = 0.0;
        paced (options.tabSeconds, 1.0, [&] (int) {
            double c = 0.0;
            instance.render (true, &c);
            inBlocks += c;
            return true;
        });
        const auto after = perThread();
        double others = 0.0;
        juce::String detail;
        for (const auto& [name, seconds] : after)
        {
            const double used = seconds - (before.count (name) != 0 ? before.at (name) : 0.0);
            others += used;
            if (used > 0.0)
                detail << " " << name << " " << juce::String (100.0 * used / options.tabSeconds, 2) << " %;";
        }
        std::printf ("plugin_cpu A only, editor closed, host %s: %.2f %% of one core per second of audio "
                     "(processBlock %.2f %%, other threads %.2f %%:%s)\n",
                     playing ? "playing" : "stopped", 100.0 * (inBlocks + others) / options.tabSeconds,
                     100.0 * inBlocks / options.tabSeconds, 100.0 * others / options.tabSeconds, detail.toRawUTF8());
    }
}

void memory (const std::vector<std::pair<juce::String, juce::File>>& files)
{
    const double before = residentMegabytes();
    auto first = std::make_unique<Instance>();
    fillInput (first->input);
    first->configure();
    paced (3.0, 2.0, [&] (int) { first->render (true); first->requestGraphs(); return true; });
    const double oneInstance = residentMegabytes();

    for (int track = 0; track < 16; ++track)
        first->samples().loadSample (track, files[(size_t) track % files.size()].second.getFullPathName());
    const bool ready = waitUntil (300.0, [&] {
        for (int t = 0; t < 16; ++t)
            if (auto w = first->samples().getWaveformInfo (t); w == nullptr || w->getState() != korvix::WaveformInfo::stateReady)
                return false;
        return true;
    });
    for (int track = 0; track < 16; ++track)
    {
        first->set (korvix::globalSection, 4, track); // "Selected Track": every track's voice plays
        paced (0.5, 1.0, [&] (int) { first->render (true); return true; });
    }
    const double withTracks = residentMegabytes();

    auto second = std::make_unique<Instance>();
    fillInput (second->input);
    second->configure();
    paced (3.0, 2.0, [&] (int) { first->render (true); second->render (true); second->requestGraphs(); return true; });
    const double twoInstances = residentMegabytes();

    std::printf ("memory: process before any instance %.1f MB; one instance playing +%.1f MB; "
                 "sixteen 5-minute tracks loaded +%.1f MB (%s); a second instance +%.1f MB\n",
                 before, oneInstance - before, withTracks - oneInstance, ready ? "overviews ready" : "overviews NOT ready",
                 twoInstances - withTracks);
}

void loadTimes (const std::vector<std::pair<juce::String, juce::File>>& files)
{
    Instance instance;
    instance.configure();
    for (const auto& [name, file] : files)
    {
        instance.samples().removeSample (0);
        paced (0.5, 1.0, [&] (int) { instance.render (false); return true; });

        double audible = -1.0, overview = -1.0, loudness = -1.0;
        bool asked = false;
        const auto start = Clock::now();
        const auto since = [&] { return std::chrono::duration<double> (Clock::now() - start).count(); };
        if (instance.samples().loadSample (0, file.getFullPathName()) != 0)
        {
            std::printf ("load %-5s could not be loaded\n", name.toRawUTF8());
            continue;
        }
        paced (120.0, 1.0, [&] (int) {
            instance.render (false);
            if (audible < 0.0 && instance.outputIsAudible())
                audible = since();
            auto& samples = instance.samples();
            if (overview < 0.0)
                if (auto w = samples.getWaveformInfo (0); w != nullptr && w->getState() == korvix::WaveformInfo::stateReady)
                    overview = since();
            if (auto s = samples.getSampleInfo (0))
            {
                if (! asked && s->isLoaded())
                {
                    samples.measureLoudness (0);
                    asked = true;
                }
                if (loudness < 0.0 && s->getLoudness() > korvix::SampleInfo::notMeasured)
                    loudness = since();
            }
            return audible < 0.0 || overview < 0.0 || loudness < 0.0;
        });

        double ffmpeg = -1.0;
        runCommand ({ "ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.getFullPathName(), "-f", "null", "-" }, &ffmpeg);
        std::printf ("load %-5s audible %.3f s, overview %.2f s, loudness %.2f s; ffmpeg decodes it in %.2f s "
                     "(overview / ffmpeg %.2f)\n",
                     name.toRawUTF8(), audible, overview, loudness, ffmpeg, ffmpeg > 0.0 ? overview / ffmpeg : 0.0);
    }
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a.startsWith ("--seconds="))
            options.seconds = a.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (a.startsWith ("--tab-seconds="))
            options.tabSeconds = a.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (a.startsWith ("--minutes="))
            options.minutes = a.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
        else if (a == "--skip-load")
            options.load = false;
        else if (a == "--skip-memory")
            options.memory = false;
        else if (a == "--skip-variants")
            options.variants = false;
        else if (a.startsWith ("--graph="))
        {
            graphWidth = a.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf (",", false, false).getIntValue();
            graphHeight = a.fromFirstOccurrenceOf (",", false, false).getIntValue();
        }
        else if (a.startsWith ("--only="))
        {
            const auto only = juce::StringArray::fromTokens (a.fromFirstOccurrenceOf ("=", false, false), ",", "");
            options.memory = only.contains ("memory");
            options.processBlock = only.contains ("process_block");
            options.variants = only.contains ("variants");
            options.workers = only.contains ("worker_cpu");
            options.plugin = only.contains ("plugin_cpu");
            options.load = only.contains ("load");
        }
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds=S] [--tab-seconds=S] [--minutes=M] [--graph=W,H] [--only=SECTIONS] [--skip-load] [--skip-memory] [--skip-variants]\n", argv[0]);
            return 2;
        }
    }

    juce::ScopedJuceInitialiser_GUI init;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korvidan-whole-engine", "");
    folder.createDirectory();

    const auto reference = writeReference (folder, options.minutes);
    if (! reference.existsAsFile())
    {
        std::fprintf (stderr, "could not write %s\n", reference.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto files = options.load || options.memory ? writeFormats (reference)
                                                      : std::vector<std::pair<juce::String, juce::File>> { { "WAV", reference } };

    if (options.memory)
        memory (files); // first, while the process holds nothing else yet
    if (options.processBlock)
        processBlockRun ({ "(B streamed 44.1->48 kHz, filters on, both engines)", reference, true, options.seconds, 1.0, 5.0 });
    if (options.variants)
    {
        const auto sameRate = writeReference (folder, 1.0, rate);
        processBlockRun ({ "(B streamed at 48 kHz, filters on)", sameRate, true, options.seconds / 4.0 });
        processBlockRun ({ "(B streamed 44.1->48 kHz, filters off)", reference, false, options.seconds / 4.0 });
        processBlockRun ({ "(A only, filters off)", {}, false, options.seconds / 4.0 });
    }
    if (options.workers)
        workerCpuPerTab (reference, options);
    if (options.plugin)
        pluginCpu (options);
    if (options.load)
        loadTimes (files);

    pumpMessages();
    folder.deleteRecursively();
    return 0;
}
