#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "analysis/Analyzer.h"
#include "core/Audio.h"
#include "core/CallbackParameters.h"
#include "core/Korvidan_PreferenceManager.h"
#include "core/ParameterManager.h"
#include "core/PresetPaths.h"
#include "core/SavedStateWatch.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/ListeningFilterBank.h"
#include "tracks/LoudnessManager.h"
#include "tracks/MeterData.h"
#include "tracks/SampleManager.h"
#include "tracks/SampleSlotTable.h"
#include "tracks/SmoothedGain.h"
#include "tracks/StereoMonitorStage.h"
#include "tracks/StreamCrossfade.h"
#include "tracks/TransportRestartTrigger.h"
#include "ui/EditorSizePresets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

class KorvidanAudioProcessor;

namespace korvix
{

// The model: every piece of state and every processing component of one plug-in instance.
// Members are declared in construction order; destruction runs in reverse.
//
// It listens (kind 2) to the host parameters whose change must take effect at once: track and
// cue selection, track gain, loudness matching and the listening filter. Those calls arrive on
// whichever thread changed the parameter, the audio thread included (VST3 automation), so the
// reactions only write parameter values, atomics and lock-free requests.
class Korvidan : public ParameterListener
{
public:
    static constexpr int streamBufferFrames = 16384;
    static constexpr int maximumPdcFrames = 100000;

    Korvidan (KorvidanAudioProcessor& processor, double sampleRate, juce::AudioProcessorValueTreeState& treeState);
    ~Korvidan() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize, int numInputChannels);
    void processBlock (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                       const juce::AudioPlayHead::PositionInfo& position, int numFrames) noexcept;

    void setOffline (bool isOffline) noexcept { offline.store (isOffline, std::memory_order_release); }
    bool isOffline() const noexcept { return offline.load (std::memory_order_acquire); }

    // State document: mode 0 host state, 1 preset file, 2 preset archive.
    enum StateMode
    {
        hostState = 0,
        presetFile = 1,
        presetArchive = 2
    };
    static constexpr int stateVersion[3] { 1, 4, 1 };

    /** Fills root (made by the caller) with the version, the track list and the parameters; a
        preset or archive is also written to path (with the extension "kvd"), to the file
        `presetTargetFile` names. Returns false when a preset or archive could not be written. */
    bool getState (juce::XmlElement& root, const juce::String& path, int mode);
    /** The file a preset (mode 1) or archive (mode 2) saved under path is written to: path with
        the extension "kvd"; for an archive that name inside a folder beside path named like it. A
        preset saved under the current preset's own path is written to that file, whatever its
        extension. None for a relative path or another mode. */
    juce::File presetTargetFile (const juce::String& path, int mode) const;
    /** The names of existing files that saving under path would replace: the preset file, and
        for an archive the audio files in its folder that are not its own earlier copies of the
        same tracks. */
    juce::StringArray filesReplacedBySave (const juce::String& path, int mode) const;
    /** Applies a document; path is the file it came from (empty for host state). A document
        whose root is not "Korvidan" is not ours and changes nothing. */
    void setState (const juce::XmlElement& root, const juce::String& path, int mode);

    struct Version
    {
        int major = -1, minor = -1, revision = -1;
        bool operator== (const Version&) const = default;
    };
    /** The last "Version" child's numbers, -1 for each one missing. */
    static Version readVersion (const juce::XmlElement& root);
    /** 1.1.0 to the current layout: "Track1".."Track16" become "Track0".."Track15". Written
        back to path when there is one. */
    static void upgradeState (juce::XmlElement& root, const juce::String& path);

    /** Parses UTF-8 text (up to its first NUL) as a document. Null when it is not valid
        UTF-8, which the framework's XML parser would read past the end of, when it holds
        markup that parser cannot read safely (a processing instruction after the XML
        declaration, a document type, elements nested more than 64 deep), or when it is not
        XML. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const char* utf8, size_t size);
    /** A preset file's document (a UTF-8 byte-order mark is allowed), or null. */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

    /** Returns every parameter but the preferences to its default, as a new preset: the
        selection it brings back keeps the stream it brings back. */
    void restoreDefaults();

    /** Loads the default preset when it is a readable preset; otherwise changes nothing and
        returns false. */
    bool loadPresetFile();
    /** Loads the default preset when "LoadPresetOnStartup" is on. The processor calls it once
        its tree state has its root: giving the tree state its root returns every host
        parameter to its default, which would undo a preset loaded before. */
    void loadStartupPreset();

