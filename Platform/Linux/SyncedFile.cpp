/*
 * Places a finished temporary file under the first free name, and writes a new file one synced
 * record at a time. Each step syncs the file's data and then the folder that holds its name.
 */
#include "SyncedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fovix {

namespace {

void syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Examples: "a/b" gives "a", "/x" gives "/" and "x" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Renames `from` to `to` unless a file is there; false with errno EEXIST when
// one is. A file system without the flag (some network file systems) gets a
// hard link instead, which also refuses a taken name.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a missing flag or system call leads to the hard-link fallback; any other failure is
    // passed on.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool syncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    // close may overwrite errno, so it is restored for the caller's lastSystemError.
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

}  // namespace

std::string lastSystemError() { return std::strerror(errno); }

bool placeNewFile(const std::string& temporary, const std::string& path, std::string& placed, std::string& error) {
    if (syncFile(temporary)) {
        // Tries `path` first, then numbered names, until one is free or the numbers run out.
        for (int number = 1; number <= most_numbered_paths; ++number) {
            const std::string candidate = number == 1 ? path : numberedPath(path, number);
            if (renameWithoutReplacing(temporary, candidate)) {
                syncFolderOf(candidate);
                placed = candidate;
                return true;
            }
            // Any failure other than a taken name ends the search.
            if (errno != EEXIST)
                break;
        }
    }
    // The message comes from the errno of the call that failed last. The temporary file is removed
    // whichever step failed.
    error = lastSystemError();
    unlink(temporary.c_str());
    return false;
}

SyncedFile::~SyncedFile() {
    if (file_ >= 0)
        close(static_cast<int>(file_));
}

SyncedFile::Creation SyncedFile::create(const std::string& path) {
    file_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file_ < 0) {
        // The EEXIST check is made on open's errno before fail() runs.
        const bool exists = errno == EEXIST;
        fail();
        return exists ? EXISTS : FAILED;
    }
    syncFolderOf(path);
    return CREATED;
}

bool SyncedFile::append(const std::string& bytes) {
    const int fd = static_cast<int>(file_);
    size_t done = 0;
    while (done < bytes.size()) {
        // Writes at an explicit offset and loops over partial writes, so the file position plays
        // no part.
        const ssize_t written = pwrite(fd, bytes.data() + done, bytes.size() - done, length_ + done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as EIO, so the loop cannot spin forever and fail() has
        // an error to report.
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return fail();
        done += static_cast<size_t>(written);
    }
    if (fsync(fd) != 0)
        return fail();
    // length_ grows only after fsync succeeds, so fail() cuts the file back to the start of the
    // record that failed.
    length_ += static_cast<long long>(done);
    return true;
}

bool SyncedFile::fail() {
    error_ = lastSystemError();
    if (file_ >= 0)
        (void)!ftruncate(static_cast<int>(file_), length_);
    return false;
}

}  // namespace Fovix
