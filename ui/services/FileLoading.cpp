#include "ui/services/FileLoading.h"

#include "core/Korvidan.h"
#include "tracks/AudioFormats.h"
#include "ui/services/DialogService.h"

#include <cmath>
#include <cstring>
#include <optional>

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

static bool isUtf8 (const char* bytes, int size)
{
    return juce::CharPointer_UTF8::isValidString (bytes, size);
}

// The bytes as they are: the framework's count decodes characters, which a byte that is not
// UTF-8 can make it miscount.
static int byteCount (const juce::String& text)
{
    return (int) std::strlen (text.toRawUTF8());
}

static juce::String readableBytes (const char* text, int size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    juce::String shown;
    for (int i = 0; i < size;)
    {
        const int lead = bytes[i];
        const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                                         : lead >= 0xE0 && lead <= 0xEF   ? 3
                                         : lead >= 0xF0 && lead <= 0xF4   ? 4
                                                                          : 0;
        const auto* start = reinterpret_cast<const char*> (bytes + i);
        if (length > 0 && i + length <= size && isUtf8 (start, length))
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
    return shown;
}

juce::String readablePath (const juce::String& path)
{
    return readableBytes (path.toRawUTF8(), byteCount (path));
}

// File names are bytes on this system, and the framework keeps a name that is not UTF-8 as it
// is; its text functions cannot read it, so the file could not be matched to a format. The box
// names the first folder or file name that is not UTF-8, since only renaming that one helps; the
// path is split as bytes (the framework's character steps can pass over a separator after such
// a byte), and a separator is never part of a UTF-8 character.
static std::optional<juce::String> describeNonUtf8Path (const juce::String& path)
{
    const auto* bytes = path.toRawUTF8();
    const int size = byteCount (path);
    if (isUtf8 (bytes, size))
        return std::nullopt;

    const auto fileName = getPathFileName (readablePath (path));
    for (int start = 0; start < size;)
    {
        int end = start;
        while (end < size && bytes[end] != '/' && bytes[end] != '\\')
            ++end;

        if (! isUtf8 (bytes + start, end - start))
        {
            if (end == size)
                break;
            return fileName + "\n\nThe folder " + readableBytes (bytes, end)
                   + " has a name that is not valid UTF-8 text. Rename the folder to load the file.";
        }
        start = end + 1;
    }
    return fileName + "\n\nThe file's name is not valid UTF-8 text. Rename the file to load it.";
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
        if (const auto message = describeNonUtf8Path (name))
        {
            failures->add (*message);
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
