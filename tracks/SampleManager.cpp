/*
 * Keeps one record and one waveform per track on the message thread, checks and opens sample
 * files, queues the disk tasks that fill them and posts an event for each change. Every change to
 * the `tracks` table ends with `publish`, which hands an immutable snapshot to `table`. Other
 * threads read only that snapshot through `readTable`. Disk completions come back through
 * `diskTaskFinished` and are matched to a track by the load id stamped on each task. A 100 ms
 * timer releases records that no snapshot still uses and runs loudness requests noted off the
 * message thread. Restores from other threads are queued and run later under `lock`, and
 * `pendingTracks` lets a save made meanwhile list the queued tracks.
 */
#include "tracks/SampleManager.h"

#include "core/Event.h"
#include "core/XmlTags.h"
#include "tracks/AudioFormats.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include <algorithm>

namespace korvix
{

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String fromTagText (const TagLib::String& text)
{
    // `to8Bit (true)` yields UTF-8 bytes, and passing the byte count means the conversion does not
    // depend on a terminator.
    const auto utf8 = text.to8Bit (true);
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}
} // namespace

SampleManager::SampleManager (DiskTaskManager& manager)
    : diskTaskManager (manager)
{
    // Registers this manager so that disk task completions reach `diskTaskFinished`. The timer
    // drives `releaseUnusedRecords` every 100 ms.
    diskTaskManager.setCallable (this);
    startTimer (100);
}

SampleManager::~SampleManager()
{
    // Dropping `alive` first makes every pending dialog completion find no manager. Stopping the
    // timer and the async update keeps the release and restore paths from running during teardown.
    alive.reset();
    stopTimer();
    cancelPendingUpdate();

    // Under `lock`, a completion that is already running only try-locks and drops its report.
    // After detaching, no more completions arrive, and an empty snapshot is published last.
    const platform::ScopedLock scope (lock);
    diskTaskManager.setCallable (nullptr);
    tracks = {};
    publish();
}

bool SampleManager::isMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

//==============================================================================
int SampleManager::checkSampleFile (const juce::String& path) const
{
    // The order of checks decides the code: an unsupported extension yields `fileUnsupported` even
    // for a file that does not exist, and existence is checked before the file is opened.
    if (! isReferenceFile (path))
        return fileUnsupported;

    // A relative path would resolve against the host's working folder: it names no file.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return fileMissing;

    const auto reader = createReferenceFileReader (juce::File (path));
    if (reader == nullptr)
        return fileUnreadable;
    // Mono and stereo files pass. Three or more channels are rejected.
    if (reader->numChannels >= 3)
        return fileTooManyChannels;
    // Exactly 192000 Hz is accepted. Only a higher rate is rejected.
    if (reader->sampleRate > maximumSampleRate)
        return fileRateTooHigh;
    return fileOk;
}

std::shared_ptr<SampleInfo> SampleManager::makeSampleInfo (int id, const juce::String& path) const
{
    if (! isReferenceFile (path))
        return {};

    // Each call makes a new record with the current stream mode and buffer length. An exception
    // from its constructor becomes an empty pointer.
    try
    {
        return std::make_shared<SampleInfo> (id, path, streamMode, diskTaskManager.getBufferSeconds());
    }
    catch (const std::exception&)
    {
        // The file changed since it was checked, or its buffer could not be had.
        return {};
    }
}

void SampleManager::queueTask (DiskTask& task, int id)
{
    // The id lets `findTrack` map the completion back to whichever track holds that load, even
    // after a move.
    task.setId (id);
    diskTaskManager.addTask (task);
}

void SampleManager::post (int kind, int track)
{
    broadcast (new EventSampleManager (kind, track));
}

