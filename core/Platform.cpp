/*
 * Implements the platform interface with POSIX and Linux calls plus JUCE: the XDG configuration
 * folder, JUCE's high-resolution clock, page pre-faulting through madvise, file identity from
 * stat, and std::filesystem for comparing and copying files. appendToFile and ScopedFileLock each
 * open a descriptor of their own with O_CLOEXEC, so spawned programs do not inherit it. copyFile
 * writes a hidden ".part" sibling and renames it over the destination. revealInFileManager builds
 * an xdg-open argument vector and passes it to the function given to setLauncher or, when none is
 * set, to posix_spawnp, with a detached thread that reaps the child.
 */
#include "core/Platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared here for posix_spawnp, which is passed this process's environment so the child inherits
// it.
extern char** environ;

namespace korvix::platform
{

juce::File getUserAppDataFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An empty or relative XDG_CONFIG_HOME is ignored, and HOME is tried next.
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    if (home.isNotEmpty() && juce::File::isAbsolutePath (home))
        return juce::File (home).getChildFile (".config");

    return {};
}

int64_t getPerformanceCounter() noexcept { return juce::Time::getHighResolutionTicks(); }
int64_t getPerformanceFrequency() noexcept { return juce::Time::getHighResolutionTicksPerSecond(); }

bool makeResident (void* start, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    // There is nothing to map, so this counts as success.
    if (start == nullptr || bytes == 0)
        return true;

    // The range is widened to whole pages: the pages it touches are mapped, since part of each
    // belongs to the range.
    const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) start & ~(page - 1);
    // The end is rounded up to a page boundary. With 4096-byte pages, start 0x1010 and 0x2000
    // bytes give first 0x1000 and end 0x4000, three pages. The mask needs a power-of-two page
    // size.
    const auto end = ((std::uintptr_t) start + bytes + page - 1) & ~(page - 1);
    return madvise ((void*) first, end - first, MADV_POPULATE_WRITE) == 0;
#else
    juce::ignoreUnused (start, bytes);
    return false;
#endif
}

uint64_t getCurrentThreadId() noexcept
{
    return (uint64_t) (juce::pointer_sized_uint) juce::Thread::getCurrentThreadId();
}

FileAttributes getFileAttributes (const juce::File& file)
{
    FileAttributes a;
    a.exists = file.exists();
    a.isDirectory = file.isDirectory();
    // For a missing file all four fields are false, because read-only and hidden are only checked
    // for files that exist.
    a.isReadOnly = a.exists && ! file.hasWriteAccess();
    a.isHidden = a.exists && file.isHidden();
    return a;
}

namespace
{
std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}
} // namespace

bool isSameFile (const juce::File& first, const juce::File& second)
{
    // An empty File names nothing, so it matches no file, not even another empty File.
    if (first == juce::File() || second == juce::File())
        return false;

    std::error_code error;
    // The error_code overload does not throw; a missing path sets error, and the result is false.
    return std::filesystem::equivalent (toPath (first), toPath (second), error) && ! error;
}

std::optional<FileIdentity> getFileIdentity (const juce::File& file)
{
    struct stat status;
    // stat follows symbolic links, so a link gives the identity of its target. An empty File or a
    // failed stat gives nullopt.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return FileIdentity { (uint64_t) status.st_dev, (uint64_t) status.st_ino };
}

bool copyFile (const juce::File& source, const juce::File& destination, bool failIfExists)
{
    if (! source.existsAsFile() || destination == juce::File())
        return false;
    if (failIfExists && destination.exists())
        return false;
    if (isSameFile (source, destination))
        return false;

    // A hidden sibling in the destination's folder, such as ".song.wav.part", or a numbered
    // variant when that name exists. Keeping it in the same folder keeps the rename within one
    // file system.
    const auto temporary = destination.getParentDirectory()
                               .getNonexistentChildFile ("." + destination.getFileName() + ".part", {}, false);
    std::error_code error;
    // With default options copy_file fails if the target exists, and the fresh name rules that
    // out.
    if (! std::filesystem::copy_file (toPath (source), toPath (temporary), error) || error)
    {
        temporary.deleteFile();
        return false;
    }

    // The destination may have appeared while the copy was being written.
    if (failIfExists && destination.exists())
    {
        temporary.deleteFile();
        return false;
    }

    // POSIX rename replaces an existing destination in one step, so a reader sees either the old
    // file or the complete copy.
    std::filesystem::rename (toPath (temporary), toPath (destination), error);
    if (error)
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

bool appendToFile (const juce::File& file, const void* data, std::size_t size)
{
    // O_APPEND makes each write go to the current end of the file. A missing file is created with
    // mode 0644, reduced by the umask.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    bool written = true;
    while (size > 0)
    {
        const auto n = ::write (fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever; after a
        // partial write the remaining bytes go out in another write.
        if (n <= 0)
        {
            written = false;
            break;
        }
        bytes += n;
        size -= (std::size_t) n;
    }
    ::close (fd);
    return written;
}

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs)
{
    // The lock stays unheld, and timedOut() stays false.
    if (lockFile == juce::File())
        return;

    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    // flock() has no time limit of its own: poll, sleeping a little longer each time.
    using Clock = std::chrono::steady_clock;
    // A negative timeout counts as zero, which still allows one attempt.
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    auto pause = std::chrono::microseconds (20);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return;
        }
        // Any other error ends the wait without setting waitedOut.
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (Clock::now() >= deadline)
        {
            waitedOut = true;
            break;
        }
        std::this_thread::sleep_for (pause);
        // Pauses run 20, 40, 80 and so on up to 1280 µs, then stay at 2000 µs.
        pause = std::min (pause * 2, std::chrono::microseconds (2000));
    }
    ::close (fd);
}

ScopedFileLock::~ScopedFileLock()
{
    // Closing the only descriptor of this open file description releases the lock.
    if (descriptor >= 0)
        ::close (descriptor);
}

namespace
{
bool spawnDetached (const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;

    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH and returns an error number instead of setting errno.
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    // Openers return once the program is launched; reap it off the caller's thread.
    std::thread ([pid] { int status = 0; waitpid (pid, &status, 0); }).detach();
    return true;
}

Launcher& currentLauncher()
{
    // A function-local static, created on first use, and empty until setLauncher stores a
    // function.
    static Launcher launcher;
    return launcher;
}
} // namespace

void setLauncher (Launcher launcher)
{
    currentLauncher() = std::move (launcher);
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    // A file is replaced by its folder, so the opener always receives a folder path.
    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    if (! folder.isDirectory())
        return false;

    const std::vector<std::string> arguments { "xdg-open", folder.getFullPathName().toStdString() };
    // A launcher that is set handles the call in place of posix_spawnp, and its result is returned
    // as is.
    if (const auto& launcher = currentLauncher())
        return launcher (arguments);
    return spawnDetached (arguments);
}

} // namespace korvix::platform
