#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

class DialogClient;
class Korvidan;

// Loads the files into consecutive tracks from firstTrack on (a drop, a menu choice, a folder
// import). Several files that would land on a loaded track are first confirmed; names without a
// reference-file extension are skipped; a file that cannot be loaded costs no track and is
// reported in a box of its own, one box after another in file order. A track is prepared for its
// new file (cues, sync point and sync mode reset) only when the file will replace what it holds.
void loadFilesIntoTracks (DialogClient& dialogs, Korvidan& model, int firstTrack, juce::StringArray files);

// Whether the path names a reference file by its extension, in any case. Folders end at '/' and
// at '\\', so a dot in a folder name is no extension.
bool isSupportedAudioFile (const juce::String& path);

// The path with "?" for each byte that is not part of a UTF-8 character, for a box to show: the
// system's file names are bytes, and the framework keeps one that is not UTF-8 as it is.
juce::String readablePath (const juce::String& path);

// Whole seconds of the sample count as "<minutes>m <two-digit seconds>s". A rate below 1 or not
// finite, or a negative count, gives "0m 00s".
juce::String formatMinutesSeconds (double sampleRate, juce::int64 samples);

} // namespace korvix