//==============================================================================
int SampleManager::loadSample (int track, const juce::String& path)
{
    log ("SampleManager::loadSample"
         "inSampleIndex: "
         + juce::String (track) + " inFile: " + path);

    // An out-of-range track returns before any id is used, so `tracks` is never indexed outside
    // its bounds here.
    if (! isTrack (track))
        return fileUnreadable;

    // Only codes above `fileMissing` abort. A missing file (1) goes on to be stored as a record
    // that is not available, so it can be saved and located later.
    if (const int code = checkSampleFile (path); code > fileMissing)
        return code;

    // Each load takes a new id. A completion for a replaced load then maps to no track and is
    // dropped.
    const int id = nextId.fetch_add (1);

    auto sample = makeSampleInfo (id, path);
    if (sample == nullptr)
        return fileUnreadable;

    std::shared_ptr<WaveformInfo> waveform;
    try
    {
        waveform = std::make_shared<WaveformInfo> (*sample);
    }
    catch (const std::exception& e)
    {
        log (e.what());
        return fileUnreadable;
    }

    log ("550");

    // Posts `sampleRemoved` for the previous occupant, if any, before the new pair is installed.
    eraseTrack (track);
    tracks[(size_t) track] = { sample, waveform };
    // Published before any task is queued, so that a fast completion finds its load id.
    publish();

    // A missing file's record stays published with no task queued and no tags read, and the call
    // still reports `fileOk`.
    if (! sample->isAvailable())
        return fileOk;

    log ("mStreamSource " + juce::String (streamMode));

    if (streamMode == 1)
    {
        DiskTask preload;
        // The preload length is buffer seconds times sample rate; for example, 2 s at 48000 Hz
        // gives 96000.
        preload.setPreload (sample, (int64_t) (diskTaskManager.getBufferSeconds() * sample->getSampleRate()));
        queueTask (preload, id);

        // Worker B reads through its own reader: no reader is ever used by two threads.
        if (auto second = makeSampleInfo (id, path))
        {
            // Set before the task is queued so `getWaveformInfo`, which hides `stateNew`, returns
            // it from now on. If the second record cannot be made, the waveform stays new and
            // hidden.
            waveform->setState (WaveformInfo::stateComputing);
            DiskTask overview;
            overview.setBuildOverview (std::move (second), waveform);
            queueTask (overview, id);
            post (EventSampleManager::overviewChanged, track);
        }
    }
    else if (streamMode == 0)
    {
        DiskTask whole;
        // Whole-file mode fills the record and the waveform in one task. Any mode other than 0 or
        // 1 queues nothing.
        whole.setLoadWhole (sample, waveform);
        queueTask (whole, id);
    }

    readTags (*sample, path);
    return fileOk;
}

void SampleManager::readTags (SampleInfo& sample, const juce::String& path)
{
    log ("inFileUtf8: " + path);
    log ("fn: " + juce::String::fromUTF8 (path.toRawUTF8()));

    // File names are bytes on this system: TagLib gets the path's UTF-8 form.
    TagLib::FileRef file (path.toRawUTF8(), true, TagLib::AudioProperties::Average);
    log ("tagFile created");

    // A file TagLib cannot open leaves artist and title as the record has them.
    if (file.isNull())
    {
        log ("TagFile was null");
        return;
    }

    if (const auto* tag = file.tag())
    {
        auto artistText = tag->artist();
        auto titleText = tag->title();

        // This TagLib gives only a WAV file's ID3 chunk through the generic tag; most WAV files
        // carry their names in the RIFF INFO list instead.
        if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*> (file.file()); wav != nullptr && wav->hasInfoTag())
        {
            // INFO values fill only empty fields, so a non-empty generic tag value wins.
            if (artistText.isEmpty())
                artistText = wav->InfoTag()->artist();
            if (titleText.isEmpty())
                titleText = wav->InfoTag()->title();
        }

        sample.setArtist (fromTagText (artistText));
        sample.setTitle (fromTagText (titleText));
    }
}

int SampleManager::addSample (int track, const juce::String& path)
{
    // The event is posted even when loading failed, so listeners refresh the track either way. No
    // event is posted for an out-of-range track.
    const int code = loadSample (track, path);
    if (isTrack (track))
        post (EventSampleManager::sampleChanged, track);
    return code;
}

