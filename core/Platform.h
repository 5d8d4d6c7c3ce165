#pragma once

#include <juce_core/juce_core.h>

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The few operating-system services the plug-in needs, behind one small interface so that the
// rest of the code never calls the operating system directly.
namespace korvix::platform
{

using CriticalSection = juce::CriticalSection;
using ScopedLock = juce::ScopedLock;

// The per-user application-data folder ($XDG_CONFIG_HOME, else ~/.config). An empty File when
// it cannot be determined.
juce::File getUserAppDataFolder();

// High-resolution counter and its ticks per second.
int64_t getPerformanceCounter() noexcept;
int64_t getPerformanceFrequency() noexcept;

uint64_t getCurrentThreadId() noexcept;

// Makes the pages of a memory range resident and writable without changing their contents, so
// that the first write to them later costs no page fault (the audio thread must not take one).
// Safe while other threads read or write the range. False when the system cannot do it.
bool makeResident (void* start, std::size_t bytes) noexcept;

struct FileAttributes
{
    bool exists = false;
    bool isDirectory = false;
    bool isReadOnly = false;
    bool isHidden = false;
};

FileAttributes getFileAttributes (const juce::File& file);

// Whether both name one file (through links, "..", or a different spelling). False when either
// does not exist.
bool isSameFile (const juce::File& first, const juce::File& second);

// A folder's or file's identity on its file system (device and inode), the same through every
// link and spelling that reaches it. None when it cannot be read.
struct FileIdentity
{
    uint64_t device = 0, inode = 0;
    auto operator<=> (const FileIdentity&) const = default;
};
std::optional<FileIdentity> getFileIdentity (const juce::File& file);

// Copies source to destination; with failIfExists an existing destination is left alone and the
// call fails. The copy is written under a temporary name beside the destination and renamed
// over it only once complete, so a failed copy leaves whatever was there. Copying a file onto
// itself fails and leaves it untouched. Returns true on success.
bool copyFile (const juce::File& source, const juce::File& destination, bool failIfExists);

// Appends the bytes to the file (created when missing) with one write in append mode, so that
// writers in several processes never overwrite each other's bytes. False when it failed.
bool appendToFile (const juce::File& file, const void* data, std::size_t size);

// An exclusive lock on a lock file, held from construction until destruction, for files that
// several processes share (settings, log). Every holder excludes every other one: threads,
// other processes, and the other build of the plug-in loaded into the same host process, which
// shares no memory with this one. That is why it is an flock() lock on a descriptor of its own:
// such a lock belongs to one open file description. The framework's InterProcessLock takes
// POSIX record locks (fcntl), which belong to the whole process: two of them in one process do
// not exclude each other, and closing any descriptor of the file drops them all.
// The lock file is created when missing (its folder must exist) and never deleted.
class ScopedFileLock
{
public:
    // Waits at most timeoutMs for other holders.
    ScopedFileLock (const juce::File& lockFile, int timeoutMs);
    ~ScopedFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }
    // Not held because others kept it for the whole wait (rather than because the lock file
    // could not be opened).
    bool timedOut() const noexcept { return waitedOut; }

private:
    int descriptor = -1;
    bool waitedOut = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
};

// Shows a file (its folder, with the file selected where the file manager can) or a folder.
// The opener is started with an argument vector, never through a shell, so no character of the
// name can run anything. Returns false when nothing could be started.
bool revealInFileManager (const juce::File& fileOrFolder);

// Starts a program from an argument vector (the first entry is the program, looked up on PATH)
// without waiting for it; false when it could not be started. Tests put a recorder in its place;
// an empty function puts the real starter back.
using Launcher = std::function<bool (const std::vector<std::string>& arguments)>;
void setLauncher (Launcher launcher);

} // namespace korvix::platform