    /** Tells the host, once, when the state it keeps with its project has changed other than
        through a host parameter since it last knew that state (its own restore, or the last
        notice). Message thread: the editor looks on each of its cycles and as it closes. */
    void reportSavedStateChange();
    /** The state as it stands needs no notice: what an opening editor sets up is no edit. */
    void acceptSavedState() { savedStateWatch.accept(); }

    /** True while setState applies a document (parameters included), on the thread that
        applies it: parameter listeners use it to tell a restore from a user's change. */
    bool isApplyingDocument() const noexcept { return applyingDocument.load (std::memory_order_acquire) > 0; }

    /** While one lives, the reaction to "Selected Track" becoming `track` leaves "AB Switch" as
        it is: a selection that keeps the monitored stream (a shift-click in the playlist). Every
        other change of the selection still switches to B. Message thread. */
    class StreamKeepingSelection
    {
    public:
        StreamKeepingSelection (Korvidan& model, int track) noexcept;
        ~StreamKeepingSelection();

    private:
        Korvidan& model;
        int previous;
        JUCE_DECLARE_NON_COPYABLE (StreamKeepingSelection)
    };

    int getLatencySamples() const;
    void applyLatency();

    // Asks the next audio block for a short noise burst while the host is stopped (the sync pane's
    // capture). Returns the previous request.
    bool requestSyncCapture() noexcept { return syncCaptureRequested.exchange (true); }

    // The host position of the latest audio block, handed out once per block; empty when no block
    // ran for 100 ms. After an empty answer the next one is the position where the host last
    // started playing.
    std::optional<int64_t> getHostSyncPosition();

    bool isOpenGLEnabled() const noexcept;

    // Takes up the preferences other instances and processes saved since this one read the
    // settings file (their kind-1 listeners hear of it with the next notices). Message thread:
    // the editor calls it when it opens and when the settings page opens.
    void refreshPreferences() { preferenceManager.refresh(); }

    // Passes the analysis settings on to the engines; the editor's graph timer, before each request.
    void updateAnalysis();

    // Listening filter. Presets 0..4 recall the band's stored edges, 5 is the whole range.
    void applyFilterPreset (int preset, bool enable);
    void storeFilterPresetEdges();
    void lockFrequencyZoomToFilter();

    // Cue and sync actions of track 0..15; other tracks and cues are ignored.
    void locateToSelectedCue (int track);
    void setCueAtPlayPosition (int track, int cue);
    // Takes the cue as the one selected, so that the host's "Selected Cue" set to it next moves
    // the reference nowhere: a cue dropped on the waveform is selected without being played.
    void noteSelectedCue (int cue) noexcept { lastSelectedCue = cue; }
    void resetTrackSync (int track);
    void clearTrackCues (int track);
    void clearSyncPoint (int track);

    // The loudness-match manager's handler (audio thread): adds the offsets in dB to the gains of
    // the playing track and of stream A, by match mode.
    void onMatchResult (float offsetA, float offsetB) noexcept;

    void parameterChanged (ParameterAddress address, double value) override;

    ParameterManager& getParameterManager() noexcept { return parameterManager; }
    PresetPaths& getPresetPaths() noexcept { return presetPaths; }
    SampleManager& getSampleManager() noexcept { return sampleManager; }
    DiskTaskManager& getDiskTaskManager() noexcept { return diskTaskManager; }
    SampleSlotTable& getSlotTable() noexcept { return slotTable; }
    Analyzer& getAnalyzer() noexcept { return analyzer; }
    LoudnessManager& getLoudnessManager() noexcept { return loudnessManager; }
    MeterData& getMeterData (int stream) noexcept { return stream == 0 ? meterDataA : meterDataB; }
    double getSampleRate() const noexcept { return sampleRate; }
    const EditorSizePresets& getEditorSizePresets() const noexcept { return editorSizePresets; }

    // Set at construction; the editor checks it once after opening to look for moved files.
    std::atomic<bool> missingSampleCheckRequested { true };