bool SampleManager::eraseTrack (int track)
{
    // Callers check the range first. The slot is emptied but not published, so callers publish
    // once after all their changes.
    auto& entry = tracks[(size_t) track];
    const bool held = entry.sample != nullptr || entry.waveform != nullptr;
    entry = {};

    if (held)
        post (EventSampleManager::sampleRemoved, track);
    return held;
}

void SampleManager::removeSample (int track)
{
    if (isTrack (track) && eraseTrack (track))
        publish();
}

void SampleManager::clear()
{
    // A removal is posted only for slots with a record. The table is then emptied and published
    // once.
    for (int t = 0; t < numTracks; ++t)
        if (tracks[(size_t) t].sample != nullptr)
            post (EventSampleManager::sampleRemoved, t);

    tracks = {};
    publish();
}

bool SampleManager::isLoaded (int track) const
{
    // Reads the message thread's own table, not the snapshot.
    const auto& sample = tracks[(size_t) track].sample;
    return sample != nullptr && sample->isLoaded();
}

std::shared_ptr<WaveformInfo> SampleManager::waveformOf (int track) const
{
    const auto& entry = tracks[(size_t) track];
    // Same filter as `getWaveformInfo`, so a move carries a waveform only if readers could already
    // see it, and a hidden one is left behind.
    if (entry.sample == nullptr || ! entry.sample->isAvailable() || entry.waveform == nullptr
        || entry.waveform->getState() == WaveformInfo::stateNew)
        return {};
    return entry.waveform;
}

bool SampleManager::moveSample (int from, int to)
{
    if (! isTrack (from) || ! isTrack (to) || ! isLoaded (from))
        return false;

    // Erasing the target first would lose the track.
    if (from == to)
        return true;

    // The pair is captured before any erase. The load id travels with the record, so pending
    // completions are reported for the new slot once published.
    Track moved { tracks[(size_t) from].sample, waveformOf (from) };
    // Events from this move: `sampleRemoved` for the old occupant of `to` if any, `sampleRemoved`
    // for `from`, then `sampleChanged` for `to`. One publish makes the move visible at once.
    eraseTrack (to);
    tracks[(size_t) to] = std::move (moved);
    eraseTrack (from);
    publish();
    post (EventSampleManager::sampleChanged, to);
    return true;
}

bool SampleManager::swapSamples (int from, int to)
{
    if (! isTrack (from) || ! isTrack (to) || ! isLoaded (from))
        return false;

    if (from == to)
        return true;

    if (! isLoaded (to))
        return moveSample (from, to);

    // Both pairs are captured before either slot is erased. Only `to` gets a `sampleChanged`
    // event, after the `sampleRemoved` events that `eraseTrack` posts for both slots.
    Track kept { tracks[(size_t) to].sample, waveformOf (to) };
    Track moved { tracks[(size_t) from].sample, waveformOf (from) };
    eraseTrack (to);
    tracks[(size_t) to] = std::move (moved);
    eraseTrack (from);
    tracks[(size_t) from] = std::move (kept);
    publish();
    post (EventSampleManager::sampleChanged, to);
    return true;
}

//==============================================================================
std::shared_ptr<SampleInfo> SampleManager::getSampleInfo (int track) const
{
    return readTable()->getLoadedSample (track);
}

std::shared_ptr<WaveformInfo> SampleManager::getWaveformInfo (int track) const
{
    const auto view = readTable();
    // The reader stays held while the entry is checked and copied. The returned pointer then keeps
    // the waveform alive on its own.
    const auto& entry = (*view)[track];
    if (entry.sample == nullptr || ! entry.sample->isAvailable() || entry.waveform == nullptr
        || entry.waveform->getState() == WaveformInfo::stateNew)
        return {};
    return entry.waveform;
}

