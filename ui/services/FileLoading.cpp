#include "ui/services/FileLoading.h"

#include "core/Korvidan.h"
#include "tracks/AudioFormats.h"
#include "ui/services/DialogService.h"

#include <cmath>

namespace korvix
{

static juce::String describeLoadFailure (const juce::String& path, int result)
{
    const auto name = getPathFileName (path);

    switch (result)
    {
        case SampleManager::fileUnreadable: return name + "\n\nThe file is unreadable. It may be corrupt.";
        case SampleManager::fileUnsupported: return name + "\n\nFile format not suported.";
        case SampleManager::fileTooManyChannels: return name + "\n\nChannel layout not supported. Only mono and stereo files are supported.";
        case SampleManager::fileRateTooHigh: return name + "\n\nSample rate not supported.";
        default: return name;
    }
}

// File names are bytes on this system, and the framework keeps a name that is not UTF-8 as it
// is; its text functions cannot read it, so the file could not be matched to a format.
static bool isReadableName (const juce::String& path)
{
    return juce::CharPointer_UTF8::isValidString (path.toRawUTF8(), (int) path.getNumBytesAsUTF8());
}

// The name with "?" for each byte that is not part of a UTF-8 character, for the box to show.
static juce::String readableFileName (const juce::String& path)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (path.toRawUTF8());
    const int size = (int) path.getNumBytesAsUTF8();
    juce::String shown;
    for (int i = 0; i < size;)
    {
        const int lead = bytes[i];
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                                         : lead >= 0xE0 && lead <= 0xEF   ? 3
                                         : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                          : 0;
        const auto* start = reinterpret_cast<const char*> (bytes + i);
        if (length > 0 && i + length <= size && juce::CharPointer_UTF8::isValidString (start, length))
        {
            shown << juce::String::fromUTF8 (start, length);
            i += length;
        }
        else
        {
            shown << "?";
            ++i;
        }
    }
    return getPathFileName (shown);
}

// One box at a time: the next opens when the previous one is answered.
static void showLoadFailures (DialogClient& dialogs, std::shared_ptr<const juce::StringArray> messages, int index)
{
    if (index >= messages->size())
        return;

    dialogs.showNotice (
        "Korvidan cannot load this file.", (*messages)[index],
        [&dialogs, messages, index] { showLoadFailures (dialogs, messages, index + 1); },
        juce::MessageBoxIconType::NoIcon);
}

static void loadFilesFromTrack (DialogClient& dialogs, Korvidan& model, int firstTrack, const juce::StringArray& files)
{
    auto& samples = model.getSampleManager();
    auto failures = std::make_shared<juce::StringArray>();
    int track = firstTrack;

    for (const auto& name : files)
    {
        if (! isReadableName (name))
        {
            failures->add (readableFileName (name) + "\n\nThe file's name is not valid UTF-8 text. Rename the file to load it.");
            continue;
        }
        if (! isSupportedAudioFile (name))
            continue;

        // A file that will not replace the track's file leaves its cues and sync settings alone.
        int result = samples.checkSampleFile (name);

        if (result == SampleManager::fileOk || result == SampleManager::fileMissing)
        {
            model.clearTrackCues (track);
            model.clearSyncPoint (track);
            model.resetTrackSync (track);
            result = samples.addSample (track, name);
        }

        if (result == SampleManager::fileOk)
            ++track;
        else
            failures->add (describeLoadFailure (name, result));

        if (track >= SampleManager::numTracks)
            break;
    }

    showLoadFailures (dialogs, failures, 0);
}

void loadFilesIntoTracks (DialogClient& dialogs, Korvidan& model, int firstTrack, juce::StringArray files)
{
    if (firstTrack < 0 || firstTrack >= SampleManager::numTracks)
    {
        jassertfalse;
        return;
    }

    if (files.size() > 1)
    {
        const int lastTrack = juce::jmin (firstTrack + files.size(), SampleManager::numTracks) - 1;

        for (int track = firstTrack; track <= lastTrack; ++track)
        {
            if (model.getSampleManager().getSampleInfo (track) == nullptr)
                continue;

            dialogs.askOkCancel (
                "ZARVO Korvidan:",
                "Warning: this operation may remove some audio files from the current Korvidan "
                "session. Do you want to continue?",
                [&dialogs, &model, firstTrack, files] (bool ok) {
                    if (ok)
                        loadFilesFromTrack (dialogs, model, firstTrack, files);
                },
                juce::MessageBoxIconType::WarningIcon);
            return;
        }
    }

    loadFilesFromTrack (dialogs, model, firstTrack, files);
}

bool isSupportedAudioFile (const juce::String& path)
{
    return isReferenceFile (path);
}

juce::String formatMinutesSeconds (double sampleRate, juce::int64 samples)
{
    juce::int64 seconds = 0;

    if (std::isfinite (sampleRate) && sampleRate >= 1.0 && samples >= 0)
        seconds = samples / (juce::int64) juce::jmin (sampleRate, 9.0e18);

    return juce::String (seconds / 60) + "m " + juce::String (seconds % 60).paddedLeft ('0', 2) + "s";
}

} // namespace korvix
