#pragma once

#include "core/EventBroadcaster.h"
#include "core/Platform.h"
#include "tracks/DiskTask.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"
#include "tracks/SampleTable.h"
#include "tracks/WaveformInfo.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvix
{

/** The sixteen reference tracks: which file each holds. Checks and opens files, makes their
    records, queues the disk tasks that fill them, reads their tags and reports every change as
    an `EventSampleManager` (type 0, the kind as value).

    The tables are changed on the message thread only. Every change ends by publishing an
    immutable snapshot; the audio thread and the disk workers read nothing else, so they never
    see a half-made change and never wait. Records that went into a snapshot are kept alive here
    and released on the message thread once nobody else holds them, so the audio thread never
    drops the last reference to a record (closing its file, freeing its buffers). */
class SampleManager : public EventBroadcaster,
                      public DiskTaskCallable,
                      private juce::Timer,
                      private juce::AsyncUpdater
{
public:
    static constexpr int numTracks = SampleTableSnapshot::numTracks;

    /** Result codes of `checkSampleFile` and `loadSample`. */
    enum Result
    {
        fileOk = 0,
        fileMissing = 1,     // only from checkSampleFile: loadSample stores a missing-file record
        fileUnreadable = 2,  // also: records that cannot be made, a track outside 0..15
        fileUnsupported = 3, // not one of the reference-file extensions
        fileTooManyChannels = 4,
        fileRateTooHigh = 5
    };

    static constexpr double maximumSampleRate = 192000.0;

    explicit SampleManager (DiskTaskManager& manager);
    ~SampleManager() override;

    /** Any thread but the audio thread. */
    int checkSampleFile (const juce::String& path) const;

    /** Message thread. Replaces the track's records; see `Result`. */
    int loadSample (int track, const juce::String& path);
    /** `loadSample`, then a sample-changed event for the track whatever the result. */
    int addSample (int track, const juce::String& path);
    void removeSample (int track);
    void clear();
    /** Moves a loaded track; false (and no change) when `from` is empty or still loading.
        Moving a track onto itself changes nothing and reports whether it is loaded. */
    bool moveSample (int from, int to);
    /** Swaps two tracks; an empty `to` makes it a move. */
    bool swapSamples (int from, int to);

    /** The track's record once loaded, else empty. Any thread. */
    std::shared_ptr<SampleInfo> getSampleInfo (int track) const;
    /** The waveform once the record is available and the waveform has begun. Any thread. */
    std::shared_ptr<WaveformInfo> getWaveformInfo (int track) const;
    /** Loaded and available. Any thread. */
    bool isSampleReady (int track) const;
    /** How many tracks hold a record. Any thread. */
    int getNumSamples() const;

    /** Measures the track's integrated loudness on disk worker B (reported with kind 5). Safe
        from any thread, the audio thread included: off the message thread the request is only
        noted and is carried out there shortly after. */
    void measureLoudness (int track);
    /** Posts a refresh (kind 6) for every track that holds a record. Any thread but the
        audio thread (it allocates the events). */
    void notifyAllSamples();

    /** Disk worker, with the disk-task manager's lock held: only tries this manager's lock. */
    void diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id) override;

    /** The track table as the audio thread and the disk workers see it: hold the reader for one
        block. Lock-free, from any thread; records stay alive after their snapshot is replaced
        and are released on the message thread. */
    SampleTable::Reader readTable() const noexcept { return SampleTable::Reader (table); }

    /** Runs a restore of the track list on the message thread with the manager's lock held, so
        that completions arriving meanwhile are dropped. Called on another thread (a host
        restoring its state there), the restore is queued and runs on the message thread later. */
    void runRestore (std::function<void()> restore);

    //==============================================================================
    // The track list in state documents, presets and preset archives.

    /** Appends "SampleManager" with one "Sample" ("index", "path") per track that holds a
        record, missing files included. Any thread: it reads the published table. */
    void saveState (juce::XmlElement& root) const;
    /** Replaces every track by those of the document's "SampleManager" elements. Paths are
        opened as written; a relative one names no file and is kept as a missing-file record. */
    void restoreState (const juce::XmlElement& root);

    /** Copies the tracks' files into folder (`copySamplesTo`), then appends
        "SampleManagerArchive" naming each copy by its file name in the folder. Message thread. */
    void writeArchive (juce::XmlElement& root, const juce::File& folder);
    /** Replaces every track by the files the document's "SampleManagerArchive" elements name
        inside folder. Only the last component of each "path" is used, so nothing outside the
        folder is ever opened. */
    void readArchive (const juce::XmlElement& root, const juce::File& folder);

    /** Copies every track's file into folder and returns, per track, the name its copy has
        there (empty for a track without a record). Never deletes or overwrites a track's own
        file: a destination that is the source is left as it is, and two different files of one
        name get distinct names ("mix.wav", "mix (2).wav"). Failed copies are logged. */
    std::array<juce::String, SampleTableSnapshot::numTracks> copySamplesTo (const juce::File& folder);
    /** The names of the files in folder that an archive written there would replace, other than
        the copies previousArchive (the document of the archive there before, or null) lists for
        the same tracks: those are the user's own files. */
    juce::StringArray findArchiveFilesToReplace (const juce::File& folder, const juce::XmlElement* previousArchive) const;

    /** What the user chose in the missing-files dialog. */
    struct MissingFileChoice
    {
        bool removeMissing = false;
        std::map<int, juce::String> located; // track -> the file found for it
    };
    /** Shows the missing-files dialog for the tracks whose file is gone (track -> path) and
        calls done with the choice when it closes; a dialog closed without a choice (its editor
        went) never calls it. */
    using MissingFileDialog = std::function<void (const std::map<int, juce::String>& missing,
                                                  std::function<void (MissingFileChoice)> done)>;
    void setMissingFileDialog (MissingFileDialog dialog) { missingFileDialog = std::move (dialog); }
    bool hasMissingFileDialog() const noexcept { return missingFileDialog != nullptr; }

    /** Asks the user, through the missing-files dialog, about the loaded tracks whose file is
        gone; when the dialog closes, removes them or loads the files found, as chosen. Does
        nothing when no file is missing or no dialog is set. Message thread. */
    void locateMissingSamples();

    /** The document's tracks whose file is gone: the first element of a track wins. */
    static std::map<int, juce::String> findMissingInState (const juce::XmlElement& root);
    /** Rewrites root's "SampleManager" elements as chosen for the missing tracks; returns whether
        the document changed. */
    static bool applyMissingFileChoice (juce::XmlElement& root, const std::map<int, juce::String>& missing,
                                        const MissingFileChoice& choice);

    /** For a document whose tracks were just restored: asks the user about its missing files
        and, when the dialog closes, applies the choice to the tracks that still hold those files
        and hands the rewritten document to whenChanged when it changed. Returns whether the
        dialog was shown. Message thread. */
    bool locateMissingInState (const juce::XmlElement& root,
                               std::function<void (const juce::XmlElement& corrected)> whenChanged);

    /** Called on the message thread, before a change is published to the audio thread, for
        every track that holds a record in it. */
    void setBeforePublish (std::function<void (int track)> hook) { beforePublish = std::move (hook); }

    /** Message thread (the manager's timer calls it too): frees replaced snapshots that no
        reader holds, releases records that only this manager still holds, and carries out the
        loudness requests made on other threads. */
    void releaseUnusedRecords();

    /** The next load id (tests). */
    int peekNextId() const noexcept { return nextId.load(); }
    /** Records kept alive for other threads (tests). */
    size_t getNumKeptRecords() const noexcept { return keptRecords.size(); }

private:
    struct Track
    {
        std::shared_ptr<SampleInfo> sample;
        std::shared_ptr<WaveformInfo> waveform;
    };

    static bool isTrack (int track) noexcept { return track >= 0 && track < numTracks; }
    static bool isMessageThread();

    std::shared_ptr<SampleInfo> makeSampleInfo (int id, const juce::String& path) const;
    void queueTask (DiskTask& task, int id);
    void readTags (SampleInfo& sample, const juce::String& path);
    void post (int kind, int track);

    // The message thread's own table, and what of it others may see.
    bool isLoaded (int track) const;
    std::shared_ptr<WaveformInfo> waveformOf (int track) const;
    bool eraseTrack (int track);
    void publish();

    void timerCallback() override;
    void handleAsyncUpdate() override;

    std::atomic<int> nextId { 0 };
    platform::CriticalSection lock;
    DiskTaskManager& diskTaskManager;
    int streamMode = 1;
    std::array<Track, numTracks> tracks; // message thread only

    SampleTable table;
    std::vector<std::shared_ptr<SampleInfo>> keptRecords; // message thread only
    std::atomic<uint32_t> loudnessRequests { 0 };         // one bit per track

    using TrackList = std::vector<std::pair<int, juce::String>>;
    static TrackList readTrackList (const juce::XmlElement& root, const char* elementName);
    void replaceTracks (TrackList list);

    // What writing an archive into a folder does: each track's name there and the copies made.
    struct ArchivePlan
    {
        struct Copy
        {
            int track;
            juce::File source, destination;
        };
        std::array<juce::String, numTracks> names;
        std::vector<Copy> copies;
    };
    ArchivePlan planArchive (const juce::File& folder) const;

    // Applies a choice to the tracks that still hold the missing files they were asked about.
    void applyChoiceToTracks (const std::map<int, juce::String>& missing, const MissingFileChoice& choice);

    MissingFileDialog missingFileDialog;
    // Completions of the dialog hold it weakly: none runs into a manager that is gone.
    std::shared_ptr<SampleManager*> alive = std::make_shared<SampleManager*> (this);
    std::function<void (int track)> beforePublish;

    // A restore queued for the message thread and not yet run: what a save made meanwhile
    // must list, or a host saving right after restoring would drop every track.
    std::optional<TrackList> pendingTracks; // guarded by restoreQueueLock
    uint64_t pendingGeneration = 0;         // guarded by restoreQueueLock

    juce::CriticalSection restoreQueueLock;
    std::vector<std::function<void()>> restoreQueue;

    JUCE_DECLARE_NON_COPYABLE (SampleManager)
};

} // namespace korvix