bool SampleManager::isSampleReady (int track) const
{
    const auto view = readTable();
    const auto& sample = view->getLoadedSample (track);
    return sample != nullptr && sample->isAvailable();
}

int SampleManager::getNumSamples() const
{
    const auto view = readTable();
    int count = 0;
    // Counts every slot with a record, including records whose file is missing.
    for (const auto& entry : view->entries)
        count += entry.sample != nullptr ? 1 : 0;
    return count;
}

//==============================================================================
void SampleManager::measureLoudness (int track)
{
    if (! isTrack (track))
        return;

    // The parameter listener may run on the host's automation thread, which can be the audio
    // thread: note the request without locking or allocating.
    if (! isMessageThread())
    {
        // One bit per track. Requests for the same track before the next timer tick merge into one
        // measurement.
        loudnessRequests.fetch_or (1u << track);
        return;
    }

    if (! isLoaded (track))
        return;

    const auto& record = tracks[(size_t) track].sample;
    // A new record with the same id gives the task its own reader. `diskTaskFinished` then copies
    // the result into the published record.
    if (auto fresh = makeSampleInfo (record->getId(), record->getPath()))
    {
        DiskTask task;
        task.setMeasureLoudness (std::move (fresh));
        queueTask (task, record->getId());
    }
}

void SampleManager::notifyAllSamples()
{
    const auto view = readTable();
    for (int t = 0; t < numTracks; ++t)
        if (view->getSample (t) != nullptr)
            post (EventSampleManager::sampleRateChanged, t);
}

void SampleManager::diskTaskFinished (std::shared_ptr<SampleInfo> sample, DiskTaskType type, int id)
{
    // Stream blocks report nothing; they need not contend for the lock.
    if (type == DiskTaskType::streamBlock)
        return;

    // Try-lock only: while a restore or the destructor holds `lock`, the report is dropped rather
    // than making the disk worker wait.
    const platform::CriticalSection::ScopedTryLockType tryLock (lock);
    if (! tryLock.isLocked())
        return;

    const auto view = readTable();
    // An id from a replaced or removed load maps to no track.
    const int track = view->findTrack (id);
    if (track < 0)
        return;

    switch (type)
    {
        case DiskTaskType::loadWhole:
        case DiskTaskType::preload:
            post (EventSampleManager::sampleChanged, track);
            break;
        case DiskTaskType::buildOverview:
            post (EventSampleManager::overviewChanged, track);
            break;
        case DiskTaskType::measureLoudness:
            if (sample != nullptr)
                view->getSample (track)->setLoudness (sample->getLoudness());
            post (EventSampleManager::loudnessMeasured, track);
            break;
        case DiskTaskType::streamBlock:
        default:
            break;
    }
}

//==============================================================================
void SampleManager::publish()
{
    std::array<SampleTableSnapshot::Entry, numTracks> entries;

    for (size_t t = 0; t < entries.size(); ++t)
    {
        const auto& track = tracks[t];
        // An empty slot gets id -1, so `findTrack` can only match a loaded record.
        entries[t] = { track.sample, track.waveform, track.sample != nullptr ? track.sample->getId() : -1 };

        // Each published record is kept here once. A record moved between slots is not added
        // twice.
        if (track.sample != nullptr
            && std::find (keptRecords.begin(), keptRecords.end(), track.sample) == keptRecords.end())
            keptRecords.push_back (track.sample);
    }

    // The hook runs for every occupied track before the snapshot becomes visible to readers.
    if (beforePublish)
        for (int t = 0; t < numTracks; ++t)
            if (entries[(size_t) t].sample != nullptr)
                beforePublish (t);

    table.publish (entries);
}