    // Written by every audio block, read by the editor without a lock: whether the host's
    // transport plays, and whether the selected reference track plays (for a SYNC track, only
    // while the host plays inside its file).
    bool isHostPlaying() const noexcept { return transport.wasPlaying.load (std::memory_order_acquire); }
    bool isReferencePlaying() const noexcept { return transport.bPlaying.load (std::memory_order_acquire); }

private:
    // An optional host frame position read by other threads: value and presence travel together in
    // one atomic word.
    class SharedPosition
    {
    public:
        void store (std::optional<int64_t> position) noexcept
        {
            value.store (position.has_value() ? std::max (*position, none + 1) : none, std::memory_order_release);
        }

        std::optional<int64_t> load() const noexcept
        {
            const auto v = value.load (std::memory_order_acquire);
            return v == none ? std::nullopt : std::optional<int64_t> (v);
        }

        std::optional<int64_t> exchange (std::optional<int64_t> position) noexcept
        {
            const auto v = value.exchange (position.has_value() ? std::max (*position, none + 1) : none,
                                           std::memory_order_acq_rel);
            return v == none ? std::nullopt : std::optional<int64_t> (v);
        }

    private:
        static constexpr int64_t none = std::numeric_limits<int64_t>::min();
        std::atomic<int64_t> value { none };
    };

    struct TransportRecord
    {
        std::atomic<bool> wasPlaying { false };
        std::atomic<bool> bPlaying { false };
        SharedPosition hostPosition;
        std::atomic<double> lastCallbackTime { 0.0 };
        std::atomic<bool> useStartPosition { false };
        SharedPosition playStartPosition;
        int64_t lastKnownHostPosition = 0; // audio thread only
    };

    struct Scopes
    {
        ParameterScope* global = nullptr;
        ParameterScope* analysis = nullptr;
        ParameterScope* loudness = nullptr;
        ParameterScope* preferences = nullptr;
        std::array<ParameterScope*, CallbackParameters::numTracks> tracks {};
    };

    // Null outside 0..15.
    ParameterScope* trackScope (int track) const noexcept;
    void setModelValue (ParameterScope& scope, int index, double value);
    void startMatch (int track);
    void onGlobalChanged (int index, double value);
    void onAnalysisChanged (int index, double value);

    void processPiece (float* const* outputs, int numOutputs, const float* const* inputs, int numInputs,
                       const juce::AudioPlayHead::PositionInfo& position, int numFrames) noexcept;
    void mixListenAPlusB (int numFrames, bool bPlaying) noexcept;
    static void writeSyncBurst (float* const* outputs, int numOutputs, int numFrames) noexcept;
    void prepareListenDelay (double rate, int maximumBlockSize);

    KorvidanAudioProcessor& processor;   // 1
    double sampleRate;                   // 2
    std::atomic<bool> offline { false }; // 3
    ParameterManager parameterManager;   // 4
    CallbackParameters params;
    DiskTaskManager diskTaskManager;                         // 5
    PresetPaths presetPaths;                                 // 6
    SampleManager sampleManager;                             // 7
    SampleSlotTable slotTable;                               // 8
    Korvidan_PreferenceManager preferenceManager;            // 9
    EditorSizePresets editorSizePresets { 1200.0f, 772.0f }; // 10, 11
    TransportRecord transport;                               // 12
    LatencyDelay latencyDelay;                               // 13
    juce::SmoothedValue<float> abDelaySmoothing;             // 14
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> abDelayLine;
    Audio streamA { 1, (int64_t) streamBufferFrames }; // 15
    Audio streamB { 1, (int64_t) streamBufferFrames };
    Analyzer analyzer;                                // 16
    LoudnessManager loudnessManager;                  // 17
    StereoMonitorStage stereoMonitor;                 // 18
    StreamCrossfade crossfade;                        // 19
    ListeningFilterBank filterBank;                   // 20
    SmoothedGain gainA, gainB;                        // 21
    MeterData meterDataA, meterDataB;                 // 22
    TransportRestartTrigger restartTrigger;           // 23
    std::atomic<int> lastSelectedCue { -1 };          // 24
    std::atomic<int> lastSelectedTrack { -1 };        // 25
    std::atomic<bool> syncCaptureRequested { false }; // 26
    std::atomic<int> applyingDocument { 0 };
    std::atomic<int> streamKeptForTrack { -1 };
    SavedStateWatch savedStateWatch { parameterManager, sampleManager, presetPaths };
    Scopes scopes; // cached once the parameters exist, so no reaction looks a scope up by name

    JUCE_DECLARE_NON_COPYABLE (Korvidan)
};

} // namespace korvix
