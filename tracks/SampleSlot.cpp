#include "tracks/SampleSlot.h"

#include "core/Audio.h"
#include "core/CallbackParameters.h"
#include "tracks/MemoryVoice.h"
#include "tracks/SampleInfo.h"
#include "tracks/SlotVoice.h"

#include <juce_core/juce_core.h>

namespace korvix
{

SampleSlot::SampleSlot (double rate, const SincTableSet& tables, DiskTaskManager& diskTasks)
    : hostRate (rate),
      memoryVoice (std::make_unique<MemoryVoice> (rate, tables)),
      streamingVoice (std::make_unique<SlotVoice> (rate, tables, diskTasks))
{
}

SampleSlot::~SampleSlot() = default;

void SampleSlot::setSample (const std::shared_ptr<SampleInfo>& newSample) noexcept
{
    if (newSample == sample)
        return;

    sample = newSample;

    if (sample == nullptr)
        return;

    if (sourceKind == streamingSource)
        streamingVoice->setSample (sample);
    else
        memoryVoice->setSample (sample);

    // A voice starts a new file at its top; in SYNC it belongs where the host is. The mode may
    // become SYNC later in this block, so the first render decides.
    alignNewFile = true;
}

bool SampleSlot::makeStorageResident() noexcept
{
    return streamingVoice->makeRingResident();
}

void SampleSlot::setHostSampleRate (double rate) noexcept
{
    hostRate = rate;
    memoryVoice->setHostRate (rate);
    streamingVoice->setHostRate (rate);
}

void SampleSlot::setHostState (bool playing, std::int64_t position) noexcept
{
    if (playing != hostPlaying && getPlayMode() == syncMode)
        requestHostAlignment (convertHostPosition (position));

    hostPlaying = playing;
    hostPosition = position;
}

std::int64_t SampleSlot::convertHostPosition (std::int64_t hostFrames) const noexcept
{
    if (sample == nullptr || hostRate <= 0.0)
        return hostFrames;

    // Multiplying first keeps the result exact: (h / R) x r would land a frame short for many
    // positions even at equal rates.
    return CallbackParameters::toInt64 ((double) hostFrames * sample->getSampleRate() / hostRate);
}

void SampleSlot::resyncToHost() noexcept
{
    if (getPlayMode() == syncMode)
        requestHostAlignment (convertHostPosition (hostPosition));
}

void SampleSlot::requestHostAlignment (std::int64_t filePosition) noexcept
{
    hostAlignment = filePosition;
    pendingPosition.store (filePosition, std::memory_order_release);
}

std::int64_t SampleSlot::hostTarget() const noexcept
{
    return CallbackParameters::toInt64 ((double) convertHostPosition (hostPosition) + (double) getOffset());
}

void SampleSlot::setPlayMode (int mode) noexcept
{
    const int previous = getPlayMode();
    if (mode == previous)
        return;

    playMode.store (mode, std::memory_order_relaxed);

    if (mode == syncMode)
        requestHostAlignment (convertHostPosition (hostPosition));
    else if (previous == syncMode)
        dropHostAlignment();
}

void SampleSlot::dropHostAlignment() noexcept
{
    // Still pending (the host stopped, B short of the sync point, the track not heard), it would
    // play in the new mode as a file frame without the sync offset: B resumes where it stands
    // instead. The exchange keeps a seek that the message thread wrote meanwhile.
    auto alignment = hostAlignment;
    if (alignment != noRequest)
        pendingPosition.compare_exchange_strong (alignment, noRequest, std::memory_order_acq_rel);

    hostAlignment = noRequest;
}

void SampleSlot::setPosition (std::int64_t frame) noexcept
{
    switch (getPlayMode())
    {
        case latchMode:
        case cueMode:
        case manualMode:
            // The voice adds block lengths to it.
            pendingPosition.store (CallbackParameters::saturate (frame), std::memory_order_release);
            break;

        case syncMode:
            pendingPosition.store (CallbackParameters::toInt64 ((double) frame - (double) getOffset()),
                                   std::memory_order_release);
            break;

        default:
            break;
    }
}

void SampleSlot::requestPosition (int unit, std::int64_t position) noexcept
{
    if (unit == 1)
        setPosition (position);
    else if (unit == 0 && getPlayMode() == syncMode)
        requestHostAlignment (convertHostPosition (position));
}

std::int64_t SampleSlot::getPosition() const noexcept
{
    const auto pending = pendingPosition.load (std::memory_order_acquire);
    return pending != noRequest ? pending : getSourcePosition();
}

std::int64_t SampleSlot::getSourcePosition() const noexcept
{
    return sourceKind == streamingSource ? streamingVoice->getPosition() : memoryVoice->getPosition();
}

std::pair<bool, std::int64_t> SampleSlot::takePendingPosition() noexcept
{
    if (! hasPendingPosition())
        return { false, 0 };

    return takePendingPosition (juce::Time::getMillisecondCounterHiRes());
}

std::pair<bool, std::int64_t> SampleSlot::takePendingPosition (double nowMs) noexcept
{
    const auto pending = pendingPosition.exchange (noRequest, std::memory_order_acq_rel);
    if (pending == noRequest)
        return { false, 0 };

    return { examineRequest (nowMs), pending };
}

bool SampleSlot::examineRequest (double nowMs) noexcept
{
    const double elapsed = nowMs - lastRequestTime;
    lastRequestTime = nowMs;
    return elapsed > requestIntervalMs;
}

std::optional<std::int64_t> SampleSlot::takeSeekTarget() noexcept
{
    if (! hasPendingPosition() && ! resyncRaised && ! alignNewFile)
        return std::nullopt;

    return takeSeekTarget (juce::Time::getMillisecondCounterHiRes());
}

std::optional<std::int64_t> SampleSlot::takeSeekTarget (double nowMs) noexcept
{
    const bool sync = getPlayMode() == syncMode;
    resyncRaised = resyncRaised && sync;
    alignNewFile = alignNewFile && sync;

    if (const auto pending = pendingPosition.exchange (noRequest, std::memory_order_acq_rel); pending != noRequest)
    {
        const bool fromHost = sync && pending == hostAlignment;
        hostAlignment = noRequest;

        if (examineRequest (nowMs))
        {
            resyncRaised = false;
            alignNewFile = false;

            // An alignment plays where the host is now: asked for in an earlier block (the slot
            // had no file yet, or no playable one), its frame was the host's place back then.
            if (fromHost)
                return hostTarget();

            return sync ? CallbackParameters::toInt64 ((double) pending + (double) getOffset()) : pending;
        }

        // In SYNC a dropped alignment with the host (a quick second relocation, a drag of the
        // playhead) would leave B out of step until the transport stops: it is re-synced instead,
        // at the host position of the block in which the spacing lets it go. A dropped seek of the
        // user's stays dropped: a double click on the waveform must not snap B back to the host.
        if (fromHost)
            resyncRaised = true;
    }

    if (alignNewFile)
    {
        alignNewFile = false;
        resyncRaised = false;
        lastRequestTime = nowMs;
        return hostTarget();
    }

    // A dropped request still counts as examined, so the re-sync waits a full interval after it.
    if (! resyncRaised || nowMs - lastRequestTime <= requestIntervalMs)
        return std::nullopt;

    resyncRaised = false;
    lastRequestTime = nowMs;
    return hostTarget();
}

void SampleSlot::setLoopRegion (const LoopRegion& region) noexcept
{
    if (sourceKind == streamingSource)
        streamingVoice->setLoop (region);
    else
        memoryVoice->setLoop (region);
}

void SampleSlot::preloadCue (int index, std::int64_t frame) noexcept
{
    if (sourceKind == streamingSource)
        streamingVoice->preloadCue (index, frame);
}

void SampleSlot::applyPosition (std::int64_t target) noexcept
{
    if (sourceKind == streamingSource)
        streamingVoice->seek (target);
    else
        memoryVoice->setPosition (target, 0.0);
}

void SampleSlot::render (Audio& out, int frameCount) noexcept
{
    if (getTransportState() == 0 || sample == nullptr)
        return;

    const int mode = getPlayMode();

    if (mode == manualMode ? getTransportState() != 1 : ! hostPlaying)
        return;

    if (const auto target = takeSeekTarget())
        applyPosition (*target);

    const bool rewind = mode != syncMode;

    if (sourceKind == streamingSource)
    {
        streamingVoice->setRewindAtEnd (rewind);
        streamingVoice->setSample (sample);
        streamingVoice->render (out, frameCount);
    }
    else
    {
        memoryVoice->setRewindAtEnd (rewind);
        memoryVoice->setSample (sample);
        memoryVoice->render (out, frameCount);
    }

    if (sample->getChannels() == 1 && out.isStereo())
        out.setRightFromLeft (frameCount);
}

} // namespace korvix