void SampleManager::releaseUnusedRecords()
{
    // Freeing old snapshots first drops their references, so a replaced record's count can reach 1
    // in this same pass.
    table.collect();

    // Only this list holds such a record: nobody can take a new reference to it any more.
    keptRecords.erase (std::remove_if (keptRecords.begin(), keptRecords.end(),
                                       [] (const auto& record) { return record.use_count() == 1; }),
                       keptRecords.end());

    // `exchange` clears every bit at once, so a request arriving during the loop waits for the
    // next tick. The loop stops after the highest set bit.
    auto requests = loudnessRequests.exchange (0);
    for (int t = 0; requests != 0; ++t, requests >>= 1)
        if ((requests & 1u) != 0)
            measureLoudness (t);
}

void SampleManager::timerCallback()
{
    releaseUnusedRecords();
}

//==============================================================================
void SampleManager::runRestore (std::function<void()> restore)
{
    if (restore == nullptr)
        return;

    // On the message thread the restore runs at once, before returning, under `lock`.
    if (isMessageThread())
    {
        const platform::ScopedLock scope (lock);
        restore();
        return;
    }

    {
        const juce::ScopedLock scope (restoreQueueLock);
        restoreQueue.push_back (std::move (restore));
    }
    triggerAsyncUpdate();
}

void SampleManager::handleAsyncUpdate()
{
    std::vector<std::function<void()>> jobs;
    {
        const juce::ScopedLock scope (restoreQueueLock);
        // The queue is swapped out so jobs run without `restoreQueueLock` held, and threads
        // queuing meanwhile do not wait for a restore.
        jobs.swap (restoreQueue);
    }

    for (auto& job : jobs)
    {
        // `lock` is taken per job, so completions can get through between jobs.
        const platform::ScopedLock scope (lock);
        job();
    }
}

//==============================================================================
namespace
{
// Joined by hand: the framework's child-file lookup would treat a name beginning with '~'
// as a home folder and ".." as the parent.
juce::String childPath (const juce::File& folder, const juce::String& name)
{
    // A default folder leaves the bare name.
    if (folder == juce::File())
        return name;
    return juce::File::addTrailingSeparator (folder.getFullPathName()) + name;
}

// The file name an archive may use: a bare name that stays inside the archive folder.
juce::String archiveFileName (const juce::String& path)
{
    const auto name = getPathFileName (path);
    // "." and ".." become empty, and callers treat an empty name as unusable.
    return name == "." || name == ".." ? juce::String() : name;
}
} // namespace

SampleManager::TrackList SampleManager::readTrackList (const juce::XmlElement& root, const char* elementName)
{
    TrackList list;
    for (auto* element : root.getChildIterator())
        if (isTag (*element, elementName))
            for (auto* sample : element->getChildIterator())
                if (isTag (*sample, "Sample"))
                    list.emplace_back (sample->getIntAttribute ("index", 0), sample->getStringAttribute ("path"));
    return list;
}

