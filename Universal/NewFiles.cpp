/*
 * Creates or saves files under a path for the framework. create tries the path itself and then
 * numbered variants up to most_numbered_paths, returning the first SyncedFile that reports CREATED
 * and the name it used. save writes the bytes to a temporary file beside the path, closes it and
 * has placeNewFile put it in place, returning the name placed. Both make the missing folders on
 * the way only once, after the first attempt fails, and then retry. Every failure throws "FILE
 * ACCESS ERROR" with the owner's type.
 */
#include "Internal/NewFiles.h"

#include "APIFileProperties.h"
#include "Exception.h"
#include "SyncedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Fovix {
namespace NewFiles {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

[[noreturn]] void refuse(const std::type_info& owner, const std::string& message) {
    throw Exception(owner, "FILE ACCESS ERROR", message + ".");
}

// Makes the folders on the way to `path` after a first attempt failed; true
// when there is something to try again. A folder that could not be made is
// reported at once only when `path` still cannot be used: a path such as a
// Windows share's "\\server\share\..." has parts that are no folders of their own.
struct Folders {
    bool made = false;
    std::string failed, reason;
    bool make(const std::string& path) {
        // Only one folder-making attempt per operation, so a second failure cannot retry again.
        if (made)
            return false;
        made = true;
        APIFileProperties::createFoldersTo(path, failed, reason);
        return true;
    }
    void refuseIfFailed(const std::type_info& owner, const std::string& what, const std::string& path) const {
        // An empty failed means every folder could be made, and the caller reports the original
        // error instead.
        if (!failed.empty())
            refuse(owner, "cannot create the folder " + quoted(failed) + " for the " + what + " " + quoted(path) +
                              ": " + reason);
    }
};

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        // A write interrupted by a signal is retried with the same range.
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write sets errno to EIO, so the caller's strerror still has a reason.
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        // Partial writes advance done until every byte is written.
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::unique_ptr<SyncedFile> create(const std::string& path, const std::type_info& owner, const std::string& what,
                                   std::string& used) {
    Folders folders;
    for (int number = 1; number <= most_numbered_paths; ++number) {
        const std::string candidate = number == 1 ? path : numberedPath(path, number);
        auto file = std::make_unique<SyncedFile>();
        SyncedFile::Creation created = file->create(candidate);
        // Only the unnumbered path gets the retry after making folders.
        if (created == SyncedFile::FAILED && number == 1 && folders.make(candidate))
            created = file->create(candidate);
        if (created == SyncedFile::CREATED) {
            used = candidate;
            return file;
        }
        // FAILED stops at once rather than trying further numbers; any other result moves on to
        // the next candidate. A folder that could not be made is reported ahead of the file error.
        if (created == SyncedFile::FAILED) {
            folders.refuseIfFailed(owner, what, candidate);
            refuse(owner, "cannot create the " + what + " " + quoted(candidate) + ": " + file->error());
        }
    }
    // Reached only when all most_numbered_paths candidates gave neither CREATED nor FAILED.
    refuse(owner, "cannot create the " + what + " " + quoted(path) + ": " + std::to_string(most_numbered_paths) +
                      " files of that name exist");
}

std::string save(const std::string& path, const std::string& bytes, const std::type_info& owner,
                 const std::string& what) {
    Folders folders;
    std::string temporary;
    int fd = openTemporaryBeside(path, temporary);
    if (fd < 0 && folders.make(path))
        fd = openTemporaryBeside(path, temporary);
    if (fd < 0) {
        // errno is read at once, before the calls below can change it.
        const std::string reason = std::strerror(errno);
        folders.refuseIfFailed(owner, what, path);
        refuse(owner, "cannot save the " + what + " " + quoted(path) + ": " + reason);
    }
    const bool written = writeAll(fd, bytes);
    // The write error is saved before close(), which may set errno again.
    const std::string reason = written ? "" : std::strerror(errno);
    if (::close(fd) != 0 || !written) {
        // If every byte was written, the failure was close's, and errno now holds its reason.
        const std::string why = written ? std::strerror(errno) : reason;
        // The temporary file is removed so that a failed save leaves nothing beside the path.
        std::remove(temporary.c_str());
        refuse(owner, "cannot save the " + what + " " + quoted(path) + ": " + why);
    }
    std::string placed, error;
    if (!placeNewFile(temporary, path, placed, error))
        refuse(owner, "cannot save the " + what + " " + quoted(path) + ": " + error);
    return placed;
}

}  // namespace NewFiles
}  // namespace Fovix