void SampleManager::replaceTracks (TrackList list)
{
    // `clear` then `addSample` for each entry in order, so a later entry for the same track
    // replaces an earlier one.
    const auto apply = [this] (const TrackList& tracksToLoad) {
        clear();
        for (const auto& [track, path] : tracksToLoad)
            addSample (track, path);
    };

    if (isMessageThread())
    {
        {
            // Supersedes any restore still queued from another thread.
            const juce::ScopedLock scope (restoreQueueLock);
            // A queued restore compares its generation and skips itself after this bump.
            pendingTracks.reset();
            ++pendingGeneration;
        }
        // Capturing `list` by reference holds because, on the message thread, `runRestore` runs
        // the restore before returning.
        runRestore ([&] { apply (list); });
        return;
    }

    // What the table will hold once the restore has run, as far as can be told without
    // opening the files: the last entry of a track wins, tracks and extensions are checked.
    TrackList expected;
    for (const auto& [track, path] : list)
    {
        if (! isTrack (track) || ! isReferenceFile (path))
            continue;
        // For example, entries (3,A), (20,B), (3,C) with supported files give (3,C): track 20 is
        // out of range and the later entry for 3 wins.
        std::erase_if (expected, [t = track] (const auto& entry) { return entry.first == t; });
        expected.emplace_back (track, path);
    }
    std::sort (expected.begin(), expected.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    // The generation taken here identifies this restore, so a newer one, from either thread, makes
    // it stand down.
    uint64_t generation = 0;
    {
        const juce::ScopedLock scope (restoreQueueLock);
        pendingTracks = std::move (expected);
        generation = ++pendingGeneration;
    }

    runRestore ([this, apply, generation, list = std::move (list)] {
        {
            const juce::ScopedLock scope (restoreQueueLock);
            if (pendingGeneration != generation)
                return; // a later restore replaced this one
        }

        apply (list);

        // The pending list is cleared only if no newer restore was queued while this one ran.
        const juce::ScopedLock scope (restoreQueueLock);
        if (pendingGeneration == generation)
            pendingTracks.reset();
    });
}

void SampleManager::saveState (juce::XmlElement& root) const
{
    auto element = std::make_unique<juce::XmlElement> ("SampleManager");

    {
        const juce::ScopedLock scope (restoreQueueLock);
        // While a restore is queued, a save lists the tracks it will load rather than the table it
        // is about to replace.
        if (pendingTracks.has_value())
        {
            for (const auto& [track, path] : *pendingTracks)
            {
                auto* entry = element->createNewChildElement ("Sample");
                entry->setAttribute ("index", track);
                entry->setAttribute ("path", path);
            }
            root.addChildElement (element.release());
            return;
        }
    }

    // Missing-file records are saved with their paths, since they stay in the snapshot.
    const auto view = readTable();
    for (int t = 0; t < numTracks; ++t)
    {
        if (const auto& sample = view->getSample (t))
        {
            auto* entry = element->createNewChildElement ("Sample");
            entry->setAttribute ("index", t);
            entry->setAttribute ("path", sample->getPath());
        }
    }
    root.addChildElement (element.release());
}

void SampleManager::restoreState (const juce::XmlElement& root)
{
    replaceTracks (readTrackList (root, "SampleManager"));
}

void SampleManager::readArchive (const juce::XmlElement& root, const juce::File& folder)
{
    TrackList list;
    // Entries whose name is unusable are dropped, and the rest are opened inside folder.
    for (auto& [track, path] : readTrackList (root, "SampleManagerArchive"))
        if (const auto name = archiveFileName (path); name.isNotEmpty())
            list.emplace_back (track, childPath (folder, name));

    replaceTracks (std::move (list));
}

SampleManager::ArchivePlan SampleManager::planArchive (const juce::File& folder) const
{
    ArchivePlan plan;
    auto& names = plan.names;
    const auto view = readTable();

    // Every track's own file: no copy may land on one of them.
    std::vector<juce::File> sources;
    // Only existing files are gathered, so an existing destination can be compared against every
    // track's own file.
    for (int t = 0; t < numTracks; ++t)
        if (const auto& sample = view->getSample (t); sample != nullptr && SampleInfo::fileIsThere (sample->getPath()))
            sources.emplace_back (sample->getPath());

    struct Claim
    {
        juce::String name, sourcePath;
    };
    std::vector<Claim> claims;

    // Two sources match when their paths are equal or when an existing first file is the same file
    // as the second.
    const auto isSameSource = [] (const juce::String& a, const juce::String& b) {
        return a == b || (SampleInfo::fileIsThere (a) && platform::isSameFile (juce::File (a), juce::File (b)));
    };

    for (int t = 0; t < numTracks; ++t)
    {
        const auto& sample = view->getSample (t);
        if (sample == nullptr)
            continue;

        const auto path = sample->getPath();
        const auto base = archiveFileName (path);
        // With no usable name or no folder, the name is recorded but nothing is claimed or copied.
        if (base.isEmpty() || folder == juce::File())
        {
            names[(size_t) t] = base;
            continue;
        }

        const bool present = SampleInfo::fileIsThere (path);
        const auto source = present ? juce::File (path) : juce::File();
        const auto extension = getPathExtension (base);
        const auto stem = base.dropLastCharacters (extension.length());

        bool alreadyCopied = false;
        juce::String name;
        for (int n = 1;; ++n)
        {
            // Candidates go "mix.wav", "mix (2).wav", "mix (3).wav" and so on, until one is free
            // or already holds this source.
            const auto candidate = n == 1 ? base : stem + " (" + juce::String (n) + ")" + extension;
            // Names claimed in this plan are compared case-insensitively. A match with the same
            // source reuses that name and makes no second copy.
            const auto claim = std::find_if (claims.begin(), claims.end(),
                                             [&] (const Claim& c) { return c.name.equalsIgnoreCase (candidate); });
            if (claim != claims.end())
            {
                if (! isSameSource (claim->sourcePath, path))
                    continue;
                alreadyCopied = true;
                name = candidate;
                break;
            }

            const juce::File destination (childPath (folder, candidate));
            // A folder of that name cannot take a copy, so the next number is tried.
            if (destination.isDirectory())
                continue;
            // An existing destination that is another track's own file, and not this track's
            // source, is skipped so it is never overwritten.
            const bool holdsAnotherTrack = destination.exists()
                                           && std::any_of (sources.begin(), sources.end(), [&] (const juce::File& other) {
                                                  return platform::isSameFile (other, destination)
                                                         && ! (present && platform::isSameFile (other, source));
                                              });
            if (holdsAnotherTrack)
                continue;

            claims.push_back ({ candidate, path });
            name = candidate;
            break;
        }

        names[(size_t) t] = name;

        const juce::File destination (childPath (folder, name));
        // No copy is made when the file is already copied, its source is missing, or its
        // destination is the source itself. The name is still recorded.
        if (alreadyCopied || ! present || platform::isSameFile (source, destination))
            continue;

        plan.copies.push_back ({ t, source, destination });
    }

    return plan;
}

std::array<juce::String, SampleTableSnapshot::numTracks> SampleManager::copySamplesTo (const juce::File& folder)
{
    const auto plan = planArchive (folder);
    // Failed copies are logged only, and the names are returned all the same.
    for (const auto& copy : plan.copies)
        if (! platform::copyFile (copy.source, copy.destination, false))
            log ("SampleManager: archive copy failed: " + copy.source.getFullPathName() + " -> " + copy.destination.getFullPathName());
    return plan.names;
}

juce::StringArray SampleManager::findArchiveFilesToReplace (const juce::File& folder, const juce::XmlElement* previousArchive) const
{
    TrackList previous;
    if (previousArchive != nullptr)
        previous = readTrackList (*previousArchive, "SampleManagerArchive");

    juce::StringArray names;
    for (const auto& copy : planArchive (folder).copies)
    {
        if (! copy.destination.exists())
            continue;
        const auto name = copy.destination.getFileName();
        // A file counts as the user's own unless the previous archive listed that same name for
        // that same track.
        const bool ownCopy = std::any_of (previous.begin(), previous.end(), [&] (const auto& entry) { return entry.first == copy.track && archiveFileName (entry.second) == name; });
        if (! ownCopy)
            names.add (name);
    }
    return names;
}

void SampleManager::writeArchive (juce::XmlElement& root, const juce::File& folder)
{
    // Copies are made before the document is written. A missing-file track gets its planned name
    // but no copy.
    const auto names = copySamplesTo (folder);

    auto element = std::make_unique<juce::XmlElement> ("SampleManagerArchive");
    const auto view = readTable();
    for (int t = 0; t < numTracks; ++t)
    {
        if (view->getSample (t) != nullptr)
        {
            auto* entry = element->createNewChildElement ("Sample");
            entry->setAttribute ("index", t);
            entry->setAttribute ("path", names[(size_t) t]);
        }
    }
    root.addChildElement (element.release());
}

void SampleManager::locateMissingSamples()
{
    std::map<int, juce::String> missing;
    {
        // The snapshot is read into a map so the dialog works on plain paths rather than on
        // records.
        const auto snapshot = readTable();
        for (int track = 0; track < numTracks; ++track)
            if (const auto& record = snapshot->getSample (track); record != nullptr && ! record->isAvailable())
                missing.emplace (track, record->getPath());
    }

    if (missing.empty() || missingFileDialog == nullptr)
        return;

    // The completion holds `alive` weakly, so a dialog closing after destruction does nothing.
    std::weak_ptr<SampleManager*> owner = alive;
    missingFileDialog (missing, [owner, missing] (MissingFileChoice choice) {
        if (const auto manager = owner.lock())
            (*manager)->applyChoiceToTracks (missing, choice);
    });
}

void SampleManager::applyChoiceToTracks (const std::map<int, juce::String>& missing, const MissingFileChoice& choice)
{
    for (const auto& [track, path] : missing)
    {
        // The dialog did not block: a track given another file meanwhile keeps it.
        if (! isTrack (track))
            continue;
        const auto& record = tracks[(size_t) track].sample;
        // A slot now empty, or holding another path, is skipped.
        if (record == nullptr || record->getPath() != path)
            continue;

        // Removal takes precedence over located files.
        if (choice.removeMissing)
            removeSample (track);
        else if (const auto found = choice.located.find (track); found != choice.located.end())
            addSample (track, found->second);
    }
}

std::map<int, juce::String> SampleManager::findMissingInState (const juce::XmlElement& root)
{
    std::map<int, juce::String> missing;
    for (const auto& [track, path] : readTrackList (root, "SampleManager"))
        if (! SampleInfo::fileIsThere (path))
            missing.emplace (track, path); // the first element of a track wins
    return missing;
}

bool SampleManager::applyMissingFileChoice (juce::XmlElement& root, const std::map<int, juce::String>& missing,
                                            const MissingFileChoice& choice)
{
    if (choice.removeMissing)
    {
        for (auto* element : root.getChildIterator())
        {
            if (! isTag (*element, "SampleManager"))
                continue;

            for (const auto& entry : missing)
            {
                // Indices are compared as text, so an "index" written differently from the
                // number's plain form does not match.
                const auto text = juce::String (entry.first);
                for (auto* sample : element->getChildIterator())
                {
                    if (sample->hasAttribute ("index") && sample->getStringAttribute ("index") == text)
                    {
                        // Only the first matching child per missing track is removed. The method
                        // reports a change even if nothing matched.
                        element->removeChildElement (sample, true);
                        break;
                    }
                }
            }
        }
        return true;
    }

    if (choice.located.empty())
        return false;

    // Every "Sample" of a located track is rewritten, duplicates included. One without "index"
    // counts as track 0.
    for (auto* element : root.getChildIterator())
        if (isTag (*element, "SampleManager"))
            for (auto* sample : element->getChildIterator())
                if (isTag (*sample, "Sample"))
                    if (const auto found = choice.located.find (sample->getIntAttribute ("index", 0)); found != choice.located.end())
                        sample->setAttribute ("path", found->second);
    return true;
}

bool SampleManager::locateMissingInState (const juce::XmlElement& root,
                                          std::function<void (const juce::XmlElement& corrected)> whenChanged)
{
    auto missing = findMissingInState (root);
    if (missing.empty() || missingFileDialog == nullptr)
        return false;

    std::weak_ptr<SampleManager*> owner = alive;
    // A copy of root is held by the completion, so the dialog may close after the caller's
    // document is gone.
    auto document = std::make_shared<juce::XmlElement> (root);
    missingFileDialog (missing, [owner, missing, document, whenChanged = std::move (whenChanged)] (MissingFileChoice choice) {
        const auto manager = owner.lock();
        if (manager == nullptr)
            return;

        (*manager)->applyChoiceToTracks (missing, choice);
        if (applyMissingFileChoice (*document, missing, choice) && whenChanged != nullptr)
            whenChanged (*document);
    });
    return true;
}

} // namespace korvix
